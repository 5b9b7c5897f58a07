// viewer.cpp: start-up in its fixed order, then the frame loop for the rest of the process.
#include "app/viewer.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "anim/transform.h"
#include "app/commands.h"
#include "app/model_start.h"
#include "app/overlay.h"
#include "app/stats.h"
#include "assets/texture_cache.h"
#include "core/mesh_loader.h"
#include "math/colour.h"
#include "platform/file_io.h"
#include "platform/report.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "raster/lighting.h"
#include "raster/render_context.h"
#include "raster/render_mesh.h"
#include "raster/render_mode.h"
#include "svg/svg_writer.h"
#include "text/font.h"

namespace {

// config.txt: its first line, with a message for whatever is not used as written.
void readConfig(IoHook readLine, Config& config) {
    std::string line;
    OpenProblem problem;
    if (!readLine("config.txt", line, problem)) {
        // An unreadable file does not stop start-up here: the defaults stand, with an empty scene
        // name and a frame of 640 x 480.
        config = Config{};
        reportFile("config.txt", "%s (no scene; frame %d x %d)", problem.reason, config.width,
                   config.height);
        return;
    }
    parseConfig(line, config);
    if (config.sceneName.empty())
        reportFile("config.txt", "the first line names no scene file (no scene; frame %d x %d)",
                   config.width, config.height);
    if (!config.note.empty())
        reportFile("config.txt", "%s (frame %d x %d)", config.note.c_str(), config.width,
                   config.height);
}

void completeExportOnQuit(void* state) {
    finishExport(static_cast<ViewerState*>(state)->view.writer);
}

void printStatsOf(void* state) {
    printMeshStats(*static_cast<const ViewerState*>(state));
}

} // namespace

void runFrame(ViewerState& state) {
    const double now = clockMs();
    measureFrameTime(state, now);
    applyCommands(state);
    drawFrame(state.view, now);
    drawOverlay(state, state.view.render.frameBuffer);
    presentFrame(state.view.render.frameBuffer);
    // An export lives within its frame: the document ends once the frame is shown.
    finishExport(state.view.writer);
}

int readFirstLine(const char* name, std::string& line, OpenProblem& problem) {
    line.clear();
    FILE* f = openInputFile(name, problem);
    if (!f) return 0;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n' && c != '\r') line += static_cast<char>(c);
    // EOF from fgetc means either the end of the file or a read error; only ferror tells them
    // apart. An empty file therefore counts as read, with an empty line.
    const int failed = std::ferror(f);
    // errno is taken before fclose, which may overwrite it.
    if (failed) problem.reason = std::strerror(errno);
    std::fclose(f);
    return failed ? 0 : 1;
}

// Only kind 1 has a reader; any other kind gives null, which startViewer takes as a failed start.
IoHook selectIoHook(int kind) {
    return kind == 1 ? readFirstLine : nullptr;
}

