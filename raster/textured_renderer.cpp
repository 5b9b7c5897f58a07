// textured_renderer.cpp: render mode 1: each pixel takes the texel under it, with
// perspective-correct texture coordinates and a depth test; nothing goes to the SVG file.
#include "raster/textured_renderer.h"

#include "raster/clip_textured.h"
#include "raster/face_record.h"
#include "raster/triangle.h"

namespace {
constexpr unsigned kAttrs = kSpanTexture;
}

void fillTexturedSpans(RenderContext& rc, int r, int rEnd, const uint32_t* texels,
                       uint32_t* frameBuffer) {
    if (!enterFrameRows<kAttrs>(rc, r, rEnd)) return;
    const int width = rc.screenWidth;
    float* depth = rc.depthBuffer;
    const int mask = rc.texMask, shift = rc.texShift;
    for (; r < rEnd; ++r) {
        const int line = r + 1;
        if (skipsLine<kAttrs>(rc, line)) continue;
        int a, b;
        spanColumns(rc, width, a, b);
        int p = line * width + a;
        // The values used for pixel x are those at x + 1 on the edge's line.
        const float g = prestep(Prestep::Fraction, rc.leftX, a);
        // Steps held in locals: the depth stores could otherwise alias them.
        const float dw = rc.invZStepX, du = rc.uOverZStepX, dv = rc.vOverZStepX;
        float w = rc.leftInvZ + g * dw;
        float u = rc.leftUOverZ + g * du;
        float v = rc.leftVOverZ + g * dv;
        for (int x = a; x < b; ++x, ++p) {
            const float z = 1.0f / w;
            if (z > depth[p]) {
                depth[p] = z;
                frameBuffer[p] =
                    texels[((truncToInt(v * z) & mask) << shift) + (truncToInt(u * z) & mask)];
            }
            w += dw;
            u += du;
            v += dv;
        }
        advanceEdges<kAttrs>(rc);
    }
}

void drawTexturedFace(RenderContext& rc, const FaceInputs& face) {
    const int n = clipTexturedPolygon(rc, face.cornerCount, face.viewVertices, face.vertexIndex,
                                      face.s, face.t, rc.frustumPlanes, face.projected);
    if (n < 3) return;
    selectTextureSize(rc, face.sizeClass);
    // The rest of the fan faces the same way; a face that fails the facing test is not drawn
    // on.
    drawFan<kAttrs>(
        rc, n, [&](int i, TriangleCorner* c) { setTextureAttributes(rc, i, c); },
        [&](int, const TriangleSetup& setup) {
            walkTriangle<kAttrs>(rc, setup, Prestep::Fraction, [&](int first, int last) {
                fillTexturedSpans(rc, first, last, face.texels, face.frameBuffer);
            });
            recordDrawnTriangle(rc, setup.c, rc.records.textureColour, face.k);
        });
}
