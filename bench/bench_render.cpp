// bench_render.cpp: the benchmark program: milliseconds per frame of every render mode on the
// benchmark scenes at two frame sizes, on one core and on all, beside Mesa's llvmpipe where
// OSMesa is there (on one core, or on the rasteriser threads QMV_LLVMPIPE_THREADS asks for); a
// frame with an SVG export open in each exporting mode; the load of large OBJ and MS3D files;
// and the clear of both buffers beside plain memory fills of the same bytes.
//   qmvector-bench --peak-memory=COPIES   instead of timing: the resident high-water mark of a
//                                         process that starts only the scene of 1 or 16 copies
//                                         of the 70 000-triangle torus and draws every mode in
//                                         it, as one JSON line
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "assets/obj_reader.h"
#include "bench/bench_scenes.h"
#include "bench/llvmpipe.h"
#include "bench/obj_reference.h"
#include "core/frame.h"
#include "core/mesh_loader.h"
#include "platform/file_io.h"
#include "platform/parallel_passes.h"
#include "platform/worker_pool.h"
#include "raster/render_context.h"
#include "svg/svg_writer.h"

namespace {

const char* const kStyleNames[kLlvmpipeStyleCount] = {"textured", "flat-lit", "textured-lit"};

std::string sizeName(int sizeIndex) {
    return std::to_string(kFrameSizes[sizeIndex].width) + "x" +
           std::to_string(kFrameSizes[sizeIndex].height);
}

double triangleCount(const WorldView& state) {
    double triangles = 0;
    for (int i = 0; i < state.world.meshCount; ++i)
        for (const MeshFace& f : state.world.meshes[i].faces)
            triangles += f.cornerCount > 2 ? f.cornerCount - 2 : 0;
    return triangles;
}

void setMode(WorldView& state, int mode) {
    for (int i = 0; i < state.world.meshCount; ++i) state.world.meshes[i].renderMode = mode;
}

void sceneCounters(benchmark::State& st, const uint32_t* pixels, size_t count) {
    st.counters["covered"] = frameCoverage(pixels, count);
    st.counters["triangles"] = triangleCount(currentViewer());
}

// Every core of the machine, whatever QMV_THREADS says.
int machineCores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

// One frame as the frame loop draws it: both buffers cleared, the light into view space,
// every visible mesh transformed and rendered in its mode (with its shadow passes), on
// `workers` row-band workers.
bool startOrSkip(benchmark::State& st, int scene, int sizeIndex) {
    if (useScene(scene, sizeIndex)) return true;
    st.SkipWithError("the scene could not be started");
    return false;
}

void frameBenchmark(benchmark::State& st, int scene, int sizeIndex, int mode, int workers) {
    if (!startOrSkip(st, scene, sizeIndex)) return;
    setRowBandWorkers(workers);
    WorldView& viewer = currentViewer();
    setMode(viewer, mode);
    drawFrame(viewer, advanceScene());
    const PoolTimes before = poolTimes();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : st) drawFrame(viewer, advanceScene());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const PoolTimes after = poolTimes();
    sceneCounters(st, viewer.render.frameBuffer, static_cast<size_t>(viewer.render.pixelCount));
    st.counters["workers"] = workers;
    // Where a frame on several workers goes: the share outside any pass (one thread alone), and
    // the share the caller waited, its own part done, for the other workers to finish theirs.
    if (workers > 1 && seconds > 0 && st.iterations() > 0) {
        const double passSeconds = after.passSeconds - before.passSeconds;
        st.counters["passes"] = static_cast<double>(after.passes - before.passes) /
                                static_cast<double>(st.iterations());
        st.counters["serial"] = 1.0 - passSeconds / seconds;
        st.counters["waiting"] = (after.waitSeconds - before.waitSeconds) / seconds;
    }
    setRowBandWorkers(1);
}

void llvmpipeBenchmark(benchmark::State& st, int scene, int sizeIndex, int style) {
    if (!startOrSkip(st, scene, sizeIndex)) return;
    WorldView& viewer = currentViewer();
    drawLlvmpipeFrame(scene, viewer, style, advanceScene());
    for (auto _ : st) drawLlvmpipeFrame(scene, viewer, style, advanceScene());
    sceneCounters(st, llvmpipePixels(), llvmpipePixelCount());
}

