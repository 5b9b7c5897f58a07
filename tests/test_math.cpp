// test_math.cpp: rotations from angles, matrix products, point transforms and quaternion slerp.
#include <gtest/gtest.h>

#include <cmath>

#include "math/vecmath.h"

namespace {

// The float nearest to pi/2 is not pi/2 itself, so its cosine is tiny but not zero. Quarter-turn
// results are therefore compared within kTol, not exactly.
constexpr float kHalfPi = 1.5707963f;
constexpr float kTol = 1e-6f;

// Fills all twelve elements with one recognisable value, so a test can tell which elements a
// function wrote and which it left alone.
Matrix34 filled(float value) {
    Matrix34 m;
    for (float& e : m.m) e = value;
    return m;
}

// Elements are stored row by row, four to a row: the diagonal sits at 0, 5 and 10, the translation
// column at 3, 7 and 11.
Matrix34 translation(float x, float y, float z) {
    Matrix34 m = filled(0.0f);
    m.m[0] = m.m[5] = m.m[10] = 1.0f;
    m.m[3] = x;
    m.m[7] = y;
    m.m[11] = z;
    return m;
}

void expectVec(const float* got, float x, float y, float z, float tol = kTol) {
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

// Compares the 3 x 3 part only; index 4 * i + 3, the translation, is never reached. A tol of 0
// demands equal elements. A failure prints row and column as two digits.
void expectRotationNear(const Matrix34& a, const Matrix34& b, float tol) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[4 * i + j], b.m[4 * i + j], tol) << i << j;
    }
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. Callers thereby check the sign as well.
void expectQuat(const Quaternion& q, float x, float y, float z, float w, float tol = kTol) {
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
    EXPECT_NEAR(q.w, w, tol);
}

} // namespace

TEST(EulerToMatrix, MapsAxesAsTheFixedAxisRotationsXThenYThenZ) {
    struct Case {
        float angles[3];
        float in[3];
        float out[3];
    };
    // Angles are in the order x, y, z. Positive quarter turns take x to y about z, y to z about x,
    // and z to x about y; the single-axis rows pin down these signs, the two-angle rows the order.
    const Case cases[] = {
        {{0, 0, kHalfPi}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, kHalfPi}, {0, 1, 0}, {-1, 0, 0}},
        {{kHalfPi, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, kHalfPi, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, kHalfPi, 0}, {0, 0, 1}, {1, 0, 0}},
        // x first, then z: (0,0,1) -> (0,-1,0) -> (1,0,0); the other order would give (0,-1,0).
        {{kHalfPi, 0, kHalfPi}, {0, 0, 1}, {1, 0, 0}},
        // x first, then y: (0,1,0) -> (0,0,1) -> (1,0,0).
        {{kHalfPi, kHalfPi, 0}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        // The 7s make the zero checks below meaningful: eulerToMatrix must write the translation
        // column itself, not rely on a cleared matrix.
        Matrix34 m = filled(7.0f);
        eulerToMatrix(c.angles, m);
        EXPECT_EQ(m.m[3], 0.0f);
        EXPECT_EQ(m.m[7], 0.0f);
        EXPECT_EQ(m.m[11], 0.0f);
        float got[3];
        rotateVector(c.in, m, got);
        expectVec(got, c.out[0], c.out[1], c.out[2]);
    }
}

TEST(EulerToQuaternion, GivesTheSameRotationAsEulerToMatrix) {
    const float angleSets[][3] = {
        {0, 0, 0}, {0.3f, -1.2f, 2.5f}, {3.0f, 0.1f, -0.7f}, {-2.2f, 1.5f, 0.9f}, {kHalfPi, 0, 0}};
    for (const auto& angles : angleSets) {
        Matrix34 fromEuler;
        eulerToMatrix(angles, fromEuler);
        Quaternion q;
        eulerToQuaternion(angles, q);
        Matrix34 fromQuat = filled(5.0f);
        quaternionToMatrix(q, fromQuat);
        // The comparison is made on matrices because a quaternion and its negation give the same
        // one, so the sign eulerToQuaternion picks does not matter here.
        expectRotationNear(fromEuler, fromQuat, 2e-6f);
        // The translation column is not touched.
        EXPECT_EQ(fromQuat.m[3], 5.0f);
        EXPECT_EQ(fromQuat.m[7], 5.0f);
        EXPECT_EQ(fromQuat.m[11], 5.0f);
    }
}

TEST(EulerToQuaternion, QuarterTurnsAboutSingleAxes) {
    // A quaternion holds the half angle: a 90 degree turn gives sin 45 = cos 45 = 0.7071 on the
    // axis and in w.
    const float s = 0.70710678f;
    Quaternion q;
    const float aboutZ[3] = {0, 0, kHalfPi};
    eulerToQuaternion(aboutZ, q);
    expectQuat(q, 0, 0, s, s);
    const float aboutX[3] = {kHalfPi, 0, 0};
    eulerToQuaternion(aboutX, q);
    expectQuat(q, s, 0, 0, s);
    const float aboutY[3] = {0, kHalfPi, 0};
    eulerToQuaternion(aboutY, q);
    expectQuat(q, 0, s, 0, s);
}

