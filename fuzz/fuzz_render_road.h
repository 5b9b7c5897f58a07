// fuzz_render_road.h: the part of a mesh's whole road that the load-and-render targets share:
// a viewer start-up of their own (one light, a 60 degree view, a 320 x 240 frame), then the
// frame loop's drawing of the loaded mesh in every render mode 1 to 10 (modes 6 to 9 with their
// SVG shadow pass, 17) with an SVG export open, one animated frame per mode, so that damaged
// geometry reaches every renderer and the writer.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/transform.h"
#include "assets/mesh.h"
#include "assets/scene.h"
#include "assets/texture_cache.h"
#include "core/frame.h"
#include "core/mesh_loader.h"
#include "fuzz_scratch.h"
#include "math/camera.h"
#include "raster/lighting.h"
#include "raster/render_context.h"
#include "raster/render_mesh.h"
#include "raster/render_mode.h"
#include "svg/svg_writer.h"

namespace fuzzroad {

// The target's own viewer state (render state, export, frame and textures), made once for the
// process; the frame loop's drawing step draws with what it holds.
inline WorldView gState;
inline RenderContext& gContext = gState.render;
inline SvgWriter& gWriter = gState.writer;
inline FrameTarget& gFrame = gState.frame;
inline TextureCache& gTextures = gState.world.textures;

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;

inline Camera gCamera;
inline std::vector<float> gClearDepth; // a cleared depth buffer, copied in before every frame

// Start-up as the viewer does it, for a scene with one light and a 60 degree view.
inline void setUpViewer() {
    gContext.writer = &gWriter;
    allocateFrameBuffer(gContext, gFrame, kFrameWidth, kFrameHeight);
    createTextureCache(gTextures);
    Scene scene{};
    const float light[3] = {10.0f, 20.0f, -10.0f};
    for (int k = 0; k < 3; ++k) {
        scene.lightPos[k] = light[k];
        scene.lightCol[k] = 1.0f;
        scene.ambcol[k] = 0.2f;
        scene.backCol[k] = 0.5f;
        scene.shadowCol[k] = 0.3f;
    }
    scene.fov = 60.0f;
    setupLighting(gContext, gFrame, scene);
    setProjection(gContext, 10.0f, 3350.0f, scene.fov);
    initCamera(gCamera, 0, 0, 0, 0, 0, 0);
    updateLightDirectionView(gContext, gCamera.cameraMatrix);
    gClearDepth.assign(size_t(gContext.pixelCount), -100000.0f);
}

// The frame black and the depth buffer as every frame starts. Copied as whole blocks: the
// viewer's own clearing loops are instrumented here and would cost more than the drawing.
inline void clearBuffers() {
    RenderContext& rc = gContext;
    const size_t n = size_t(rc.pixelCount);
    std::memset(rc.frameBuffer, 0, n * sizeof *rc.frameBuffer);
    std::memcpy(rc.depthBuffer, gClearDepth.data(), n * sizeof *rc.depthBuffer);
}

// Each input starts from the cache as start-up leaves it, so runs do not depend on
// earlier ones and the cache does not grow without end.
inline void trimTextureCache() {
    TextureCache& cache = gTextures;
    cache.names.resize(kBuiltinMaps);
    cache.images.resize(kBuiltinMaps);
    cache.count = kBuiltinMaps;
}

// Exports go to the scratch folder, the working directory of the target; each input starts
// with none there.
inline void removeExports() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(fuzz::scratchDir(), ignored))
        if (entry.path().extension() == ".svg") std::filesystem::remove(entry.path(), ignored);
}

// The start-up of a target: its scratch folder as the working directory, the viewer's records.
inline void startRoad() {
    if (chdir(fuzz::scratchDir().c_str()) != 0) std::abort();
    setUpViewer();
    initSvgWriter(gWriter, "render.txt");
}

// Loads the model at path and draws it in every mode; the cache is left as start-up left it.
inline void renderEveryMode(const std::string& path) {
    SceneObject object{};
    object.scale = 8.0f;
    object.position[2] = 40.0f; // 40 units in front of the camera
    object.rotation[1] = 30.0f;
    object.shadowPlaneOffset = -5.0f;
    int32_t loadCount = 0;
    // The frame loop's drawing step over a loop state of the target's own, with one record.
    WorldView& state = gState;
    state.world.meshes[0] = Mesh{};
    state.world.meshCount = 1;
    state.world.camera = gCamera;
    Mesh& mesh = state.world.meshes[0];
    // The path is absolute, so the working directory is empty and the MTL file and the maps
    // are looked up beside the model.
    const int loaded = loadMesh(mesh, gTextures, "", path.c_str(), object, 0xFF4D4D4Du, loadCount);
    if (loaded) {
        fuzz::requireDrawableMesh(mesh);
        RenderContext& rc = gContext;
        double now = 1000.0;
        for (int mode = kFirstKeyMode; mode <= kLastKeyMode; ++mode) {
            clearBuffers();
            rc.hiddenMeshBits = 0;
            gWriter.frontFaces = mode % 3 == 0 ? 0 : 1; // back faces only in some modes,
            gWriter.twoSided = mode % 4 == 0 ? 1 : 0;   // both sides in others
            buildExportPath(gWriter, gWriter.sceneName.c_str(), 0);
            gWriter.exportState =
                static_cast<uint8_t>(openExportFile(gWriter) ? (mode % 2 ? 1 : 3) : 0);
            fuzz::require(gWriter.exportState != 0, "export not opened");
            mesh.renderMode = mode;
            drawMeshes(state, now);
            fuzz::require(mesh.renderMode == mode, "render mode not restored");
            fuzz::require(gWriter.pointCount >= 0 && gWriter.pointCount <= 12,
                          "polygon beyond the writer's points");
            finishExport(gWriter);
            // Exports never replace a file: the next mode's takes the same name again.
            removeExports();
            now += 450.0;
            rotateMeshDegrees(mesh, 1, 55.0f);
            rotateMeshDegrees(mesh, 0, 20.0f);
        }
    }
    trimTextureCache();
}

} // namespace fuzzroad
