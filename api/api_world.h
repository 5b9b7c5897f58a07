// api_world.h: the record behind the library's world handle and the helpers its parts share.
#pragma once

#include <string>
#include <vector>

#include "core/frame.h"
#include "core/output_checks.h"
#include "core/output_files.h"

struct QmvWorld {
    WorldView view;                  // the world, the frame target, the render state and the export
    std::string error;               // the last failure's words
    std::vector<std::string> models; // the paths qmvLoadModel added, in row order
    int width = 800;                 // the frame asked for
    int height = 600;
    int mode = 7;          // the render mode every model gets
    int frameReady = 0;    // 1 when the frame target and render state fit width x height
    int facingAll = 0;     // 1 when the models are framed: the facing holds for each of them
    OutputRun outputFiles; // the hidden names of the world's SVG files, the folders swept
};

// Every file the core has read since the first world was made, which no export may replace.
const InputFiles& libraryInputs();
// Every file the core reads from now on goes into that list.
void watchLibraryReads();

// Sets the world's error text and returns 0.
int failWith(QmvWorld& world, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The core's own messages (a reader's, a writer's) are gathered while a step runs, so that a
// failure hands them to the caller instead of standard error; its diagnostic lines go nowhere
// meanwhile, so the host's standard output stays the host's.
struct HeldMessages {
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = nullptr;
};
void holdMessages(HeldMessages& held);
// The gathered messages, without the last line end; the hold ends.
std::string releaseMessages(HeldMessages& held);

// The world emptied to qmvector-render's scene values: its light, ambient, colours and field
// of view, no meshes, the camera at the origin.
void resetToRenderDefaults(QmvWorld& world);
// The frame target and render state for the frame size and the world's scene as they stand:
// allocates only when the size changed.
void prepareFrame(QmvWorld& world);
