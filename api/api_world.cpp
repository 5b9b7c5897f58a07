// api_world.cpp: a world made, emptied and loaded: models by path, a scene from its folder.
#include "api/api_world.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "assets/assimp_reader.h"
#include "assets/world.h"
#include "core/framing.h"
#include "core/limits.h"
#include "core/names.h"
#include "core/output_checks.h"
#include "platform/file_io.h"
#include "platform/report.h"
#include "qmvector/qmvector.h"

int failWith(QmvWorld& world, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    world.error = text;
    return 0;
}

void holdMessages(HeldMessages& held) {
    // The viewer's diagnostic lines would land on the host's standard output.
    dropDiagnostics(1);
    held.stream = open_memstream(&held.text, &held.size);
    if (held.stream) setReportStream(held.stream);
}

std::string releaseMessages(HeldMessages& held) {
    dropDiagnostics(0);
    if (!held.stream) return "";
    std::fclose(held.stream);
    held.stream = nullptr;
    setReportStream(nullptr);
    std::string text(held.text, held.size);
    std::free(held.text);
    held.text = nullptr;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void resetToRenderDefaults(QmvWorld& w) {
    // qmvector-render's scene: the light from above left in front, white, a grey ambient.
    setRenderScene(w.view.world, SceneLook{});
    w.view.facingForEveryMesh = 0;
    w.facingAll = 0;
    w.frameReady = 0;
}

void prepareFrame(QmvWorld& w) {
    // Once prepared, a frame of the same world is drawn without allocating anything.
    if (w.frameReady) return;
    WorldView& s = w.view;
    if (s.render.screenWidth != w.width || s.render.screenHeight != w.height ||
        !s.render.frameBuffer)
        allocateFrameBuffer(s.render, s.frame, w.width, w.height);
    prepareWorldRender(s);
    w.frameReady = 1;
}

namespace {

// The files every world of the library has read; see qmvCreateWorld.
InputFiles& readByTheLibrary() {
    static InputFiles inputs;
    return inputs;
}

} // namespace

const InputFiles& libraryInputs() {
    return readByTheLibrary();
}

void watchLibraryReads() {
    // The reads reach the one hook of the process, so the list is the library's, not a
    // world's: a new world does not forget what another one read. It is hooked again before
    // each read, as anything else in the process may have hooked its own list meanwhile.
    recordInputs(readByTheLibrary());
}

extern "C" {

QmvWorld* qmvCreateWorld(void) {
    QmvWorld* w = new (std::nothrow) QmvWorld();
    if (!w) return nullptr;
    WorldView& s = w->view;
    s.render.writer = &s.writer;
    resetWorldView(s);
    createTextureCache(s.world.textures);
    initSvgWriter(s.writer, "qmvector.txt");
    resetToRenderDefaults(*w);
    watchLibraryReads();
    return w;
}

void qmvDestroyWorld(QmvWorld* world) {
    // No hidden name of a drawing that was never put in place outlives the world.
    if (world) removeKeptPaths(world->outputFiles);
    delete world;
}

const char* qmvLastError(const QmvWorld* world) {
    return world ? world->error.c_str() : "no world";
}

int qmvSetFrameSize(QmvWorld* world, int width, int height) {
    if (!world) return 0;
    if (width < kMinWidth || width > kMaxSide || height < kMinHeight || height > kMaxSide)
        return failWith(*world, "frame %d x %d is outside %d x %d to %d x %d", width, height,
                        kMinWidth, kMinHeight, kMaxSide, kMaxSide);
    world->width = width;
    world->height = height;
    world->frameReady = 0;
    return 1;
}

int qmvLoadModel(QmvWorld* world, const char* path) {
    if (!world) return 0;
    watchLibraryReads();
    if (!path || !*path) return failWith(*world, "no model path given");
    const std::string model = path;
    if (world->models.size() >= static_cast<size_t>(kMaxMeshes))
        return failWith(*world, "%s: the world holds %d models already", path, kMaxMeshes);
    const std::string base = model.substr(model.rfind('/') + 1);
    if (!hasExtension(model, ".obj") && !hasExtension(model, ".ms3d") && !isAssimpModelName(base))
        return failWith(*world, "%s: not a model file name: no reader takes %s files", path,
                        modelExtension(model).c_str());
    OpenProblem problem;
    FILE* f = openInputFile(path, problem);
    if (!f) return failWith(*world, "%s: %s", path, problem.reason);
    std::fclose(f);
    // A world built from a scene file starts over as a row of models.
    if (world->models.empty()) resetToRenderDefaults(*world);
    HeldMessages held;
    holdMessages(held);
    const int loaded = addWorldMesh(world->view.world, path, 1.0f);
    const std::string said = releaseMessages(held);
    if (!loaded)
        return failWith(*world, "%s", said.empty() ? "the model cannot be read" : said.c_str());
    World& w = world->view.world;
    if (w.meshes[w.meshCount - 1].faces.empty()) {
        // A file of points and lines only would give an empty drawing without a word.
        dropLastWorldMesh(w);
        return failWith(*world, "%s: holds no faces to draw", path);
    }
    setWorldMeshMode(w, w.meshCount - 1, world->mode);
    world->models.push_back(model);
    w.meshes[w.meshCount - 1].fileName = plainModelNames(world->models).back();
    return 1;
}

int qmvLoadScene(QmvWorld* world, const char* folder, const char* sceneFile) {
    if (!world) return 0;
    watchLibraryReads();
    if (!sceneFile || !*sceneFile) return failWith(*world, "no scene file given");
    std::string dir = folder ? folder : "";
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const std::string path = sceneFile[0] == '/' ? std::string(sceneFile) : dir + sceneFile;
    OpenProblem problem;
    FILE* f = openInputFile(path.c_str(), problem);
    if (!f) return failWith(*world, "%s: %s", path.c_str(), problem.reason);
    std::fclose(f);
    world->models.clear();
    resetToRenderDefaults(*world);
    HeldMessages held;
    holdMessages(held);
    const int loaded = loadWorldScene(world->view.world, dir.c_str(), sceneFile);
    const std::string said = releaseMessages(held);
    if (!loaded)
        return failWith(*world, "%s", said.empty() ? "the scene cannot be used" : said.c_str());
    World& w = world->view.world;
    for (int i = 0; i < w.meshCount; ++i)
        if (!w.meshLoaded[i])
            return failWith(*world, "%s",
                            said.empty() ? "a mesh of the scene cannot be read" : said.c_str());
    return 1;
}

int qmvSetRenderMode(QmvWorld* world, int mode) {
    if (!world) return 0;
    if (mode < 1 || mode > 10) return failWith(*world, "render mode %d is not 1 to 10", mode);
    world->mode = mode;
    World& w = world->view.world;
    for (int i = 0; i < w.meshCount; ++i) setWorldMeshMode(w, i, mode);
    return 1;
}

} // extern "C"
