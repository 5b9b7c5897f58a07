// bench_render.cpp: frame-time benchmarks of the viewer's per-frame work: clearing, the
// transform stage and the textured renderer on a tessellated torus, and loading it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "anim/lighting.h"
#include "anim/transform.h"
#include "assets/mesh_loader.h"
#include "assets/scene.h"
#include "assets/texture_cache.h"
#include "math/camera.h"
#include "platform/file_io.h"
#include "raster/render_context.h"
#include "raster/render_mesh.h"

namespace {

// A torus of rings x sides quads (two triangles' worth of pixels each), textured with a
// checker BMP, written once into a temporary folder.
std::string writeTorus(int rings, int sides) {
    char pattern[] = "/tmp/qmvector-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    FILE* obj = std::fopen((dir + "/torus.obj").c_str(), "w");
    std::fprintf(obj, "mtllib torus.mtl\nusemtl checker\n");
    const double kPi = 3.14159265358979;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const double a = 2 * kPi * i / rings, b = 2 * kPi * j / sides;
            const double r = 40 + 15 * std::cos(b);
            std::fprintf(obj, "v %f %f %f\n", r * std::cos(a), 15 * std::sin(b), r * std::sin(a));
            std::fprintf(obj, "vt %f %f\n", 4.0 * i / rings, 2.0 * j / sides);
            std::fprintf(obj, "vn %f %f %f\n", std::cos(b) * std::cos(a), std::sin(b),
                         std::cos(b) * std::sin(a));
        }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const int a = i * sides + j + 1, b = ((i + 1) % rings) * sides + j + 1;
            const int c = ((i + 1) % rings) * sides + (j + 1) % sides + 1,
                      d = i * sides + (j + 1) % sides + 1;
            std::fprintf(obj, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c,
                         d, d, d);
        }
    std::fclose(obj);
    FILE* mtl = std::fopen((dir + "/torus.mtl").c_str(), "w");
    std::fprintf(mtl, "newmtl checker\nKd 1 1 1\nmap_Kd checker.bmp\n");
    std::fclose(mtl);
    // 64 x 64 24-bit checker.
    FILE* bmp = std::fopen((dir + "/checker.bmp").c_str(), "wb");
    const int side = 64, rowBytes = side * 3, size = 54 + rowBytes * side;
    unsigned char header[54] = {'B', 'M'};
    auto put32 = [&](int at, int v) {
        for (int k = 0; k < 4; ++k) header[at + k] = static_cast<unsigned char>(v >> (8 * k));
    };
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, side);
    put32(22, side);
    header[26] = 1;
    header[28] = 24;
    std::fwrite(header, 1, 54, bmp);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const unsigned char v = ((x / 8 + y / 8) & 1) ? 230 : 40;
            const unsigned char px[3] = {v, static_cast<unsigned char>(v / 2), 60};
            std::fwrite(px, 1, 3, bmp);
        }
    std::fclose(bmp);
    return dir;
}

struct Fixture {
    Mesh mesh;
    Camera camera;
};

Fixture& fixture() {
    static Fixture* f = nullptr;
    if (f) return *f;
    f = new Fixture;
    allocateFrameBuffer(640, 480);
    Scene scene{};
    scene.lightPos[1] = 10;
    scene.lightCol[0] = scene.lightCol[1] = scene.lightCol[2] = 1;
    setupLighting(scene);
    setProjection(10.0f, 3350.0f, 60.0f);
    createTextureCache();
    const std::string dir = writeTorus(160, 64);
    if (chdir(dir.c_str()) != 0) std::abort();
    SceneObject o{};
    o.scale = 1.0f;
    o.position[2] = 130;
    o.rotation[0] = 35;
    if (!loadMesh(f->mesh, makeWorkingDir().c_str(), "torus.obj", o, 0xFF333333u)) std::abort();
    initCamera(f->camera, 0, 0, 0, 0, 0, 0);
    return *f;
}

void BM_ClearBuffers(benchmark::State& state) {
    fixture();
    RenderContext& rc = renderContext;
    for (auto _ : state) {
        clearFrame(rc.frameBuffer, 20, 30, 40, 0, rc.pixelCount);
        clearDepth(-100000.0f, 0, rc.pixelCount);
        benchmark::DoNotOptimize(rc.frameBuffer[0]);
    }
}
BENCHMARK(BM_ClearBuffers);

// One frame of the textured torus (10240 quads) at 640 x 480: transform, sort, clip, fill.
void BM_TexturedTorusFrame(benchmark::State& state) {
    Fixture& f = fixture();
    RenderContext& rc = renderContext;
    double now = 1000;
    for (auto _ : state) {
        clearFrame(rc.frameBuffer, 20, 30, 40, 0, rc.pixelCount);
        clearDepth(-100000.0f, 0, rc.pixelCount);
        rotateMeshDegrees(f.mesh, 1, 1.0f);
        transformMesh(f.mesh, f.camera, now += 20);
        renderMesh(f.mesh, rc.frameBuffer);
        benchmark::DoNotOptimize(rc.frameBuffer[320 * 640 + 240]);
    }
    state.counters["faces"] = f.mesh.faceCount;
}
BENCHMARK(BM_TexturedTorusFrame)->Unit(benchmark::kMillisecond);

void BM_LoadTorus(benchmark::State& state) {
    fixture();
    SceneObject o{};
    o.scale = 1.0f;
    for (auto _ : state) {
        Mesh mesh;
        benchmark::DoNotOptimize(loadMesh(mesh, makeWorkingDir().c_str(), "torus.obj", o, 0));
    }
}
BENCHMARK(BM_LoadTorus)->Unit(benchmark::kMillisecond);

// One frame of the bundled demo scene at its configured 800 x 600, every mesh in mode 1, the
// camera at the scene's origin: the viewer's own frame work without the window.
void BM_DemoSceneFrame(benchmark::State& state) {
    static Mesh meshes[kMaxMeshes];
    static int count = -1;
    static Camera camera;
    if (count < 0) {
        if (chdir(QMV_SOURCE_DIR "/examples/demo") != 0) std::abort();
        allocateFrameBuffer(800, 600);
        const Scene scene = loadScene("demo.txt");
        setupLighting(scene);
        setProjection(10.0f, 3350.0f, scene.fov);
        createTextureCache();
        initCamera(camera, 0, 0, 0, scene.origin[0], scene.origin[1], scene.origin[2]);
        count = 0;
        for (int i = 0; i < scene.objcount; ++i)
            if (loadMesh(meshes[count], makeWorkingDir().c_str(), scene.objects[i].name,
                         scene.objects[i], 0xFF333333u))
                ++count;
    }
    RenderContext& rc = renderContext;
    double now = 1000;
    for (auto _ : state) {
        clearFrame(rc.frameBuffer, 140, 180, 230, 0, rc.pixelCount);
        clearDepth(-100000.0f, 0, rc.pixelCount);
        updateLightDirectionView(camera.cameraMatrix);
        now += 20;
        for (int i = 0; i < count; ++i) {
            transformMesh(meshes[i], camera, now);
            renderMesh(meshes[i], rc.frameBuffer);
        }
        benchmark::DoNotOptimize(rc.frameBuffer[300 * 800 + 400]);
    }
    state.counters["meshes"] = count;
}
BENCHMARK(BM_DemoSceneFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
