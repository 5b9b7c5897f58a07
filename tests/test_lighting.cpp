// test_lighting.cpp: start-up light direction and colours, depth buffer, projection scale
// and the view-frustum planes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "raster/lighting.h"
#include "anim/transform.h"
#include "raster/render_context.h"
#include "tests/viewer_fixture.h"

namespace {

// Value-initialising the scene leaves its other fields at zero, so each test sets just the fields
// it is about on top of a light at z = 10 and a 90 degree field of view.
Scene plainScene() {
    Scene scene{};
    scene.lightPos[2] = 10.0f;
    scene.fov = 90.0f;
    return scene;
}

// Eight copies of one point, to ask a plane about a single point.
int insideCount(const float p[3], const float* plane) {
    float corners[8][3];
    for (auto& c : corners) {
        c[0] = p[0];
        c[1] = p[1];
        c[2] = p[2];
    }
    // Since all eight corners are the same point, the count is either 8 (inside) or 0 (outside),
    // never a value between.
    return countCornersInside(corners, plane);
}

// Reads the planes held in testContext, so the projection must be set up before the call. The
// normal may differ by rounding, but the distance must match exactly; an expected 0 also accepts
// -0.
void expectPlane(int index, float nx, float ny, float nz, float d) {
    const float* p = testContext.frustumPlanes[index];
    EXPECT_NEAR(p[0], nx, 1e-6f) << "plane " << index;
    EXPECT_NEAR(p[1], ny, 1e-6f) << "plane " << index;
    EXPECT_NEAR(p[2], nz, 1e-6f) << "plane " << index;
    EXPECT_EQ(p[3], d) << "plane " << index;
}

const float kHalfRoot2 = 0.70710678f;

class LightingTest : public ::testing::Test {
  protected:
    // The 640 x 480 size is what the plane tests rely on for their height to width ratio of 0.75.
    // Tests that need another shape allocate again before setting the projection.
    void SetUp() override { allocateFrameBuffer(testContext, testFrame, 640, 480); }
};

} // namespace

TEST_F(LightingTest, LightDirectionTowardsTheLightWithLength099) {
    struct Case {
        float lightPos[3];
        // The expected direction is the light position scaled to length 0.99 with its z sign
        // flipped, while x and y keep theirs: (3, 0, 4) becomes (0.594, 0, -0.792).
        float direction[3];
    };
    const Case cases[] = {
        {{0, 0, 10}, {0, 0, -0.99f}},
        {{0, 0, -2}, {0, 0, 0.99f}},
        // Length 5: 0.99 / 5 = 0.198 per unit.
        {{3, 0, 4}, {0.594f, 0, -0.792f}},
        {{0, -7, 0}, {0, -0.99f, 0}},
        // The origin gives no direction: light from straight above.
        {{0, 0, 0}, {0, 0.99f, 0}},
    };
    for (const Case& c : cases) {
        Scene scene = plainScene();
        std::memcpy(scene.lightPos, c.lightPos, sizeof c.lightPos);
        setupLighting(testContext, testFrame, scene);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(testContext.lightDirection[a], c.direction[a], 1e-6f)
                << c.lightPos[0] << " " << c.lightPos[1] << " " << c.lightPos[2] << " axis " << a;
        }
    }
}

TEST_F(LightingTest, ColourChannels) {
    struct Case {
        float lightCol[3], ambcol[3], backCol[3];
        // Expected channels are the float times 255, cut towards zero rather than rounded: 0.5
        // gives 127.5 and so 127, 0.999 gives 254.745 and so 254, and -0.1 gives -25.5 and so -25.
        int light[3], ambient[3], background[3];
    };
    const Case cases[] = {
        // The light has an upper bound only; ambient and background are held to 0..255.
        {{1.2f, 0.5f, -0.1f},
         {-0.1f, 0.5f, 1.5f},
         {1.0f, 0.0f, 0.25f},
         {255, 127, -25},
         {0, 127, 255},
         {255, 0, 63}},
        {{1.0f, 0.999f, -1.0f},
         {1.0f, 0.002f, 0.0f},
         {-3.0f, 2.0f, 0.5f},
         {255, 254, -255},
         {255, 0, 0},
         {0, 255, 127}},
    };
    for (const Case& c : cases) {
        Scene scene = plainScene();
        std::memcpy(scene.lightCol, c.lightCol, sizeof c.lightCol);
        std::memcpy(scene.ambcol, c.ambcol, sizeof c.ambcol);
        std::memcpy(scene.backCol, c.backCol, sizeof c.backCol);
        setupLighting(testContext, testFrame, scene);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(testContext.lightColour[ch], c.light[ch]) << ch;
            EXPECT_EQ(testContext.ambientColour[ch], c.ambient[ch]) << ch;
            EXPECT_EQ(testContext.backgroundColour[ch], c.background[ch]) << ch;
        }
    }
}