namespace {

bool isConfigSpace(char c) {
    // isspace is undefined for negative values other than EOF, and a byte from 0x80 up is negative
    // where char is signed, hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A whole number as "%d" reads it (blanks, a sign, digits); one too large for any frame
// saturates rather than wraps.
bool scanConfigNumber(const char*& p, long long& out) {
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    // With no digits strtoll leaves end at p; p then stays where it was, so the caller can still
    // look at the text that failed.
    if (end == p) return false;
    p = end;
    out = v;
    return true;
}

// One side of the frame: 0 takes the default, then the lower and upper limits; a side that
// had to change adds its words to notes.
int frameSide(long long written, int fallback, int lowest, const char* what, std::string& notes) {
    // For the width (default 640, lowest 320), 0 gives 640 without a note, 100 gives 320 with
    // "frame width 100 is below 320", and 9000 gives 8192 with "frame width 9000 is above 8192".
    const long long side = written == 0 ? fallback : written;
    if (side >= lowest && side <= kMaxFrameSide) return static_cast<int>(side);
    if (!notes.empty()) notes += ", ";
    notes += std::string("frame ") + what + " " + std::to_string(written) +
             (side < lowest ? " is below " + std::to_string(lowest)
                            : " is above " + std::to_string(kMaxFrameSide));
    return side < lowest ? lowest : kMaxFrameSide;
}

} // namespace

void parseConfig(const std::string& line, Config& config) {
    config = Config{};
    // The text ends at a zero byte, as a C string would.
    const char* p = line.c_str();
    while (isConfigSpace(*p)) ++p;
    const char* nameStart = p;
    while (*p != '\0' && !isConfigSpace(*p)) ++p;
    config.sceneName.assign(nameStart, static_cast<size_t>(p - nameStart));

    // "%s %d %d": the second number is read only after the first.
    long long width = 0, height = 0;
    // Kept because p moves past a first number that was read, while the note below quotes the size
    // from its beginning.
    const char* afterName = p;
    int numbers = 0;
    if (scanConfigNumber(p, width)) {
        numbers = 1;
        if (scanConfigNumber(p, height)) numbers = 2;
    }
    std::string notes;
    while (isConfigSpace(*p)) ++p;
    // A lone number that ends the line is accepted: "a 800" gives 800 x 480 without a note. In "a
    // 800x600" the second scan stops at the x, so the frame is also 800 x 480, but the note quotes
    // '800x600'.
    if (numbers < 2 && *p != '\0') {
        while (isConfigSpace(*afterName)) ++afterName;
        std::string size = afterName;
        while (!size.empty() && isConfigSpace(size.back())) size.pop_back();
        notes = "frame size '" + quotedText(size, 60) + "' is not two whole numbers";
    }
    std::string limits;
    config.width = frameSide(width, 640, 320, "width", limits);
    config.height = frameSide(height, 480, 240, "height", limits);
    if (!limits.empty()) notes += (notes.empty() ? "" : "; ") + limits;
    config.note = notes;
}

void resetViewerState(ViewerState& state) {
    state.sceneFileName.clear();
    resetWorldView(state.view);
    state.windowSeconds = 0;
    state.previousWindowSeconds = 0;
    state.windowFrames = 1;
    state.previousWindowFrames = 1;
    state.fps = 0;
    state.keyTimer = 0;
    state.statusTimer = 0;
    state.moveStep = 0;
    state.animFpsSetting = 12.0f;
    state.currentMesh = 0;
    state.currentFace = 0;
    state.rotationAxis = 0;
    state.exportNumber = 0;
    state.lastMouseX = 0;
    state.prevMouseX = 0;
    state.prevMouseY = 0;
    state.status = StatusFlags{};
    state.startupOverlay = 0;
    state.statusText[0] = '\0';
}

void measureFrameTime(ViewerState& state, double now) {
    // The clock runs in milliseconds and the window in seconds. windowFrames already counts the
    // frame being measured: 1 s over 60 frames after a window of 2 s over 120 gives a mean of 3 /
    // 180 s, or 60 fps.
    state.windowSeconds += static_cast<float>((now - state.lastClock) * 0.001);
    // One over the mean frame time of this window and the one before it.
    const float meanFrame = (state.windowSeconds + state.previousWindowSeconds) /
                            static_cast<float>(state.windowFrames + state.previousWindowFrames);
    state.fps = 1.0f / meanFrame;
    std::snprintf(state.statusText, sizeof state.statusText, "fps : %.4f", state.fps);
    // Past two seconds this window becomes the previous one and a new one starts, so the rate
    // rests on recent frames without jumping at each change of window.
    if (state.windowSeconds > 2.0f) {
        state.previousWindowSeconds = state.windowSeconds;
        state.windowSeconds = 0;
        state.previousWindowFrames = state.windowFrames;
        state.windowFrames = 1;
    } else {
        state.windowFrames += 1;
    }
    // The timers advance by the mean frame time, not by the time of this one frame, so a single
    // slow frame moves them less.
    const float frameTime = 1.0f / state.fps;
    state.lastClock = now;
    state.keyTimer += frameTime;
    state.statusTimer += frameTime;
}

int startViewer(ViewerState& state, const ModelStart* models) {
    RenderContext& rc = state.view.render;
    rc.writer = &state.view.writer;

    state.lastClock = clockMs();
    resetViewerState(state);
    rc.screenWidth = 640;
    rc.screenHeight = 480;
    state.workingDir = makeWorkingDir();

    if (models) {
        // The models of the command line, framed as qmvector-render frames them.
        if (!loadModelWorld(state, *models)) return 0;
    } else {
        const IoHook readLine = selectIoHook(1);
        if (!readLine) return 0;
        Config config;
        readConfig(readLine, config);
        state.sceneFileName = config.sceneName;

        allocateFrameBuffer(rc, state.view.frame, config.width, config.height);

        toBackslashes(state.sceneFileName.data());
        createTextureCache(state.view.world.textures);
        // The scene file and its meshes lie in the working directory, the folder of config.txt.
        if (!loadWorldScene(state.view.world, state.workingDir.c_str(),
                            state.sceneFileName.c_str()))
            return 0;
        prepareWorldRender(state.view);
        initSvgWriter(state.view.writer, state.sceneFileName.c_str());
    }

    clearFrame(rc.frameBuffer, state.view.world.backgroundRgb[0], state.view.world.backgroundRgb[1],
               state.view.world.backgroundRgb[2], 0, rc.pixelCount);

    Image mask;
    loadResourceImageInto(state.logo, kResLogo);
    loadResourceImageInto(mask, kResLogoMask);
    mergeAlpha(state.logo, mask);

    setQuitHook(completeExportOnQuit, &state);
    setStatsHook(printStatsOf, &state);
    if (!createAppWindow("qmVector", rc.screenWidth, rc.screenHeight)) return 0;
    if (!loadFont("font4.bmp")) return 0;

    state.startupOverlay = 1;
    return 1;
}

int runViewer(ViewerState& state, const ModelStart* models) {
    if (!startViewer(state, models)) return 1;
    for (;;) runFrame(state);
}
