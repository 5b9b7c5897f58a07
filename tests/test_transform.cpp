// test_transform.cpp: the per-frame transform stage: animation clock, view transform,
// frustum rejection, skinning, face ordering and the world normals of each drawing slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "raster/lighting.h"
#include "anim/transform.h"
#include "raster/render_context.h"
#include "platform/parallel_passes.h"
#include "tests/viewer_fixture.h"

namespace {

// The face ordering's scratch of the geometry stages below, shared as a frame shares it.
FaceOrderScratch orderScratch;

struct Tri {
    uint32_t a, b, c;
};

// A mesh laid out as the loaders leave it: per-frame arrays at their final sizes, the
// drawing order 0, 1, 2, ... and the box of the vertices.
Mesh makeMesh(const std::vector<std::vector<float>>& points, const std::vector<Tri>& tris) {
    Mesh mesh;
    for (const auto& p : points) {
        MeshVertex v;
        v.position[0] = p[0];
        v.position[1] = p[1];
        v.position[2] = p[2];
        mesh.vertices.push_back(v);
        VertexInfluences in;
        in.count = 1;
        in.weights[0] = 1.0f;
        mesh.influences.push_back(in);
    }
    for (const Tri& t : tris) {
        MeshFace f;
        f.cornerCount = 3;
        f.vertexIndex[0] = t.a;
        f.vertexIndex[1] = t.b;
        f.vertexIndex[2] = t.c;
        mesh.faces.push_back(f);
    }
    mesh.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    mesh.faceCount = static_cast<uint32_t>(mesh.faces.size());
    mesh.viewVertices.assign(3 * mesh.vertices.size(), 0.0f);
    mesh.worldNormals.assign(12 * mesh.faces.size(), 0.0f);
    mesh.faceDepth.assign(mesh.faces.size(), 0.0f);
    mesh.faceOrder.resize(mesh.faces.size());
    std::iota(mesh.faceOrder.begin(), mesh.faceOrder.end(), 0);
    for (int a = 0; a < 3; ++a) {
        mesh.boundsMin[a] = 1e8f;
        mesh.boundsMax[a] = -1e8f;
    }
    for (const auto& p : points) {
        for (int a = 0; a < 3; ++a) {
            mesh.boundsMin[a] = std::min(mesh.boundsMin[a], p[a]);
            mesh.boundsMax[a] = std::max(mesh.boundsMax[a], p[a]);
        }
    }
    mesh.animFps = 12.0f;
    mesh.renderMode = 1;
    mesh.visible = 1;
    return mesh;
}

Matrix34 identity() {
    Matrix34 m = {};
    m.m[0] = m.m[5] = m.m[10] = 1.0f;
    return m;
}

Matrix34 translation(float x, float y, float z) {
    Matrix34 m = identity();
    m.m[3] = x;
    m.m[7] = y;
    m.m[11] = z;
    return m;
}

// A camera at E with the rotation rows given (exact values, no trigonometry).
Camera cameraWith(const float rows[9], float ex, float ey, float ez) {
    Camera cam = {};
    cam.position = {ex, ey, ez};
    float* m = cam.cameraMatrix.m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[4 * i + j] = rows[3 * i + j];
    }
    m[3] = ex;
    m[7] = ey;
    m[11] = ez;
    return cam;
}

const float kIdentityRows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Yaw 90 degrees: the camera looks along world +x.
const float kYaw90Rows[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
// Pitch 90 degrees: the camera looks straight up.
const float kPitch90Rows[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};

Camera identityCamera() {
    return cameraWith(kIdentityRows, 0, 0, 0);
}

class TransformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        allocateFrameBuffer(testContext, testFrame, 640, 480);
        setProjection(testContext, 10.0f, 3350.0f, 90.0f);
        testContext.hiddenMeshBits = 0;
    }
};

std::vector<int32_t> orderOf(const Mesh& mesh) {
    return mesh.faceOrder;
}

bool isPermutation(std::vector<int32_t> order) {
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] != static_cast<int32_t>(i)) return false;
    }
    return true;
}

// A mesh of n faces whose sort keys are set directly.
Mesh keyedMesh(const std::vector<float>& keys) {
    Mesh mesh = makeMesh({}, {});
    mesh.faces.resize(keys.size());
    mesh.faceCount = static_cast<uint32_t>(keys.size());
    mesh.faceDepth = keys;
    mesh.faceOrder.resize(keys.size());
    std::iota(mesh.faceOrder.begin(), mesh.faceOrder.end(), 0);
    return mesh;
}

} // namespace

TEST_F(TransformTest, AnimationClockStartsAdvancesAndRestartsAtZero) {
    Mesh mesh = makeMesh({{0, 0, -100}}, {});
    mesh.animFps = 24.0f;
    mesh.totalFrames = 10;
    mesh.animFrame = 1.5f; // loaded value
    const Camera cam = identityCamera();
    struct Step {
        double now;
        float frame;
    };
    // 100 ms at 24 fps is 2.4 frames; passing frame 10 drops the overshoot entirely.
    const Step steps[] = {{5000, 1.5f}, {5100, 3.9f}, {5200, 6.3f},
                          {5300, 8.7f}, {5400, 0.0f}, {5500, 2.4f}};
    for (const Step& s : steps) {
        transformMesh(testContext, mesh, cam, s.now);
        EXPECT_NEAR(mesh.animFrame, s.frame, 1e-5f) << "at " << s.now;
        EXPECT_EQ(mesh.lastAnimTime, s.now);
    }

    // The restart gives exactly frame 0, not a remainder.
    mesh.animFrame = 9.0f;
    transformMesh(testContext, mesh, cam, 5600);
    EXPECT_EQ(mesh.animFrame, 0.0f);

    // Without animation the frame is held at 0.
    Mesh still = makeMesh({{0, 0, -100}}, {});
    still.animFps = 24.0f;
    transformMesh(testContext, still, cam, 1000);
    transformMesh(testContext, still, cam, 1100);
    EXPECT_EQ(still.animFrame, 0.0f);
}