TEST_F(LightingTest, HugeNegativeLightStaysAnInteger) {
    // Far below any sensible value; the conversion must stay defined and the renderers'
    // product with a full shade must still fit 32 bits.
    Scene scene = plainScene();
    scene.lightCol[0] = -1e30f;
    scene.lightCol[1] = std::nanf("");
    scene.ambcol[0] = std::nanf("");
    setupLighting(testContext, testFrame, scene);
    EXPECT_LE(testContext.lightColour[0], -25);
    // The product is formed in 64 bits so that the check itself cannot overflow. It holds only
    // while the stored channel is no lower than -8421504, the most negative value whose product
    // with -255 fits a signed 32-bit integer.
    EXPECT_LE(static_cast<long long>(testContext.lightColour[0]) * -255, 2147483647LL);
    // A NaN channel must come out as 0, for the light as well as for the ambient colour below.
    EXPECT_EQ(testContext.lightColour[1], 0);
    EXPECT_EQ(testContext.ambientColour[0], 0);
}

TEST_F(LightingTest, SetupAllocatesDepthAndBuildsTheProvisionalProjection) {
    // Replaces the fixture's frame with a smaller one, so the depth size checked below has to
    // follow the current frame: 320 * 240 = 76800 entries.
    allocateFrameBuffer(testContext, testFrame, 320, 240);
    setupLighting(testContext, testFrame, plainScene());
    ASSERT_NE(testContext.depthBuffer, nullptr);
    EXPECT_EQ(testFrame.depth.size(), 320u * 240u);
    EXPECT_EQ(testContext.nearDistance, 10.0f);
    EXPECT_EQ(testContext.farDistance, 250.0f);
    EXPECT_EQ(testContext.projectionScale, 1.0f);
    expectPlane(0, 0, 0, 1, -10.0f);
    expectPlane(1, 0, 0, -1, 250.0f);
    expectPlane(2, -kHalfRoot2, 0, kHalfRoot2, 0);
    expectPlane(3, kHalfRoot2, 0, kHalfRoot2, 0);
}

TEST_F(LightingTest, ProjectionScaleFromTheFieldOfView) {
    struct Case {
        float fov, scale;
    };
    // The scale is linear in the angle, fov / 90, and not a tangent: 45 gives 0.5 and 180 gives 2.
    // An angle of 0 yields the floor of 0.01 instead of a zero scale.
    const Case cases[] = {{90, 1.0f}, {0, 0.01f}, {45, 0.5f}, {60, 0.6666667f}, {180, 2.0f}};
    for (const Case& c : cases) {
        setProjection(testContext, 10.0f, 3350.0f, c.fov);
        EXPECT_FLOAT_EQ(testContext.projectionScale, c.scale) << c.fov;
        EXPECT_EQ(testContext.nearDistance, 10.0f);
        EXPECT_EQ(testContext.farDistance, 3350.0f);
    }
}

