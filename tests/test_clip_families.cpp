// test_clip_families.cpp: corner shades, the frustum clip of shaded faces and the projection of
// a face's shadow onto its plane along the light.
#include <gtest/gtest.h>

#include <cmath>

#include "raster/clip_shaded.h"
#include "raster/clip_shadow.h"
#include "raster_fixture.h"
#include "tests/viewer_fixture.h"

namespace {

using rastertest::Face;
using rastertest::makeFace;
using rastertest::setUpScreen;

int clipShaded(const Face& f) {
    return clipShadedPolygon(testContext, 0, f.corners, f.view.data(), f.normals.data(),
                             f.index.data(), f.s, f.t, testContext.frustumPlanes);
}

TEST(CornerShade, FromTheNormalAndTheLightOfLength099) {
    RenderContext& rc = setUpScreen(640, 480);
    rc.lightDirection[1] = 0.99f;
    const struct {
        float nx, ny, nz;
        float shade;
    } cases[] = {
        {0, 2, 0, 0.99f * 255.0f}, // facing the light squarely: 252.45, whatever its length
        {0, -1, 0, 0.0f},          // facing away
        {0, 0, 0, 0.0f},           // no length: no light
        {1, 1, 0, 0.0f},           // 45 degrees: 0.99 / sqrt 2 of full light, checked below
        {NAN, 1, 0, 0.0f},         // a broken normal faces no light either
    };
    for (const auto& c : cases) {
        Face f = makeFace({{{0, 0, -20, 0, 0}}, {{1, 0, -20, 0, 0}}, {{0, 1, -20, 0, 0}}});
        f.setNormals(c.nx, c.ny, c.nz);
        const float shade = cornerShade(testContext, 0, 2, f.normals.data());
        if (c.nx == 1 && c.ny == 1)
            EXPECT_NEAR(shade, 252.45f / std::sqrt(2.0f), 1e-3f);
        else
            EXPECT_EQ(shade, c.shade) << c.nx << " " << c.ny << " " << c.nz;
    }
}

TEST(ClipShaded, InsideAndBehindTheNearPlane) {
    RenderContext& rc = setUpScreen(640, 480);
    rc.lightDirection[1] = 0.99f;
    // Wholly inside: the polygon as gathered, corner order unchanged.
    Face inside = makeFace({{{0, 0, -20, 0.25f, 0}}, {{1, 0, -30, 1, 0}}, {{0, 1, -40, 0, 1}}});
    ASSERT_EQ(clipShaded(inside), 3);
    EXPECT_EQ(rc.clipZ[0], -20.0f);
    EXPECT_EQ(rc.clipZ[2], -40.0f);
    EXPECT_EQ(rc.clipU[0], 0.25f);
    EXPECT_EQ(rc.clipShade[1], 0.99f * 255.0f);
    // Every z in front of the near plane: nothing.
    EXPECT_EQ(clipShaded(makeFace({{{0, 0, -5, 0, 0}}, {{1, 0, -9, 1, 0}}, {{0, 1, -9.5f, 0, 1}}})),
              0);
}

TEST(ClipShaded, NearCutCarriesShadeAndTextureWithTheSameT) {
    RenderContext& rc = setUpScreen(640, 480);
    // Corner 0 at z = -5 faces the light (shade 252.45), corners 1 and 2 at z = -20 face away
    // (shade 0), so the cut shade tells the t it was made with.
    rc.lightDirection[1] = 0.99f;
    Face f = makeFace({{{0, 0, -5, 0, 0}}, {{10, 0, -20, 1, 1}}, {{-10, 0, -20, 0.5f, 0}}});
    f.normals = {0, 1, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0};
    ASSERT_EQ(clipShaded(f), 4);
    // Order: the cut on edge 0-1, corner 1, corner 2, the cut on edge 2-0. With e = -10 - z:
    // edge 0-1 has t = e0 / (e0 - e1) = -5 / -15, edge 2-0 t = 10 / 15.
    const float t01 = -5.0f / (-5.0f - 10.0f), t20 = 10.0f / (10.0f - -5.0f);
    const float full = 0.99f * 255.0f;
    EXPECT_EQ(rc.clipZ[0], -10.0f);
    EXPECT_EQ(rc.clipZ[3], -10.0f);
    EXPECT_EQ(rc.clipShade[0], full + (0.0f - full) * t01);
    EXPECT_EQ(rc.clipU[0], 0.0f + (1.0f - 0.0f) * t01);
    EXPECT_EQ(rc.clipV[0], 0.0f + (1.0f - 0.0f) * t01);
    EXPECT_EQ(rc.clipShade[3], 0.0f + (full - 0.0f) * t20);
    EXPECT_EQ(rc.clipU[3], 0.5f + (0.0f - 0.5f) * t20);
    EXPECT_EQ(rc.clipX[1], 10.0f);
    EXPECT_EQ(rc.clipShade[1], 0.0f);
}

TEST(ClipShaded, CornerOnTheNearPlaneComesBackThreeTimes) {
    RenderContext& rc = setUpScreen(640, 480);
    rc.lightDirection[1] = 0.99f;
    // z = -10 is inside; the cuts beside it are at t = 0 and t = 1, both on that corner.
    const Face f = makeFace({{{2, 3, -10, 0.5f, 0.25f}}, {{8, 1, -5, 1, 1}}, {{-4, 6, -5, 0, 1}}});
    ASSERT_EQ(clipShaded(f), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rc.clipX[i], 2.0f);
        EXPECT_EQ(rc.clipY[i], 3.0f);
        EXPECT_EQ(rc.clipZ[i], -10.0f);
        EXPECT_EQ(rc.clipU[i], 0.5f);
        EXPECT_EQ(rc.clipV[i], 0.25f);
        EXPECT_EQ(rc.clipShade[i], 0.99f * 255.0f);
    }
}

