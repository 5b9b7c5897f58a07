// test_camera.cpp: camera start-up, movement along its own axes and turning by yaw and pitch.
#include <gtest/gtest.h>

#include <cmath>

#include "math/camera.h"

namespace {

void expectVec(const float* got, float x, float y, float z, float tol = 1e-6f) {
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

void expectTranslationIsPosition(const Camera& c) {
    EXPECT_EQ(c.cameraMatrix.m[3], c.position.x);
    EXPECT_EQ(c.cameraMatrix.m[7], c.position.y);
    EXPECT_EQ(c.cameraMatrix.m[11], c.position.z);
}

Camera cameraAtOrigin() {
    Camera c;
    initCamera(c, 0, 0, 0, 0, 0, 0);
    return c;
}

} // namespace

TEST(Camera, InitNegatesZAndStartsWithIdentity) {
    Camera c;
    EXPECT_EQ(initCamera(c, 0, 0, 0, 10, 20, 30), 1);
    EXPECT_EQ(c.position.x, 10.0f);
    EXPECT_EQ(c.position.y, 20.0f);
    EXPECT_EQ(c.position.z, -30.0f);
    const float expected[12] = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, -30};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(c.cameraMatrix.m[i], expected[i]) << i;
}

TEST(Camera, MoveAlongOwnAxes) {
    struct Case {
        int axis;
        float amount;
        float x, y, z;
    };
    const Case cases[] = {
        {2, 5, 0, 0, -5}, // forward
        {0, -5, 5, 0, 0}, // right
        {1, 5, 0, -5, 0}, // down: row 1 is the up direction
        {2, -3, 0, 0, 3}, // backward
    };
    for (const Case& k : cases) {
        Camera c = cameraAtOrigin();
        moveCamera(c, k.axis, k.amount);
        const float pos[3] = {c.position.x, c.position.y, c.position.z};
        expectVec(pos, k.x, k.y, k.z, 0.0f);
        expectTranslationIsPosition(c);
    }
    // Turned a quarter to the right, forward is world +x.
    Camera c = cameraAtOrigin();
    rotateCamera(c, 90, 0, 0);
    moveCamera(c, 2, 5);
    const float pos[3] = {c.position.x, c.position.y, c.position.z};
    expectVec(pos, 5, 0, 0, 1e-5f);
    expectTranslationIsPosition(c);
}

TEST(Camera, YawAndPitchTurnTheView) {
    struct Case {
        float yaw, pitch;
        float world[3]; // direction relative to the camera
        float view[3];
    };
    const Case cases[] = {
        {90, 0, {1, 0, 0}, {0, 0, -1}},  // yaw 90 looks along +x
        {90, 90, {0, 1, 0}, {0, 0, -1}}, // then pitch 90 looks straight up
        {0, 90, {0, 1, 0}, {0, 0, -1}},
        {90, 0, {0, 0, -1}, {-1, 0, 0}}, // the old forward is now on the left
        {0, 0, {0, 0, -1}, {0, 0, -1}},
    };
    for (const Case& k : cases) {
        Camera c = cameraAtOrigin();
        rotateCamera(c, k.yaw, k.pitch, 0);
        float got[3];
        rotateVector(k.world, c.cameraMatrix, got);
        expectVec(got, k.view[0], k.view[1], k.view[2]);
    }
}

TEST(Camera, MatrixIsPitchTimesYaw) {
    Camera c;
    initCamera(c, 30, 20, 0, 1, 2, 3);
    const double a = 30 * 0.017453292, b = 20 * 0.017453292;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const double expected[3][3] = {{ca, 0, sa}, {-sb * sa, cb, sb * ca}, {-cb * sa, -sb, cb * ca}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(c.cameraMatrix.m[4 * i + j], expected[i][j], 1e-6);
    }
    // Looking direction (cos b sin a, sin b, -cos b cos a): maps to view (0, 0, -1).
    const float dir[3] = {static_cast<float>(cb * sa), static_cast<float>(sb),
                          static_cast<float>(-cb * ca)};
    float got[3];
    rotateVector(dir, c.cameraMatrix, got);
    expectVec(got, 0, 0, -1);
    expectTranslationIsPosition(c);
}

TEST(Camera, RollIsStoredButLeavesTheMatrix) {
    Camera c;
    initCamera(c, 10, -5, 0, 4, 5, 6);
    const Matrix34 before = c.cameraMatrix;
    rotateCamera(c, 0, 0, 45);
    EXPECT_NEAR(c.angles[2], 0.7853982f, 1e-7f);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(c.cameraMatrix.m[i], before.m[i]) << i;
    rotateCamera(c, 0, 0, 45);
    EXPECT_NEAR(c.angles[2], 1.5707964f, 1e-6f);
}
