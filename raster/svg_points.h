// svg_points.h: the screen corners of a fan triangle handed to the SVG writer's polygon.
#pragma once

#include "raster/triangle.h"
#include "svg/svg_writer.h"

// Stores the shifted screen corners of fan triangle (0, i, i + 1) at their places in the
// writer's polygon, so that after the whole fan it holds the clipped polygon in its own order.
inline void storeFanPoints(const RenderContext& rc, int i, const TriangleCorner* c) {
    const int fan[3] = {0, i, i + 1};
    for (int j = 0; j < 3; ++j) {
        rc.writer->pointX[fan[j]] = c[j].x;
        rc.writer->pointY[fan[j]] = c[j].y;
    }
}
