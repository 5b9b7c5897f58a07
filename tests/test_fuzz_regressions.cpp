// Inputs found by fuzzing the readers, each cut down to the few bytes that showed the fault,
// with the behaviour the mended code gives them.
#include <gtest/gtest.h>

#include <string>

#include "assets/texture_cache.h"
#include "core/mesh_loader.h"
#include "ms3d_builder.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"

namespace {

class FuzzRegression : public ::testing::Test {
  protected:
    void SetUp() override {
        createTextureCache(testTextures);
        loadCount = 0;
        dir = testutil::makeTempDir();
        ASSERT_FALSE(dir.empty());
    }

    // Loads dir/name with an absolute path, so the library and maps are looked up in dir.
    int load(Mesh& mesh, const std::string& name) {
        SceneObject object{};
        object.scale = 1.0f;
        return loadMesh(mesh, testTextures, "", (dir + "/" + name).c_str(), object, 0xFF000000u,
                        loadCount);
    }

    std::string dir;
    int32_t loadCount = 0;
};

// A diffuse colour far outside 0..1 once overflowed the conversion to a channel byte while
// the material's colour name was made. Components clamp to 0..255; NaN counts as 0.
TEST_F(FuzzRegression, DiffuseFarOutOfRangeGivesAClampedColourName) {
    testutil::writeFile(dir + "/c.obj", "mtllib c.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    testutil::writeFile(dir + "/c.mtl",
                        "newmtl big\nKd 1e20 -1e20 nan\nnewmtl small\nKd -3e9 0.5 2e10\n");
    static Mesh mesh;
    ASSERT_EQ(load(mesh, "c.obj"), 1);
    ASSERT_EQ(mesh.materials.size(), 2u);
    EXPECT_EQ(mesh.materials[0].diffuseMapName, "ff0000");
    EXPECT_EQ(mesh.materials[1].diffuseMapName, "007fff"); // 0.5 * 255 = 127.5 -> 127
    EXPECT_EQ(mesh.materialMaps[0].maps[kDiffuseMap][0], 0x00FF0000u);
    EXPECT_EQ(mesh.materialMaps[1].maps[kDiffuseMap][0], 0x00007FFFu);

    // The model the fuzzer found: a MilkShape material with a red of about 1e8.
    ms3dtest::Model m = ms3dtest::triangleModel();
    m.materials.resize(1);
    m.materials[0].diffuse[0] = 1.0737e8f;
    m.materials[0].diffuse[1] = 0.5f;
    m.materials[0].diffuse[2] = -5e9f;
    m.groups[0].material = 0;
    testutil::writeFile(dir + "/c.ms3d", ms3dtest::build(m));
    static Mesh model;
    ASSERT_EQ(load(model, "c.ms3d"), 1);
    ASSERT_EQ(model.materials.size(), 1u);
    EXPECT_EQ(model.materials[0].diffuseMapName, "ff7f00");
    EXPECT_EQ(model.materialMaps[0].maps[kDiffuseMap][0], 0x00FF7F00u);
}

} // namespace