// A frame in which V (or E, the exact form) is pressed: the command opens the export and
// writes its header, the meshes write their groups and polygons (or record their triangles,
// whose visible pieces are written after the last mesh), the frame's end completes the file.
// Exports never replace a file, so each is removed, outside the timing, for the next to take
// number 0. The frame is drawn on `workers` row-band workers.
void exportBenchmark(benchmark::State& st, int scene, int sizeIndex, int mode, int key,
                     int workers) {
    if (!startOrSkip(st, scene, sizeIndex)) return;
    setRowBandWorkers(workers);
    WorldView& viewer = currentViewer();
    setMode(viewer, mode);
    for (auto _ : st) {
        int number = 0;
        openNextExport(viewer, number, false, false, false, key == 'E');
        if (key == 'E')
            beginExactExport(viewer.exact, viewer.writer, viewer.render.records,
                             viewer.render.screenWidth, viewer.render.screenHeight,
                             viewer.world.backgroundRgb);
        drawFrame(viewer, advanceScene());
        finishExport(viewer.writer);
        st.PauseTiming();
        std::remove(hostPath(exportPath(viewer.writer).c_str()).c_str());
        st.ResumeTiming();
    }
    sceneCounters(st, viewer.render.frameBuffer, static_cast<size_t>(viewer.render.pixelCount));
    st.counters["workers"] = workers;
    setRowBandWorkers(1);
}

// The load dispatch on one file, texture already in the cache; the mesh of the previous
// iteration is freed outside the timing.
void loadBenchmark(benchmark::State& st, const char* name, int triangles) {
    if (!startOrSkip(st, kSceneTwoTori, 0)) return;
    WorldView& viewer = currentViewer();
    SceneObject object{};
    object.scale = 1.0f;
    static Mesh mesh;
    const std::string workingDir = makeWorkingDir();
    int32_t loadCount = 0; // numbers these meshes only, not the scene's
    const int saved = silenceStdout();
    for (auto _ : st) {
        st.PauseTiming();
        mesh = Mesh{};
        st.ResumeTiming();
        benchmark::DoNotOptimize(loadMesh(mesh, viewer.world.textures, workingDir.c_str(), name,
                                          object, 0xFF000000u, loadCount));
    }
    restoreStdout(saved);
    st.counters["triangles"] = triangles;
    st.counters["loaded"] = static_cast<double>(mesh.faceCount);
}

