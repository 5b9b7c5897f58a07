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

void fillFlatSpans(Prestep form, int r, int rEnd, uint32_t colour, uint32_t* frameBuffer) {
    RenderContext& rc = renderContext;
    if (!enterFrameRows<kAttrs>(r, rEnd)) return;
    const int width = rc.screenWidth;
    float* depth = rc.depthBuffer;
    for (; r < rEnd; ++r) {
        const int line = r + 1;
        int a, b;
        spanColumns(width, a, b);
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
        advanceEdges<kAttrs>();
    }
}

void drawFlatFace(const FaceInputs& face, uint32_t colour) {
    RenderContext& rc = renderContext;
    const int n = clipTexturedPolygon(face.cornerCount, face.viewVertices, face.vertexIndex, face.s,
                                      face.t, rc.frustumPlanes, face.projected);
    if (n < 3) return;
    svgWriter.pointCount = n;
    const bool facing = drawFan<kAttrs>(
        n, [](int i, TriangleCorner* c) { storeFanPoints(i, c); },
        [&](int, const TriangleSetup& setup) {
            walkTriangle<kAttrs>(setup, Prestep::Fraction, [&](int first, int last) {
                fillFlatSpans(Prestep::Fraction, first, last, colour, face.frameBuffer);
            });
            recordDrawnTriangle(setup.c, colour, face.k);
        });
    // A face that turns away is neither drawn on nor written.
    if (!facing) return;
    svgWriter.colour = colour;
    writePolygon(svgWriter, 1, 1);
}
