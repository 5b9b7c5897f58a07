// api_world.h: the records behind the library's world and output-run handles and the helpers
// their parts share.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/animated_picture.h"
#include "core/frame.h"
#include "core/framing.h"
#include "core/output_checks.h"
#include "core/output_files.h"

// A model added to the row: its path, and its positions as the file gives them, which decide
// its box under any turn without reading it again.
struct RowModel {
    std::string path;
    std::vector<float> positions; // x, y, z triples
    std::string objText;          // a mesh of the caller's arrays, as the OBJ text of them
};

struct QmvWorld {
    WorldView view;               // the world, the frame target, the render state and the export
    std::string error;            // the last failure's words
    std::vector<RowModel> models; // the models qmvLoadModel added, in row order
    int width = 800;              // the frame asked for
    int height = 600;
    int mode = 7;                 // the render mode every model gets
    SceneLook look;               // the light, ambient and colours of a row of models
    bool backgroundGiven = false; // the painter form then draws it behind the drawing
    int cull = kCullBack;
    int frames = 1; // the series the framing holds in view
    int every = 1;
    int turns = 1;                     // a turntable's steps; 1 for none
    std::vector<ModelTurn> turnPivots; // where each model of a turntable turns
    int antialias = 1;                 // the PNG's samples a pixel, across and down
    std::vector<uint32_t> smooth;      // the supersampled picture and its coverage, kept
    std::vector<unsigned char> coverage;
    int up = kUpPlusY;         // the files' axis that points up
    float turn[3] = {0, 0, 0}; // the models' own turn, degrees
    int framed = 0;            // 1 when the world's meshes are the models, placed and framed
    int frameReady = 0;        // 1 when the frame target and render state fit width x height
    int frameDrawn = 0;        // 1 when the frame buffer holds the frame as things stand
    int facingAll = 0;         // 1 when the models are framed: the facing holds for each of them
    int showDiagnostics = 0;
    void (*messageHandler)(void* user, const char* text) = nullptr;
    void* messageUser = nullptr;
    // The last framing's values, which a framing the settings call for again takes.
    float pitch = 20.0f, yaw = 30.0f, zoom = 1.0f, fovDegrees = 0.0f;
    float eye[3] = {0, 0, 0}; // what the last framing found
    float scale = 1.0f;
    float rowExtent = 0.0f;
    int drawing = -1;      // the file in memory each export is written into
    OutputRun outputFiles; // the hidden names of the world's SVG files, the folders swept
    std::vector<unsigned char> pngRows; // the PNG encoder's rows, kept for the next picture
    std::string svgText;                // the drawing qmvSvgText handed out last
    std::vector<std::string> animation; // the drawings of the animation's frames added so far
};

struct QmvOutputs {
    std::vector<OutputFile> files;
    std::vector<int> kinds;                // QMV_OUTPUT_SVG, _PNG, _WEBP or _GIF, a file each
    std::vector<AnimatedPicture> pictures; // an animated picture's encoder, a file each
    OutputRun run; // the hidden names made, the folders swept, where "-" goes
    bool standardOutputTaken = false;
    std::string error;
    std::string errorPath;
};

// Every file the core has read since the first world was made, which no export may replace.
const InputFiles& libraryInputs();
// Every file the core reads from now on goes into that list.
void watchLibraryReads();

// Sets the world's error text and returns 0.
int failWith(QmvWorld& world, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The core's own messages (a reader's, a writer's) are gathered while a step runs, so that a
// failure hands them to the caller instead of standard error; with deliver, each whole line
// also reaches the world's handler as it is written, so that it stands among the caller's own
// lines where it was met. The core's diagnostic lines go nowhere meanwhile (unless the world
// shows them), so the host's standard output stays the host's.
struct HeldMessages {
    std::string text;
    size_t delivered = 0;
    FILE* stream = nullptr;
    const QmvWorld* world = nullptr;
    bool deliver = false;
    int showDiagnostics = 0;
};
void holdMessages(HeldMessages& held, const QmvWorld& world, bool deliver = true);
// The gathered messages, whole; the hold ends, the last of them delivered.
std::string releaseMessages(HeldMessages& held);
// Hands messages to the world's handler, when it has one and they are not empty.
void passMessages(const QmvWorld& world, const std::string& messages);
// Sets the world's error to the messages, without their last line end, or to fallback when
// there are none, and returns 0.
int failWithMessages(QmvWorld& world, const std::string& messages, const char* fallback);

// The world emptied to the row's scene values: its light, ambient, colours and field of view,
// no meshes, the camera at the origin.
void resetToRenderDefaults(QmvWorld& world);
// The frame target and render state for the frame size and the world's scene as they stand:
// allocates only when the size changed. Models not framed as the settings stand are framed
// again with the last framing's values (at first the defaults).
// 0 when that framing fails.
int prepareFrame(QmvWorld& world);
// The settings have changed: the frame has to be drawn again.
void settingsChanged(QmvWorld& world);
// A setting the framing takes has changed: the models are framed again before the next frame
// (with the last framing's values). Returns 1.
int framingChanged(QmvWorld& world);
