// test_shadows.cpp: the shadow pass (darkening, its depth margin, overlaps) and the shadow
// polygons of the SVG export, on shadows whose faces lie in their own plane so that they
// project onto themselves.
#include <gtest/gtest.h>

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
