// The load dispatch: reader choice, paths, placement, weights, bounds, colour names, maps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>

#include "assets/texture_cache.h"
#include "bmp_builder.h"
#include "core/mesh_loader.h"
#include "ms3d_builder.h"
#include "platform/file_io.h"
#include "raster/render_mesh.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"

namespace {

// Each test works in a folder of its own, the working directory of the load.
class MeshLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        createTextureCache(testTextures);
        loadCount = 0;
        dir = testutil::makeTempDir();
        ASSERT_EQ(getcwd(previous, sizeof previous), previous);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        workingDir = makeWorkingDir();
    }
    void TearDown() override { ASSERT_EQ(chdir(previous), 0); }

    SceneObject object(float scale = 1.0f) {
        SceneObject o{};
        o.scale = scale;
        o.shadowPlaneOffset = 0.25f;
        return o;
    }

    std::string dir;
    std::string workingDir;
    char previous[4096];
    int32_t loadCount = 0;
};

const char* kTriangleObj = "v 1 0 0\nv 0 1 0\nv 0 0 2\nf 1 2 3\n";

TEST_F(MeshLoad, PathsPlacementAndTheTextureDirectory) {
    ASSERT_EQ(mkdir((dir + "/models").c_str(), 0755), 0);
    testutil::writeFile(dir + "/models/ship.obj",
                        std::string("mtllib ship.mtl\nusemtl hull\n") + kTriangleObj);
    testutil::writeFile(dir + "/models/ship.mtl", "newmtl hull\nKd 1 1 1\nmap_Kd hull.bmp\n");
    testutil::writeFile(dir + "/models/hull.bmp", bmptest::solidBmp(2, 2, 0x0AC81E));

    SceneObject o = object(2.0f);
    o.position[0] = 1;
    o.position[1] = 2;
    o.position[2] = 3;
    o.rotation[1] = 90;
    static Mesh mesh;
    ASSERT_EQ(loadMesh(mesh, testTextures, workingDir.c_str(), "models/ship.obj", o, 0xFF112233u,
                       loadCount),
              1);
    EXPECT_EQ(mesh.fileName, "ship.obj");
    EXPECT_EQ(mesh.visible, 1);
    EXPECT_EQ(mesh.renderMode, 1);
    EXPECT_EQ(mesh.meshIndex, 0);
    EXPECT_EQ(mesh.shadowColour, 0xFF112233u);
    EXPECT_EQ(mesh.shadowPlaneOffset, 0.25f);
    // Scene z is negated; degrees become radians.
    EXPECT_EQ(mesh.position[2], -3.0f);
    EXPECT_EQ(mesh.rotation[1], 90 * 0.017453292f);
    EXPECT_EQ(mesh.rotation[0], 0.0f);
    EXPECT_EQ(mesh.viewMatrix.m[3], 1.0f);
    EXPECT_EQ(mesh.viewMatrix.m[11], -3.0f);
    // Scaled once, after the reader mirrored x: bounds over the scaled vertices.
    EXPECT_EQ(mesh.boundsMin[0], -2.0f);
    EXPECT_EQ(mesh.boundsMax[2], 4.0f);
    EXPECT_EQ(mesh.animFps, 12.0f);
    // The texture was found beside the mesh file: its pixels, resampled, are not grey.
    ASSERT_EQ(mesh.materialMaps.size(), 1u);
    const uint32_t texel = mesh.materialMaps[0].maps[kDiffuseMap][0] & 0x00FFFFFFu;
    EXPECT_NE(texel, 0x00808080u);
    EXPECT_GT((texel >> 8) & 0xFF, (texel >> 16) & 0xFF);
}

