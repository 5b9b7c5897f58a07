// test_skeleton.cpp: joint linking, bind matrices and posing from keys, with values worked
// out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "anim/skeleton.h"

namespace {

constexpr float kHalfPi = 1.5707963f;
constexpr float kTolerance = 1e-6f;

Joint makeJoint(const char* name, const char* parent, float px = 0, float py = 0, float pz = 0) {
    Joint j;
    std::snprintf(j.name, sizeof j.name, "%s", name);
    std::snprintf(j.parentName, sizeof j.parentName, "%s", parent);
    j.position[0] = px;
    j.position[1] = py;
    j.position[2] = pz;
    j.rotationQuats.assign(1, Quaternion{0, 0, 0, 1});
    return j;
}

void setTranslationKeys(Joint& j, const std::vector<Keyframe>& keys) {
    j.translationKeys = keys;
    j.translationKeyCount = static_cast<uint16_t>(keys.size());
}

// Rotation keys with their quaternions, as the load dispatch makes them.
void setRotationKeys(Joint& j, const std::vector<Keyframe>& keys) {
    j.rotationKeys = keys;
    j.rotationKeyCount = static_cast<uint16_t>(keys.size());
    j.rotationQuats.assign(keys.empty() ? 1 : keys.size(), Quaternion{0, 0, 0, 1});
    for (size_t k = 0; k < keys.size(); ++k) {
        const float angles[3] = {keys[k].x, keys[k].y, keys[k].z};
        eulerToQuaternion(angles, j.rotationQuats[k]);
    }
}

Mesh meshOf(std::vector<Joint> joints) {
    Mesh m;
    m.joints = std::move(joints);
    m.jointCount = static_cast<uint32_t>(m.joints.size());
    m.isMs3d = 1;
    return m;
}

void expectTranslation(const Matrix34& m, float x, float y, float z) {
    EXPECT_NEAR(m.m[3], x, kTolerance);
    EXPECT_NEAR(m.m[7], y, kTolerance);
    EXPECT_NEAR(m.m[11], z, kTolerance);
}

void expectRotation(const Matrix34& m, const float* r) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.m[4 * i + j], r[3 * i + j], kTolerance) << "row " << i << " col " << j;
}

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A root joint in the rest pose at the origin: its pose translation is the key offset T.
TEST(Skeleton, TranslationKeySearch) {
    const std::vector<Keyframe> zeroToEight = {{2, 0, 0, 0}, {10, 8, 0, 0}};
    const std::vector<Keyframe> offset = {{2, 1, 2, 3}, {10, 9, 2, 3}};
    const std::vector<Keyframe> single = {{5, 3, 4, 5}};
    // keys sharing a frame: a frame on a key uses the segment that starts there, and at the
    // last key the last key's value
    const std::vector<Keyframe> shared = {
        {0, 0, 0, 0}, {4, 10, 0, 0}, {4, 20, 0, 0}, {8, 30, 0, 0}, {8, 40, 0, 0}};
    struct Case {
        const std::vector<Keyframe>* keys;
        float frame;
        float x, y, z;
    } cases[] = {
        {&zeroToEight, 6, 4, 0, 0},  {&zeroToEight, 1, 0, 0, 0}, {&zeroToEight, 10, 8, 0, 0},
        {&zeroToEight, 12, 8, 0, 0}, {&offset, 1, 1, 2, 3},      {&offset, 2, 1, 2, 3},
        {&offset, 6, 5, 2, 3},       {&offset, 4, 3, 2, 3},      {&offset, 10, 9, 2, 3},
        {&offset, 100, 9, 2, 3},     {&single, 0, 3, 4, 5},      {&single, 5, 3, 4, 5},
        {&single, 100, 3, 4, 5},     {&shared, 2, 5, 0, 0},      {&shared, 4, 20, 0, 0},
        {&shared, 6, 25, 0, 0},      {&shared, 8, 40, 0, 0},
    };
    for (const Case& c : cases) {
        Mesh mesh = meshOf({makeJoint("root", "")});
        setTranslationKeys(mesh.joints[0], *c.keys);
        setupJoints(mesh);
        poseSkeleton(mesh, c.frame);
        SCOPED_TRACE(::testing::Message()
                     << "frame " << c.frame << " first key x " << (*c.keys)[0].x);
        expectTranslation(mesh.joints[0].poseMatrix, c.x, c.y, c.z);
        expectTranslation(mesh.joints[0].localPoseMatrix, c.x, c.y, c.z);
        expectRotation(mesh.joints[0].poseMatrix, kIdentity);
    }
}

