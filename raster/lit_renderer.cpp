// lit_renderer.cpp: render modes 2, 3, 6 and 7: every fan triangle of a face is measured for
// its average light, then filled with its centre texel in that light, so the frame is made of
// the same flat-coloured polygons the SVG export receives.
#include "raster/lit_renderer.h"

#include <cstdint>

#include "raster/clip_shaded.h"
#include "raster/face_record.h"
#include "raster/flat_renderer.h"
#include "raster/pixel_light.h"
#include "raster/svg_points.h"
#include "raster/triangle.h"
#include "svg/svg_writer.h"

namespace {

constexpr unsigned kAttrs = kSpanShade;

// The light measured over one fan triangle. pixelsSeen starts at 1, so an average is never a
// division by zero and always reads a little low.
struct LightAccumulator {
    int32_t texel[3]; // red, green, blue of the triangle's centre texel
    int64_t pixelsSeen;
    int64_t sum[3];
};

// Sums the light of every pixel of rows r + 1 .. rEnd, hidden or not: no depth test.
void measureLitSpans(RenderContext& rc, int r, int rEnd, LightAccumulator& acc) {
    if (!enterFrameRows<kAttrs>(rc, r, rEnd)) return;
    const float diz = rc.invZStepX, dsz = rc.shadeStepX;
    for (; r < rEnd; ++r) {
        int a, b;
        spanColumns(rc, rc.screenWidth - 1, a, b);
        const float px = prestep(Prestep::Row, rc.leftX, a);
        float iz = rc.leftInvZ + px * diz;
        float sz = rc.leftShade + px * dsz;
        for (int x = a; x < b; ++x) {
            const int shade = truncToInt(sz / iz);
            acc.pixelsSeen += 1;
            for (int ch = 0; ch < 3; ++ch) acc.sum[ch] += pixelLight(rc, ch, shade);
            iz += diz;
            sz += dsz;
        }
        advanceEdges<kAttrs>(rc);
    }
}

// The centre texel in texture space of fan triangle (0, i, i + 1), in the clip arrays' own
// corner order. Sums are 64-bit so that wild texture coordinates cannot overflow them; the
// mask keeps the texel inside the map.
uint32_t centreTexel(RenderContext& rc, int i, const uint32_t* texels) {
    const int fan[3] = {0, i, i + 1};
    int64_t rows = 0, columns = 0;
    for (int j = 0; j < 3; ++j) {
        rows += truncToInt((1.0f - rc.clipV[fan[j]]) * rc.texMaxCoord);
        columns += truncToInt(rc.clipU[fan[j]] * rc.texMaxCoord);
    }
    const int row = static_cast<int>(rows / 3) & rc.texMask;
    const int column = static_cast<int>(columns / 3) & rc.texMask;
    return texels[(row << rc.texShift) + column];
}

uint32_t triangleColour(const LightAccumulator& acc, int clampLight) {
    uint32_t colour = 0xFF000000u;
    for (int ch = 0; ch < 3; ++ch) {
        int64_t average = averageOf(acc.sum[ch], acc.pixelsSeen);
        if (clampLight != 0 && average > 255) average = 255;
        colour |= channelByte((acc.texel[ch] * average) >> 8) << (16 - 8 * ch);
    }
    return colour;
}

} // namespace

void renderLitFace(RenderContext& rc, const FaceInputs& face, int clampLight) {
    const int n = clipShadedPolygon(rc, face.k, face.cornerCount, face.viewVertices,
                                    face.worldNormals, face.vertexIndex, face.s, face.t,
                                    rc.frustumPlanes, face.projected, face.cornerShades);
    if (n < 3) return;
    rc.writer->pointCount = n;
    selectTextureSize(rc, face.sizeClass);
    // The polygon takes the colour of its last fan triangle, 0 when that one was skipped.
    uint32_t faceColour = 0;
    const bool facing = drawFan<kAttrs>(
        rc, n,
        [&](int i, TriangleCorner* c) {
            faceColour = 0;
            storeFanPoints(rc, i, c);
            setShadeAttribute(rc, i, c);
        },
        [&](int i, const TriangleSetup& setup) {
            LightAccumulator acc{{0, 0, 0}, 1, {0, 0, 0}};
            const uint32_t texel = centreTexel(rc, i, face.texels);
            acc.texel[0] = static_cast<int32_t>((texel >> 16) & 0xFF);
            acc.texel[1] = static_cast<int32_t>((texel >> 8) & 0xFF);
            acc.texel[2] = static_cast<int32_t>(texel & 0xFF);
            walkTriangle<kAttrs>(rc, setup, Prestep::Row, [&](int first, int last) {
                measureLitSpans(rc, first, last, acc);
            });
            const uint32_t colour = triangleColour(acc, clampLight);
            walkTriangle<kSpanDepthOnly>(rc, setup, Prestep::Row, [&](int first, int last) {
                fillFlatSpans(rc, Prestep::Row, first, last, colour, face.frameBuffer);
            });
            faceColour = colour;
            recordDrawnTriangle(rc, setup.c, colour, face.k);
        });
    // A face that turns away is not drawn on further, and not written.
    if (!facing) return;
    rc.writer->colour = faceColour;
    writePolygon(*rc.writer, 1, 1);
}
