// api_world.cpp: a world made, emptied and loaded (models by path, a scene from its folder),
// its settings, and the messages of the core handed to the caller.
#include "api/api_world.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "assets/assimp_reader.h"
#include "assets/texture_cache.h"
#include "core/mesh_loader.h"
#include "core/names.h"
#include "core/world.h"
#include "platform/file_io.h"
#include "platform/parallel_passes.h"
#include "platform/report.h"
#include "qmvector/qmvector.h"

// The words are built in a local buffer before the error is replaced, so an argument may point
// into the old error text. They are cut at 1023 characters. The 0 is this interface's sign of
// failure, which lets a caller write return failWith(...).
int failWith(QmvWorld& world, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    world.error = text;
    return 0;
}

namespace {

// Hands each whole line gathered since the last one to the handler; with all, the rest too.
void deliverLines(HeldMessages& held, bool all) {
    const QmvWorld& w = *held.world;
    while (held.delivered < held.text.size()) {
        // With "ab\ncd" gathered, the first pass finds end 2 and stop 3 and hands over "ab\n". The
        // "cd" then waits for its own line end, unless all is set.
        const size_t end = held.text.find('\n', held.delivered);
        if (end == std::string::npos && !all) break;
        const size_t stop = end == std::string::npos ? held.text.size() : end + 1;
        const std::string line = held.text.substr(held.delivered, stop - held.delivered);
        // Moved on before the handler runs, so the same line is not handed over twice.
        held.delivered = stop;
        // Tested again for each line, since a handler may take itself off while a hold is running.
        if (w.messageHandler) w.messageHandler(w.messageUser, line.c_str());
    }
}

// The write callback of the stream made in holdMessages, whose cookie is the HeldMessages record.
// It returns the full size because stdio takes a smaller count as a write error.
ssize_t gatherMessage(void* cookie, const char* bytes, size_t size) {
    HeldMessages& held = *static_cast<HeldMessages*>(cookie);
    held.text.append(bytes, size);
    if (held.deliver) deliverLines(held, false);
    return static_cast<ssize_t>(size);
}

} // namespace

// The stream keeps the address of held, and held keeps that of the world, so neither may move or
// go away before releaseMessages. Each hold has to be released on every path, or later reports
// would go to a record that is gone.
void holdMessages(HeldMessages& held, const QmvWorld& world, bool deliver) {
    held.world = &world;
    // Without a handler the text is still gathered, as it may become the world's error.
    held.deliver = deliver && world.messageHandler != nullptr;
    // The viewer's diagnostic lines would land on the host's standard output.
    held.showDiagnostics = world.showDiagnostics;
    if (!held.showDiagnostics) dropDiagnostics(1);
    // The other callbacks stay null: the stream is only written to, and closing it leaves the
    // gathered text alone.
    cookie_io_functions_t gather{};
    gather.write = gatherMessage;
    held.stream = fopencookie(&held, "w", gather);
    // The report stream then stays as it was. The caller still has to release, because the
    // diagnostics may already be switched off.
    if (!held.stream) return;
    // Each message reaches the text as it is written.
    std::setvbuf(held.stream, nullptr, _IONBF, 0);
    setReportStream(held.stream);
}

std::string releaseMessages(HeldMessages& held) {
    // Goes by the flag copied at the hold, not by the world's present one, so the switch is undone
    // even if a handler changed the setting in between.
    if (!held.showDiagnostics) dropDiagnostics(0);
    if (!held.stream) return "";
    std::fclose(held.stream);
    held.stream = nullptr;
    // Before the last delivery, so that nothing the handler sets off is reported into the closed
    // stream.
    setReportStream(nullptr);
    if (held.deliver) deliverLines(held, true);
    // Holds the lines already delivered too. A caller that held with deliver must not hand this
    // text to passMessages as well, or the handler would get it twice.
    return held.text;
}

void passMessages(const QmvWorld& world, const std::string& messages) {
    if (world.messageHandler && !messages.empty())
        world.messageHandler(world.messageUser, messages.c_str());
}