TEST_F(TransformTest, RejectedMeshStillAdvancesItsClock) {
    Mesh mesh = makeMesh({{0, 0, 5}, {1, 1, 6}}, {}); // behind the camera
    mesh.animFps = 10.0f;
    mesh.totalFrames = 100;
    const Camera cam = identityCamera();
    transformMesh(testContext, mesh, cam, 2000);
    transformMesh(testContext, mesh, cam, 2500);
    EXPECT_EQ(mesh.onScreen, 0);
    EXPECT_NEAR(mesh.animFrame, 5.0f, 1e-6f);
}

TEST_F(TransformTest, ViewTransformFollowsTheCamera) {
    struct Case {
        const char* name;
        const float* rows;
        float position[3];
        float viewPosition[3];
        float viewUp[3];
        float planeDistance;
    };
    // Camera at (1, 2, 3), shadow plane offset 2: the plane is the world plane
    // y = position.y + 2.
    const Case cases[] = {
        // Offset (10, 3, -100) from the eye; the plane lies 3 + 2 above it.
        {"level", kIdentityRows, {11, 5, -97}, {10, 3, -100}, {0, 1, 0}, 5.0f},
        // Offset (100, 3, 0): straight ahead when looking along world +x.
        {"yaw 90", kYaw90Rows, {101, 5, 3}, {0, 3, -100}, {0, 1, 0}, 5.0f},
        // Offset (10, 100, 3): ahead when looking up; world up is view -z and the plane
        // lies 100 + 2 in front of the eye.
        {"pitch 90", kPitch90Rows, {11, 102, 6}, {10, 3, -100}, {0, 0, -1}, 102.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = makeMesh({{-1, -1, -1}, {1, 1, 1}}, {});
        setMeshPosition(mesh, c.position[0], c.position[1], c.position[2]);
        mesh.shadowPlaneOffset = 2.0f;
        const Camera cam = cameraWith(c.rows, 1, 2, 3);
        transformMesh(testContext, mesh, cam, 100);
        ASSERT_EQ(mesh.onScreen, 1);
        for (int a = 0; a < 3; ++a) {
            EXPECT_FLOAT_EQ(mesh.viewPosition[a], c.viewPosition[a]) << a;
            EXPECT_FLOAT_EQ(mesh.viewUp[a], c.viewUp[a]) << a;
            // Unrotated mesh: the model-view matrix is the camera rotation ...
            for (int j = 0; j < 3; ++j)
                EXPECT_FLOAT_EQ(mesh.viewMatrix.m[4 * a + j], c.rows[3 * a + j]);
            // ... with the mesh origin in view space as its translation.
            EXPECT_FLOAT_EQ(mesh.viewMatrix.m[4 * a + 3], c.viewPosition[a]);
        }
        EXPECT_FLOAT_EQ(mesh.shadowPlaneDistance, c.planeDistance);
    }
}

TEST_F(TransformTest, ShadowPlaneDistanceScalesTheOffsetByTheUpLength) {
    // A camera matrix whose up column has length 2 (not a rotation) shows both terms:
    // offset * |up|^2 + up . viewPosition = 3 * 4 + (0, 2, 0) . (0, -10, -50) = -8.
    const float rows[9] = {1, 0, 0, 0, 2, 0, 0, 0, 1};
    Mesh mesh = makeMesh({{-1, -1, -1}, {1, 1, 1}}, {});
    setMeshPosition(mesh, 0, -5, -50);
    mesh.shadowPlaneOffset = 3.0f;
    transformMesh(testContext, mesh, cameraWith(rows, 0, 0, 0), 100);
    ASSERT_EQ(mesh.onScreen, 1);
    EXPECT_FLOAT_EQ(mesh.shadowPlaneDistance, -8.0f);
}

TEST_F(TransformTest, ViewCornersInBoxOrder) {
    Mesh mesh = makeMesh({{-1, -2, -3}, {1, 2, 3}}, {});
    setMeshPosition(mesh, 0, 0, -100);
    transformMesh(testContext, mesh, identityCamera(), 100);
    const float expected[8][3] = {{-1, -2, -103}, {-1, 2, -103}, {1, -2, -103}, {1, 2, -103},
                                  {-1, -2, -97},  {-1, 2, -97},  {1, -2, -97},  {1, 2, -97}};
    for (int c = 0; c < 8; ++c) {
        for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(mesh.viewCorners[c][a], expected[c][a]) << c;
    }
}

TEST_F(TransformTest, FrustumRejectionAndHiddenMeshBits) {
    struct Case {
        const char* name;
        float lo[3], hi[3];
        int meshIndex;
        int onScreen;
        uint32_t bits;
    };
    const Case cases[] = {
        // Every corner has z > -10: behind the near plane.
        {"behind near, mesh 2", {-1, -1, -9}, {1, 1, -1}, 2, 0, 0x00000F00u},
        {"behind near, mesh 0", {-1, -1, -9}, {1, 1, -1}, 0, 0, 0x0000000Fu},
        {"behind near, mesh 7", {-1, -1, -9}, {1, 1, -1}, 7, 0, 0xF0000000u},
        {"behind near, mesh 8", {-1, -1, -9}, {1, 1, -1}, 8, 0, 0u},
        {"behind near, mesh 15", {-1, -1, -9}, {1, 1, -1}, 15, 0, 0u},
        {"crossing near", {-1, -1, -20}, {1, 1, -5}, 2, 1, 0u},
        {"beyond far", {-1, -1, -4000}, {1, 1, -3400}, 1, 0, 0x000000F0u},
        {"crossing far", {-1, -1, -4000}, {1, 1, -3000}, 1, 1, 0u},
        // At fov 90 the left plane is x = z: at z -100 everything left of x -100 is out.
        {"left of the view", {-200, -1, -101}, {-150, 1, -99}, 3, 0, 0x0000F000u},
        {"touching the left plane", {-200, -1, -101}, {-100, 1, -100}, 3, 1, 0u},
        // 640 x 480: the top plane is y = 0.75 |z|.
        {"above the view", {-1, 80, -101}, {1, 90, -100}, 4, 0, 0x000F0000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testContext.hiddenMeshBits = 0;
        Mesh mesh = makeMesh({{c.lo[0], c.lo[1], c.lo[2]}, {c.hi[0], c.hi[1], c.hi[2]}}, {});
        mesh.meshIndex = c.meshIndex;
        mesh.shadowPlaneDistance = 1234.0f;
        transformMesh(testContext, mesh, identityCamera(), 100);
        EXPECT_EQ(mesh.onScreen, c.onScreen);
        EXPECT_EQ(testContext.hiddenMeshBits, c.bits);
        // A rejected mesh keeps its shadow plane.
        if (c.onScreen == 0) {
            EXPECT_EQ(mesh.shadowPlaneDistance, 1234.0f);
        }
    }
}

TEST_F(TransformTest, HiddenMeshBitsAccumulateOverMeshes) {
    for (int index : {0, 2, 5}) {
        Mesh mesh = makeMesh({{-1, -1, 1}, {1, 1, 2}}, {});
        mesh.meshIndex = index;
        transformMesh(testContext, mesh, identityCamera(), 100);
    }
    EXPECT_EQ(testContext.hiddenMeshBits, 0x00F00F0Fu);
}

TEST_F(TransformTest, OnlyADrawnMeshIsPosed) {
    // A root joint without keys is posed at its bind frame; a sentinel shows whether it was.
    for (bool drawn : {false, true}) {
        SCOPED_TRACE(drawn ? "drawn" : "rejected");
        Mesh mesh = makeMesh({{-1, -1, -1}, {1, 1, 1}}, {});
        mesh.joints.resize(1);
        mesh.jointCount = 1;
        Joint& j = mesh.joints[0];
        j.localMatrix = translation(1, 2, 3);
        j.bindMatrix = j.localMatrix;
        j.rotationQuats.assign(1, Quaternion{0, 0, 0, 1});
        for (float& v : j.poseMatrix.m) v = 7.0f;
        setMeshPosition(mesh, 0, 0, drawn ? -100.0f : 100.0f);
        transformMesh(testContext, mesh, identityCamera(), 100);
        EXPECT_EQ(mesh.onScreen, drawn ? 1 : 0);
        if (drawn) {
            for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(j.poseMatrix.m[i], j.localMatrix.m[i]);
        } else {
            for (int i = 0; i < 12; ++i) EXPECT_EQ(j.poseMatrix.m[i], 7.0f);
        }
    }
}

TEST_F(TransformTest, LightDirectionTurnsWithTheCamera) {
    testContext.lightDirection[0] = 0.0f;
    testContext.lightDirection[1] = 0.0f;
    testContext.lightDirection[2] = -0.99f;
    // Looking along world +x, world -z lies to the left; the camera position plays no part.
    const Camera cam = cameraWith(kYaw90Rows, 50, 60, 70);
    updateLightDirectionView(testContext, cam.cameraMatrix);
    EXPECT_FLOAT_EQ(testContext.lightDirectionView[0], -0.99f);
    EXPECT_FLOAT_EQ(testContext.lightDirectionView[1], 0.0f);
    EXPECT_FLOAT_EQ(testContext.lightDirectionView[2], 0.0f);
}

namespace {

// Two joints: joint 0 bound at a turned and shifted frame, joint 1 at a plain shift.
Mesh skinnedMesh() {
    Mesh mesh = makeMesh({}, {});
    mesh.joints.resize(2);
    mesh.jointCount = 2;
    Matrix34 turned = translation(1, 2, 3);
    // 90 degrees about z.
    turned.m[0] = 0;
    turned.m[1] = -1;
    turned.m[4] = 1;
    turned.m[5] = 0;
    mesh.joints[0].bindMatrix = turned;
    mesh.joints[0].poseMatrix = turned;
    mesh.joints[1].bindMatrix = translation(-4, 0, 2);
    mesh.joints[1].poseMatrix = translation(-4, 0, 2);
    return mesh;
}

// A vertex and the joints it follows.
struct SkinnedVertex {
    MeshVertex v;
    VertexInfluences in;
};

SkinnedVertex vertexAt(float x, float y, float z, int32_t b0, float w0, int32_t b1, float w1) {
    SkinnedVertex s;
    s.v.position[0] = x;
    s.v.position[1] = y;
    s.v.position[2] = z;
    s.in.count = w1 > 0 ? 2 : 1;
    s.in.bones[0] = b0;
    s.in.bones[1] = b1;
    s.in.weights[0] = w0;
    s.in.weights[1] = w1;
    return s;
}

// Makes s the mesh's only vertex; its index.
size_t onlyVertex(Mesh& mesh, const SkinnedVertex& s) {
    mesh.vertices.assign(1, s.v);
    mesh.influences.assign(1, s.in);
    return 0;
}

void resetBounds(Mesh& mesh) {
    const float reset[6] = {1e8f, -1e8f, 1e8f, -1e8f, 1e8f, -1e8f};
    std::copy(reset, reset + 6, mesh.animBounds);
}

} // namespace

TEST(Skinning, PoseEqualToBindKeepsTheVertex) {
    Mesh mesh = skinnedMesh();
    resetBounds(mesh);
    const SkinnedVertex v = vertexAt(4, 5, 6, 0, 0.5f, 1, 0.5f);
    const size_t i = onlyVertex(mesh, v);
    float p[3];
    skinPosition(mesh, i, p);
    const float n[3] = {0, 0.6f, 0.8f};
    float m[3];
    skinNormal(mesh, i, n, m);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(p[a], v.v.position[a], 1e-5f) << a;
        EXPECT_NEAR(m[a], n[a], 1e-6f) << a;
    }
    // The bounds now hold exactly this point.
    for (int a = 0; a < 3; ++a) {
        EXPECT_FLOAT_EQ(mesh.animBounds[2 * a], p[a]);
        EXPECT_FLOAT_EQ(mesh.animBounds[2 * a + 1], p[a]);
    }
}

TEST(Skinning, VertexFollowsThePosedJoints) {
    Mesh mesh = skinnedMesh();
    // Joint 0 bound at the origin and posed 90 degrees about z and 10 along x; joint 1 bound
    // and posed at the identity.
    mesh.joints[0].bindMatrix = identity();
    mesh.joints[0].poseMatrix = translation(10, 0, 0);
    mesh.joints[0].poseMatrix.m[0] = 0;
    mesh.joints[0].poseMatrix.m[1] = -1;
    mesh.joints[0].poseMatrix.m[4] = 1;
    mesh.joints[0].poseMatrix.m[5] = 0;
    mesh.joints[1].bindMatrix = identity();
    mesh.joints[1].poseMatrix = identity();
    struct Case {
        const char* name;
        SkinnedVertex v;
        float position[3];
        float normal[3]; // of the normal (1, 0, 0)
    };
    const Case cases[] = {
        // (1, 2, 3) turned to (-2, 1, 3), then shifted to (8, 1, 3).
        {"one influence", vertexAt(1, 2, 3, 0, 1.0f, 0, 0), {8, 1, 3}, {0, 1, 0}},
        // Half of (8, 1, 3) and half of (1, 2, 3); the normal is not renormalised.
        {"two halves", vertexAt(1, 2, 3, 0, 0.5f, 1, 0.5f), {4.5f, 1.5f, 3}, {0.5f, 0.5f, 0}},
        {"weights 0.8 and 0.2",
         vertexAt(1, 2, 3, 1, 0.2f, 0, 0.8f),
         {6.6f, 1.2f, 3},
         {0.2f, 0.8f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetBounds(mesh);
        float p[3], n[3];
        const size_t i = onlyVertex(mesh, c.v);
        skinPosition(mesh, i, p);
        const float x[3] = {1, 0, 0};
        skinNormal(mesh, i, x, n);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(p[a], c.position[a], 1e-5f) << a;
            EXPECT_NEAR(n[a], c.normal[a], 1e-6f) << a;
        }
    }
}

TEST(Skinning, InvalidFirstBoneLeavesTheVertexUnskinned) {
    Mesh mesh = skinnedMesh();
    for (int32_t bone : {-1, 2, 1000}) {
        SCOPED_TRACE(bone);
        resetBounds(mesh);
        const SkinnedVertex v = vertexAt(4, 5, 6, bone, 1.0f, 0, 0);
        const size_t i = onlyVertex(mesh, v);
        float p[3], n[3];
        skinPosition(mesh, i, p);
        const float normal[3] = {0, 0, 1};
        skinNormal(mesh, i, normal, n);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(p[a], v.v.position[a]);
            EXPECT_EQ(n[a], normal[a]);
        }
        EXPECT_EQ(mesh.animBounds[0], 1e8f);
        EXPECT_EQ(mesh.animBounds[1], -1e8f);
    }
}

TEST(Skinning, LaterBonesOutsideTheJointListAreNeverRead) {
    // The loader never counts such influences; should one slip through it adds nothing.
    Mesh mesh = skinnedMesh();
    mesh.joints[0].bindMatrix = identity();
    mesh.joints[0].poseMatrix = translation(10, 0, 0);
    resetBounds(mesh);
    SkinnedVertex v = vertexAt(1, 2, 3, 0, 0.5f, 7, 0.5f);
    v.in.count = 4;
    v.in.bones[2] = -3;
    v.in.bones[3] = 1 << 30;
    float p[3];
    skinPosition(mesh, onlyVertex(mesh, v), p);
    EXPECT_FLOAT_EQ(p[0], 5.5f);
    EXPECT_FLOAT_EQ(p[1], 1.0f);
    EXPECT_FLOAT_EQ(p[2], 1.5f);
}

TEST_F(TransformTest, AnimatedMeshRefreshesItsBoxFromTheSkinnedVertices) {
    Mesh mesh = makeMesh({{1, 2, 3}, {-1, -2, -3}, {0, 5, 0}}, {{0, 1, 2}});
    mesh.joints.resize(1);
    mesh.jointCount = 1;
    mesh.joints[0].bindMatrix = identity();
    mesh.joints[0].poseMatrix = translation(10, 0, 0);
    mesh.influences[2].bones[0] = -1; // unskinned, and outside the refreshed box
    setMeshPosition(mesh, 0, 0, -100);
    mesh.viewMatrix = translation(0, 0, -100);
    mesh.rotationMatrix = identity();
    prepareMeshGeometry(mesh, orderScratch);
    const float bounds[6] = {9, 11, -2, 2, -3, 3};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(mesh.animBounds[i], bounds[i]) << i;
    const float lo[3] = {9, -2, -3}, hi[3] = {11, 2, 3};
    for (int a = 0; a < 3; ++a) {
        EXPECT_FLOAT_EQ(mesh.boundsMin[a], lo[a]);
        EXPECT_FLOAT_EQ(mesh.boundsMax[a], hi[a]);
    }
    const float view[9] = {11, 2, -97, 9, -2, -103, 0, 5, -100};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(mesh.viewVertices[i], view[i]) << i;
}

TEST_F(TransformTest, AnimatedMeshWithOnlyInvalidBonesKeepsTheResetBox) {
    Mesh mesh = makeMesh({{1, 2, 3}, {-1, -2, -3}}, {});
    mesh.joints.resize(1);
    mesh.jointCount = 1;
    for (VertexInfluences& v : mesh.influences) v.bones[0] = -1;
    mesh.viewMatrix = identity();
    prepareMeshGeometry(mesh, orderScratch);
    const float bounds[6] = {1e8f, -1e8f, 1e8f, -1e8f, 1e8f, -1e8f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh.animBounds[i], bounds[i]) << i;
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(mesh.boundsMin[a], 1e8f);
        EXPECT_EQ(mesh.boundsMax[a], -1e8f);
    }
}

