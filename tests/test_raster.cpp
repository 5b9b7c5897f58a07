// The shared rasteriser pieces and the textured renderer: buffers, projection, facing,
// shadow fill, clipping with texture coordinates, texel addressing and pixel coverage.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "raster/lighting.h"
#include "raster/clip_textured.h"
#include "raster/render_context.h"
#include "platform/parallel_passes.h"
#include "raster/textured_renderer.h"
#include "raster_fixture.h"
#include "svg/svg_writer.h"
#include "tests/viewer_fixture.h"

namespace {

using rastertest::Face;
using rastertest::makeFace;
using rastertest::setUpScreen;

TEST(RenderBuffers, ClearFrameAndDepth) {
    RenderContext& rc = setUpScreen(320, 240);
    clearFrame(rc.frameBuffer, 10, 20, 30, 0, rc.pixelCount);
    EXPECT_EQ(rc.frameBuffer[0], 0x000A141Eu);
    EXPECT_EQ(rc.frameBuffer[rc.pixelCount - 1], 0x000A141Eu);
    clearFrame(rc.frameBuffer, 1, 2, 3, 5, 5); // an empty range writes nothing
    EXPECT_EQ(rc.frameBuffer[5], 0x000A141Eu);
    clearDepth(testContext, -100000.0f, 0, rc.pixelCount);
    EXPECT_EQ(rc.depthBuffer[123], -100000.0f);
}

// A frame of 333 x 77 pixels (25 641) is cleared in three chunks of the pool on three or more
// workers, the last one pixel longer: every pixel and depth must be written, none beside.
TEST(RenderBuffers, ClearBuffersOnEveryWorkerCountLeavesEveryPixel) {
    const int workersBefore = rowBandWorkers();
    for (int workers : {1, 2, 3, 16}) {
        setRowBandWorkers(workers);
        RenderContext& rc = setUpScreen(333, 77);
        clearFrame(rc.frameBuffer, 0xEE, 0xEE, 0xEE, 0, rc.pixelCount);
        clearDepth(testContext, 5.0f, 0, rc.pixelCount);
        rc.shadowPlaneCount = 3;
        clearBuffers(rc, 10, 20, 30, -100000.0f);
        int wrong = 0;
        for (int i = 0; i < rc.pixelCount; ++i)
            wrong += rc.frameBuffer[i] != 0x000A141Eu || rc.depthBuffer[i] != -100000.0f;
        EXPECT_EQ(wrong, 0) << workers << " workers";
        EXPECT_EQ(rc.shadowPlaneCount, 0);
    }
    setRowBandWorkers(workersBefore);
}

TEST(Projection, ExamplePointsOnA640By480Frame) {
    setUpScreen(640, 480);
    struct {
        float x, y, z, sx, sy;
    } cases[] = {{0, 0, -100, 320, 240}, {100, 0, -100, 640, 240}, {0, 100, -100, 320, -80}};
    for (const auto& c : cases) {
        float sx, sy;
        projectToScreen(testContext, c.x, c.y, c.z, sx, sy);
        EXPECT_FLOAT_EQ(sx, c.sx);
        EXPECT_FLOAT_EQ(sy, c.sy);
    }
}

TEST(FacingTest, OrientationUnderTheWritersFlags) {
    // (0,0) (10,0) (0,10) has twice the signed area S = 100; the reverse order -100.
    struct {
        int front, twoSided;
        bool drawnPositive, drawnNegative;
    } cases[] = {{1, 0, false, true}, {0, 0, true, false}, {1, 1, true, true}, {0, 1, false, true}};
    for (const auto& c : cases) {
        testWriter.frontFaces = c.front;
        testWriter.twoSided = c.twoSided;
        EXPECT_EQ(facingTest(testContext, 0, 0, 10, 0, 0, 10), c.drawnPositive);
        EXPECT_EQ(facingTest(testContext, 0, 0, 0, 10, 10, 0), c.drawnNegative);
    }
    testWriter.frontFaces = 1;
    testWriter.twoSided = 0;
}

TEST(ShadowFill, ChannelsFromShadowAmbientAndBackground) {
    RenderContext& rc = testContext;
    for (int k = 0; k < 3; ++k) {
        rc.ambientColour[k] = 64;
        rc.backgroundColour[k] = 255;
    }
    setShadowFill(testContext, 0xFF808080u); // (128 + 64) * 255 >> 8 = 191
    EXPECT_EQ(testWriter.colour, 0xFFBFBFBFu);
    rc.ambientColour[0] = 255;
    setShadowFill(testContext, 0xFFFF0000u); // (255 + 255) * 255 >> 8 = 508: held at 255
    EXPECT_EQ(testWriter.colour, 0xFFFF3F3Fu);
}

TEST(TextureSize, TableAndWrap) {
    const struct {
        int sizeClass, size, shift;
    } cases[] = {{0, 2, 1}, {5, 64, 6}, {6, 128, 7}, {11, 4096, 12}};
    for (const auto& c : cases) {
        selectTextureSize(testContext, c.sizeClass);
        EXPECT_EQ(testContext.texSize, c.size);
        EXPECT_EQ(testContext.texShift, c.shift);
        EXPECT_EQ(testContext.texMask, c.size - 1);
        EXPECT_EQ(testContext.texMaxCoord, static_cast<float>(c.size - 1));
    }
    // Size class 5 at scaled (65.7, -0.5): column 65 & 63 = 1, row 0.
    selectTextureSize(testContext, 5);
    const RenderContext& rc = testContext;
    EXPECT_EQ(((static_cast<int>(-0.5f) & rc.texMask) << rc.texShift) +
                  (static_cast<int>(65.7f) & rc.texMask),
              1);
}

int clip(const Face& f, const float (*planes)[4]) {
    return clipTexturedPolygon(testContext, f.corners, f.view.data(), f.index.data(), f.s, f.t,
                               planes);
}

TEST(ClipTextured, FrustumCases) {
    const RenderContext& rc = setUpScreen(640, 480);
    // Wholly inside: unchanged.
    EXPECT_EQ(clip(makeFace({{{0, 0, -20, 0, 0}}, {{1, 0, -30, 1, 0}}, {{0, 1, -40, 0, 1}}}),
                   rc.frustumPlanes),
              3);
    EXPECT_EQ(rc.clipZ[1], -30.0f);
    // Wholly in front of the near plane: nothing left.
    EXPECT_EQ(clip(makeFace({{{0, 0, -5, 0, 0}}, {{1, 0, -6, 1, 0}}, {{0, 1, -9, 0, 1}}}),
                   rc.frustumPlanes),
              0);
    // A vertex exactly on the left plane (x = z at fov 90) stays and adds nothing.
    EXPECT_EQ(clip(makeFace({{{-50, 0, -50, 0, 0}}, {{0, 0, -60, 1, 0}}, {{10, 5, -70, 0, 1}}}),
                   rc.frustumPlanes),
              3);
    EXPECT_EQ(rc.clipX[0], -50.0f);
}

TEST(ClipTextured, NearCutAtMinusTenCarriesTextureCoordinates) {
    const RenderContext& rc = setUpScreen(640, 480);
    const Face f = makeFace({{{0, 0, -5, 0, 0}}, {{10, 0, -20, 1, 1}}, {{-10, 0, -20, 0.5f, 0}}});
    ASSERT_EQ(clip(f, rc.frustumPlanes), 4);
    // Order: cut on 0-1, vertex 1, vertex 2, cut on 2-0.
    EXPECT_EQ(rc.clipZ[0], -10.0f);
    EXPECT_EQ(rc.clipZ[3], -10.0f);
    const float t01 = (-10.0f - -5.0f) / (-20.0f - -5.0f);
    const float t20 = (-10.0f - -20.0f) / (-5.0f - -20.0f);
    EXPECT_EQ(rc.clipU[0], 0.0f + t01 * (1.0f - 0.0f));
    EXPECT_EQ(rc.clipX[0], 0.0f + t01 * (10.0f - 0.0f));
    EXPECT_EQ(rc.clipU[3], 0.5f + t20 * (0.0f - 0.5f));
    EXPECT_EQ(rc.clipX[1], 10.0f);
    EXPECT_EQ(rc.clipX[2], -10.0f);
}

// Planes in the (x, z) plane of y = 0: near and far at chosen distances, and four side
// planes each placed to cut off exactly one corner of the polygon it meets, so every stage
// adds one vertex.
TEST(ClipTextured, EveryPlaneCuttingOneCornerGivesNineAndTenVertices) {
    setUpScreen(640, 480);
    const float triPlanes[6][4] = {{0, 0, 1, -10},  {0, 0, -1, 350}, {1, 0, 0, 200},
                                   {-1, 0, 0, 250}, {1, 0, -1, 450}, {1, 0, 2, -15}};
    const Face tri =
        makeFace({{{0, 0, -1, 0, 0}}, {{-300, 0, -400, 0, 0}}, {{300, 0, -300, 0, 0}}});
    EXPECT_EQ(clip(tri, triPlanes), 9);

    const float quadPlanes[6][4] = {{0, 0, 1, -10},  {0, 0, -1, 600},    {1, 0, 0, 250},
                                    {-1, 0, 0, 250}, {1, 0, -0.5f, 420}, {-1, 0, -0.5f, 420}};
    const Face quad = makeFace({{{0, 0, -1, 0, 0}},
                                {{300, 0, -350, 0, 0}},
                                {{0, 0, -700, 0, 0}},
                                {{-300, 0, -350, 0, 0}}});
    EXPECT_EQ(clip(quad, quadPlanes), 10);
}

// A texture whose texel k holds the value k, so a pixel tells which texel it took.
std::vector<uint32_t> numberedTexture(int side) {
    std::vector<uint32_t> texels(static_cast<size_t>(side) * side);
    for (size_t k = 0; k < texels.size(); ++k) texels[k] = static_cast<uint32_t>(k);
    return texels;
}

void drawFace(const Face& f, int sizeClass, const uint32_t* texels) {
    drawTexturedFace(testContext, f.inputs(sizeClass, texels));
}

// At z = -128 on a 320 x 240 frame with fov 90, x / z is exact and a view x (or y) of 4
// moves the projection by exactly 5 pixels: sx = 160 + 1.25 x, sy = 120 - 1.25 y.
TEST(TexturedRenderer, CoverageOfAHandCheckedTriangle) {
    RenderContext& rc = setUpScreen(320, 240);
    clearFrame(rc.frameBuffer, 0, 0, 0, 0, rc.pixelCount);
    clearDepth(testContext, -100000.0f, 0, rc.pixelCount);
    const std::vector<uint32_t> texels(4, 0x00ABCDEFu); // size class 0: 2 x 2
    // Screen corners (160,120), (160,130), (168,120) before the half-pixel shift.
    const Face f = makeFace({{{0, 0, -128, 0, 0}}, {{0, -8, -128, 0, 1}}, {{8, 0, -128, 1, 0}}});
    drawFace(f, 0, texels.data());
    // After the shift the corners are (160.5,120.5), (160.5,130.5), (170.5,120.5): the long
    // edge x = 160.5 is on the left, the right edge starts at 170.0 and moves one pixel left
    // per row. Rows 120..129 draw lines 121..130; line 121 + i covers columns 160 .. 169 - i.
    int drawn = 0;
    for (int y = 0; y < rc.screenHeight; ++y) {
        for (int x = 0; x < rc.screenWidth; ++x) {
            const bool inside = y >= 121 && y <= 130 && x >= 160 && x <= 169 - (y - 121);
            const size_t p = static_cast<size_t>(y) * rc.screenWidth + x;
            ASSERT_EQ(rc.frameBuffer[p], inside ? 0x00ABCDEFu : 0u) << x << "," << y;
            ASSERT_EQ(rc.depthBuffer[p], inside ? -128.0f : -100000.0f) << x << "," << y;
            drawn += inside;
        }
    }
    EXPECT_EQ(drawn, 55);

    // The same surface again at equal depth redraws nothing; a nearer one does.
    const std::vector<uint32_t> other(4, 0x00123456u);
    drawFace(f, 0, other.data());
    EXPECT_EQ(rc.frameBuffer[121 * 320 + 160], 0x00ABCDEFu);
    const Face nearer = makeFace({{{0, 0, -64, 0, 0}}, {{0, -4, -64, 0, 1}}, {{4, 0, -64, 1, 0}}});
    drawFace(nearer, 0, other.data());
    EXPECT_EQ(rc.frameBuffer[121 * 320 + 160], 0x00123456u);
    EXPECT_EQ(rc.depthBuffer[121 * 320 + 160], -64.0f);

    // Corners in the other order face away from the camera and draw nothing.
    clearDepth(testContext, -100000.0f, 0, rc.pixelCount);
    clearFrame(rc.frameBuffer, 0, 0, 0, 0, rc.pixelCount);
    const Face away = makeFace({{{0, 0, -128, 0, 0}}, {{8, 0, -128, 1, 0}}, {{0, -8, -128, 0, 1}}});
    drawFace(away, 0, texels.data());
    EXPECT_EQ(rc.frameBuffer[121 * 320 + 160], 0u);
}

TEST(TexturedRenderer, TexelAddressingWrapsOn64Texels) {
    RenderContext& rc = setUpScreen(320, 240);
    const std::vector<uint32_t> texels = numberedTexture(64);
    struct {
        float u, v;
        int row, column;
    } cases[] = {
        {1.5f, 0.0f, 63, 30}, // 63 * 1.5 = 94.5 -> 94 & 63 = 30; v = 0 is the last row
        {1.0f, 1.0f, 0, 63},
        {0.0f, 0.5f, 31, 0}, // (1 - 0.5) * 63 = 31.5 -> 31
    };
    for (const auto& c : cases) {
        clearDepth(testContext, -100000.0f, 0, rc.pixelCount);
        clearFrame(rc.frameBuffer, 0xFF, 0xFF, 0xFF, 0, rc.pixelCount);
        const Face f = makeFace(
            {{{0, 0, -128, c.u, c.v}}, {{0, -8, -128, c.u, c.v}}, {{8, 0, -128, c.u, c.v}}});
        drawFace(f, 5, texels.data());
        EXPECT_EQ(rc.frameBuffer[121 * 320 + 160], static_cast<uint32_t>(c.row * 64 + c.column));
        EXPECT_EQ(rc.frameBuffer[125 * 320 + 163], static_cast<uint32_t>(c.row * 64 + c.column));
    }
}

TEST(TexturedRenderer, QuadIsTwoFanTrianglesAndHugeCoordinatesStayInTheFrame) {
    RenderContext& rc = setUpScreen(320, 240);
    clearDepth(testContext, -100000.0f, 0, rc.pixelCount);
    clearFrame(rc.frameBuffer, 0, 0, 0, 0, rc.pixelCount);
    const std::vector<uint32_t> texels(4, 0x00FF0000u);
    // A square covering screen (160..170) x (120..130): both fan triangles are drawn.
    const Face quad = makeFace(
        {{{0, 0, -128, 0, 0}}, {{0, -8, -128, 0, 1}}, {{8, -8, -128, 1, 1}}, {{8, 0, -128, 1, 0}}});
    drawFace(quad, 0, texels.data());
    EXPECT_EQ(rc.frameBuffer[122 * 320 + 168], 0x00FF0000u); // in the second triangle
    EXPECT_EQ(rc.frameBuffer[130 * 320 + 161], 0x00FF0000u); // in the first

    // Coordinates far beyond the float range of any sensible scene: clipped, bounded, and
    // never written outside the buffers (the sanitizers watch the writes).
    const float big = 1e20f, inf = INFINITY, nan = NAN;
    const Face wild[] = {
        makeFace({{{-big, -big, -20, 0, 0}}, {{big, -big, -30, 1, 0}}, {{0, big, -40, 0, 1}}}),
        makeFace({{{-big, 0, -big, 0, 0}}, {{big, 0, -big, 1, 0}}, {{0, big, -1e30f, 0, 1}}}),
        makeFace({{{nan, 0, -20, 0, 0}}, {{1, 0, -30, 1, 0}}, {{0, 1, -40, 0, 1}}}),
        makeFace({{{inf, -inf, -20, 0, 0}}, {{1, inf, -30, 1, 0}}, {{0, 1, -inf, 0, 1}}}),
    };
    for (const Face& f : wild) drawFace(f, 0, texels.data());
}

} // namespace