TEST(Skeleton, RotationKeysInterpolateAlongTheShorterArc) {
    const float c45 = 0.70710678f;
    const float quarter[9] = {c45, -c45, 0, c45, c45, 0, 0, 0, 1};      // +45 deg about z
    const float minusQuarter[9] = {c45, c45, 0, -c45, c45, 0, 0, 0, 1}; // -45 deg about z
    const float half[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};                 // +90 deg about z
    const float minusHalf[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};            // -90 deg about z
    const float xQuarter[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};             // +90 deg about x
    const std::vector<Keyframe> toHalf = {{2, 0, 0, 0}, {12, 0, 0, kHalfPi}};
    // 270 degrees is reached the short way, through -45 degrees
    const std::vector<Keyframe> toThreeQuarters = {{2, 0, 0, 0}, {12, 0, 0, 3 * kHalfPi}};
    const std::vector<Keyframe> single = {{4, kHalfPi, 0, 0}};
    struct Case {
        const std::vector<Keyframe>* keys;
        float frame;
        const float* expected;
    } cases[] = {
        {&toHalf, 0, kIdentity},
        {&toHalf, 2, kIdentity},
        {&toHalf, 7, quarter},
        {&toHalf, 12, half},
        {&toHalf, 30, half},
        {&toThreeQuarters, 7, minusQuarter},
        {&toThreeQuarters, 12, minusHalf},
        {&single, 0, xQuarter},
        {&single, 9, xQuarter},
    };
    for (const Case& c : cases) {
        Mesh mesh = meshOf({makeJoint("root", "")});
        setRotationKeys(mesh.joints[0], *c.keys);
        const std::vector<Quaternion> stored = mesh.joints[0].rotationQuats;
        setupJoints(mesh);
        poseSkeleton(mesh, c.frame);
        SCOPED_TRACE(::testing::Message()
                     << "frame " << c.frame << " last key z " << c.keys->back().z);
        expectRotation(mesh.joints[0].poseMatrix, c.expected);
        expectTranslation(mesh.joints[0].poseMatrix, 0, 0, 0);
        // posing leaves the stored key rotations as they were
        for (size_t k = 0; k < stored.size(); ++k) {
            EXPECT_EQ(mesh.joints[0].rotationQuats[k].z, stored[k].z);
            EXPECT_EQ(mesh.joints[0].rotationQuats[k].w, stored[k].w);
        }
    }
}