TEST(MultiplyMatrix, FollowsTheRowByColumnFormulaWithTranslation) {
    Matrix34 a, b, out;
    for (int i = 0; i < 12; ++i) a.m[i] = static_cast<float>(i + 1);
    // b scales the axes by 1, 2 and 3 and moves by (1, 1, 1). The unequal scales would expose
    // mixed-up columns. The last column also adds a_i3, as if b had a fourth row (0, 0, 0, 1): row
    // 0 gives 1 + 2 + 3 + 4 = 10.
    const float bValues[12] = {1, 0, 0, 1, 0, 2, 0, 1, 0, 0, 3, 1};
    for (int i = 0; i < 12; ++i) b.m[i] = bValues[i];
    multiplyMatrix(a, b, out);
    // Row i: (a_i0, 2 a_i1, 3 a_i2, a_i0 + a_i1 + a_i2 + a_i3).
    const float expected[12] = {1, 4, 9, 10, 5, 12, 21, 26, 9, 20, 33, 42};
    // Small whole numbers are exact in float, so no tolerance is needed.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out.m[i], expected[i]) << i;
}

TEST(MultiplyMatrix, TranslationThenRotationAndTheOtherWay) {
    const Matrix34 t = translation(1, 2, 3);
    Matrix34 r;
    const float quarterZ[3] = {0, 0, kHalfPi};
    eulerToMatrix(quarterZ, r);
    Matrix34 out;
    // The right operand acts first: r turns, then t moves, so the translation comes through
    // unturned and the rotation part is exactly r.
    multiplyMatrix(t, r, out);
    EXPECT_EQ(out.m[3], 1.0f);
    EXPECT_EQ(out.m[7], 2.0f);
    EXPECT_EQ(out.m[11], 3.0f);
    expectRotationNear(out, r, 0.0f);
    // Rotation last: the translation is turned, (1, 2, 3) -> (-2, 1, 3).
    multiplyMatrix(r, t, out);
    const float col[3] = {out.m[3], out.m[7], out.m[11]};
    expectVec(col, -2, 1, 3);
}

TEST(PointTransforms, RotateIgnoresTranslationAndInverseUndoesTransform) {
    Matrix34 m;
    const float angles[3] = {0.4f, -1.1f, 2.0f};
    eulerToMatrix(angles, m);
    m.m[3] = 5;
    m.m[7] = -6;
    m.m[11] = 7;
    const float points[][3] = {{0, 0, 0}, {1, 2, 3}, {-40, 12.5f, 100}};
    for (const auto& p : points) {
        float moved[3], back[3], turned[3], unturned[3];
        transformPoint(p, m, moved);
        inverseTransformPoint(moved, m, back);
        // Near 100 neighbouring floats are about 7.6e-6 apart, so kTol would be too tight for the
        // largest point; 2e-5 leaves room for rounding.
        expectVec(back, p[0], p[1], p[2], 2e-5f);
        rotateVector(p, m, turned);
        // Taking the translation (5, -6, 7) off the transformed point must leave the plain
        // rotation.
        expectVec(turned, moved[0] - 5, moved[1] + 6, moved[2] - 7, 2e-5f);
        rotateVectorInverse(turned, m, unturned);
        expectVec(unturned, p[0], p[1], p[2], 2e-5f);
    }
    // A hand case: a quarter turn about z moved by (5, -6, 7) takes (1, 0, 0) to (5, -5, 7).
    Matrix34 q;
    const float quarterZ[3] = {0, 0, kHalfPi};
    eulerToMatrix(quarterZ, q);
    q.m[3] = 5;
    q.m[7] = -6;
    q.m[11] = 7;
    const float x[3] = {1, 0, 0};
    float got[3];
    transformPoint(x, q, got);
    expectVec(got, 5, -5, 7);
    inverseTransformPoint(x, q, got); // (1,0,0) - t = (-4, 6, -7), turned back by -90 degrees
    expectVec(got, 6, 4, -7);
}

TEST(SlerpQuaternion, EndsMidpointAndShorterArc) {
    const float s = 0.70710678f;
    const Quaternion identity{0, 0, 0, 1};
    const Quaternion quarterZ{0, 0, s, s};
    // The target is a variable because slerpQuaternion may change the sign of its second argument
    // in place.
    Quaternion to = quarterZ, out;
    slerpQuaternion(identity, to, 0.0f, out);
    expectQuat(out, 0, 0, 0, 1);
    slerpQuaternion(identity, to, 1.0f, out);
    expectQuat(out, 0, 0, s, s);
    // Halfway is the eighth turn about z: (0, 0, sin 22.5, cos 22.5).
    slerpQuaternion(identity, to, 0.5f, out);
    expectQuat(out, 0, 0, 0.38268343f, 0.92387953f);

    // The negated target is the same rotation: the arc goes the short way and `to` flips.
    to = Quaternion{0, 0, -s, -s};
    slerpQuaternion(identity, to, 0.5f, out);
    expectQuat(out, 0, 0, 0.38268343f, 0.92387953f);
    // Negation is exact in floating point, hence the tolerance of 0. The next call starts from
    // this flipped target.
    expectQuat(to, 0, 0, s, s, 0.0f);
    slerpQuaternion(identity, to, 1.0f, out);
    expectQuat(out, 0, 0, s, s);
}

