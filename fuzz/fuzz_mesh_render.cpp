// fuzz_mesh_render.cpp: libFuzzer target of a mesh's whole road: the load dispatch (OBJ with
// its MTL, or MilkShape), then the per-frame transform and the textured renderer (mode 1) on
// a 320 x 240 frame for a few animated frames, so that damaged geometry reaches the
// rasteriser. An input that begins with "MS3D000000" is a MilkShape model; any other is an
// OBJ file, optionally followed by the line "#==mtl==" and its MTL library.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/lighting.h"
#include "anim/transform.h"
#include "assets/mesh.h"
#include "assets/mesh_loader.h"
#include "assets/scene.h"
#include "assets/texture_cache.h"
#include "fuzz_scratch.h"
#include "math/camera.h"
#include "raster/render_context.h"
#include "raster/render_mesh.h"
#include "svg/svg_writer.h"

namespace {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;

Camera gCamera;
std::vector<float> gClearDepth; // a cleared depth buffer, copied in before every frame

// Writes the model (and the OBJ's library) into the scratch folder; returns its path.
std::string writeModel(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.compare(0, 10, "MS3D000000") == 0) {
        const std::string path = fuzz::scratchDir() + "/model.ms3d";
        return fuzz::writeInput(path, input.data(), input.size()) ? path : std::string();
    }
    const std::string path = fuzz::scratchDir() + "/model.obj";
    if (!fuzz::writeObjAndMtl(input, path, {fuzz::scratchDir() + "/model.mtl"}))
        return std::string();
    return path;
}

// Start-up as the viewer does it, for a scene with one light and a 60 degree view.
void setUpViewer() {
    allocateFrameBuffer(kFrameWidth, kFrameHeight);
    createTextureCache();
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
    setupLighting(scene);
    setProjection(10.0f, 3350.0f, scene.fov);
    initCamera(gCamera, 0, 0, 0, 0, 0, 0);
    updateLightDirectionView(gCamera.cameraMatrix);
    gClearDepth.assign(size_t(renderContext.pixelCount), -100000.0f);
}

// The frame black and the depth buffer as every frame starts. Copied as whole blocks: the
// viewer's own clearing loops are instrumented here and would cost more than the drawing.
void clearBuffers() {
    RenderContext& rc = renderContext;
    const size_t n = size_t(rc.pixelCount);
    std::memset(rc.frameBuffer, 0, n * sizeof *rc.frameBuffer);
    std::memcpy(rc.depthBuffer, gClearDepth.data(), n * sizeof *rc.depthBuffer);
}

// Each input starts from the cache as start-up leaves it, so runs do not depend on
// earlier ones and the cache does not grow without end.
void trimTextureCache() {
    TextureCache& cache = textureCache();
    cache.names.resize(kBuiltinMaps);
    cache.images.resize(kBuiltinMaps);
    cache.count = kBuiltinMaps;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startTarget("render", "render");
    setUpViewer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = writeModel(data, size);
    if (path.empty()) return 0;

    SceneObject object{};
    object.scale = 8.0f;
    object.position[2] = 40.0f; // 40 units in front of the camera
    object.rotation[1] = 30.0f;
    resetMeshIndexCounter();
    Mesh mesh;
    // The path is absolute, so the working directory is empty and the MTL file and the maps
    // are looked up beside the model.
    const int loaded = loadMesh(mesh, "", path.c_str(), object, 0xFF4D4D4Du);
    if (loaded) {
        RenderContext& rc = renderContext;
        const double times[3] = {1000.0, 1250.0, 3500.0};
        for (double now : times) {
            clearBuffers();
            rc.hiddenMeshBits = 0;
            svgWriter.frontFaces = 1;
            svgWriter.twoSided = 0;
            transformMesh(mesh, gCamera, now);
            renderMesh(mesh, rc.frameBuffer);
            rotateMeshDegrees(mesh, 1, 55.0f);
            rotateMeshDegrees(mesh, 0, 20.0f);
        }
    }
    trimTextureCache();
    return 0;
}