TEST_F(TransformTest, MeshWithoutJointsKeepsItsLoadedBox) {
    Mesh mesh = makeMesh({{1, 2, 3}, {-1, -2, -3}}, {});
    for (float& b : mesh.animBounds) b = 42.0f;
    mesh.viewMatrix = identity();
    prepareMeshGeometry(mesh, orderScratch);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(mesh.boundsMin[a], -static_cast<float>(a + 1));
        EXPECT_EQ(mesh.boundsMax[a], static_cast<float>(a + 1));
    }
    for (float b : mesh.animBounds) EXPECT_EQ(b, 42.0f);
}

TEST_F(TransformTest, FacesDrawnFarToNearWithTheirNormalsInDrawingSlots) {
    // Faces 0, 1 and 2 average -50, -20 and -80 in view space.
    Mesh mesh = makeMesh({{0, 0, -40},
                          {1, 0, -50},
                          {0, 1, -60},
                          {0, 0, -10},
                          {1, 0, -20},
                          {0, 1, -30},
                          {0, 0, -70},
                          {1, 0, -80},
                          {0, 1, -90}},
                         {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    // Face f's corner j has the normal (f, j, 1), so every slot shows where it came from.
    for (int f = 0; f < 3; ++f) {
        for (int j = 0; j < 3; ++j) {
            mesh.faces[f].normals[j][0] = static_cast<float>(f);
            mesh.faces[f].normals[j][1] = static_cast<float>(j);
            mesh.faces[f].normals[j][2] = 1.0f;
        }
    }
    transformMesh(testContext, mesh, identityCamera(), 100);
    ASSERT_EQ(mesh.onScreen, 1);
    prepareMeshGeometry(mesh, orderScratch);
    EXPECT_FLOAT_EQ(mesh.faceDepth[0], -50.0f);
    EXPECT_FLOAT_EQ(mesh.faceDepth[1], -20.0f);
    EXPECT_FLOAT_EQ(mesh.faceDepth[2], -80.0f);
    EXPECT_EQ(orderOf(mesh), (std::vector<int32_t>{2, 0, 1}));
    const int drawn[3] = {2, 0, 1};
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) {
            const float* n = &mesh.worldNormals[static_cast<size_t>(k * 12 + j * 3)];
            EXPECT_EQ(n[0], static_cast<float>(drawn[k])) << k << " " << j;
            EXPECT_EQ(n[1], static_cast<float>(j));
            EXPECT_EQ(n[2], 1.0f);
        }
    }
}

