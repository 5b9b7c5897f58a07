// api_frame.cpp: a frame drawn by the viewer's own drawing steps and copied into the caller's
// memory, row by row at the caller's stride.
#include <cstring>

#include "api/api_world.h"
#include "core/drawing.h"
#include "qmvector/qmvector.h"

extern "C" {

int qmvRenderFrame(QmvWorld* world, uint32_t* pixels, int width, int height, int stride) {
    if (!world) return 0;
    QmvWorld& w = *world;
    if (!pixels) return failWith(w, "no pixels to draw into");
    if (width != w.width || height != w.height)
        return failWith(w, "the pixels are %d x %d, the frame %d x %d", width, height, w.width,
                        w.height);
    if (stride < width) return failWith(w, "stride %d is less than the width %d", stride, width);
    if (!prepareFrame(w)) return 0;
    WorldView& s = w.view;
    s.facingForEveryMesh = w.facingAll;
    // Drawing says nothing: no messages to hold, and a steady loop allocates nothing.
    drawCulledFrame(s, w.cull, 0.0);
    w.frameDrawn = 1;
    const uint32_t* from = s.render.frameBuffer;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x) row[x] = from[x] & 0x00FFFFFFu;
        from += width;
    }
    return 1;
}

} // extern "C"