// The OBJ reader alone on the load benchmark's file (material library beside it), and the
// reference reader on the same file; the file's megabytes a second beside each.
void objReadBenchmark(benchmark::State& st, bool reference) {
    if (!startOrSkip(st, kSceneTwoTori, 0)) return;
    const std::string path = sceneDir() + "/" + kLoadObjName;
    const std::string folder = sceneDir() + "/models";
    std::error_code failed;
    const double bytes = static_cast<double>(std::filesystem::file_size(path, failed));
    long triangles = 0;
    static Mesh mesh;
    const int saved = silenceStdout();
    for (auto _ : st) {
        if (reference) {
            triangles = referenceObjRead(path.c_str());
        } else {
            st.PauseTiming();
            mesh = Mesh{};
            st.ResumeTiming();
            readObj(mesh, path.c_str(), folder.c_str());
            triangles = static_cast<long>(mesh.faces.size());
        }
        benchmark::DoNotOptimize(triangles);
    }
    restoreStdout(saved);
    if (triangles < 0) st.SkipWithError("the reference reader could not read the file");
    st.counters["triangles"] = static_cast<double>(triangles);
    if (!failed)
        st.counters["MB/s"] =
            benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

enum ClearKind { kClearViewer, kClearMemset, kClearFill, kClearLlvmpipe };
const char* const kClearNames[] = {"viewer", "memset", "fill", "llvmpipe"};

// The frame loop's clear of both buffers, and plain fills of the same bytes: memset, and
// std::fill with the same values.
void clearBenchmark(benchmark::State& st, int sizeIndex, int kind) {
    if (!startOrSkip(st, kSceneTwoTori, sizeIndex)) return;
    WorldView& viewer = currentViewer();
    RenderContext& rc = viewer.render;
    const int n = rc.pixelCount;
    const size_t bytes = static_cast<size_t>(n) * sizeof(uint32_t);
    const int* bg = viewer.world.backgroundRgb;
    const uint32_t colour = static_cast<uint32_t>(bg[0] << 16 | bg[1] << 8 | bg[2]);
    for (auto _ : st) {
        switch (kind) {
        case kClearViewer:
            clearBuffers(rc, bg[0], bg[1], bg[2], -100000.0f);
            break;
        case kClearMemset:
            std::memset(rc.frameBuffer, 0x1a, bytes);
            std::memset(rc.depthBuffer, 0xc7, bytes);
            break;
        case kClearFill:
            std::fill(rc.frameBuffer, rc.frameBuffer + n, colour);
            std::fill(rc.depthBuffer, rc.depthBuffer + n, -100000.0f);
            break;
        default:
            clearLlvmpipeFrame(viewer);
            break;
        }
        benchmark::ClobberMemory();
    }
    st.counters["bytes"] = static_cast<double>(2 * bytes);
}

void registerAll(bool withLlvmpipe) {
    using benchmark::RegisterBenchmark;
    const benchmark::TimeUnit ms = benchmark::kMillisecond;
    for (int scene = 0; scene < kSceneCount; ++scene)
        for (int size = 0; size < kFrameSizeCount; ++size) {
            const std::string base =
                std::string("frame/") + sceneName(scene) + "/" + sizeName(size);
            // The turning tori are timed in a few modes, at the smaller size only.
            const bool turning = scene == kSceneTwoToriTurning;
            // The 70 000-triangle torus and its 16 copies show how the frame grows with the
            // face count, in modes 1 and 7 at the smaller size; the one copy also serves the
            // exports.
            const bool scaling = scene == kSceneTorus70k || scene == kSceneTorus70kX16;
            if ((turning || scaling) && size != 0) continue;
            // The tori under a low light, in the modes with shadows, where the shadows the frame
            // cuts are what counts.
            const bool longShadows = scene == kSceneLongShadows;
            for (int mode = 1; mode <= 10; ++mode)
                if (longShadows ? (mode == 7 || mode == 10)
                    : scaling   ? (mode == 1 || mode == 7)
                                : (!turning || mode == 1 || mode == 7 || mode == 10)) {
                    const std::string tail =
                        base.substr(std::strlen("frame")) + "/mode:" + std::to_string(mode);
                    RegisterBenchmark(("frame" + tail).c_str(), frameBenchmark, scene, size, mode,
                                      1)
                        ->Unit(ms);
                    RegisterBenchmark(("frame-cores" + tail).c_str(), frameBenchmark, scene, size,
                                      mode, machineCores())
                        ->Unit(ms);
                }
            if (!withLlvmpipe || scaling || longShadows) continue;
            for (int style = 0; style < kLlvmpipeStyleCount; ++style)
                RegisterBenchmark((base + "/llvmpipe:" + kStyleNames[style]).c_str(),
                                  llvmpipeBenchmark, scene, size, style)
                    ->Unit(ms);
        }
    // Each export on one core and, beside it, on every core of the machine.
    const int workerCounts[] = {1, machineCores()};
    const char* const painterRows[] = {"export/", "export-cores/"};
    const char* const exactRows[] = {"export-exact/", "export-exact-cores/"};
    for (int mode = 6; mode <= 9; ++mode)
        for (int w = 0; w < 2; ++w)
            RegisterBenchmark((painterRows[w] + std::string(sceneName(kSceneTwoTori)) + "/" +
                               sizeName(0) + "/mode:" + std::to_string(mode))
                                  .c_str(),
                              exportBenchmark, kSceneTwoTori, 0, mode, 'V', workerCounts[w])
                ->Unit(ms);
    // The exact form beside the painter form, on the two tori and on a 70 000-face model.
    for (int scene : {kSceneTwoTori, kSceneTorus70k}) {
        const std::string tail = std::string(sceneName(scene)) + "/" + sizeName(0) + "/mode:7";
        for (int w = 0; w < 2; ++w) {
            if (scene != kSceneTwoTori)
                RegisterBenchmark((painterRows[w] + tail).c_str(), exportBenchmark, scene, 0, 7,
                                  'V', workerCounts[w])
                    ->Unit(ms);
            RegisterBenchmark((exactRows[w] + tail).c_str(), exportBenchmark, scene, 0, 7, 'E',
                              workerCounts[w])
                ->Unit(ms);
        }
    }
    RegisterBenchmark(("load/obj:" + std::to_string(kLoadObjTriangles)).c_str(), loadBenchmark,
                      kLoadObjName, kLoadObjTriangles)
        ->Unit(ms);
    RegisterBenchmark(("read/obj:" + std::to_string(kLoadObjTriangles)).c_str(), objReadBenchmark,
                      false)
        ->Unit(ms);
    if (haveReferenceObjReader())
        RegisterBenchmark(
            ("read/obj:" + std::to_string(kLoadObjTriangles) + "/" + referenceObjReaderName())
                .c_str(),
            objReadBenchmark, true)
            ->Unit(ms);
    RegisterBenchmark(("load/ms3d:" + std::to_string(kLoadMs3dTriangles)).c_str(), loadBenchmark,
                      kLoadMs3dName, kLoadMs3dTriangles)
        ->Unit(ms);
    for (int size = 0; size < kFrameSizeCount; ++size)
        for (int kind = kClearViewer; kind <= kClearLlvmpipe; ++kind) {
            if (kind == kClearLlvmpipe && !withLlvmpipe) continue;
            RegisterBenchmark(("clear/" + sizeName(size) + "/" + kClearNames[kind]).c_str(),
                              clearBenchmark, size, kind)
                ->Unit(ms);
        }
}

// The resident set's high-water mark of this process (VmHWM), in bytes; 0 where it is not told.
double peakResidentBytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtod(line + 6, nullptr);
    std::fclose(f);
    return kib * 1024.0;
}