TEST_F(TransformTest, NormalsTurnWithTheMeshButNotWithTheCamera) {
    Mesh mesh = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    for (int j = 0; j < 3; ++j) mesh.faces[0].normals[j][1] = 1.0f;
    setMeshPosition(mesh, 100, 0, 0);
    setMeshRotationDegrees(mesh, 0, 0, 90); // x turns to y, y to -x
    transformMesh(testContext, mesh, cameraWith(kYaw90Rows, 0, 0, 0), 100);
    ASSERT_EQ(mesh.onScreen, 1);
    prepareMeshGeometry(mesh, orderScratch);
    // The normal (0, 1, 0) turns to world (-1, 0, 0); the camera would have made it view
    // (0, 0, 1).
    for (int j = 0; j < 3; ++j) {
        const float* n = &mesh.worldNormals[static_cast<size_t>(j * 3)];
        EXPECT_NEAR(n[0], -1.0f, 1e-6f);
        EXPECT_NEAR(n[1], 0.0f, 1e-6f);
        EXPECT_NEAR(n[2], 0.0f, 1e-6f);
    }
    // The vertex (1, 0, 0) goes to model (0, 1, 0), world (100, 1, 0), view (0, 1, -100).
    EXPECT_NEAR(mesh.viewVertices[3], 0.0f, 1e-4f);
    EXPECT_NEAR(mesh.viewVertices[4], 1.0f, 1e-5f);
    EXPECT_NEAR(mesh.viewVertices[5], -100.0f, 1e-4f);
}