// Root turned 90 degrees about z at (1, 0, 0) with a key offset (0, 2, 0); its child sits at
// (1, 0, 0) in the root's frame.
//   root bind: Rz, t = (1, 0, 0)
//   child bind: Rz, t = Rz (1, 0, 0) + (1, 0, 0) = (1, 1, 0)
//   root pose = local * A: t = Rz (0, 2, 0) + (1, 0, 0) = (-1, 0, 0)
//   child pose = root pose * child local: t = Rz (1, 0, 0) + (-1, 0, 0) = (-1, 1, 0)
TEST(Skeleton, BindAndPoseComposeParentFirstAndKeysInTheJointsFrame) {
    Joint root = makeJoint("root", "", 1, 0, 0);
    root.rotation[2] = kHalfPi;
    setTranslationKeys(root, {{0, 0, 2, 0}});
    Mesh mesh = meshOf({root, makeJoint("child", "root", 1, 0, 0)});
    setupJoints(mesh);

    const float rz[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(mesh.joints[0].parentIndex, -1);
    EXPECT_EQ(mesh.joints[1].parentIndex, 0);
    expectRotation(mesh.joints[0].localMatrix, rz);
    expectTranslation(mesh.joints[0].localMatrix, 1, 0, 0);
    expectTranslation(mesh.joints[0].bindMatrix, 1, 0, 0);
    expectRotation(mesh.joints[1].localMatrix, kIdentity);
    expectTranslation(mesh.joints[1].localMatrix, 1, 0, 0);
    expectRotation(mesh.joints[1].bindMatrix, rz);
    expectTranslation(mesh.joints[1].bindMatrix, 1, 1, 0);

    poseSkeleton(mesh, 3);
    expectRotation(mesh.joints[0].poseMatrix, rz);
    expectTranslation(mesh.joints[0].localPoseMatrix, -1, 0, 0);
    expectTranslation(mesh.joints[0].poseMatrix, -1, 0, 0);
    expectTranslation(mesh.joints[1].localPoseMatrix, 1, 0, 0);
    expectRotation(mesh.joints[1].poseMatrix, rz);
    expectTranslation(mesh.joints[1].poseMatrix, -1, 1, 0);
}

TEST(Skeleton, FindJointComparesWholeNameFields) {
    Mesh mesh = meshOf({makeJoint("a", ""), makeJoint("b", ""), makeJoint("a", "")});
    // "b" with bytes after its terminator is another name
    mesh.joints[1].name[5] = 'x';
    char query[32] = {};
    std::strcpy(query, "a");
    EXPECT_EQ(findJoint(mesh, query), 0);
    std::strcpy(query, "b");
    EXPECT_EQ(findJoint(mesh, query), -1);
    query[5] = 'x';
    EXPECT_EQ(findJoint(mesh, query), 1);
    std::memset(query, 0, sizeof query);
    std::strcpy(query, "c");
    EXPECT_EQ(findJoint(mesh, query), -1);
    EXPECT_EQ(findJoint(meshOf({}), query), -1);
}

TEST(Skeleton, DuplicateParentNamesLinkToTheFirst) {
    Mesh mesh = meshOf(
        {makeJoint("a", "", 1, 0, 0), makeJoint("a", "", 0, 5, 0), makeJoint("c", "a", 0, 0, 2)});
    setupJoints(mesh);
    EXPECT_EQ(mesh.joints[2].parentIndex, 0);
    expectTranslation(mesh.joints[2].bindMatrix, 1, 0, 2);
}

// Joints are posed in index order; a parent that comes later (or the joint itself) would be
// read before it is made, so such a joint is a root.
TEST(Skeleton, ParentListedAfterItsChildMakesTheChildARoot) {
    Mesh mesh = meshOf({makeJoint("child", "root", 1, 0, 0), makeJoint("root", "", 0, 3, 0),
                        makeJoint("self", "self", 0, 0, 4), makeJoint("leaf", "root", 2, 0, 0),
                        makeJoint("orphan", "nobody", 5, 0, 0)});
    setTranslationKeys(mesh.joints[1], {{0, 0, 1, 0}});
    setupJoints(mesh);
    EXPECT_EQ(mesh.joints[0].parentIndex, -1);
    EXPECT_EQ(mesh.joints[1].parentIndex, -1);
    EXPECT_EQ(mesh.joints[2].parentIndex, -1);
    EXPECT_EQ(mesh.joints[3].parentIndex, 1);
    EXPECT_EQ(mesh.joints[4].parentIndex, -1);
    expectTranslation(mesh.joints[0].bindMatrix, 1, 0, 0);
    expectTranslation(mesh.joints[2].bindMatrix, 0, 0, 4);
    expectTranslation(mesh.joints[3].bindMatrix, 2, 3, 0);

    poseSkeleton(mesh, 1);
    expectTranslation(mesh.joints[0].poseMatrix, 1, 0, 0);
    expectTranslation(mesh.joints[1].poseMatrix, 0, 4, 0);
    expectTranslation(mesh.joints[2].poseMatrix, 0, 0, 4);
    expectTranslation(mesh.joints[3].poseMatrix, 2, 4, 0);
    expectTranslation(mesh.joints[4].poseMatrix, 5, 0, 0);
}

// Lists shorter than their counts (a record not made by the reader and the dispatch) are
// used only as far as they go.
TEST(Skeleton, CountsBeyondTheListsAreNotFollowed) {
    Mesh none;
    setupJoints(none);
    poseSkeleton(none, 4);
    poseJoint(none, 0, 4);

    Mesh mesh = meshOf({makeJoint("root", "", 1, 2, 3)});
    mesh.jointCount = 9;
    mesh.joints[0].translationKeyCount = 4;
    mesh.joints[0].rotationKeyCount = 3;
    mesh.joints[0].rotationKeys = {{0, kHalfPi, 0, 0}, {5, kHalfPi, 0, 0}};
    mesh.joints[0].rotationQuats.clear();
    setupJoints(mesh);
    poseSkeleton(mesh, 2);
    poseJoint(mesh, -1, 2);
    poseJoint(mesh, 7, 2);
    expectRotation(mesh.joints[0].poseMatrix, kIdentity);
    expectTranslation(mesh.joints[0].poseMatrix, 1, 2, 3);
}

} // namespace