TEST_F(LightingTest, FrustumPlanesAt90Degrees) {
    setProjection(testContext, 10.0f, 3350.0f, 90.0f);
    // A point is inside a plane when its dot product with the normal is at most the distance. The
    // camera looks along negative z, so the near plane keeps z <= -10 and the far plane keeps -z
    // <= 3350.
    expectPlane(0, 0, 0, 1, -10.0f);
    expectPlane(1, 0, 0, -1, 3350.0f);
    // Side planes at 45 degrees; with r = 480 / 640 = 0.75 the bottom and top normals are
    // (0, -+90, 67.5) / 112.5.
    expectPlane(2, -kHalfRoot2, 0, kHalfRoot2, 0);
    expectPlane(3, kHalfRoot2, 0, kHalfRoot2, 0);
    expectPlane(4, 0, -0.8f, 0.6f, 0);
    expectPlane(5, 0, 0.8f, 0.6f, 0);
    for (const auto& p : testContext.frustumPlanes)
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-6f);

    struct Point {
        float p[3];
        int plane;
        bool inside;
    };
    // Each plane is probed with a point exactly on it, which must count as inside, and one just
    // beyond. For the top plane, y = 75 gives 0.8 * 75 - 0.6 * 100 = 0, while y = 76 gives 0.8,
    // above the distance of 0.
    const Point points[] = {
        {{0, 75, -100}, 5, true},                                // on the top plane
        {{0, 76, -100}, 5, false},   {{0, -75, -100}, 4, true},  // on the bottom plane
        {{0, -76, -100}, 4, false},  {{-100, 0, -100}, 2, true}, // on the left plane
        {{-101, 0, -100}, 2, false}, {{100, 0, -100}, 3, true},
        {{101, 0, -100}, 3, false},  {{0, 0, -10}, 0, true},   // on the near plane
        {{0, 0, -9.9f}, 0, false},   {{0, 0, -3350}, 1, true}, // on the far plane
        {{0, 0, -3351}, 1, false},
    };
    for (const Point& pt : points) {
        EXPECT_EQ(insideCount(pt.p, testContext.frustumPlanes[pt.plane]), pt.inside ? 8 : 0)
            << pt.p[0] << " " << pt.p[1] << " " << pt.p[2];
    }
    const float* top = testContext.frustumPlanes[5];
    const float onTop[3] = {0, 75, -100};
    EXPECT_NEAR(top[3] - (top[0] * onTop[0] + top[1] * onTop[1] + top[2] * onTop[2]), 0.0f, 1e-4f);
}

TEST_F(LightingTest, FrustumPlanesAtZeroDegrees) {
    setProjection(testContext, 10.0f, 3350.0f, 0.0f);
    EXPECT_EQ(testContext.projectionScale, 0.01f);
    // The z part of the side normals is 0 here, not 0.01, so the planes must come from the angle
    // itself and not from the floored projection scale.
    expectPlane(2, -1, 0, 0, 0);
    expectPlane(3, 1, 0, 0, 0);
    expectPlane(4, 0, -1, 0, 0);
    expectPlane(5, 0, 1, 0, 0);
    // The left plane keeps x >= 0 and the right plane x <= 0: only boxes that straddle both
    // x = 0 and y = 0 survive.
    struct Box {
        float lo[3], hi[3];
        bool outside;
    };
    // The depth range -101 to -99 lies well between near and far, so the side planes alone decide.
    // With x from 0.5 to 1, all eight corners fail the right plane and the box is outside.
    const Box boxes[] = {
        {{-1, -1, -101}, {1, 1, -99}, false},    {{0.5f, -1, -101}, {1, 1, -99}, true},
        {{-1, -1, -101}, {-0.5f, 1, -99}, true}, {{-1, 0.5f, -101}, {1, 1, -99}, true},
        {{-1, -1, -101}, {1, -0.5f, -99}, true},
    };
    for (const Box& b : boxes) {
        float corners[8][3];
        // The bits of c pick low or high per axis: 2 for x, 1 for y, 4 for z. For example, c = 5
        // is low x, high y, high z.
        for (int c = 0; c < 8; ++c) {
            corners[c][0] = (c & 2) ? b.hi[0] : b.lo[0];
            corners[c][1] = (c & 1) ? b.hi[1] : b.lo[1];
            corners[c][2] = (c & 4) ? b.hi[2] : b.lo[2];
        }
        EXPECT_EQ(isBoxOutsideFrustum(testContext, corners), b.outside)
            << b.lo[0] << " " << b.lo[1];
    }
}

TEST_F(LightingTest, FrustumPlanesFollowTheFrameShape) {
    // 800 x 600 keeps r = 0.75; a square frame gives r = 1 and top and bottom at 45 degrees.
    allocateFrameBuffer(testContext, testFrame, 800, 600);
    // The projection is set again after every change of frame size, because the top and bottom
    // normals depend on the frame's height to width ratio.
    setProjection(testContext, 10.0f, 3350.0f, 90.0f);
    expectPlane(5, 0, 0.8f, 0.6f, 0);
    allocateFrameBuffer(testContext, testFrame, 480, 480);
    setProjection(testContext, 10.0f, 3350.0f, 90.0f);
    expectPlane(4, 0, -kHalfRoot2, kHalfRoot2, 0);
    expectPlane(5, 0, kHalfRoot2, kHalfRoot2, 0);
    // At 60 degrees the left normal is (-90, 0, 60) / sqrt(11700).
    setProjection(testContext, 10.0f, 3350.0f, 60.0f);
    expectPlane(2, -0.83205029f, 0, 0.55470020f, 0);
}