int failWithMessages(QmvWorld& world, const std::string& messages, const char* fallback) {
    std::string text = messages;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Line ends inside the text stay: "a\nb\n" becomes "a\nb". A text of nothing but line ends
    // counts as empty and gives the fallback.
    world.error = text.empty() ? fallback : text;
    return 0;
}

void resetToRenderDefaults(QmvWorld& w) {
    // A row of models: the light from above left in front, white, a grey ambient, unless set.
    setRenderScene(w.view.world, w.look);
    // The list of models is not touched here; qmvLoadScene clears it before it calls this.
    w.view.facingForEveryMesh = 0;
    w.facingAll = 0;
    w.framed = 0;
    settingsChanged(w);
}

// Leaves framed alone, so a change such as the render mode's has the frame prepared and drawn
// again without placing the models anew.
void settingsChanged(QmvWorld& w) {
    w.frameReady = 0;
    w.frameDrawn = 0;
}

// The fixed 1 lets a setter end with return framingChanged(...). In a world that holds a scene,
// clearing framed has no effect, since prepareFrame frames only when there are models.
int framingChanged(QmvWorld& w) {
    w.framed = 0;
    settingsChanged(w);
    return 1;
}

// Works in stages, each skipped when its flag says it still holds: first the framing, then the
// frame target and render state. A loaded scene leaves the list of models empty and so goes
// straight to the second stage.
int prepareFrame(QmvWorld& w) {
    if (!w.models.empty() && !w.framed && !qmvFrameModels(&w, w.pitch, w.yaw, w.zoom, w.fovDegrees))
        return 0;
    // Once prepared, a frame of the same world is drawn without allocating anything.
    if (w.frameReady) return 1;
    WorldView& s = w.view;
    // Going from 800 x 600 to 1024 x 600 allocates here, while a new light at the same size keeps
    // the buffer and only repeats the preparation below.
    if (s.render.screenWidth != w.width || s.render.screenHeight != w.height ||
        !s.render.frameBuffer)
        allocateFrameBuffer(s.render, s.frame, w.width, w.height);
    prepareWorldRender(s);
    w.frameReady = 1;
    return 1;
}

namespace {

// The model's own checks, before anything is read: a reader takes its extension, it opens.
int checkModelPath(QmvWorld& w, const char* path) {
    // Tested first, because a std::string must not be made from a null pointer.
    if (!path || !*path) return failWith(w, "no model path given");
    const std::string model = path;
    // Without a '/', rfind gives npos, and adding 1 wraps it to 0, so "van.obj" is kept whole. For
    // "cars/van.obj" the cut is at 5, which gives "van.obj" as well.
    const std::string base = model.substr(model.rfind('/') + 1);
    HeldMessages held;
    holdMessages(held, w);
    int ok = 1;
    if (!hasExtension(model, ".obj") && !hasExtension(model, ".ms3d") && !isAssimpModelName(base)) {
        reportFile(path, "not a model file name: no reader takes %s files",
                   modelExtension(model).c_str());
        ok = 0;
    } else {
        OpenProblem problem;
        // Opened only to learn whether it can be, and closed at once. The reason for a failure
        // goes through the report stream, so it reaches both the handler and the error text.
        FILE* f = openInputFile(path, problem);
        if (f)
            std::fclose(f);
        else
            reportFile(path, "%s", problem.reason);
        ok = f ? 1 : 0;
    }
    const std::string said = releaseMessages(held);
    // A success leaves the world's error as it was.
    if (ok) return 1;
    return failWithMessages(w, said, "the model cannot be read");
}

} // namespace

const InputFiles& libraryInputs() {
    return processInputs();
}

void watchLibraryReads() {
    // The reads reach the one hook of the process, so the list is the library's, not a
    // world's: a new world does not forget what another one read. It is hooked again before
    // each read, as anything else in the process may have hooked its own list meanwhile.
    recordInputs(processInputs());
}

