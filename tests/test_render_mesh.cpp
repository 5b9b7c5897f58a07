// test_render_mesh.cpp: the render-mode dispatch keeps nothing from one frame to the next
// that could change a picture: after the mesh turns, the light moves or the order of its
// faces changes, every mode draws exactly what a mesh drawn for the first time draws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/transform.h"
#include "assets/scene.h"
#include "assets/texture_cache.h"
#include "core/mesh_loader.h"
#include "math/camera.h"
#include "raster/lighting.h"
#include "raster/render_mesh.h"
#include "raster/render_mode.h"
#include "raster_fixture.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"

namespace {

// A lumpy sphere of quads with per-corner normals, in front of the camera.
std::string writeSphere(const std::string& dir) {
    std::string obj = "mtllib s.mtl\nusemtl c\n";
    const int rings = 12, sides = 16;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const double a = 3.14159265 * i / rings, b = 2 * 3.14159265 * j / sides;
            const double r = 10 + 1.5 * ((i * 7 + j * 3) % 5);
            obj += "v " + std::to_string(r * std::sin(a) * std::cos(b)) + " " +
                   std::to_string(r * std::cos(a)) + " " +
                   std::to_string(r * std::sin(a) * std::sin(b)) + "\n";
            obj += "vn " + std::to_string(std::sin(a) * std::cos(b)) + " " +
                   std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a) * std::sin(b)) +
                   "\n";
        }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const int a = i * sides + j + 1, b = (i + 1) * sides + j + 1,
                      c = (i + 1) * sides + (j + 1) % sides + 1,
                      d = i * sides + (j + 1) % sides + 1;
            obj += "f " + std::to_string(a) + "//" + std::to_string(a) + " " + std::to_string(b) +
                   "//" + std::to_string(b) + " " + std::to_string(c) + "//" + std::to_string(c) +
                   " " + std::to_string(d) + "//" + std::to_string(d) + "\n";
        }
    testutil::writeFile(dir + "/s.obj", obj);
    testutil::writeFile(dir + "/s.mtl", "newmtl c\nKd 0.9 0.6 0.3\n");
    return dir + "/s.obj";
}

Mesh loadSphere(const std::string& path) {
    SceneObject object{};
    object.scale = 1.0f;
    object.position[1] = -8.0f;
    object.position[2] = 60.0f;
    object.shadowPlaneOffset = -12.0f;
    int32_t loadCount = 0;
    Mesh mesh;
    EXPECT_EQ(loadMesh(mesh, testTextures, "", path, object, 0xFF404040u, loadCount), 1);
    return mesh;
}

std::vector<uint32_t> draw(Mesh& mesh, const Camera& camera, int mode, double now) {
    RenderContext& rc = testContext;
    clearFrame(rc.frameBuffer, 20, 30, 40, 0, rc.pixelCount);
    clearDepth(testContext, -100000.0f, 0, rc.pixelCount);
    updateLightDirectionView(testContext, camera.cameraMatrix);
    mesh.renderMode = mode;
    transformMesh(testContext, mesh, camera, now);
    renderMesh(testContext, mesh, rc.frameBuffer);
    return std::vector<uint32_t>(rc.frameBuffer, rc.frameBuffer + rc.pixelCount);
}

// A 320 x 240 frame under a white light and a grey ambient.
RenderContext& setUpLitScreen() {
    RenderContext& rc = rastertest::setUpScreen(320, 240, 60.0f);
    createTextureCache(testTextures);
    for (int k = 0; k < 3; ++k) {
        rc.lightColour[k] = 255;
        rc.ambientColour[k] = 60;
    }
    return rc;
}

TEST(RenderMesh, FramesAfterChangesEqualFirstFrames) {
    RenderContext& rc = setUpLitScreen();
    const std::string path = writeSphere(testutil::makeTempDir());
    // What changes between the frames: the mesh turns (its faces change order and facing),
    // the light moves, or the camera moves and the faces change order.
    for (int change = 0; change < 3; ++change)
        for (int mode = kFirstKeyMode; mode <= kLastKeyMode; ++mode) {
            SCOPED_TRACE(std::to_string(change) + " in mode " + std::to_string(mode));
            rc.lightDirection[0] = 0.0f;
            rc.lightDirection[1] = 0.99f;
            rc.lightDirection[2] = 0.0f;
            Camera camera;
            initCamera(camera, 0, 0, 0, 0, 0, 0);
            Mesh kept = loadSphere(path);
            draw(kept, camera, mode, 1000.0);
            draw(kept, camera, mode, 1020.0); // a second frame of the same view
            if (change == 0) {
                rotateMeshDegrees(kept, 1, 70.0f);
                rotateMeshDegrees(kept, 0, 25.0f);
            } else if (change == 1) {
                rc.lightDirection[0] = 0.7f;
                rc.lightDirection[1] = 0.7f;
            } else {
                moveCamera(camera, 0, 25.0f);
                rotateCamera(camera, 20.0f, -15.0f, 0);
            }
            const std::vector<int32_t> orderBefore = kept.faceOrder;
            const std::vector<uint32_t> after = draw(kept, camera, mode, 1040.0);

            // A mesh that never drew before, placed the same way, under the same light,
            // starting from the order the kept one had before this frame.
            Mesh fresh = loadSphere(path);
            if (change == 0) {
                rotateMeshDegrees(fresh, 1, 70.0f);
                rotateMeshDegrees(fresh, 0, 25.0f);
            }
            fresh.faceOrder = orderBefore;
            EXPECT_TRUE(draw(fresh, camera, mode, 1040.0) == after);
            EXPECT_GT(rastertest::countPixelsNot(0x00141E28u), 1000);
        }
}

// The corner shades a slot keeps are stamped with the mesh's shade epoch. When the count of
// epochs starts again from 1, shades stamped 1 long ago, under another orientation, must not
// be taken for new ones: a mesh whose count is about to start again is drawn, turned, as a
// fresh one is.
TEST(RenderMesh, ShadesOfAnEarlierEpochAreNotTakenWhenTheCountStartsAgain) {
    RenderContext& rc = setUpLitScreen();
    rc.lightDirection[0] = 0.0f;
    rc.lightDirection[1] = 0.99f;
    rc.lightDirection[2] = 0.0f;
    const std::string path = writeSphere(testutil::makeTempDir());
    Camera camera;
    initCamera(camera, 0, 0, 0, 0, 0, 0);
    Mesh kept = loadSphere(path);
    draw(kept, camera, kModeLit, 1000.0); // its slots' shades stamped with epoch 1
    ASSERT_EQ(kept.shadeEpoch, 1u);
    kept.shadeEpoch = UINT16_MAX;      // as after 65 534 turns in which no slot was drawn again
    rotateMeshDegrees(kept, 0, 40.0f); // about a level axis: the light falls anew
    const std::vector<int32_t> orderBefore = kept.faceOrder;
    const std::vector<uint32_t> after = draw(kept, camera, kModeLit, 1020.0);
    EXPECT_EQ(kept.shadeEpoch, 1u);

    Mesh fresh = loadSphere(path);
    rotateMeshDegrees(fresh, 0, 40.0f);
    fresh.faceOrder = orderBefore;
    EXPECT_TRUE(draw(fresh, camera, kModeLit, 1020.0) == after);
}

} // namespace
