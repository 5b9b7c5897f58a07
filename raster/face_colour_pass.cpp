// face_colour_pass.cpp: the first pass of the face colour modes: every pixel of the clipped
// face is sampled for its texel and its light, over all its fan triangles, and the face gets
// the product of the two averages.
#include "raster/face_colour_pass.h"

#include "raster/clip_shaded.h"
#include "raster/clip_textured.h"
#include "raster/pixel_light.h"
#include "raster/triangle.h"

namespace {

// One attribute set for the fan, the triangle walk, the row entry and the edge step; they must
// agree, because the span loop reads both texture and shade values from rc.
constexpr unsigned kAttrs = kSpanTexture | kSpanShade;

// Texture colour and light summed over a whole face. pixelsSeen starts at 1.
struct FaceColourAccumulator {
    // Red, green, blue, like lightSum. In 32 signed bits a channel of 255 would overflow after
    // about 8.4 million pixels.
    int64_t texSum[3];
    // Starting at 1 keeps the divisor above zero when no pixel is sampled; three sampled pixels
    // give a count of 4, which pulls the averages down a little.
    int64_t pixelsSeen;
    int64_t lightSum[3];
};

// Samples every pixel of rows r + 1 .. rEnd, hidden or not: no depth test.
void measureTexturedSpans(RenderContext& rc, int r, int rEnd, FaceColourAccumulator& acc,
                          const uint32_t* texels) {
    if (!enterFrameRows<kAttrs>(rc, r, rEnd)) return;
    const int mask = rc.texMask, shift = rc.texShift;
    const float diz = rc.invZStepX, duz = rc.uOverZStepX, dvz = rc.vOverZStepX, dsz = rc.shadeStepX;
    for (; r < rEnd; ++r) {
        int a, b;
        // Columns a up to but not including b. The right limit is one less here than in
        // measureTextureSpans, so the two passes can sample different pixels at the frame's edge.
        spanColumns(rc, rc.screenWidth - 1, a, b);
        // The same Prestep kind goes to walkTriangle in measureFaceColour; change the two
        // together.
        const float px = prestep(Prestep::Row, rc.leftX, a);
        float iz = rc.leftInvZ + px * diz;
        float uz = rc.leftUOverZ + px * duz;
        float vz = rc.leftVOverZ + px * dvz;
        float sz = rc.leftShade + px * dsz;
        for (int x = a; x < b; ++x) {
            // The values over z are linear across the row, the plain ones are not, hence a
            // division per pixel: iz = 0.5 and uz = 20 give q = 2 and u = 40.
            const float q = 1.0f / iz;
            const int shade = truncToInt(sz * q);
            // The mask wraps coordinates outside the texture: with a mask of 63, column 70 reads 6
            // and -1 reads 63.
            const int column = truncToInt(uz * q) & mask;
            const int row = truncToInt(vz * q) & mask;
            const uint32_t texel = texels[(row << shift) + column];
            acc.texSum[0] += (texel >> 16) & 0xFF;
            acc.texSum[1] += (texel >> 8) & 0xFF;
            acc.texSum[2] += texel & 0xFF;
            acc.pixelsSeen += 1;
            for (int ch = 0; ch < 3; ++ch) acc.lightSum[ch] += pixelLight(rc, ch, shade);
            iz += diz;
            uz += duz;
            vz += dvz;
            sz += dsz;
        }
        // The left edge values live in rc, so they must step on every row, even one whose span is
        // empty.
        advanceEdges<kAttrs>(rc);
    }
}

// The product of two averages, not the average of lit texels. The shift divides by 256, so a
// texture average of 200 under light 255 gives 51000 >> 8 = 199.
uint32_t faceColour(const FaceColourAccumulator& acc, int clampLight) {
    uint32_t colour = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const int64_t texAverage = averageOf(acc.texSum[ch], acc.pixelsSeen);
        int64_t lightAverage = averageOf(acc.lightSum[ch], acc.pixelsSeen);
        // Without the cap, light 300 on a texture average of 200 gives 234 instead of 199.
        if (clampLight != 0 && lightAverage > 255) lightAverage = 255;
        colour |= channelByte((texAverage * lightAverage) >> 8) << (16 - 8 * ch);
    }
    return colour;
}

} // namespace