TEST_F(TransformTest, QuadNormalsFillAllFourCorners) {
    Mesh mesh = makeMesh({{0, 0, -10}, {1, 0, -20}, {0, 1, -30}, {1, 1, -1000}}, {{0, 1, 2}});
    mesh.faces[0].cornerCount = 4;
    mesh.faces[0].vertexIndex[3] = 3;
    for (int j = 0; j < 4; ++j) mesh.faces[0].normals[j][2] = static_cast<float>(j + 1);
    mesh.viewMatrix = identity();
    mesh.rotationMatrix = identity();
    prepareMeshGeometry(mesh, orderScratch);
    // The fourth corner plays no part in the sort key.
    EXPECT_FLOAT_EQ(mesh.faceDepth[0], -20.0f);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(mesh.worldNormals[static_cast<size_t>(j * 3 + 2)], j + 1.0f);
}

TEST_F(TransformTest, EmptyMeshesTransformAndPrepare) {
    Mesh none = makeMesh({}, {});
    Mesh pointsOnly = makeMesh({{0, 0, -50}, {1, 1, -60}}, {});
    for (Mesh* mesh : {&none, &pointsOnly}) {
        transformMesh(testContext, *mesh, identityCamera(), 100);
        mesh->onScreen = 1;
        prepareMeshGeometry(*mesh, orderScratch);
        EXPECT_TRUE(mesh->faceOrder.empty());
    }
    EXPECT_FLOAT_EQ(pointsOnly.viewVertices[5], -60.0f);
}

