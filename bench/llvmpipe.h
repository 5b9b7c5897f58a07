// llvmpipe.h: Mesa's llvmpipe rasteriser through OSMesa, on one core or more, drawing the viewer's
// current scene for side-by-side timing: the same meshes, view, textures, frame size and
// depth test. llvmpipe_osmesa.cpp draws; llvmpipe_absent.cpp stands in where the build found
// no OSMesa, and the benchmarks beside llvmpipe are then left out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/frame.h"

enum LlvmpipeStyle {
    kLlvmpipeTextured,    // unlit, nearest texel: beside mode 1
    kLlvmpipeFlatLit,     // one lit colour per triangle, untextured: beside modes 2 to 9
    kLlvmpipeTexturedLit, // smooth lighting times the nearest texel: beside mode 10
    kLlvmpipeStyleCount
};

// Makes the OSMesa context, with LP_NUM_THREADS set first: 0, so that llvmpipe rasterises on
// the calling thread, unless QMV_LLVMPIPE_THREADS holds a count of rasteriser threads from 1
// to 64. llvmpipe reads it once, when its screen is made for the process's first context, so
// each count needs a process of its own. 1 when there is a context to draw with.
int startLlvmpipe();
// The rasteriser threads llvmpipe was started with (0: the calling thread alone).
int llvmpipeThreads();
// The renderer string OSMesa reports, or "" without a context.
const char* llvmpipeRenderer();

// One frame of the viewer's current scene at the render context's frame size, finished
// (glFinish): each visible mesh goes through transformMesh for its view matrix and pose, an
// animated one is skinned on the CPU as a fixed-function program would, then drawn. The
// scene number keys the geometry and textures uploaded on its first frame.
void drawLlvmpipeFrame(int scene, WorldView& state, int style, double now);
// Clears colour and depth, finished.
void clearLlvmpipeFrame(WorldView& state);
// The last frame: 0xFFRRGGBB pixels, row 0 at the top, as many as the frame size holds.
const uint32_t* llvmpipePixels();
size_t llvmpipePixelCount();