extern "C" {

QmvWorld* qmvCreateWorld(void) {
    // With nothrow, a record that cannot be allocated gives null, which a C caller can test,
    // instead of an exception.
    QmvWorld* w = new (std::nothrow) QmvWorld();
    if (!w) return nullptr;
    WorldView& s = w->view;
    // The render state points at the writer inside the same world, so a QmvWorld must not be
    // copied or moved once it is set up.
    s.render.writer = &s.writer;
    resetWorldView(s);
    createTextureCache(s.world.textures);
    initSvgWriter(s.writer, "qmvector.txt");
    resetToRenderDefaults(*w);
    watchLibraryReads();
    return w;
}

// Null is accepted and does nothing, as with free.
void qmvDestroyWorld(QmvWorld* world) {
    if (!world) return;
    // No hidden name of a drawing that was never put in place outlives the world.
    removeKeptPaths(world->outputFiles);
    // Descriptor 0 is a valid one, so -1 stands for none.
    if (world->drawing >= 0) close(world->drawing);
    delete world;
}

// The pointer is into the world's own string: it holds until the next failure changes the text or
// the world is destroyed. Success does not clear the text in the calls here, so it tells something
// only after a call has returned 0.
const char* qmvLastError(const QmvWorld* world) {
    return world ? world->error.c_str() : "no world";
}

int qmvSetMessageHandler(QmvWorld* world, void (*handler)(void* user, const char* text),
                         void* user) {
    if (!world) return 0;
    world->messageHandler = handler;
    // Without a handler the caller's pointer is dropped, so the world does not keep one the caller
    // may free.
    world->messageUser = handler ? user : nullptr;
    return 1;
}

int qmvSetProgressHandler(QmvWorld* world, void (*handler)(void* user, double done), void* user) {
    if (!world) return 0;
    world->view.exact.progress = handler;
    world->view.exact.progressUser = handler ? user : nullptr;
    return 1;
}

int qmvShowDiagnostics(QmvWorld* world, int show) {
    if (!world) return 0;
    // A refused value leaves the setting as it was, as in the other setters.
    if (show != 0 && show != 1) return failWith(*world, "show %d is neither 0 nor 1", show);
    world->showDiagnostics = show;
    // Telling more: a texture named outside its model's folder is said too.
    world->view.world.load.sayMapsOutsideFolder = show != 0;
    return 1;
}

// The count belongs to no world, so a refusal has no place for error words and the 0 is all the
// caller gets.
int qmvSetThreads(int count) {
    if (count < 1 || count > QMV_MAX_THREADS) return 0;
    setRowBandWorkers(count);
    return 1;
}

// Only the numbers are stored here. The buffer of the new size is made by the next prepareFrame,
// so several changes in a row cost one allocation.
int qmvSetFrameSize(QmvWorld* world, int width, int height) {
    if (!world) return 0;
    if (width < QMV_MIN_WIDTH || width > QMV_MAX_SIDE || height < QMV_MIN_HEIGHT ||
        height > QMV_MAX_SIDE)
        return failWith(*world, "frame %d x %d is outside %d x %d to %d x %d", width, height,
                        QMV_MIN_WIDTH, QMV_MIN_HEIGHT, QMV_MAX_SIDE, QMV_MAX_SIDE);
    world->width = width;
    world->height = height;
    // The framing fits the frame's shape.
    if (!world->models.empty()) world->framed = 0;
    settingsChanged(*world);
    return 1;
}

int qmvSetRenderMode(QmvWorld* world, int mode) {
    if (!world) return 0;
    if (mode < 1 || mode > 10) return failWith(*world, "render mode %d is not 1 to 10", mode);
    // Kept for models placed later; the loop below changes the meshes the world already has. The
    // framing does not depend on the mode and stays valid.
    world->mode = mode;
    World& w = world->view.world;
    for (int i = 0; i < w.meshCount; ++i) setWorldMeshMode(w, i, mode);
    settingsChanged(*world);
    return 1;
}

int qmvSetLight(QmvWorld* world, float x, float y, float z) {
    if (!world) return 0;
    const float v[3] = {x, y, z};
    // Written as a negated range because NaN fails every comparison: it is refused here along with
    // the infinities, where a plain "c < low || c > high" would let it through.
    for (float c : v)
        if (!(c >= -1e30f && c <= 1e30f)) return failWith(*world, "the light must be finite");
    // A light at the origin has no direction to come from.
    if (x == 0 && y == 0 && z == 0) return failWith(*world, "the light 0,0,0 has no direction");
    for (int k = 0; k < 3; ++k) world->look.light[k] = v[k];
    return framingChanged(*world);
}

int qmvSetAmbient(QmvWorld* world, float level) {
    if (!world) return 0;
    // Both ends are allowed, and the negated form refuses NaN too.
    if (!(level >= 0 && level <= 1))
        return failWith(*world, "ambient level %g is outside 0 to 1", level);
    world->look.ambient = level;
    return framingChanged(*world);
}

int qmvSetBackground(QmvWorld* world, uint32_t rgb) {
    if (!world) return 0;
    // The top byte has to be zero: 0xFF8000 is taken, 0x1FF8000 is refused.
    if (rgb > 0xFFFFFFu) return failWith(*world, "colour %#x is not 0xRRGGBB", rgb);
    world->look.background = rgb;
    // Tells a colour that was given from one left alone, even when the two are equal.
    world->backgroundGiven = true;
    return framingChanged(*world);
}

int qmvSetShadowColour(QmvWorld* world, uint32_t rgb) {
    if (!world) return 0;
    if (rgb > 0xFFFFFFu) return failWith(*world, "colour %#x is not 0xRRGGBB", rgb);
    world->look.shadow = rgb;
    return framingChanged(*world);
}

int qmvSetCull(QmvWorld* world, int cull) {
    if (!world) return 0;
    if (cull != QMV_CULL_BACK && cull != QMV_CULL_NONE && cull != QMV_CULL_FRONT)
        return failWith(*world, "cull %d is none of QMV_CULL_BACK, _NONE and _FRONT", cull);
    // Translated by name, so the header's numbers and the core's may differ.
    world->cull = cull == QMV_CULL_NONE    ? kCullNone
                  : cull == QMV_CULL_FRONT ? kCullFront
                                           : kCullBack;
    return framingChanged(*world);
}

// Both numbers are checked before either is stored, so a refused call leaves the old pair whole.
// The framing keeps the series in view and so has to be found again.
int qmvSetSeries(QmvWorld* world, int frames, int every) {
    if (!world) return 0;
    if (frames < 1 || frames > QMV_MAX_FRAMES)
        return failWith(*world, "%d frames is outside 1 to %d", frames, QMV_MAX_FRAMES);
    if (every < 1 || every > QMV_MAX_EVERY)
        return failWith(*world, "a step of %d frames is outside 1 to %d", every, QMV_MAX_EVERY);
    world->frames = frames;
    world->every = every;
    return framingChanged(*world);
}

// The factor counts samples both across and down: 3 gives 3 x 3 = 9 samples a pixel. The frame and
// the framing keep their state.
int qmvSetAntialias(QmvWorld* world, int factor) {
    if (!world) return 0;
    if (factor < 1 || factor > QMV_MAX_ANTIALIAS)
        return failWith(*world, "%d samples a pixel across is outside 1 to %d", factor,
                        QMV_MAX_ANTIALIAS);
    world->antialias = factor;
    return 1;
}

int qmvSetUpAxis(QmvWorld* world, int axis) {
    if (!world) return 0;
    if (axis < QMV_UP_PLUS_X || axis > QMV_UP_MINUS_Z)
        return failWith(*world, "up axis %d is not one of QMV_UP_PLUS_X to QMV_UP_MINUS_Z", axis);
    // The header's order is the core's.
    static_assert(int(QMV_UP_PLUS_Y) == int(kUpPlusY) && int(QMV_UP_MINUS_Z) == int(kUpMinusZ),
                  "up axes");
    // Stored without translation, so the two lists of axes must keep the same numbers. The range
    // test above also relies on their being consecutive.
    world->up = axis;
    world->framed = 0;
    settingsChanged(*world);
    return 1;
}

// Allows 100 full turns either way (36000 / 360) and refuses NaN through the negated range. All
// three angles pass before the first is stored.
int qmvSetTurn(QmvWorld* world, float x, float y, float z) {
    if (!world) return 0;
    for (float v : {x, y, z})
        if (!(v >= -36000.0f && v <= 36000.0f))
            return failWith(*world, "a turn of %g degrees is not a usable angle", v);
    world->turn[0] = x;
    world->turn[1] = y;
    world->turn[2] = z;
    world->framed = 0;
    settingsChanged(*world);
    return 1;
}

int qmvCheckModel(QmvWorld* world, const char* path) {
    if (!world) return 0;
    watchLibraryReads();
    return checkModelPath(*world, path);
}

// The mesh is read only to prove that it loads and to take its positions; the path and those
// positions are what the row keeps. Nothing is added to the row before the last step, so a failure
// leaves the earlier models as they were.
int qmvLoadModel(QmvWorld* world, const char* path) {
    if (!world) return 0;
    QmvWorld& w = *world;
    watchLibraryReads();
    // Comes before the path is checked, so the path may still be null here and is replaced by an
    // empty text for the message.
    if (w.models.size() >= static_cast<size_t>(QMV_MAX_MODELS))
        return failWith(w, "%s: the world holds %d models already", path ? path : "",
                        QMV_MAX_MODELS);
    if (!checkModelPath(w, path)) return 0;
    // The texture folder in the viewer's form, '\' separators, as the load dispatch builds it.
    const std::string name = path;
    // The last '/' is kept: "cars/van.obj" gives "cars/". A bare file name gives an empty folder,
    // as npos + 1 wraps to 0.
    std::string folder = name.substr(0, name.rfind('/') + 1);
    toBackslashes(folder.data());
    Mesh mesh;
    TextureCache pictures; // kept only for this read: the framing loads the model anew
    HeldMessages held;
    holdMessages(held, w, false);
    const int ok =
        readModelFile(mesh, pictures, name, folder.c_str(), w.view.world.load, kFileAxes);
    // What the reader says of a model it reads is said by the framing's load, once.
    const std::string said = releaseMessages(held);
    if (!ok) {
        // This hold did not deliver, so on failure the handler gets the whole text here, in one
        // call.
        passMessages(w, said);
        return failWithMessages(w, said, "the model cannot be read");
    }
    if (mesh.faces.empty()) {
        // A file of points and lines only would give an empty drawing without a word.
        HeldMessages none;
        // The first hold has ended, so a second one takes this line. It delivers, and the same
        // words become the error.
        holdMessages(none, w);
        reportFile(path, "holds no faces to draw");
        return failWithMessages(w, releaseMessages(none), "the model holds no faces");
    }
    RowModel model;
    model.path = name;
    model.positions.reserve(3 * mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices)
        model.positions.insert(model.positions.end(), v.position, v.position + 3);
    w.models.push_back(std::move(model));
    return framingChanged(w);
}

// The arrays are written out as OBJ text and read back by the OBJ reader. The text stays with the
// model, as there is no file to load it from again. Name and arrays are copied, so the caller may
// free them after the call.
int qmvAddMesh(QmvWorld* world, const char* name, const float* positions, int vertexCount,
               const int32_t* faces, int faceCount, int cornersPerFace, const float* normals) {
    if (!world) return 0;
    QmvWorld& w = *world;
    if (w.models.size() >= static_cast<size_t>(QMV_MAX_MODELS))
        return failWith(w, "the world holds %d models already", QMV_MAX_MODELS);
    if (!name || !*name) return failWith(w, "no mesh name given");
    if (!positions || vertexCount < 1) return failWith(w, "%s: no vertices", name);
    if (!faces || faceCount < 1) return failWith(w, "%s: no faces to draw", name);
    if (cornersPerFace != 3 && cornersPerFace != 4)
        return failWith(w, "%s: faces of %d corners: 3 or 4 are drawn", name, cornersPerFace);
    // An OBJ file's text of the arrays, every float written so that it reads back the same.
    std::string text;
    // Room enough: a %.9g float takes at most 15 characters, as in -1.23456789e-38, so a "vn" line
    // needs 3 + 3 * 15 + 2 + 1 = 51.
    char line[128];
    for (int v = 0; v < vertexCount; ++v) {
        // Widened before the product: from vertex 715827883 on, three times the number no longer
        // fits an int.
        const float* p = positions + 3 * static_cast<size_t>(v);
        for (int c = 0; c < 3; ++c)
            if (!(p[c] >= -3.0e38f && p[c] <= 3.0e38f))
                return failWith(w, "%s: vertex %d is not a finite position", name, v);
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", p[0], p[1], p[2]);
        text += line;
    }
    // When given, there must be one normal for each vertex, since a corner uses one index for
    // both.
    if (normals)
        for (int v = 0; v < vertexCount; ++v) {
            const float* n = normals + 3 * static_cast<size_t>(v);
            for (int c = 0; c < 3; ++c)
                if (!(n[c] >= -3.0e38f && n[c] <= 3.0e38f))
                    return failWith(w, "%s: the normal of vertex %d is not finite", name, v);
            std::snprintf(line, sizeof line, "vn %.9g %.9g %.9g\n", n[0], n[1], n[2]);
            text += line;
        }
    for (int f = 0; f < faceCount; ++f) {
        text += 'f';
        for (int c = 0; c < cornersPerFace; ++c) {
            const int32_t index = faces[static_cast<size_t>(f) * cornersPerFace + c];
            // Checked before 1 is added below, so the sum is at most vertexCount and cannot
            // overflow.
            if (index < 0 || index >= vertexCount)
                return failWith(w, "%s: face %d names vertex %d of %d", name, f, index,
                                vertexCount);
            // The caller counts from 0, OBJ from 1: the triangle 0, 1, 2 becomes "f 1 2 3", or "f
            // 1//1 2//2 3//3" with normals, where the gap between the slashes is the absent
            // texture coordinate.
            if (normals)
                std::snprintf(line, sizeof line, " %d//%d", index + 1, index + 1);
            else
                std::snprintf(line, sizeof line, " %d", index + 1);
            text += line;
        }
        text += '\n';
    }
    Mesh mesh;
    HeldMessages held;
    holdMessages(held, w, false);
    // Read in the file's own axes, as qmvLoadModel reads a model.
    const int ok = readObjText(mesh, text);
    // Done before the positions are copied below, so the row keeps the mirrored ones while objText
    // stays as the caller gave them.
    if (ok) mirrorMeshOnX(mesh);
    const std::string said = releaseMessages(held);
    if (!ok || mesh.faces.empty()) return failWithMessages(w, said, "the mesh cannot be read");
    RowModel model;
    model.path = name;
    // Swapped rather than copied, as the text of a large mesh is long; the local one is not needed
    // again.
    model.objText.swap(text);
    model.positions.reserve(3 * mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices)
        model.positions.insert(model.positions.end(), v.position, v.position + 3);
    w.models.push_back(std::move(model));
    return framingChanged(w);
}

// The scene file is opened as a trial before the world is emptied, so a wrong name costs the
// caller nothing. Past that point the former contents are gone, even when the load fails.
int qmvLoadScene(QmvWorld* world, const char* folder, const char* sceneFile) {
    if (!world) return 0;
    watchLibraryReads();
    if (!sceneFile || !*sceneFile) return failWith(*world, "no scene file given");
    std::string dir = folder ? folder : "";
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // With folder "rooms", "hall.txt" becomes "rooms/hall.txt". A name that starts with '/' is
    // taken as it is, and without a folder the path is relative to the current directory.
    const std::string path = sceneFile[0] == '/' ? std::string(sceneFile) : dir + sceneFile;
    OpenProblem problem;
    FILE* f = openInputFile(path.c_str(), problem);
    if (!f) return failWith(*world, "%s: %s", path.c_str(), problem.reason);
    std::fclose(f);
    // An empty list also makes prepareFrame leave out the framing, so the scene is drawn with its
    // own placing.
    world->models.clear();
    resetToRenderDefaults(*world);
    HeldMessages held;
    holdMessages(held, *world);
    const int loaded = loadWorldScene(world->view.world, dir.c_str(), sceneFile);
    const std::string said = releaseMessages(held);
    if (!loaded) return failWithMessages(*world, said, "the scene cannot be used");
    World& w = world->view.world;
    // The load can succeed as a whole with single meshes missing; one such mesh makes the call
    // fail. The scene itself stays in the world.
    for (int i = 0; i < w.meshCount; ++i)
        if (!w.meshLoaded[i])
            return failWithMessages(*world, said, "a mesh of the scene cannot be read");
    return 1;
}

} // extern "C"