void measureFaceColour(RenderContext& rc, const FaceInputs& face, uint32_t& outColour,
                       int clampLight) {
    // One accumulator serves all triangles of the fan, so larger triangles weigh more, by their
    // pixels.
    FaceColourAccumulator acc{{0, 0, 0}, 1, {0, 0, 0}};
    const int n = clipShadedPolygon(rc, face.k, face.cornerCount, face.viewVertices,
                                    face.worldNormals, face.vertexIndex, face.s, face.t,
                                    rc.frustumPlanes, face.projected, face.cornerShades);
    if (n < 3) return;
    selectTextureSize(rc, face.sizeClass);
    const bool facing = drawFan<kAttrs>(
        rc, n, [&](int i, TriangleCorner* c) { setTexturedShadedAttributes(rc, i, c); },
        [&](int, const TriangleSetup& setup) {
            walkTriangle<kAttrs>(rc, setup, Prestep::Row, [&](int first, int last) {
                measureTexturedSpans(rc, first, last, acc, face.texels);
            });
        });
    // A face that turns away gets no colour, even when part of it was measured.
    if (!facing) return;
    // Reached by a facing face even when no pixel was sampled: outColour is then overwritten from
    // sums of zero.
    outColour = faceColour(acc, clampLight);
}

namespace {

// Texture colour summed over every pixel of rows r + 1 .. rEnd, hidden or not.
void measureTextureSpans(RenderContext& rc, int r, int rEnd, FaceColourAccumulator& acc,
                         const uint32_t* texels) {
    constexpr unsigned kTexture = kSpanTexture;
    if (!enterFrameRows<kTexture>(rc, r, rEnd)) return;
    const int mask = rc.texMask, shift = rc.texShift;
    const float diz = rc.invZStepX, duz = rc.uOverZStepX, dvz = rc.vOverZStepX;
    for (; r < rEnd; ++r) {
        int a, b;
        spanColumns(rc, rc.screenWidth, a, b);
        // Fraction here pairs with the Fraction given to walkTriangle in measureFaceTexture.
        const float px = prestep(Prestep::Fraction, rc.leftX, a);
        float iz = rc.leftInvZ + px * diz;
        float uz = rc.leftUOverZ + px * duz;
        float vz = rc.leftVOverZ + px * dvz;
        for (int x = a; x < b; ++x) {
            const float q = 1.0f / iz;
            const uint32_t texel =
                texels[((truncToInt(vz * q) & mask) << shift) + (truncToInt(uz * q) & mask)];
            acc.texSum[0] += (texel >> 16) & 0xFF;
            acc.texSum[1] += (texel >> 8) & 0xFF;
            acc.texSum[2] += texel & 0xFF;
            acc.pixelsSeen += 1;
            iz += diz;
            uz += duz;
            vz += dvz;
        }
        advanceEdges<kTexture>(rc);
    }
}

} // namespace

void measureFaceTexture(RenderContext& rc, const FaceInputs& face, uint32_t& outColour) {
    // lightSum stays zero and is not read in this pass.
    FaceColourAccumulator acc{{0, 0, 0}, 1, {0, 0, 0}};
    const int n = clipTexturedPolygon(rc, face.cornerCount, face.viewVertices, face.vertexIndex,
                                      face.s, face.t, rc.frustumPlanes, face.projected);
    if (n < 3) return;
    selectTextureSize(rc, face.sizeClass);
    const bool facing = drawFan<kSpanTexture>(
        rc, n, [&](int i, TriangleCorner* c) { setTextureAttributes(rc, i, c); },
        [&](int, const TriangleSetup& setup) {
            walkTriangle<kSpanTexture>(rc, setup, Prestep::Fraction, [&](int first, int last) {
                measureTextureSpans(rc, first, last, acc, face.texels);
            });
        });
    if (!facing) return;
    // With no light to multiply by, the averages go in without the shift by 8 that faceColour
    // needs; red lands in bits 16 to 23, blue in the lowest byte.
    uint32_t colour = 0;
    for (int ch = 0; ch < 3; ++ch)
        colour |= channelByte(averageOf(acc.texSum[ch], acc.pixelsSeen)) << (16 - 8 * ch);
    outColour = colour;
}