TEST_F(MeshLoad, ReaderChoiceAndFailures) {
    testutil::writeFile(dir + "/plain.obj", kTriangleObj);
    static Mesh failed, second, other;
    // Neither ".ms3d" nor ".obj" in the name; then a file that is not there.
    EXPECT_EQ(
        loadMesh(failed, testTextures, workingDir.c_str(), "plain.txt", object(3.0f), 7, loadCount),
        0);
    EXPECT_EQ(failed.visible, 0);
    EXPECT_EQ(failed.scale, 3.0f);
    EXPECT_EQ(
        loadMesh(other, testTextures, workingDir.c_str(), "missing.obj", object(), 7, loadCount),
        0);
    EXPECT_EQ(other.visible, 0);
    // Only successful loads advance the mesh number; no directory: the working directory.
    ASSERT_EQ(
        loadMesh(second, testTextures, workingDir.c_str(), "plain.obj", object(), 7, loadCount), 1);
    EXPECT_EQ(second.meshIndex, 0);
    EXPECT_EQ(second.fileName, "plain.obj");
    // The Default material names the built-in maps, so it gets no colour name.
    EXPECT_EQ(second.materials[0].diffuseMapName, "defaultdmap");
}

TEST_F(MeshLoad, ColourNamesForUntexturedMaterials) {
    testutil::writeFile(dir + "/c.obj", std::string("mtllib c.mtl\nusemtl a\n") + kTriangleObj);
    testutil::writeFile(dir + "/c.mtl", "newmtl a\nKd 1.0 0.5 0.0\nnewmtl b\nKd 0.0 0.5 1.0\n");
    static Mesh mesh;
    ASSERT_EQ(loadMesh(mesh, testTextures, workingDir.c_str(), "c.obj", object(), 0, loadCount), 1);
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[0].diffuseMapName, "ff7f00");
    EXPECT_EQ(mesh.materials[1].diffuseMapName, "007fff");
    EXPECT_EQ(mesh.materialMaps[1].sizeIndex[kDiffuseMap], 6);
    EXPECT_EQ(mesh.materialMaps[1].maps[kDiffuseMap][0], 0x00007FFFu);
}

TEST_F(MeshLoad, NonFiniteAndOverflowingNumbersBecomeZero) {
    testutil::writeFile(dir + "/bad.obj", "v nan 1 inf\nv 1e20 0 0\nv 0 0 1\nf 1 2 3\n");
    static Mesh mesh;
    ASSERT_EQ(
        loadMesh(mesh, testTextures, workingDir.c_str(), "bad.obj", object(1e30f), 0, loadCount),
        1);
    for (const MeshVertex& v : mesh.vertices)
        for (float c : v.position) EXPECT_TRUE(std::isfinite(c));
    EXPECT_EQ(mesh.vertices[0].position[0], 0.0f);
    EXPECT_EQ(mesh.vertices[0].position[1], 1e30f);
    EXPECT_EQ(mesh.vertices[0].position[2], 0.0f);
    EXPECT_EQ(mesh.vertices[1].position[0], 0.0f); // -1e20 * 1e30 overflows
    for (const MeshFace& f : mesh.faces)
        for (const auto& n : f.normals)
            for (float c : n) EXPECT_TRUE(std::isfinite(c));
}

