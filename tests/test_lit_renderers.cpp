// test_lit_renderers.cpp: the lit flat-fill renderer, the face colour modes' two passes and the
// textured lit renderer, on hand-checked faces whose pixel counts and light sums follow from
// the coverage rules.
#include <gtest/gtest.h>

#include <string>

#include "raster/face_colour_pass.h"
#include "raster/flat_renderer.h"
#include "raster/lit_renderer.h"
#include "raster/textured_lit_renderer.h"
#include "raster_fixture.h"
#include "tests/viewer_fixture.h"

namespace {

using rastertest::countPixelsNot;
using rastertest::depthAt;
using rastertest::ExportCapture;
using rastertest::Face;
using rastertest::makeFace;
using rastertest::pixel;
using rastertest::uniformTexture;

// On a 320 x 240 frame with fov 90 (projection scale exactly 1), a view point at z = -160
// lands on screen at (160 + x, 120 - y) exactly.
RenderContext& setUpScreen() {
    RenderContext& rc = rastertest::setUpScreen(320, 240);
    EXPECT_EQ(rc.projectionScale, 1.0f);
    return rc;
}

// A right triangle with screen corners (160, 120), (160, 120 + h), (160 + w, 120), turning the
// way the default facing flags draw.
Face rightTriangle(float w, float h) {
    return makeFace({{{0, 0, -160, 0, 0}}, {{0, -h, -160, 0, 1}}, {{w, 0, -160, 1, 0}}});
}

// Its coverage under the lit renderers' rules: after the half-pixel shift the long edge is
// the vertical x = 160.5 on the left, and line 121 + i ends where the edge from
// (160 + w + 0.5, 120.5) to (160.5, 120 + h + 0.5) crosses y = 121 + i, so it covers columns
// 160 .. trunc(160.5 + w - w (i + 0.5) / h) - 1. With h odd and w even no crossing falls on a
// pixel boundary.
bool inRightTriangle(int x, int y, int w, int h) {
    const int i = y - 121;
    if (i < 0 || i >= h) return false;
    const int end = static_cast<int>(160.5 + w - w * (i + 0.5) / h);
    return x >= 160 && x < end;
}

// The light: (255, 255, 255) from straight above on normals (0, 1, 0), so every corner shade
// is 0.99 * 255 = 252.45 and every pixel's is trunc(252.45) = 252.
void fullLightFromAbove(RenderContext& rc, int ambient) {
    rc.lightDirection[1] = 0.99f;
    for (int k = 0; k < 3; ++k) {
        rc.lightColour[k] = 255;
        rc.ambientColour[k] = ambient;
    }
}

TEST(LitRenderer, TriangleColourFromTheAveragedLight) {
    // Per pixel light: ((255 * 252) >> 8) + 64 = 315 in every channel. The 18 x 11 triangle
    // covers 17 + 16 + 14 + 12 + 11 + 9 + 7 + 6 + 4 + 2 + 1 = 99 pixels, so with pixelsSeen
    // starting at 1 the average is 315 * 99 / 100 = 311. Capped at 255 (clampLight 1) the
    // texel (200, 255, 10) gives ((200 * 255) >> 8, (255 * 255) >> 8, (10 * 255) >> 8) =
    // (199, 254, 9); uncapped (200 * 311) >> 8 = 242, (255 * 311) >> 8 = 309 held at 255,
    // and (10 * 311) >> 8 = 12.
    const struct {
        int clampLight;
        uint32_t colour;
    } cases[] = {{1, 0xFFC7FE09u}, {0, 0xFFF2FF0Cu}};
    for (const auto& c : cases) {
        RenderContext& rc = setUpScreen();
        fullLightFromAbove(rc, 64);
        const std::vector<uint32_t> texels = uniformTexture(0, 0x00C8FF0Au);
        const Face f = rightTriangle(18, 11);
        ExportCapture capture;
        capture.begin();
        renderLitFace(testContext, f.inputs(0, texels.data()), c.clampLight);
        const std::string svg = capture.end();

        int drawn = 0;
        for (int y = 0; y < rc.screenHeight; ++y)
            for (int x = 0; x < rc.screenWidth; ++x) {
                const bool inside = inRightTriangle(x, y, 18, 11);
                ASSERT_EQ(pixel(x, y), inside ? c.colour : 0u) << x << "," << y;
                ASSERT_EQ(depthAt(x, y), inside ? -160.0f : -100000.0f) << x << "," << y;
                drawn += inside;
            }
        EXPECT_EQ(drawn, 99);
        char expected[128];
        std::snprintf(expected, sizeof expected,
                      "<polygon fill=\"#%06x\" stroke=\"#%06x\" points=\"160.5,120.5 160.5,131.5 "
                      "178.5,120.5\" />\r\n",
                      c.colour & 0xFFFFFFu, c.colour & 0xFFFFFFu);
        EXPECT_EQ(svg, expected);
    }
}

TEST(LitRenderer, ALightDarkerThanNoneGivesBlackNotAWrappedSum) {
    // A light colour of -25 (the scene's light has no lower bound) on shade 252: each pixel
    // adds ((-25 * 252) >> 8) + 0 = -25. The average over the 99 pixels is negative, and the
    // texel is scaled to below nothing: 0, in the frame, in mode 10 and in the face colour.
    RenderContext& rc = setUpScreen();
    fullLightFromAbove(rc, 0);
    rc.lightColour[0] = -25;
    const std::vector<uint32_t> texels = uniformTexture(0, 0x00C8C8C8u);
    const Face f = rightTriangle(18, 11);
    renderLitFace(testContext, f.inputs(0, texels.data()), 1);
    // Green and blue: 251 a pixel, averaging 251 * 99 / 100 = 248: (200 * 248) >> 8 = 193.
    EXPECT_EQ(pixel(161, 122), 0xFF00C1C1u);
    uint32_t colour = 1;
    measureFaceColour(testContext, f.inputs(0, texels.data()), colour, 0);
    EXPECT_EQ(colour & 0xFF0000u, 0u);
    clearDepth(testContext, -100000.0f, 0, rc.pixelCount);
    renderTexturedLitFace(testContext, f.inputs(0, texels.data()));
    EXPECT_EQ(pixel(161, 122), 0xFF00C4C4u); // unaveraged: (200 * 251) >> 8 = 196
}

TEST(LitRenderer, PixelsSeenStartsAtOne) {
    // The 2 x 3 triangle covers 2 + 1 = 3 pixels. No light and an ambient of 200 in red: each
    // pixel adds 200, the average is 600 / 4 = 150, and a white texel becomes
    // (255 * 150) >> 8 = 149.
    RenderContext& rc = setUpScreen();
    rc.ambientColour[0] = 200;
    const std::vector<uint32_t> texels = uniformTexture(0, 0x00FFFFFFu);
    renderLitFace(testContext, rightTriangle(2, 3).inputs(0, texels.data()), 1);
    EXPECT_EQ(pixel(160, 121), 0xFF950000u);
    EXPECT_EQ(pixel(161, 121), 0xFF950000u);
    EXPECT_EQ(pixel(160, 122), 0xFF950000u);
    EXPECT_EQ(countPixelsNot(0u), 3);
}

TEST(LitRenderer, FacingAndDegenerateTrianglesOfAQuad) {
    RenderContext& rc = setUpScreen();
    fullLightFromAbove(rc, 64);
    const std::vector<uint32_t> texels = uniformTexture(0, 0x00FFFFFFu);

    // The square's corners in the other order turn away from the camera: its first fan
    // triangle fails the facing test, so nothing is drawn or written, although the second
    // would pass on its own.
    const Face away = makeFace({{{0, 0, -160, 0, 0}},
                                {{10, 0, -160, 0, 0}},
                                {{10, -10, -160, 0, 0}},
                                {{-20, -5, -160, 0, 0}}});
    ExportCapture none;
    none.begin();
    renderLitFace(testContext, away.inputs(0, texels.data()), 1);
    EXPECT_EQ(none.end(), "");
    EXPECT_EQ(countPixelsNot(0u), 0);

    // A kite whose second fan triangle (0, 2, 3) lies within pixel row 120: the first is
    // filled, the polygon is written with all four points, in the colour of the skipped last
    // triangle: 0.
    const Face kite = makeFace({{{0, 0, -160, 0, 0}},
                                {{5, -10, -160, 0, 0}},
                                {{10, -0.2f, -160, 0, 0}},
                                {{5, 0.2f, -160, 0, 0}}});
    ExportCapture capture;
    capture.begin();
    renderLitFace(testContext, kite.inputs(0, texels.data()), 1);
    EXPECT_EQ(capture.end(), "<polygon fill=\"#000000\" stroke=\"#000000\" points=\"160.5,120.5 "
                             "165.5,130.5 170.5,120.7 165.5,120.3\" />\r\n");
    EXPECT_EQ(pixel(165, 125), 0xFFFEFEFEu); // (255 * 255) >> 8 in the first triangle
}

TEST(LitRenderer, MeasuringSkipsTheLastColumnFillingDoesNot) {
    RenderContext& rc = setUpScreen();
    // The 2 x 3 triangle at the right edge, screen corners (318, 120), (318, 123), (320, 120):
    // the fill covers (318, 121), (319, 121) and (318, 122); the measure, held to column 318,
    // counts only the two in column 318. A lone ambient of 100 in blue: the average is
    // 200 / 3 = 66 and a white texel becomes (255 * 66) >> 8 = 65 (with column 319 counted it
    // would be 300 / 4 = 75, giving 74).
    rc.ambientColour[2] = 100;
    const std::vector<uint32_t> texels = uniformTexture(0, 0x00FFFFFFu);
    const Face f =
        makeFace({{{158, 0, -160, 0, 0}}, {{158, -3, -160, 0, 0}}, {{160, 0, -160, 0, 0}}});
    renderLitFace(testContext, f.inputs(0, texels.data()), 1);
    EXPECT_EQ(pixel(318, 121), 0xFF000041u);
    EXPECT_EQ(pixel(319, 121), 0xFF000041u);
    EXPECT_EQ(pixel(318, 122), 0xFF000041u);
    EXPECT_EQ(countPixelsNot(0u), 3);
}

// A 9 x 11 rectangle: its two fan triangles share the diagonal and split every line of it
// between them, so the face covers exactly 99 pixels, lines 121 .. 131, columns 160 .. 168.
Face rectangle() {
    return makeFace({{{0, 0, -160, 0, 0}},
                     {{0, -11, -160, 0, 1}},
                     {{9, -11, -160, 1, 1}},
                     {{9, 0, -160, 1, 0}}});
}

bool inRectangle(int x, int y) {
    return x >= 160 && x <= 168 && y >= 121 && y <= 131;
}

TEST(FaceColourModes, AveragesOverTheWholeFace) {
    // A white texture under a light of 315 per pixel over 99 pixels: texAvg 255 * 99 / 100 =
    // 252, lightAvg 311; uncapped (252 * 311) >> 8 = 306, held at 255; capped
    // (252 * 255) >> 8 = 251.
    const struct {
        int clampLight;
        uint32_t colour;
    } cases[] = {{0, 0x00FFFFFFu}, {1, 0x00FBFBFBu}};
    for (const auto& c : cases) {
        RenderContext& rc = setUpScreen();
        fullLightFromAbove(rc, 64);
        const std::vector<uint32_t> texels = uniformTexture(3, 0x00FFFFFFu);
        const Face f = rectangle();
        uint32_t colour = 0;
        measureFaceColour(testContext, f.inputs(3, texels.data()), colour, c.clampLight);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(countPixelsNot(0u), 0); // the first pass draws nothing

        ExportCapture capture;
        capture.begin();
        drawFlatFace(testContext, f.inputs(3, nullptr), colour);
        char expected[160];
        std::snprintf(expected, sizeof expected,
                      "<polygon fill=\"#%06x\" stroke=\"#%06x\" points=\"160.5,120.5 160.5,131.5 "
                      "169.5,131.5 169.5,120.5\" />\r\n",
                      c.colour, c.colour);
        EXPECT_EQ(capture.end(), expected);
        for (int y = 115; y < 140; ++y)
            for (int x = 155; x < 175; ++x)
                ASSERT_EQ(pixel(x, y), inRectangle(x, y) ? c.colour : 0u) << x << "," << y;
    }
}

TEST(FaceColourModes, TexelAndLightAverages) {
    // Three pixels of texel (200, 100, 0) in a light of 255 (ambient only): texAvg
    // (600 / 4, 300 / 4, 0) = (150, 75, 0), lightAvg 765 / 4 = 191, and the colour
    // ((150 * 191) >> 8, (75 * 191) >> 8, 0) = (111, 55, 0).
    RenderContext& rc = setUpScreen();
    for (int k = 0; k < 3; ++k) rc.ambientColour[k] = 255;
    const std::vector<uint32_t> texels = uniformTexture(2, 0x00C86400u);
    uint32_t colour = 0;
    measureFaceColour(testContext, rightTriangle(2, 3).inputs(2, texels.data()), colour, 1);
    EXPECT_EQ(colour, 0x006F3700u);
}

TEST(FaceColourModes, AFaceTurningAwayHalfwayGetsNoColour) {
    RenderContext& rc = setUpScreen();
    fullLightFromAbove(rc, 64);
    clearFrame(rc.frameBuffer, 1, 2, 3, 0, rc.pixelCount);
    const std::vector<uint32_t> texels = uniformTexture(0, 0x00FFFFFFu);
    // Fan triangle (0, 1, 2) faces the camera, (0, 2, 3) away: the first pass measured the
    // first and leaves the slot at 0; the second fills the first triangle in that 0 and
    // writes no polygon.
    const Face bent = makeFace({{{0, 0, -160, 0, 0}},
                                {{0, -11, -160, 0, 0}},
                                {{9, -11, -160, 0, 0}},
                                {{-10, -5, -160, 0, 0}}});
    uint32_t colour = 0;
    measureFaceColour(testContext, bent.inputs(0, texels.data()), colour, 1);
    EXPECT_EQ(colour, 0u);
    ExportCapture capture;
    capture.begin();
    drawFlatFace(testContext, bent.inputs(0, nullptr), colour);
    EXPECT_EQ(capture.end(), "");
    EXPECT_EQ(pixel(161, 130), 0u);          // inside the first triangle
    EXPECT_EQ(pixel(150, 126), 0x00010203u); // near corner 3, outside it
}

TEST(TexturedLitRenderer, LightCappedThenTexelScaledByteByByte) {
    // A white texel under light 315 capped at 255: (255 * 255) >> 8 = 254 per channel. The
    // pixel's top byte stays as it was: 0xFF from an earlier flat fill, 0 from the clear.
    const struct {
        uint32_t before, after;
    } cases[] = {{0xFF123456u, 0xFFFEFEFEu}, {0x00000000u, 0x00FEFEFEu}};
    for (const auto& c : cases) {
        RenderContext& rc = setUpScreen();
        fullLightFromAbove(rc, 64);
        clearFrame(rc.frameBuffer, 0, 0, 0, 0, rc.pixelCount);
        for (int i = 0; i < rc.pixelCount; ++i) rc.frameBuffer[i] = c.before;
        const std::vector<uint32_t> texels = uniformTexture(0, 0x00FFFFFFu);
        renderTexturedLitFace(testContext, rightTriangle(18, 11).inputs(0, texels.data()));
        int drawn = 0;
        for (int y = 115; y < 140; ++y)
            for (int x = 155; x < 185; ++x) {
                const bool inside = inRightTriangle(x, y, 18, 11);
                ASSERT_EQ(pixel(x, y), inside ? c.after : c.before) << x << "," << y;
                drawn += inside;
            }
        EXPECT_EQ(drawn, 99);
    }
}

TEST(TexturedLitRenderer, AmbientOnlyWhereTheLightDoesNotReach) {
    // Normals facing away from the light: shade 0, so the light is the ambient alone.
    const struct {
        int ambient;
        uint32_t colour;
    } cases[] = {{0, 0x00000000u}, {64, 0x00323232u}}; // (64 * 200) >> 8 = 50
    for (const auto& c : cases) {
        RenderContext& rc = setUpScreen();
        fullLightFromAbove(rc, c.ambient);
        clearFrame(rc.frameBuffer, 9, 9, 9, 0, rc.pixelCount);
        Face f = rightTriangle(18, 11);
        f.setNormals(0, -1, 0);
        const std::vector<uint32_t> texels = uniformTexture(0, 0x00C8C8C8u);
        renderTexturedLitFace(testContext, f.inputs(0, texels.data()));
        EXPECT_EQ(pixel(161, 122), c.colour);
    }
}

TEST(TexturedLitRenderer, NeverDrawsTheLastColumn) {
    RenderContext& rc = setUpScreen();
    fullLightFromAbove(rc, 64);
    const std::vector<uint32_t> texels = uniformTexture(0, 0x00FFFFFFu);
    const Face f =
        makeFace({{{140, 0, -160, 0, 0}}, {{140, -4, -160, 0, 0}}, {{180, 0, -160, 0, 0}}});
    renderTexturedLitFace(testContext, f.inputs(0, texels.data()));
    EXPECT_EQ(pixel(318, 121), 0x00FEFEFEu);
    EXPECT_EQ(pixel(319, 121), 0u);
}

} // namespace