// The same series of numbers below range for a seed, on every run (a linear congruential
// generator).
struct TestRandom {
    uint32_t seed;
    uint32_t operator()(uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    }
};

TEST(FaceSort, HandTracedOrders) {
    struct Case {
        const char* name;
        std::vector<float> keys;         // per face index
        std::vector<int32_t> startOrder; // persistent order from the frame before
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {"three faces", {-50, -20, -80}, {0, 1, 2}, {2, 0, 1}},
        // Equal keys stop both scans and are swapped: the order among them is reversed.
        {"all equal", {5, 5, 5}, {0, 1, 2}, {2, 1, 0}},
        {"two equal far keys", {3, 1, 3, 2}, {0, 1, 2, 3}, {1, 3, 2, 0}},
        // The pivot is the middle entry: a pivot taken from the first entry would give
        // 2, 1, 3, 0 here.
        {"three equal near keys", {2, 1, 1, 1}, {0, 1, 2, 3}, {2, 3, 1, 0}},
        {"already sorted", {-80, -50, -20, -10}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"reversed", {-10, -20, -30, -40, -50}, {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}},
        {"kept order", {-50, -20, -80}, {2, 0, 1}, {2, 0, 1}},
        {"one face", {7}, {0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = keyedMesh(c.keys);
        mesh.faceOrder = c.startOrder;
        sortFaces(mesh, 0, static_cast<int>(c.keys.size()) - 1);
        EXPECT_EQ(mesh.faceOrder, c.order);
    }
}

TEST(FaceSort, EmptyAndSingleRangesAreLeftAlone) {
    Mesh mesh = keyedMesh({3, 2, 1});
    sortFaces(mesh, 0, -1);
    sortFaces(mesh, 1, 1);
    sortFaces(mesh, 2, 0);
    EXPECT_EQ(mesh.faceOrder, (std::vector<int32_t>{0, 1, 2}));
    Mesh empty = keyedMesh({});
    sortFaces(empty, 0, -1);
    EXPECT_TRUE(empty.faceOrder.empty());
}

TEST(FaceSort, SortsNearlySortedPersistentOrdersFrameAfterFrame) {
    const int n = 2000;
    std::vector<float> keys(n);
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (float& k : keys) k = -1000.0f * next();
    Mesh mesh = keyedMesh(keys);
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        // Each frame the faces drift a little, so yesterday's order is nearly right.
        if (frame > 0) {
            for (float& k : mesh.faceDepth) k += 2.0f * (next() - 0.5f);
        }
        sortFaces(mesh, 0, n - 1);
        ASSERT_TRUE(isPermutation(mesh.faceOrder));
        for (int i = 1; i < n; ++i) {
            ASSERT_LE(mesh.faceDepth[mesh.faceOrder[i - 1]], mesh.faceDepth[mesh.faceOrder[i]])
                << i;
        }
    }
    // Many equal keys (a flat wall facing the camera) sort as well.
    Mesh wall = keyedMesh(std::vector<float>(n, -30.0f));
    wall.faceDepth[n / 3] = -40.0f;
    sortFaces(wall, 0, n - 1);
    EXPECT_TRUE(isPermutation(wall.faceOrder));
    EXPECT_EQ(wall.faceOrder[0], n / 3);
}

// The frame's ordering must leave exactly the order the quicksort gives, whatever the keys
// and the order it starts from: sorted with runs of equal keys, nearly sorted with and
// without them, shuffled, all equal, signed zeros and NaN. One scratch serves every round, as
// the meshes of a frame share one: what a larger or smaller mesh left in it must not matter.
TEST(FaceSort, FrameOrderingIsTheQuicksortsOrder) {
    FaceOrderScratch scratch;
    TestRandom next{2024u};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int round = 0; round < 400; ++round) {
        const int n = 1 + static_cast<int>(next(300));
        const int kind = round % 6;
        std::vector<float> keys(static_cast<size_t>(n));
        // Few distinct values where equal keys should be common.
        const uint32_t values = kind == 0 ? 4 : (kind == 1 ? 50 : 100000);
        for (float& k : keys) k = -static_cast<float>(next(values));
        if (kind == 5) {
            keys[next(static_cast<uint32_t>(n))] = -0.0f;
            keys[next(static_cast<uint32_t>(n))] = 0.0f;
            if (round % 12 == 5) keys[next(static_cast<uint32_t>(n))] = nan;
        }
        Mesh reference = keyedMesh(keys);
        // The starting order: sorted (as the frame before leaves it), a few faces moved, or
        // shuffled.
        std::vector<int32_t> start = reference.faceOrder;
        sortFaces(reference, 0, n - 1);
        start = reference.faceOrder;
        if (kind >= 2)
            for (int swaps = 0; swaps < (kind == 4 ? n : 3); ++swaps)
                std::swap(start[next(static_cast<uint32_t>(n))],
                          start[next(static_cast<uint32_t>(n))]);
        reference.faceOrder = start;
        Mesh fast = reference;
        sortFaces(reference, 0, n - 1);
        orderFaces(fast, scratch, static_cast<size_t>(n));
        ASSERT_EQ(fast.faceOrder, reference.faceOrder) << "round " << round << ", n " << n;
    }
}