TEST_F(MeshLoad, VertexWeightsAndSkeletonOfAnMs3dModel) {
    ms3dtest::Model m = ms3dtest::triangleModel();
    m.fps = 30.0f;
    m.joints.resize(3);
    m.joints[0].name = "root";
    m.joints[1].name = "arm";
    m.joints[1].parentName = "root";
    m.joints[1].position[0] = 1;
    m.joints[1].translationKeys = {{0.5f, 2, 0, 0}};
    m.joints[1].rotationKeys = {{0.0f, 0, 0, 0}, {1.0f, 0, 1.5f, 0}};
    m.joints[2].name = "hand";
    m.joints[2].parentName = "arm";
    // Vertex 0: no extra weights, bone 2. Vertex 1: weights (50, 30, 0) on bones 2, 1, 0.
    // Vertex 2: a bone that is not a joint.
    m.vertices[0].boneId = 2;
    m.vertices[1].boneId = 2;
    m.vertices[1].boneIds[0] = 1;
    m.vertices[1].boneIds[1] = 0;
    m.vertices[1].boneIds[2] = -1;
    m.vertices[1].weights[0] = 50;
    m.vertices[1].weights[1] = 30;
    m.vertices[2].boneId = 7;
    testutil::writeFile(dir + "/walker.ms3d", ms3dtest::build(m));

    static Mesh mesh;
    ASSERT_EQ(
        loadMesh(mesh, testTextures, workingDir.c_str(), "walker.ms3d", object(2.0f), 0, loadCount),
        1);
    EXPECT_EQ(mesh.animFps, 12.0f); // the file's 30 only turned key times into frames
    ASSERT_EQ(mesh.influences.size(), mesh.vertices.size());
    const VertexInfluences& v0 = mesh.influences[0];
    EXPECT_EQ(v0.count, 1);
    EXPECT_EQ(v0.bones[0], 2);
    EXPECT_EQ(v0.weights[0], 1.0f);
    // Percentages (50, 30, 0, 20): the count stops at the third influence.
    const VertexInfluences& v1 = mesh.influences[1];
    EXPECT_EQ(v1.count, 2);
    EXPECT_EQ(v1.bones[1], 1);
    EXPECT_EQ(v1.weights[0], 0.5f);
    EXPECT_EQ(v1.weights[1], 0.3f);
    EXPECT_EQ(v1.weights[3], 0.2f);
    const VertexInfluences& v2 = mesh.influences[2];
    EXPECT_EQ(v2.count, 1);
    EXPECT_EQ(v2.weights[0], 1.0f);
    // Joint positions and translation keys are scaled, rotation keys are not.
    EXPECT_EQ(mesh.joints[1].position[0], 2.0f);
    EXPECT_EQ(mesh.joints[1].translationKeys[0].x, 4.0f);
    EXPECT_EQ(mesh.joints[1].translationKeys[0].frame, 15.0f);
    EXPECT_EQ(mesh.joints[1].rotationKeys[1].y, 1.5f);
    EXPECT_EQ(mesh.joints[2].parentIndex, 1);
    // One quaternion per rotation key, at least one for a joint without keys.
    ASSERT_EQ(mesh.joints[0].rotationQuats.size(), 1u);
    EXPECT_EQ(mesh.joints[0].rotationQuats[0].w, 1.0f);
    ASSERT_EQ(mesh.joints[1].rotationQuats.size(), 2u);
    EXPECT_NEAR(mesh.joints[1].rotationQuats[1].y, std::sin(0.75f), 1e-6f);
    EXPECT_NEAR(mesh.joints[1].rotationQuats[1].w, std::cos(0.75f), 1e-6f);
}

} // namespace

namespace {

// Working and texture directories far past 256 characters still name the right files.
TEST_F(MeshLoad, PathsLongerThan256Characters) {
    std::string sub = "models";
    for (int i = 0; i < 12; ++i) sub += "/a_rather_long_folder_name_" + std::to_string(i);
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/" + sub + "'").c_str()), 0);
    ASSERT_GT(workingDir.size() + sub.size(), 300u);
    testutil::writeFile(dir + "/" + sub + "/ship.obj",
                        std::string("mtllib ship.mtl\nusemtl hull\n") + kTriangleObj);
    testutil::writeFile(dir + "/" + sub + "/ship.mtl", "newmtl hull\nmap_Kd hull.bmp\n");
    testutil::writeFile(dir + "/" + sub + "/hull.bmp", bmptest::solidBmp(4, 4, 0x204060));
    static Mesh mesh;
    ASSERT_EQ(loadMesh(mesh, testTextures, workingDir.c_str(), (sub + "/ship.obj").c_str(),
                       object(), 0, loadCount),
              1);
    EXPECT_EQ(mesh.fileName, "ship.obj");
    // The BMP was found and read: a width of 4 lies in 4..6, size index 1 (side 4).
    const uint32_t texel = mesh.materialMaps[0].maps[kDiffuseMap][0];
    EXPECT_NE(texel & 0x00FFFFFFu, 0x00808080u);
    EXPECT_EQ(mesh.materialMaps[0].sizeIndex[kDiffuseMap], 1);
}

} // namespace

