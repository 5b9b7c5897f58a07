// test_shadows.cpp: the shadow pass (darkening, its depth margin, overlaps) and the shadow
// polygons of the SVG export, on shadows whose faces lie in their own plane so that they
// project onto themselves.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "raster/shadow_renderer.h"
#include "raster/svg_shadow_renderer.h"
#include "raster_fixture.h"
#include "tests/viewer_fixture.h"

namespace {

using rastertest::countPixelsNot;
using rastertest::ExportCapture;
using rastertest::Face;
using rastertest::makeFace;
using rastertest::pixel;

// The plane z = -160 in view space, with the light along its normal.
const float kPlaneNormal[3] = {0, 0, 1};
constexpr float kPlaneDistance = -160.0f;

RenderContext& setUpScreen() {
    RenderContext& rc = rastertest::setUpScreen(320, 240);
    rc.lightDirectionView[2] = 0.99f;
    return rc;
}

ShadowInputs shadowOf(uint32_t colour) {
    return ShadowInputs{0.0f, colour, kPlaneNormal, kPlaneDistance};
}

// The 18 x 11 right triangle at screen (160, 120) of the renderer tests: 99 pixels.
Face triangle() {
    return makeFace({{{0, 0, -160, 0, 0}}, {{0, -11, -160, 0, 0}}, {{18, 0, -160, 0, 0}}});
}

TEST(ShadowPass, DarkensByShadowPlusAmbient) {
    // (200, 100, 50) under shadow (64, 64, 64) with ambient (32, 32, 32): each channel times
    // 96 >> 8: (75, 37, 18). A shadow of 200 with ambient 100 multiplies by 300 / 256 and
    // brightens instead: 200 -> 234, 250 -> 292, held at 255.
    const struct {
        uint32_t ground, shadow;
        int ambient;
        uint32_t shaded;
    } cases[] = {
        {0x00C86432u, 0xFF404040u, 32, 0xFF4B2512u},
        {0x00C8FA00u, 0xFFC8C8C8u, 100, 0xFFEAFF00u},
    };
    for (const auto& c : cases) {
        RenderContext& rc = setUpScreen();
        for (int k = 0; k < 3; ++k) rc.ambientColour[k] = c.ambient;
        for (int i = 0; i < rc.pixelCount; ++i) rc.frameBuffer[i] = c.ground;
        renderShadowFace(testContext, triangle().inputs(0, nullptr), shadowOf(c.shadow));
        EXPECT_EQ(pixel(161, 122), c.shaded);
        EXPECT_EQ(countPixelsNot(c.ground), 99);
    }
}

TEST(ShadowPass, DepthMarginAndOverlaps) {
    RenderContext& rc = setUpScreen();
    for (int k = 0; k < 3; ++k) rc.ambientColour[k] = 0;
    clearFrame(rc.frameBuffer, 200, 200, 200, 0, rc.pixelCount);
    // Ground drawn exactly at the plane's depth is left as it is; 0.01 farther it is darkened.
    for (int i = 0; i < rc.pixelCount; ++i) rc.depthBuffer[i] = -160.0f;
    for (int x = 0; x < rc.screenWidth; ++x) rc.depthBuffer[122 * rc.screenWidth + x] = -160.01f;
    const ShadowInputs shadow = shadowOf(0xFF808080u); // halves every channel: 200 -> 100
    renderShadowFace(testContext, triangle().inputs(0, nullptr), shadow);
    EXPECT_EQ(pixel(161, 121), 0x00C8C8C8u);
    EXPECT_EQ(pixel(161, 122), 0xFF646464u);
    EXPECT_EQ(countPixelsNot(0x00C8C8C8u), 16); // line 122 of the triangle: columns 160..175

    // Over an empty depth buffer, a second shadow on the same place darkens nothing more.
    clearDepth(testContext, -100000.0f, 0, rc.pixelCount);
    clearFrame(rc.frameBuffer, 200, 200, 200, 0, rc.pixelCount);
    renderShadowFace(testContext, triangle().inputs(0, nullptr), shadow);
    renderShadowFace(testContext, triangle().inputs(0, nullptr), shadow);
    EXPECT_EQ(pixel(161, 122), 0xFF646464u);
    EXPECT_EQ(countPixelsNot(0x00C8C8C8u), 99);
}

TEST(ShadowPass, FacingAwayOrLitAlongThePlaneCastsNothing) {
    RenderContext& rc = setUpScreen();
    clearFrame(rc.frameBuffer, 200, 200, 200, 0, rc.pixelCount);
    const Face away =
        makeFace({{{0, 0, -160, 0, 0}}, {{18, 0, -160, 0, 0}}, {{0, -11, -160, 0, 0}}});
    renderShadowFace(testContext, away.inputs(0, nullptr), shadowOf(0xFF808080u));
    EXPECT_EQ(countPixelsNot(0x00C8C8C8u), 0);
    // A light parallel to the plane: the projection lines never meet it.
    rc.lightDirectionView[0] = 0.99f;
    rc.lightDirectionView[2] = 0.0f;
    renderShadowFace(testContext, triangle().inputs(0, nullptr), shadowOf(0xFF808080u));
    EXPECT_EQ(countPixelsNot(0x00C8C8C8u), 0);
    ExportCapture capture;
    capture.begin();
    writeShadowFace(testContext, triangle().inputs(0, nullptr), shadowOf(0xFF808080u));
    EXPECT_EQ(capture.end(), "");
}

TEST(SvgShadow, PolygonsOfTheTrianglesTheShadowPassDraws) {
    // At z = -160, (-150, 100), (-150, 80) and (-130, 100) project exactly onto (10, 20),
    // (10, 40) and (30, 20): S = -400, drawn, written with the half-pixel shift. The same
    // corners as (10, 20), (30, 20), (10, 40) give S = 400 and no polygon. A quad whose
    // second fan triangle turns away is not written at all.
    const struct {
        Face face;
        std::string svg;
    } cases[] = {
        {makeFace({{{-150, 100, -160, 0, 0}}, {{-150, 80, -160, 0, 0}}, {{-130, 100, -160, 0, 0}}}),
         "<polygon points=\"10.5,20.5 10.5,40.5 30.5,20.5\" />\r\n"},
        {makeFace({{{-150, 100, -160, 0, 0}}, {{-130, 100, -160, 0, 0}}, {{-150, 80, -160, 0, 0}}}),
         ""},
        {makeFace({{{-150, 100, -160, 0, 0}},
                   {{-150, 80, -160, 0, 0}},
                   {{-130, 80, -160, 0, 0}},
                   {{-155, 70, -160, 0, 0}}}),
         ""},
    };
    for (const auto& c : cases) {
        RenderContext& rc = setUpScreen();
        clearFrame(rc.frameBuffer, 7, 7, 7, 0, rc.pixelCount);
        testWriter.colour = 0xFF123456u;
        ExportCapture capture;
        capture.begin();
        writeShadowFace(testContext, c.face.inputs(0, nullptr), shadowOf(0xFF404040u));
        EXPECT_EQ(capture.end(), c.svg);
        EXPECT_EQ(countPixelsNot(0x00070707u), 0); // nothing drawn into the frame
        EXPECT_EQ(testWriter.colour, 0xFF123456u); // the group's colour stays
    }
}

} // namespace