// A mesh of tens of thousands of faces is scanned in chunks on several workers: the order
// must still be the quicksort's, whichever worker saw the chunk where the keys stop rising,
// hold a NaN or a run of equal keys across a chunk's edge. The same kinds of keys as above, on
// 1, 3 and 16 workers, all in one scratch left as the round before left it.
TEST(FaceSort, LargeMeshOrderingIsTheQuicksortsOrderOnEveryWorkerCount) {
    FaceOrderScratch scratch;
    const int workersBefore = rowBandWorkers();
    TestRandom next{77u};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int round = 0; round < 12; ++round) {
        // Past the size below which one thread does the scan, and not a multiple of a chunk.
        const int n = 30011 + static_cast<int>(next(5000));
        const int kind = round % 6;
        std::vector<float> keys(static_cast<size_t>(n));
        const uint32_t values = kind == 0 ? 4 : (kind == 1 ? 5000 : 100000000);
        for (float& k : keys) k = -static_cast<float>(next(values));
        if (kind == 5) {
            keys[next(static_cast<uint32_t>(n))] = -0.0f;
            keys[next(static_cast<uint32_t>(n))] = 0.0f;
            if (round == 11) keys[static_cast<size_t>(n) - 1] = nan; // in the last chunk
        }
        Mesh reference = keyedMesh(keys);
        sortFaces(reference, 0, n - 1);
        std::vector<int32_t> start = reference.faceOrder;
        if (kind >= 2)
            for (int swaps = 0; swaps < (kind == 4 ? n : 3); ++swaps)
                std::swap(start[next(static_cast<uint32_t>(n))],
                          start[next(static_cast<uint32_t>(n))]);
        reference.faceOrder = start;
        Mesh expected = reference;
        sortFaces(expected, 0, n - 1);
        // The quicksort run again on its own order: runs of equal keys turn end for end.
        Mesh again = expected;
        sortFaces(again, 0, n - 1);
        for (int workers : {1, 3, 16}) {
            setRowBandWorkers(workers);
            Mesh fast = reference;
            orderFaces(fast, scratch, static_cast<size_t>(n));
            ASSERT_EQ(fast.faceOrder, expected.faceOrder)
                << "round " << round << ", n " << n << ", " << workers << " workers";
            // The next frame over the same depths starts from that order.
            orderFaces(fast, scratch, static_cast<size_t>(n));
            ASSERT_EQ(fast.faceOrder, again.faceOrder)
                << "round " << round << " again, " << workers << " workers";
        }
    }
    setRowBandWorkers(workersBefore);
}

