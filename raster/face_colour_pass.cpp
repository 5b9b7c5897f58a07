// face_colour_pass.cpp: the first pass of the face colour modes: every pixel of the clipped
// face is sampled for its texel and its light, over all its fan triangles, and the face gets
// the product of the two averages.
#include "raster/face_colour_pass.h"

#include "raster/clip_shaded.h"
#include "raster/clip_textured.h"
#include "raster/pixel_light.h"
#include "raster/triangle.h"

namespace {

constexpr unsigned kAttrs = kSpanTexture | kSpanShade;

// Texture colour and light summed over a whole face. pixelsSeen starts at 1.
struct FaceColourAccumulator {
    int64_t texSum[3];
    int64_t pixelsSeen;
    int64_t lightSum[3];
};

// Samples every pixel of rows r + 1 .. rEnd, hidden or not: no depth test.
void measureTexturedSpans(int r, int rEnd, FaceColourAccumulator& acc, const uint32_t* texels) {
    const RenderContext& rc = renderContext;
    if (!enterFrameRows<kAttrs>(r, rEnd)) return;
    const int mask = rc.texMask, shift = rc.texShift;
    const float diz = rc.invZStepX, duz = rc.uOverZStepX, dvz = rc.vOverZStepX, dsz = rc.shadeStepX;
    for (; r < rEnd; ++r) {
        int a, b;
        spanColumns(rc.screenWidth - 1, a, b);
        const float px = prestep(Prestep::Row, rc.leftX, a);
        float iz = rc.leftInvZ + px * diz;
        float uz = rc.leftUOverZ + px * duz;
        float vz = rc.leftVOverZ + px * dvz;
        float sz = rc.leftShade + px * dsz;
        for (int x = a; x < b; ++x) {
            const float q = 1.0f / iz;
            const int shade = truncToInt(sz * q);
            const int column = truncToInt(uz * q) & mask;
            const int row = truncToInt(vz * q) & mask;
            const uint32_t texel = texels[(row << shift) + column];
            acc.texSum[0] += (texel >> 16) & 0xFF;
            acc.texSum[1] += (texel >> 8) & 0xFF;
            acc.texSum[2] += texel & 0xFF;
            acc.pixelsSeen += 1;
            for (int ch = 0; ch < 3; ++ch) acc.lightSum[ch] += pixelLight(ch, shade);
            iz += diz;
            uz += duz;
            vz += dvz;
            sz += dsz;
        }
        advanceEdges<kAttrs>();
    }
}

uint32_t faceColour(const FaceColourAccumulator& acc, int clampLight) {
    uint32_t colour = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const int64_t texAverage = averageOf(acc.texSum[ch], acc.pixelsSeen);
        int64_t lightAverage = averageOf(acc.lightSum[ch], acc.pixelsSeen);
        if (clampLight != 0 && lightAverage > 255) lightAverage = 255;
        colour |= channelByte((texAverage * lightAverage) >> 8) << (16 - 8 * ch);
    }
    return colour;
}

} // namespace

void measureFaceColour(const FaceInputs& face, uint32_t& outColour, int clampLight) {
    RenderContext& rc = renderContext;
    FaceColourAccumulator acc{{0, 0, 0}, 1, {0, 0, 0}};
    const int n = clipShadedPolygon(face.k, face.cornerCount, face.viewVertices, face.worldNormals,
                                    face.vertexIndex, face.s, face.t, rc.frustumPlanes,
                                    face.projected, face.cornerShades);
    if (n < 3) return;
    selectTextureSize(face.sizeClass);
    const bool facing =
        drawFan<kAttrs>(n, setTexturedShadedAttributes, [&](int, const TriangleSetup& setup) {
            walkTriangle<kAttrs>(setup, Prestep::Row, [&](int first, int last) {
                measureTexturedSpans(first, last, acc, face.texels);
            });
        });
    // A face that turns away gets no colour, even when part of it was measured.
    if (!facing) return;
    outColour = faceColour(acc, clampLight);
}

namespace {

// Texture colour summed over every pixel of rows r + 1 .. rEnd, hidden or not.
void measureTextureSpans(int r, int rEnd, FaceColourAccumulator& acc, const uint32_t* texels) {
    constexpr unsigned kTexture = kSpanTexture;
    const RenderContext& rc = renderContext;
    if (!enterFrameRows<kTexture>(r, rEnd)) return;
    const int mask = rc.texMask, shift = rc.texShift;
    const float diz = rc.invZStepX, duz = rc.uOverZStepX, dvz = rc.vOverZStepX;
    for (; r < rEnd; ++r) {
        int a, b;
        spanColumns(rc.screenWidth, a, b);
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
        advanceEdges<kTexture>();
    }
}

} // namespace

void measureFaceTexture(const FaceInputs& face, uint32_t& outColour) {
    RenderContext& rc = renderContext;
    FaceColourAccumulator acc{{0, 0, 0}, 1, {0, 0, 0}};
    const int n = clipTexturedPolygon(face.cornerCount, face.viewVertices, face.vertexIndex, face.s,
                                      face.t, rc.frustumPlanes, face.projected);
    if (n < 3) return;
    selectTextureSize(face.sizeClass);
    const bool facing = drawFan<kSpanTexture>(
        n, [](int i, TriangleCorner* c) { setTextureAttributes(i, c); },
        [&](int, const TriangleSetup& setup) {
            walkTriangle<kSpanTexture>(setup, Prestep::Fraction, [&](int first, int last) {
                measureTextureSpans(first, last, acc, face.texels);
            });
        });
    if (!facing) return;
    uint32_t colour = 0;
    for (int ch = 0; ch < 3; ++ch)
        colour |= channelByte(averageOf(acc.texSum[ch], acc.pixelsSeen)) << (16 - 8 * ch);
    outColour = colour;
}