namespace {

// Two overlapping shadow triangles on a ground plane reaching far away, where one step of
// view z is wider than the depth margin: their interpolated depths round apart, and without
// the plane's mark the second triangle darkens part of the overlap a second time. With the
// mark every pixel is darkened once: 200 -> 100 under the halving shadow, never 50.
TEST(ShadowPass, OnePlaneDarkensAPixelOnce) {
    const float up[3] = {0, 1, 0};
    const float y = -100.0f; // the ground plane y = -100, lit straight from above
    const Face first =
        makeFace({{{-400, y, -400, 0, 0}}, {{600, y, -3000, 0, 0}}, {{-400, y, -3000, 0, 0}}});
    const Face second =
        makeFace({{{-600, y, -500, 0, 0}}, {{700, y, -2600, 0, 0}}, {{-300, y, -3200, 0, 0}}});
    struct Count {
        int once, twice;
    };
    auto darken = [&](bool marked) {
        RenderContext& rc = setUpScreen();
        rc.lightDirectionView[1] = 0.99f;
        rc.lightDirectionView[2] = 0.0f;
        for (int k = 0; k < 3; ++k) rc.ambientColour[k] = 0;
        clearFrame(rc.frameBuffer, 200, 200, 200, 0, rc.pixelCount);
        clearDepth(testContext, -100000.0f, 0, rc.pixelCount);
        ShadowInputs shadow{0.0f, 0xFF808080u, up, y};
        shadow.mark = marked ? shadowPlaneMark(testContext, up, y) : 0;
        renderShadowFace(testContext, first.inputs(0, nullptr), shadow);
        renderShadowFace(testContext, second.inputs(0, nullptr), shadow);
        Count c{0, 0};
        for (int i = 0; i < rc.pixelCount; ++i) {
            c.once += rc.frameBuffer[i] == 0xFF646464u;
            c.twice += rc.frameBuffer[i] == 0xFF323232u;
        }
        return c;
    };
    const Count margin = darken(false), marked = darken(true);
    EXPECT_GT(margin.twice, 0); // the depth margin alone lets some through
    EXPECT_EQ(marked.twice, 0);
    // The same pixels are shadowed, each of them once.
    EXPECT_EQ(marked.once, margin.once + margin.twice);
    EXPECT_GT(marked.once, 1000);
}

// A plane keeps its mark through the frame and takes a new one in the next: the mark of a
// frame never stops the shadows of the next one.
TEST(ShadowPass, PlaneMarksLastOneFrame) {
    const float up[3] = {0, 1, 0}, other[3] = {0, 0.5f, 0.5f};
    setUpScreen();
    clearDepth(testContext, -100000.0f, 0, testContext.pixelCount);
    const uint32_t a = shadowPlaneMark(testContext, up, -50.0f);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(shadowPlaneMark(testContext, up, -50.0f), a);
    EXPECT_NE(shadowPlaneMark(testContext, up, -40.0f), a);
    EXPECT_NE(shadowPlaneMark(testContext, other, -50.0f), a);
    clearDepth(testContext, -100000.0f, 0, testContext.pixelCount);
    EXPECT_NE(shadowPlaneMark(testContext, up, -50.0f), a);
}

} // namespace
