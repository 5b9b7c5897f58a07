// fuzz_scene.cpp: libFuzzer target of the scene file reader. Every input is read as a scene;
// its values then go through the start-up steps that use them (light and colour constants,
// projection, frustum, camera) and place a small cube as the first object, which is drawn
// in mode 1, so that whatever the file says reaches the transform stage and the rasteriser.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/transform.h"
#include "assets/scene.h"
#include "assets/texture_cache.h"
#include "core/mesh_loader.h"
#include "fuzz_scratch.h"
#include "math/camera.h"
#include "math/colour.h"
#include "raster/lighting.h"
#include "raster/render_context.h"
#include "raster/render_mesh.h"
#include "svg/svg_writer.h"

namespace {

// The target's own render state, export and frame, made once for the process.
RenderContext gContext;
SvgWriter gWriter;
FrameTarget gFrame;
TextureCache gTextures;

constexpr char kCubeObj[] = "v 1 1 1\nv -1 1 1\nv -1 -1 1\nv 1 -1 1\n"
                            "v 1 1 -1\nv -1 1 -1\nv -1 -1 -1\nv 1 -1 -1\n"
                            "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 4 3 7 8\nf 1 4 8 5\nf 2 6 7 3\n";

std::vector<float> gClearDepth; // a cleared depth buffer, copied in before every frame

// A broken promise of the reader is reported as a crash, with what was broken.
bool allFinite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

void checkScene(const Scene& scene) {
    fuzz::require(scene.objcount >= 0 && scene.objcount <= kMaxSceneObjects, "object count");
    fuzz::require(allFinite(scene.ambcol, 3) && allFinite(scene.shadowCol, 3) &&
                      allFinite(scene.backCol, 3) && allFinite(scene.lightCol, 3) &&
                      allFinite(scene.lightPos, 3) && allFinite(scene.origin, 3) &&
                      std::isfinite(scene.fov),
                  "world value not finite");
    for (const SceneObject& o : scene.objects) {
        fuzz::require(std::isfinite(o.scale) && std::isfinite(o.secondValue) &&
                          std::isfinite(o.shadowPlaneOffset) && allFinite(o.position, 3) &&
                          allFinite(o.rotation, 3),
                      "object value not finite");
    }
}

// The frame black and the depth buffer as every frame starts. Copied as whole blocks: the
// viewer's own clearing loops are instrumented here and would cost more than the drawing.
void clearBuffers() {
    RenderContext& rc = gContext;
    const size_t n = size_t(rc.pixelCount);
    std::memset(rc.frameBuffer, 0, n * sizeof *rc.frameBuffer);
    std::memcpy(rc.depthBuffer, gClearDepth.data(), n * sizeof *rc.depthBuffer);
}

// Start-up in the viewer's order from the scene on, then two frames of the cube placed as
// the scene's first object (or, without objects, as a zero-filled one).
void drawScene(const Scene& scene) {
    RenderContext& rc = gContext;
    setupLighting(gContext, gFrame, scene);
    setProjection(gContext, 10.0f, 3350.0f, scene.fov);
    Camera camera;
    initCamera(camera, 0, 0, 0, scene.origin[0], scene.origin[1], scene.origin[2]);
    updateLightDirectionView(gContext, camera.cameraMatrix);
    const uint32_t shadowColour = 0xFF000000u | colourChannel(scene.shadowCol[0]) << 16 |
                                  colourChannel(scene.shadowCol[1]) << 8 |
                                  colourChannel(scene.shadowCol[2]);

    SceneObject object{};
    if (scene.objcount > 0) object = scene.objects[0];
    int32_t loadCount = 0;
    Mesh mesh;
    if (!loadMesh(mesh, gTextures, "", (fuzz::scratchDir() + "/cube.obj").c_str(), object,
                  shadowColour, loadCount))
        return;
    const double times[2] = {1000.0, 1500.0};
    for (double now : times) {
        clearBuffers();
        rc.hiddenMeshBits = 0;
        gWriter.frontFaces = 1;
        gWriter.twoSided = 0;
        setShadowFill(gContext, mesh.shadowColour);
        transformMesh(gContext, mesh, camera, now);
        renderMesh(gContext, mesh, rc.frameBuffer);
        rotateMeshDegrees(mesh, 1, 70.0f);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startTarget("scene", "scene reader");
    if (!fuzz::writeInput(fuzz::scratchDir() + "/cube.obj", kCubeObj, sizeof kCubeObj - 1))
        std::abort();
    // The smallest frame the viewer opens; the cube draws with a built-in map.
    gContext.writer = &gWriter;
    allocateFrameBuffer(gContext, gFrame, 320, 240);
    gClearDepth.assign(size_t(gContext.pixelCount), -100000.0f);
    createTextureCache(gTextures);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratchDir() + "/scene.txt";
    if (!fuzz::writeInput(path, data, size)) return 0;

    const Scene scene = loadScene(path.c_str());
    checkScene(scene);
    drawScene(scene);
    return 0;
}