// What one process that holds only this scene reaches at its peak: the start-up (the loads),
// then a frame in every mode on all cores and on one, so that every per-face array a frame
// sizes at its first need is there. One JSON line on standard output; 1 on success.
int measurePeakMemory(int copies) {
    const int scene = copies == 16 ? kSceneTorus70kX16 : kSceneTorus70k;
    if ((copies != 1 && copies != 16) || !useScene(scene, 0)) return 0;
    WorldView& viewer = currentViewer();
    for (int workers : {machineCores(), 1}) {
        setRowBandWorkers(workers);
        for (int mode = 1; mode <= 10; ++mode) {
            setMode(viewer, mode);
            drawFrame(viewer, advanceScene());
        }
    }
    double faces = 0;
    int onScreen = 0;
    for (int i = 0; i < viewer.world.meshCount; ++i) {
        faces += viewer.world.meshes[i].faceCount;
        onScreen += viewer.world.meshes[i].onScreen != 0;
    }
    std::printf("{\"scene\": \"%s\", \"copies\": %d, \"on_screen\": %d, \"faces\": %.0f, "
                "\"peak_bytes\": %.0f, \"cores\": %d}\n",
                sceneName(scene), copies, onScreen, faces, peakResidentBytes(), machineCores());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const char kPeakFlag[] = "--peak-memory=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kPeakFlag, sizeof kPeakFlag - 1) == 0) {
            if (prepareScenes() && measurePeakMemory(std::atoi(argv[i] + sizeof kPeakFlag - 1)))
                return 0;
            std::fprintf(stderr, "qmvector-bench: the peak memory could not be measured\n");
            return 1;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!prepareScenes()) {
        std::fprintf(stderr, "qmvector-bench: the benchmark scenes could not be made\n");
        return 1;
    }
    const bool withLlvmpipe = startLlvmpipe() == 1;
    benchmark::AddCustomContext("llvmpipe", withLlvmpipe ? llvmpipeRenderer() : "none");
    benchmark::AddCustomContext("llvmpipe_threads", std::to_string(llvmpipeThreads()));
    benchmark::AddCustomContext("cores", std::to_string(machineCores()));
    // One core unless a run says otherwise: the exports, loads and clears, like llvmpipe.
    setRowBandWorkers(1);
    registerAll(withLlvmpipe);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