// A mesh of a hundred thousand faces whose keys defeat the insertion attempt is sorted by the
// workers together, each taking parts of the partition steps: the order must be exactly the
// serial quicksort's, on any number of workers, for the keys that make its scans stop early or
// run to the bounds (runs of equal keys, NaN, signed zeros) and for starting orders far from
// sorted (reversed, shuffled).
TEST(FaceSort, LargeSharedSortIsTheQuicksortsOrderForEveryKind) {
    FaceOrderScratch scratch;
    const int workersBefore = rowBandWorkers();
    TestRandom next{4242u};
    const int n = 100003; // the last face is 100002 below
    // The order the frame before left: face by face, shuffled, the first 1200 faces reversed
    // (insertion needs 1200 * 1199 / 2 moves, within its budget of 8 a face, but all of them
    // in the first faces it looks at), or neighbours swapped in every ten faces.
    enum Start { kInOrder, kShuffled, kFrontReversed, kPairsSwapped };
    struct Case {
        const char* name;
        float (*key)(int face, uint32_t random); // random: 0 .. 2^24 - 1
        Start start;
    };
    const Case cases[] = {
        {"four values", [](int, uint32_t r) { return -static_cast<float>(r % 4); }, kInOrder},
        {"four values, shuffled", [](int, uint32_t r) { return -static_cast<float>(r % 4); },
         kShuffled},
        {"few values and NaN",
         [](int f, uint32_t r) {
             return f % 97 == 5 ? std::numeric_limits<float>::quiet_NaN()
                                : -static_cast<float>(r % 6);
         },
         kInOrder},
        {"signed zeros",
         [](int, uint32_t r) { return r % 3 == 0 ? -0.0f : (r % 3 == 1 ? 0.0f : 1.0f); }, kInOrder},
        {"reversed", [](int f, uint32_t) { return -static_cast<float>(f); }, kInOrder},
        {"reversed runs of three", [](int f, uint32_t) { return -static_cast<float>(f / 3); },
         kInOrder},
        {"random", [](int, uint32_t r) { return -static_cast<float>(r); }, kShuffled},
        {"all equal", [](int, uint32_t) { return -7.0f; }, kShuffled},
        // All keys distinct and rising with the faces, so that insertion is exact: given up
        // on early, and carried through.
        {"distinct, front reversed", [](int f, uint32_t) { return static_cast<float>(f); },
         kFrontReversed},
        {"distinct, pairs swapped", [](int f, uint32_t) { return static_cast<float>(f); },
         kPairsSwapped},
        // The first and the last face NaN: the scans run to the bounds of the range.
        {"NaN at both ends",
         [](int f, uint32_t r) {
             return f == 0 || f == 100002 ? std::numeric_limits<float>::quiet_NaN()
                                          : -static_cast<float>(r % 1000);
         },
         kInOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> keys(static_cast<size_t>(n));
        for (int f = 0; f < n; ++f) keys[static_cast<size_t>(f)] = c.key(f, next(1u << 24));
        Mesh start = keyedMesh(keys);
        std::vector<int32_t>& order = start.faceOrder;
        if (c.start == kShuffled)
            for (int k = n - 1; k > 0; --k)
                std::swap(order[static_cast<size_t>(k)], order[next(static_cast<uint32_t>(k) + 1)]);
        if (c.start == kFrontReversed) std::reverse(order.begin(), order.begin() + 1200);
        if (c.start == kPairsSwapped)
            for (size_t k = 0; k + 1 < order.size(); k += 10) std::swap(order[k], order[k + 1]);
        Mesh expected = start;
        sortFaces(expected, 0, n - 1);
        for (int workers : {1, 2, 3, 7, 16}) {
            setRowBandWorkers(workers);
            Mesh fast = start;
            orderFaces(fast, scratch, static_cast<size_t>(n));
            ASSERT_EQ(fast.faceOrder, expected.faceOrder) << workers << " workers";
        }
    }
    setRowBandWorkers(workersBefore);
}

TEST(FaceSort, NonFiniteKeysTerminate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<float>> tables = {
        {nan, nan, nan, nan, nan},
        {nan, -5, nan, -1, -9, nan, -3},
        {-inf, inf, nan, -inf, 0, inf},
        {1, 2, nan, 4, 5, 6, 7, 8},
    };
    for (const auto& keys : tables) {
        Mesh mesh = keyedMesh(keys);
        for (int round = 0; round < 3; ++round)
            sortFaces(mesh, 0, static_cast<int>(keys.size()) - 1);
        EXPECT_TRUE(isPermutation(mesh.faceOrder));
    }
}

TEST_F(TransformTest, HugeCoordinatesNeitherCrashNorHang) {
    // A scale of 1e30 and a vertex at 1e20 send view coordinates to infinity and keys to NaN.
    Mesh mesh = makeMesh({{1e30f, 1e30f, -1e30f},
                          {-1e30f, 1e20f, 1e30f},
                          {1e20f, 0, -1e30f},
                          {0, 0, -50},
                          {1, 0, -50},
                          {0, 1, -50}},
                         {{0, 1, 2}, {3, 4, 5}, {1, 2, 3}, {0, 4, 5}});
    setMeshRotationDegrees(mesh, 30, 40, 50);
    for (int frame = 0; frame < 3; ++frame) {
        transformMesh(testContext, mesh, cameraWith(kYaw90Rows, 1e20f, 0, 0), 100.0 * frame + 1);
        mesh.onScreen = 1;
        prepareMeshGeometry(mesh, orderScratch);
    }
    EXPECT_TRUE(isPermutation(mesh.faceOrder));
}

TEST(MeshControls, PositionRotationAndSettings) {
    Mesh mesh;
    setMeshPosition(mesh, 1, 2, -3);
    moveMesh(mesh, 2, 5);
    moveMesh(mesh, 0, -0.5f);
    EXPECT_EQ(getMeshPosition(mesh, 0), 0.5f);
    EXPECT_EQ(getMeshPosition(mesh, 1), 2.0f);
    EXPECT_EQ(getMeshPosition(mesh, 2), 2.0f);

    setMeshRotationDegrees(mesh, 0, 90, 0);
    EXPECT_FLOAT_EQ(mesh.rotation[1], 1.5707963f);
    EXPECT_EQ(mesh.rotation[0], 0.0f);
    rotateMeshDegrees(mesh, 1, -45);
    EXPECT_NEAR(getMeshRotationDegrees(mesh, 1), 45.0f, 1e-4f);
    EXPECT_NEAR(mesh.rotation[1], 0.7853982f, 1e-6f);

    // Axes outside x, y, z touch nothing.
    moveMesh(mesh, 3, 1);
    rotateMeshDegrees(mesh, -1, 10);
    EXPECT_EQ(getMeshPosition(mesh, 3), 0.0f);
    EXPECT_EQ(getMeshRotationDegrees(mesh, 7), 0.0f);

    setRenderMode(mesh, 7);
    EXPECT_EQ(getRenderMode(mesh), 7);
    setAnimFps(mesh, 30.0f);
    EXPECT_EQ(mesh.animFps, 30.0f);
    mesh.faceCount = 12;
    EXPECT_EQ(getFaceCount(mesh), 12);
}
