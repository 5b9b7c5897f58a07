// flat_renderer.cpp: the second pass of the face colour modes: the face filled with the colour
// the first pass measured, depth-tested, and written to the SVG export as one polygon.
#include "raster/flat_renderer.h"

#include "raster/clip_textured.h"
#include "raster/face_record.h"
#include "raster/svg_points.h"
#include "svg/svg_writer.h"

namespace {
constexpr unsigned kAttrs = kSpanDepthOnly;
}

void fillFlatSpans(RenderContext& rc, Prestep form, int r, int rEnd, uint32_t colour,
                   uint32_t* frameBuffer) {
    if (!enterFrameRows<kAttrs>(rc, r, rEnd)) return;
    const int width = rc.screenWidth;
    float* depth = rc.depthBuffer;
    for (; r < rEnd; ++r) {
        const int line = r + 1;
        if (skipsLine<kAttrs>(rc, line)) continue;
        int a, b;
        spanColumns(rc, width, a, b);
        const float dw = rc.invZStepX;
        float w = rc.leftInvZ + prestep(form, rc.leftX, a) * dw;
        for (int p = line * width + a, end = line * width + b; p < end; ++p) {
            const float z = 1.0f / w;
            if (z > depth[p]) {
                depth[p] = z;
                frameBuffer[p] = colour;
            }
            w += dw;
        }
        advanceEdges<kAttrs>(rc);
    }
}

void drawFlatFace(RenderContext& rc, const FaceInputs& face, uint32_t colour) {
    const int n = clipTexturedPolygon(rc, face.cornerCount, face.viewVertices, face.vertexIndex,
                                      face.s, face.t, rc.frustumPlanes, face.projected);
    if (n < 3) return;
    rc.writer->pointCount = n;
    const bool facing = drawFan<kAttrs>(
        rc, n, [&](int i, TriangleCorner* c) { storeFanPoints(rc, i, c); },
        [&](int, const TriangleSetup& setup) {
            walkTriangle<kAttrs>(rc, setup, Prestep::Fraction, [&](int first, int last) {
                fillFlatSpans(rc, Prestep::Fraction, first, last, colour, face.frameBuffer);
            });
            recordDrawnTriangle(rc, setup.c, colour, face.k);
        });
    // A face that turns away is neither drawn on nor written.
    if (!facing) return;
    rc.writer->colour = colour;
    writePolygon(*rc.writer, 1, 1);
}