namespace {

// A face without a material (group material -1, or an index the mesh does not hold) draws
// with the built-in maps: the grey 32 x 32 diffuse map among them.
TEST_F(MeshLoad, FacesWithoutAMaterialDrawWithTheBuiltInMaps) {
    ms3dtest::Model m = ms3dtest::triangleModel(); // one group, material -1, no materials
    testutil::writeFile(dir + "/bare.ms3d", ms3dtest::build(m));
    static Mesh mesh;
    ASSERT_EQ(loadMesh(mesh, testTextures, workingDir.c_str(), "bare.ms3d", object(), 0, loadCount),
              1);
    ASSERT_EQ(mesh.faces[0].materialIndex, -1);
    const MaterialMaps& maps = faceMaps(mesh, mesh.faces[0]);
    EXPECT_EQ(&maps, &testTextures.builtin);
    EXPECT_EQ(maps.sizeIndex[kDiffuseMap], 4);
    EXPECT_EQ(maps.maps[kDiffuseMap][0], 0x00808080u);
    EXPECT_EQ(maps.maps[kSpecularMap][0], 0x00000000u);
    MeshFace beyond = mesh.faces[0];
    beyond.materialIndex = 5;
    EXPECT_EQ(&faceMaps(mesh, beyond), &testTextures.builtin);
}

} // namespace

namespace {

// The mesh file's folder holds its library and maps wherever it is: below the working
// directory, or named by an absolute path elsewhere; the reader is picked by the extension
// whatever its case. Each load starts with a fresh texture cache, so a map found proves its
// own path.
TEST_F(MeshLoad, AbsolutePathsAndExtensionsOfAnyCase) {
    const std::string elsewhere = testutil::makeTempDir();
    const std::string texDir = testutil::makeTempDir();
    const std::string obj =
        std::string("mtllib ship.mtl\nusemtl hull\n") + kTriangleObj + "usemtl deck\nf 1 2 3\n";
    const std::string mtl =
        "newmtl hull\nmap_Kd hull.bmp\nnewmtl deck\nmap_Kd " + texDir + "/deck.bmp\n";
    for (const std::string& folder : {dir + "/models", elsewhere + "/models"}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        testutil::writeFile(folder + "/ship.obj", obj);
        testutil::writeFile(folder + "/SHIP.OBJ", obj);
        testutil::writeFile(folder + "/ship.mtl", mtl);
        testutil::writeFile(folder + "/hull.bmp", bmptest::solidBmp(4, 4, 0x0AC81E));
        testutil::writeFile(folder + "/walker.Ms3d", ms3dtest::build(ms3dtest::triangleModel()));
    }
    testutil::writeFile(texDir + "/deck.bmp", bmptest::solidBmp(4, 4, 0x5A3C1E));
    // An OBJ in the working folder whose library is named by an absolute path: the library
    // is read from there, the maps it names from the model's own folder.
    testutil::writeFile(dir + "/far.obj",
                        "mtllib " + elsewhere + "/models/ship.mtl\nusemtl hull\n" + kTriangleObj);
    testutil::writeFile(dir + "/hull.bmp", bmptest::solidBmp(4, 4, 0x0AC81E));

    struct Case {
        std::string name;
        uint32_t materials; // 2 for the ship, 0 for the MilkShape triangle
    };
    const Case cases[] = {
        {"models/ship.obj", 2},
        {elsewhere + "/models/ship.obj", 2},
        {elsewhere + "\\models\\ship.obj", 2},
        {"models/SHIP.OBJ", 2},
        {elsewhere + "/models/SHIP.OBJ", 2},
        {"models/walker.Ms3d", 0},
        {"far.obj", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        createTextureCache(testTextures);
        static Mesh mesh;
        mesh = Mesh{};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_EQ(loadMesh(mesh, testTextures, workingDir.c_str(), c.name, object(), 0, loadCount),
                  1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(out.find("does not exist"), std::string::npos) << out;
        ASSERT_EQ(mesh.materialCount, c.materials);
        ASSERT_EQ(mesh.materialMaps.size(), c.materials);
        if (c.materials == 0) continue;
        // A 4 x 4 picture is not resampled: the maps hold the files' own pixels.
        EXPECT_EQ(mesh.materialMaps[0].maps[kDiffuseMap][0], 0x0AC81Eu);
        EXPECT_EQ(mesh.materialMaps[1].maps[kDiffuseMap][0], 0x5A3C1Eu);
    }
}

} // namespace