TEST(SlerpQuaternion, OppositeAndEqualQuaternions) {
    const Quaternion from{0.5f, 0.5f, 0.5f, 0.5f};
    const float ts[] = {0.0f, 0.25f, 0.5f, 1.0f};
    for (float t : ts) {
        // Made afresh for each t, since the call flips it. The dot product with from is -1; after
        // the flip both ends are equal, so every t must give from.
        Quaternion to{-0.5f, -0.5f, -0.5f, -0.5f}, out;
        slerpQuaternion(from, to, t, out);
        expectQuat(out, 0.5f, 0.5f, 0.5f, 0.5f);
        expectQuat(to, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f);
    }
    // Equal inputs take the straight-line branch: an arc cosine of the dot product 4 of these
    // non-unit quaternions would give no number at all.
    const Quaternion big{0, 0, 0, 2};
    for (float t : ts) {
        Quaternion to = big, out;
        slerpQuaternion(big, to, t, out);
        // The length stays 2: the result is not normalised, and 2 (1 - t) + 2 t = 2 for every t.
        expectQuat(out, 0, 0, 0, 2);
    }
}

TEST(RotationParts, SetRotationPartIdentityAndPlaneRotation) {
    Matrix34 m = filled(9.0f);
    const float nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The nine values are read column by column: 1, 2, 3 go down column 0, to elements 0, 4 and 8.
    // The translation keeps its 9s.
    setRotationPart(m, nine);
    const float columnwise[12] = {1, 4, 7, 9, 2, 5, 8, 9, 3, 6, 9, 9};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m.m[i], columnwise[i]) << i;

    setIdentityRotation(m);
    const float identity[12] = {1, 0, 0, 9, 0, 1, 0, 9, 0, 0, 1, 9};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m.m[i], identity[i]) << i;

    const float angleValues[] = {0.3f, -1.0f, 2.7f};
    for (float a : angleValues) {
        Matrix34 plane = filled(4.0f), euler;
        // For the axis pair (0, 2) the positive sine lands in row 0, column 2, just as in a turn
        // about y by a, so the match is exact.
        planeRotation(plane, 0, 2, a);
        const float aboutY[3] = {0, a, 0};
        eulerToMatrix(aboutY, euler);
        expectRotationNear(plane, euler, 0.0f);
        EXPECT_EQ(plane.m[3], 4.0f);
        EXPECT_EQ(plane.m[11], 4.0f);

        // The matrix still holds the previous turn, so an exact match also shows that the whole
        // rotation part is rewritten. Here the positive sine lands in row 1, column 2, where a
        // turn about x has the negative one, hence -a.
        planeRotation(plane, 1, 2, a);
        const float aboutMinusX[3] = {-a, 0, 0};
        eulerToMatrix(aboutMinusX, euler);
        expectRotationNear(plane, euler, 0.0f);
    }
}

TEST(RotationParts, MultiplyInPlaceWithItselfAndKeepsTranslation) {
    Matrix34 a, b;
    const float quarterZ[3] = {0, 0, kHalfPi};
    eulerToMatrix(quarterZ, a);
    a.m[3] = 1;
    a.m[7] = 2;
    a.m[11] = 3;
    // Both operands are also the destination, so the product must be worked out from the old
    // elements before any is overwritten. The translation (1, 2, 3) is kept, not turned or added
    // to.
    multiplyRotationInPlace(a, a);
    // Two quarter turns about z: a half turn.
    const float half[12] = {-1, 0, 0, 1, 0, -1, 0, 2, 0, 0, 1, 3};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(a.m[i], half[i], kTol) << i;

    // Distinct operands: product in the order a * b (b applied first).
    const float quarterX[3] = {kHalfPi, 0, 0};
    eulerToMatrix(quarterZ, a);
    eulerToMatrix(quarterX, b);
    // A translation in the second operand must not leak into a, whose own was reset to 0 by
    // eulerToMatrix; the last check relies on both.
    b.m[3] = 50;
    multiplyRotationInPlace(a, b);
    // This vector tells the orders apart: with the z turn first it would end at (-1, 0, 0).
    const float y[3] = {0, 1, 0};
    float got[3];
    rotateVector(y, a, got); // (0,1,0) -> x turn (0,0,1) -> z turn (0,0,1)
    expectVec(got, 0, 0, 1);
    EXPECT_EQ(a.m[3], 0.0f);
}