int clipShadow(const Face& f, const float* normal, float distance) {
    return clipShadowPolygon(testContext, f.corners, normal, distance, f.view.data(),
                             f.index.data(), testContext.frustumPlanes);
}

TEST(ClipShadow, ProjectionOntoThePlaneAlongTheLight) {
    RenderContext& rc = setUpScreen(640, 480);
    const float up[3] = {0, 1, 0};

    // A face in the plane y = -30 stays where it is: every t is 0.
    rc.lightDirectionView[0] = 0.3f;
    rc.lightDirectionView[1] = 0.9f;
    const Face flat =
        makeFace({{{0, -30, -50, 0, 0}}, {{20, -30, -80, 0, 0}}, {{-5, -30, -90, 0, 0}}});
    ASSERT_EQ(clipShadow(flat, up, -30.0f), 3);
    EXPECT_EQ(rc.clipX[1], 20.0f);
    EXPECT_EQ(rc.clipY[1], -30.0f);
    EXPECT_EQ(rc.clipZ[1], -80.0f);

    // The light straight above: each corner drops onto its foot point, by its height.
    rc.lightDirectionView[0] = 0.0f;
    rc.lightDirectionView[1] = 0.99f;
    const Face high =
        makeFace({{{5, 20, -100, 0, 0}}, {{30, 45, -120, 0, 0}}, {{-10, 0, -130, 0, 0}}});
    ASSERT_EQ(clipShadow(high, up, -30.0f), 3);
    const float expected[3][3] = {{5, -30, -100}, {30, -30, -120}, {-10, -30, -130}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rc.clipX[i], expected[i][0]);
        EXPECT_NEAR(rc.clipY[i], expected[i][1], 1e-4f);
        EXPECT_EQ(rc.clipZ[i], expected[i][2]);
    }

    // A light parallel to the plane never meets it: no shadow.
    rc.lightDirectionView[0] = 0.99f;
    rc.lightDirectionView[1] = 0.0f;
    EXPECT_EQ(clipShadow(high, up, -30.0f), 0);
}

TEST(ClipShadow, ShadowsBehindTheCameraAndAcrossTheNearPlane) {
    RenderContext& rc = setUpScreen(640, 480);
    rc.lightDirectionView[1] = 0.99f;
    const float up[3] = {0, 1, 0};
    // Projected straight down, a face wholly nearer than z = -10 leaves nothing.
    const Face close = makeFace({{{0, 5, -2, 0, 0}}, {{1, 5, -9, 0, 0}}, {{-1, 8, -6, 0, 0}}});
    EXPECT_EQ(clipShadow(close, up, -20.0f), 0);
    // Dropped onto y = -2, a quad from z = -4 to -40 loses its part nearer than -10; the cuts lie
    // on it exactly.
    const Face quad = makeFace(
        {{{-8, 0, -4, 0, 0}}, {{8, 0, -4, 0, 0}}, {{8, 0, -40, 0, 0}}, {{-8, 0, -40, 0, 0}}});
    ASSERT_EQ(clipShadow(quad, up, -2.0f), 4);
    int onNearPlane = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_LE(rc.clipZ[i], -10.0f);
        onNearPlane += rc.clipZ[i] == -10.0f;
    }
    EXPECT_EQ(onNearPlane, 2);
}

} // namespace
