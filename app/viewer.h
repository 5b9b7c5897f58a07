// viewer.h: the loop state of the viewer, its start-up and its frame loop.
#pragma once

#include <cstdint>
#include <string>

#include "assets/image.h"
#include "assets/mesh.h"
#include "assets/scene.h"
#include "assets/texture_cache.h"
#include "core/frame.h"
#include "core/world.h"
#include "math/camera.h"
#include "platform/file_io.h"

// Status flags raised by the key commands and lowered by the overlay.
struct StatusFlags {
    int32_t showMeshLine;
    int32_t showModeLine; // the current mesh's new render mode, after '.' or ','
    int32_t showFaceLine;
    int32_t showAnimFpsLine;
    int32_t showRotationLine;
    int32_t showXLine;
    int32_t showYLine;
    int32_t showZLine;
    int32_t showExportLine;
    int32_t showExportWarning;
    int32_t helpRequested;
};

// The viewer's whole state: its world, the frame target and render state it draws with, the
// export it writes and the loop's own counters. Owned by whoever runs the viewer.
struct ViewerState {
    std::string sceneFileName;
    std::string workingDir;
    Image logo;
    double lastClock;
    float windowSeconds;
    float previousWindowSeconds;
    int32_t windowFrames;
    int32_t previousWindowFrames;
    float fps;
    float keyTimer;
    float statusTimer;
    float moveStep;
    float animFpsSetting;
    int32_t currentMesh;
    int32_t currentFace;
    int32_t rotationAxis;
    int32_t exportNumber;
    int32_t lastMouseX;
    int32_t prevMouseX;
    int32_t prevMouseY;
    StatusFlags status;
    int32_t startupOverlay;
    char statusText[64];
    WorldView view; // the world and what its frames are drawn with
};

// The largest frame side accepted from config.txt, so that the pixel count and both
// buffers stay within what an int32 and memory can hold.
constexpr int kMaxFrameSide = 8192;

// Returns 1 when start-up fails; never returns otherwise.
// models, when given, are what the window opens on instead of config.txt's scene.
struct ModelStart;
int runViewer(ViewerState& state, const ModelStart* models = nullptr);
// The start-up of runViewer, from the clock to the font: 1 when the frame loop can begin,
// 0 when start-up failed.
int startViewer(ViewerState& state, const ModelStart* models = nullptr);
// One pass of the frame loop: time, commands, drawing, overlay, presentation, export end.
void runFrame(ViewerState& state);

// Reads the first line of a file, without its line end (LF, CR LF or CR), whatever its
// length. Returns 1 when read, 0 when the file cannot be used; problem then says why.
using IoHook = int (*)(const char* name, std::string& line, OpenProblem& problem);
IoHook selectIoHook(int kind);
int readFirstLine(const char* name, std::string& line, OpenProblem& problem);

// What the first line of config.txt gives.
struct Config {
    std::string sceneName; // one word: a name ends at the first blank
    int width = 640;       // after the defaults and limits
    int height = 480;
    std::string note; // what of the line was not taken as written; empty when all was
};

// Scans the configuration line ("%s %d %d") and applies the defaults and limits.
void parseConfig(const std::string& line, Config& config);
// Sets the loop state to its initial values.
void resetViewerState(ViewerState& state);
// The first work of every frame: the frame rate over the current and previous measuring
// window, and the two interface timers.
void measureFrameTime(ViewerState& state, double now);
