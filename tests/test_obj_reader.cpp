// test_obj_reader.cpp: the OBJ/MTL reader on small models written by the tests, on bad
// input, and on the real files of public OBJ test suites.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assets/obj_number.h"
#include "assets/obj_reader.h"
#include "platform/report.h"
#include "test_util.h"

namespace {

// With an empty fileName, as in the default argument of loadModel, no library is written and the
// reader finds none in the folder.
struct Library {
    std::string fileName; // written into the model's folder when not empty
    std::string text;
};

// Writes model.obj (and a library) into a new folder and reads it with that folder as the
// texture directory.
int loadModel(Mesh& mesh, const std::string& obj, const Library& lib = {},
              const std::string& objName = "model.obj") {
    // A new folder for each call keeps a library written for one case from being found by another.
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/" + objName, obj);
    if (!lib.fileName.empty()) {
        // A name such as sub\lib.mtl is stored as sub/lib.mtl, with the folder sub made first.
        // Only the name on disk changes: the model's text keeps its backslash, so the reader has
        // to translate it itself.
        std::string hostName = lib.fileName;
        for (char& c : hostName)
            if (c == '\\') c = '/';
        const size_t slash = hostName.rfind('/');
        if (slash != std::string::npos)
            std::filesystem::create_directories(dir + "/" + hostName.substr(0, slash));
        testutil::writeFile(dir + "/" + hostName, lib.text);
    }
    // The texture directory is passed with its closing slash.
    return readObj(mesh, (dir + "/" + objName).c_str(), (dir + "/").c_str());
}

// The corner is counted in stored order, the reverse of the file's order. EXPECT_FLOAT_EQ allows a
// few units in the last place and takes -0 and 0 as equal, so the sign that mirroring gives a zero
// does not matter.
void expectNormal(const MeshFace& f, int corner, float x, float y, float z) {
    EXPECT_FLOAT_EQ(f.normals[corner][0], x) << "corner " << corner;
    EXPECT_FLOAT_EQ(f.normals[corner][1], y) << "corner " << corner;
    EXPECT_FLOAT_EQ(f.normals[corner][2], z) << "corner " << corner;
}

// The material a mesh gets when no library supplies one: grey 0.5 in all four colours with a
// fourth component of 1, and the names of the built-in maps. A failing ASSERT here leaves only
// this helper, and the calling test goes on.
void expectDefaultMaterial(const Mesh& mesh) {
    ASSERT_EQ(mesh.materialCount, 1u);
    ASSERT_EQ(mesh.materials.size(), 1u);
    const Material& m = mesh.materials[0];
    EXPECT_STREQ(m.name, "Default");
    const float* colours[4] = {m.ambient, m.diffuse, m.specular, m.emissive};
    for (const float* c : colours) {
        EXPECT_EQ(c[0], 0.5f);
        EXPECT_EQ(c[1], 0.5f);
        EXPECT_EQ(c[2], 0.5f);
        EXPECT_EQ(c[3], 1.0f);
    }
    EXPECT_EQ(m.shininess, 1.0f);
    EXPECT_EQ(m.diffuseMapName, "defaultdmap");
    EXPECT_EQ(m.alphaMapName, "defaultamap");
    EXPECT_EQ(m.specularMapName, "defaultsmap");
    EXPECT_EQ(m.environmentMapName, "defaultemap");
    EXPECT_EQ(m.normalMapName, "defaultnmap");
}

// Mirroring one axis turns a face's winding round, and reversing its corners turns it back. The
// two go together: with only one of them, faces would point the other way.
TEST(ObjReader, MirrorsOnXAndReversesCornerOrder) {
    Mesh mesh;
    ASSERT_EQ(loadModel(mesh, "v 1 2 3\n"
                              "v 1 0 0\n"
                              "v -2 5 0.5\n"
                              "v 0 0 1\n"
                              "f 1 2 3\n"
                              "f 1 2 3 4\n"),
              1);
    ASSERT_EQ(mesh.vertexCount, 4u);
    ASSERT_EQ(mesh.vertices.size(), 4u);
    EXPECT_EQ(mesh.vertices[0].position[0], -1.0f);
    EXPECT_EQ(mesh.vertices[0].position[1], 2.0f);
    EXPECT_EQ(mesh.vertices[0].position[2], 3.0f);
    EXPECT_EQ(mesh.vertices[2].position[0], 2.0f);
    EXPECT_EQ(mesh.vertices[2].position[1], 5.0f);
    EXPECT_EQ(mesh.vertices[2].position[2], 0.5f);

    ASSERT_EQ(mesh.faceCount, 2u);
    const MeshFace& tri = mesh.faces[0];
    EXPECT_EQ(tri.cornerCount, 3);
    // The file's 1 2 3 is 0 1 2 counted from zero, stored from the last corner to the first.
    EXPECT_EQ(tri.vertexIndex[0], 2u);
    EXPECT_EQ(tri.vertexIndex[1], 1u);
    EXPECT_EQ(tri.vertexIndex[2], 0u);
    const MeshFace& quad = mesh.faces[1];
    EXPECT_EQ(quad.cornerCount, 4);
    const uint32_t reversed[4] = {3, 2, 1, 0};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(quad.vertexIndex[c], reversed[c]);

    // What the later stages find ready.
    EXPECT_EQ(mesh.groupCount, 0u);
    EXPECT_EQ(mesh.jointCount, 0u);
    EXPECT_EQ(mesh.totalFrames, 0);
    EXPECT_EQ(mesh.currentTime, 0.0f);
    EXPECT_EQ(mesh.isMs3d, 0);
    // Three entries for each of the four vertices.
    EXPECT_EQ(mesh.viewVertices.size(), 12u);
    // World normals wait for the geometry stage that asks for them.
    EXPECT_TRUE(mesh.worldNormals.empty());
    EXPECT_EQ(mesh.faceDepth.size(), 2u);
    ASSERT_EQ(mesh.faceOrder.size(), 2u);
    // The drawing order starts as the order of the file.
    EXPECT_EQ(mesh.faceOrder[0], 0);
    EXPECT_EQ(mesh.faceOrder[1], 1);
    expectDefaultMaterial(mesh);
    // Without a usemtl line a face takes material 0, here the Default one.
    EXPECT_EQ(mesh.faces[0].materialIndex, 0);
}

TEST(ObjReader, MissingModelFails) {
    Mesh mesh;
    EXPECT_EQ(readObj(mesh, "/nonexistent/qmvector/model.obj", "/nonexistent/"), 0);
}

// A triangle written 1 2 3 over these lists is stored as file corners 3, 2, 1.
const char* const kTriangleLists = "v 0 0 0\n"
                                   "v 1 0 0\n"
                                   "v 0 1 0\n"
                                   "vt 0.25 0.75\n"
                                   "vt 0.5 0.0\n"
                                   "vt 1.0 0.5\n"
                                   "vn 1 0 0\n"
                                   "vn 0 1 0\n"
                                   "vn 0 0 1\n";

// Expected values are listed by stored corner, so entry 0 belongs to the third corner written in
// the file. The field face picks which face of the model is compared, for cases that need an
// earlier face of another form.
struct CornerCase {
    const char* name;
    const char* faces; // appended to kTriangleLists
    int face;          // face checked
    float s[3], t[3];
    float normals[3][3];
};

// The normals as stored: vn 3, 2, 1 mirrored on x.
#define FROM_VN                                                                                    \
    {                                                                                              \
        {-0.0f, 0, 1}, {-0.0f, 1, 0}, {                                                            \
            -1, 0, 0                                                                               \
        }                                                                                          \
    }
// The flat normal of the mirrored triangle (0,1,0) (-1,0,0) (0,0,0): Newell's sum is (0,0,1).
#define FLAT                                                                                       \
    {                                                                                              \
        {0, 0, 1}, {0, 0, 1}, {                                                                    \
            0, 0, 1                                                                                \
        }                                                                                          \
    }

// The kinds are the ways to write a corner: 1 is v, 2 is v/, 3 is v/vt, 4 is v/vt/, 5 is v//vn and
// 6 is v/vt/vn. Kind 4 leaves out the texture index although one is written. A part that is not
// taken gives s and t of 0, or the flat normal. As t is flipped, vt 2 (0.5, 0.0) is expected as s
// 0.5, t 1.0.
const CornerCase kCornerCases[] = {
    // vt 1 is (0.25, 0.75): s 0.25, t 1 - 0.75; it lands on stored corner 2.
    {"kind 6 takes texture and normal",
     "f 1/1/1 2/2/2 3/3/3\n",
     0,
     {1.0f, 0.5f, 0.25f},
     {0.5f, 1.0f, 0.25f},
     FROM_VN},
    {"kind 5 takes normals only", "f 1//1 2//2 3//3\n", 0, {0, 0, 0}, {0, 0, 0}, FROM_VN},
    // v/vt corners keep their texture index, as v/vt/vn ones do; there is no normal to take.
    {"kind 3 takes texture; flat normal",
     "f 1/1 2/2 3/3\n",
     0,
     {1.0f, 0.5f, 0.25f},
     {0.5f, 1.0f, 0.25f},
     FLAT},
    {"kind 4 takes neither", "f 1/1/ 2/2/ 3/3/\n", 0, {0, 0, 0}, {0, 0, 0}, FLAT},
    {"kind 2", "f 1/ 2/ 3/\n", 0, {0, 0, 0}, {0, 0, 0}, FLAT},
    {"kind 1 with vn lines uses the flat normal", "f 1 2 3\n", 0, {0, 0, 0}, {0, 0, 0}, FLAT},
    // Each corner is read by its own form, whatever the file's first corner was.
    {"a later face keeps its own form",
     "f 1//1 2//2 3//3\nf 1/1/1 2/2/2 3/3/3\n",
     1,
     {1.0f, 0.5f, 0.25f},
     {0.5f, 1.0f, 0.25f},
     FROM_VN},
    // Stored corner 0 is file corner 3/3/3 (vt 3, vn 3), corner 1 is 2//2 (vn 2, no texture),
    // corner 2 is 1/1 (vt 1, no normal: the flat one).
    {"forms mixed within one face",
     "f 1/1 2//2 3/3/3\n",
     0,
     {1.0f, 0.0f, 0.25f},
     {0.5f, 0.0f, 0.25f},
     {{-0.0f, 0, 1}, {-0.0f, 1, 0}, {0, 0, 1}}},
    {"kind 6 face without the parts",
     "f 1/1/1 2/2/2 3/3/3\nf 1 2 3\n",
     1,
     {0, 0, 0},
     {0, 0, 0},
     FLAT},
};

#undef FROM_VN
#undef FLAT

TEST(ObjReader, CornerKinds) {
    for (const CornerCase& tc : kCornerCases) {
        SCOPED_TRACE(tc.name);
        Mesh mesh;
        ASSERT_EQ(loadModel(mesh, std::string(kTriangleLists) + tc.faces), 1);
        // Checked before tc.face is used as an index, because some cases look at the second face.
        ASSERT_GT(mesh.faceCount, static_cast<uint32_t>(tc.face));
        const MeshFace& f = mesh.faces[static_cast<size_t>(tc.face)];
        ASSERT_EQ(f.cornerCount, 3);
        for (int c = 0; c < 3; ++c) {
            // All cases name vertices 1 2 3 in that order, so stored corner c holds index 2 - c
            // whatever the corner form.
            EXPECT_EQ(f.vertexIndex[c], static_cast<uint32_t>(2 - c));
            EXPECT_FLOAT_EQ(f.s[c], tc.s[c]) << "corner " << c;
            EXPECT_FLOAT_EQ(f.t[c], tc.t[c]) << "corner " << c;
            expectNormal(f, c, tc.normals[c][0], tc.normals[c][1], tc.normals[c][2]);
        }
    }
}

TEST(ObjReader, FlatNormalOfAQuadIsNewellsNormal) {
    // Mirrored and reversed, the corners are (0,1,1) (-1,1,1) (-1,0,0) (0,0,0); Newell's sum
    // is (0, -2, 2), of length sqrt(8).
    Mesh mesh;
    ASSERT_EQ(loadModel(mesh, "v 0 0 0\nv 1 0 0\nv 1 1 1\nv 0 1 1\nf 1 2 3 4\n"), 1);
    ASSERT_EQ(mesh.faceCount, 1u);
    // Each component of the sum is divided by its length: 2 / sqrt(8) is about 0.7071.
    const float h = 2.0f / std::sqrt(8.0f);
    for (int c = 0; c < 4; ++c) expectNormal(mesh.faces[0], c, 0.0f, -h, h);
}

// The reader carries a current material, group and smoothing ordinal from line to line, and each
// face takes the values in force at its own line. A usemtl line sets the material for later faces
// and also renames the open group, if there is one.
TEST(ObjReader, GroupsMaterialsAndSmoothing) {
    const Library lib{"lib.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n"};
    Mesh mesh;
    ASSERT_EQ(loadModel(mesh,
                        "mtllib lib.mtl\n"
                        "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                        "f 1 2 3\n"     // face 0: no group, no s line, material 0
                        "usemtl blue\n" // no group open to name
                        "f 1 2 3\n"     // face 1: material 1
                        "g one\n"
                        "s 4\n"
                        "f 1 2 3\n"     // face 2: group 0, ordinal 0
                        "usemtl blue\n" // names group 0
                        "g two\n"
                        "s 1\n"
                        "usemtl nosuchmaterial\n"
                        "f 1 2 3\n" // face 3: group 1, ordinal 1, material 0
                        "s off\n"
                        "f 1 2 3\n", // face 4: ordinal 2
                        lib),
              1);
    ASSERT_EQ(mesh.materialCount, 2u);
    ASSERT_EQ(mesh.faceCount, 5u);
    // Face 3 is back on material 0 because an unknown material name selects the first one; it does
    // not keep blue.
    const int32_t material[5] = {0, 1, 1, 0, 0};
    // Faces 0 and 1 come before any g line and still carry group index 0, though group 0 does not
    // list them. The index alone therefore does not prove membership.
    const uint32_t group[5] = {0, 0, 0, 1, 1};
    // The value stored is a running number of the s lines, not the number written: s 4 gives 0, s
    // 1 gives 1 and s off gives 2. Faces before the first s line also have 0.
    const uint32_t smoothing[5] = {0, 0, 0, 1, 2};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mesh.faces[i].materialIndex, material[i]);
        EXPECT_EQ(mesh.faces[i].groupIndex, group[i]);
        EXPECT_EQ(mesh.faces[i].smoothingGroup, smoothing[i]);
    }
    // Each group lists the faces after its own g line; faces 0 and 1 are in no list.
    ASSERT_EQ(mesh.groupCount, 2u);
    EXPECT_STREQ(mesh.groups[0].name, "blue");
    EXPECT_EQ(mesh.groups[0].materialIndex, 1);
    EXPECT_EQ(mesh.groups[0].faceCount, 1u);
    EXPECT_EQ(mesh.groups[0].faceIndices, std::vector<uint32_t>({2}));
    // The group takes the name of the material selected, not the one asked for: nosuchmaterial
    // fell back to material 0, which is red.
    EXPECT_STREQ(mesh.groups[1].name, "red");
    EXPECT_EQ(mesh.groups[1].materialIndex, 0);
    EXPECT_EQ(mesh.groups[1].faceCount, 2u);
    EXPECT_EQ(mesh.groups[1].faceIndices, std::vector<uint32_t>({3, 4}));
}

// The first material mixes lines that are read with lines that are passed over; the second has
// Windows line ends, a short colour line and an option after a file name.
TEST(ObjReader, ReadsTheMaterialSubset) {
    const Library lib{"lib.mtl", "Kd 0.1 0.2 0.3\n" // before newmtl: first material
                                 "# comment\n"
                                 "newmtl first\n"
                                 "Ka 0.25 0.5 0.75\n"
                                 "Ks 1 1 0\n"
                                 "Ke 0 0.5 0\n"
                                 "Ns 96.5\n"
                                 "illum 2\n"
                                 "d 0.5\n"
                                 "Tr 0.5\n"
                                 "map_Kd wood.bmp\n"
                                 "map_Ka mask.bmp\n"
                                 "map_Ks shine.bmp\n"
                                 "norm something\n" // begins with n: counted, not read
                                 "\r\n"
                                 "newmtl second\r\n"
                                 "Kd 1 0.5\r\n" // a short line keeps the rest
                                 " Kd 0 0 0\n"  // indented: a comment
                                 "map_Kd stone.jpg -bm 1\n"};
    Mesh mesh;
    ASSERT_EQ(loadModel(mesh, "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", lib), 1);
    ASSERT_EQ(mesh.materialCount, 2u);
    ASSERT_EQ(mesh.materials.size(), 2u);
    const Material& a = mesh.materials[0];
    EXPECT_STREQ(a.name, "first");
    // These values stand before the first newmtl line and still reach the first material. The
    // fourth component, which no line gives, is expected to be 1.
    const float diffuse[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    const float ambient[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float specular[4] = {1, 1, 0, 1};
    const float emissive[4] = {0, 0.5f, 0, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(a.diffuse[k], diffuse[k]);
        EXPECT_EQ(a.ambient[k], ambient[k]);
        EXPECT_EQ(a.specular[k], specular[k]);
        EXPECT_EQ(a.emissive[k], emissive[k]);
    }
    EXPECT_EQ(a.shininess, 96.5f);
    // Neither d 0.5 nor Tr 0.5 is taken, so transparency stays 0.
    EXPECT_EQ(a.transparency, 0.0f);
    EXPECT_EQ(a.diffuseMapName, "wood.bmp");
    EXPECT_EQ(a.alphaMapName, "mask.bmp");
    // The map_Ks line is not read, so its name stays empty. Unlike the Default material, a
    // material from a library does not get the built-in map names here.
    EXPECT_EQ(a.specularMapName, "");
    EXPECT_EQ(a.environmentMapName, "");
    EXPECT_EQ(a.normalMapName, "");

    const Material& b = mesh.materials[1];
    EXPECT_STREQ(b.name, "second");
    // The indented Kd 0 0 0 would have cleared this value had it been read.
    EXPECT_EQ(b.diffuse[0], 1.0f);
    EXPECT_EQ(b.diffuse[1], 0.5f);
    // The short line gave two numbers, so the third component keeps its starting 0.
    EXPECT_EQ(b.diffuse[2], 0.0f);
    EXPECT_EQ(b.diffuse[3], 1.0f);
    // This material has no Ka line, so even the fourth ambient component stays 0; it becomes 1
    // only along with a colour that is read.
    EXPECT_EQ(b.ambient[3], 0.0f);
    EXPECT_EQ(b.shininess, 0.0f);
    // The name ends at the first blank, which drops the option behind it.
    EXPECT_EQ(b.diffuseMapName, "stone.jpg");
}

// One way of naming a library, or of failing to. The model must load in each case; what differs is
// whether the first material comes from the file or is the Default one.
struct LibraryCase {
    const char* name;
    std::string objHead; // lines before the geometry
    Library lib;
    const char* expectFirstMaterial; // nullptr: the Default material
    std::string objName;
};

// Longer than the model's file name m.obj, so a path buffer sized after the model would not hold
// it.
const std::string kLongLibName = "a_material_library_with_a_name_much_longer_than_the_model.mtl";

// Without a mtllib line the reader looks for none.mtl beside the model. In the case of two mtllib
// lines only b.mtl exists, so a reader that stopped at a.mtl would end up with the Default
// material.
const LibraryCase kLibraryCases[] = {
    {"no mtllib reads none.mtl", "", {"none.mtl", "newmtl fallback\n"}, "fallback", "m.obj"},
    {"no mtllib, no none.mtl", "", {"other.mtl", "newmtl x\n"}, nullptr, "m.obj"},
    {"library name longer than the model's",
     "mtllib " + kLongLibName + "\n",
     {kLongLibName, "newmtl far\n"},
     "far",
     "m.obj"},
    {"missing library", "mtllib gone.mtl\n", {}, nullptr, "m.obj"},
    {"library without newmtl",
     "mtllib lib.mtl\n",
     {"lib.mtl", "Kd 1 0 0\nNs 5\n"},
     nullptr,
     "m.obj"},
    {"the last mtllib wins",
     "mtllib a.mtl\nmtllib b.mtl\n",
     {"b.mtl", "newmtl fromb\n"},
     "fromb",
     "m.obj"},
    {"library in a subfolder, viewer separators",
     "mtllib sub\\lib.mtl\n",
     {"sub\\lib.mtl", "newmtl nested\n"},
     "nested",
     "m.obj"},
};

TEST(ObjReader, FindsTheLibrary) {
    for (const LibraryCase& tc : kLibraryCases) {
        SCOPED_TRACE(tc.name);
        Mesh mesh;
        ASSERT_EQ(loadModel(mesh, tc.objHead + "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", tc.lib,
                            tc.objName),
                  1);
        if (tc.expectFirstMaterial) {
            ASSERT_GE(mesh.materialCount, 1u);
            EXPECT_STREQ(mesh.materials[0].name, tc.expectFirstMaterial);
        } else {
            expectDefaultMaterial(mesh);
        }
        // Holds on both branches: with no usemtl line the face uses the first material, read or
        // default.
        EXPECT_EQ(mesh.faces[0].materialIndex, 0);
    }
}

// Bad and unusual input: each model is read whole, nothing is read or written out of bounds
// (the sanitizers watch), and the results are those chosen for such input.
struct EdgeCase {
    const char* name;
    std::string obj;
    Library lib;
    // Runs after the checks common to all cases have passed, so it can rely on the record lists
    // having the lengths their counts give.
    std::function<void(const Mesh&)> check;
};

// Each group gets exactly one face, so group g should list face g alone until the limit on groups
// is reached.
std::string manyGroups(int groups) {
    std::string s = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int g = 0; g < groups; ++g) s += "g part\nf 1 2 3\n";
    return s;
}

// Takes zero-based vertex indices in stored order. The count is asserted first, which keeps the
// loop within the face's corners when it has fewer than expected.
void expectCorners(const MeshFace& f, std::vector<uint32_t> indices) {
    ASSERT_EQ(f.cornerCount, indices.size());
    for (size_t c = 0; c < indices.size(); ++c) EXPECT_EQ(f.vertexIndex[c], indices[c]) << c;
}

// Forty characters, more than a material name's field keeps: 31 and the closing zero.
const std::string kName40 = "material_name_of_forty_characters_abcdef";
const std::string kLong200(200, 'w');

// The table is built at the first call and kept for later ones. Each entry holds its input, an
// optional library and a check of its own.
const std::vector<EdgeCase>& edgeCases() {
    static const std::vector<EdgeCase> cases = {
        {"a pentagon becomes a fan of three triangles",
         "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 1 0\ng ring\nf 1 2 3 4 5\nf 1 2 3\n",
         {},
         [](const Mesh& m) {
             // Three triangles from the pentagon and one from the plain face. The fan is (1 2 3),
             // (1 3 4), (1 4 5) in file numbers; reversed and counted from zero, the first corner
             // comes last in each.
             ASSERT_EQ(m.faceCount, 4u);
             expectCorners(m.faces[0], {2, 1, 0});
             expectCorners(m.faces[1], {3, 2, 0});
             expectCorners(m.faces[2], {4, 3, 0});
             expectCorners(m.faces[3], {2, 1, 0});
             ASSERT_EQ(m.groupCount, 1u);
             EXPECT_EQ(m.groups[0].faceCount, 4u);
             // The group lists the triangles made, not the face lines: two lines give four
             // entries.
             EXPECT_EQ(m.groups[0].faceIndices, std::vector<uint32_t>({0, 1, 2, 3}));
             for (const MeshFace& f : m.faces) expectNormal(f, 0, 0, 0, 1);
         }},
        {"relative indices count back from the vertices read so far",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\nv 5 5 5\nf -3 -2 -1\n",
         {},
         [](const Mesh& m) {
             ASSERT_EQ(m.faceCount, 2u);
             expectCorners(m.faces[0], {2, 1, 0});
             // By the second face line a fourth vertex has been read, so -3 -2 -1 now means
             // vertices 2 3 4, which are stored as 3, 2, 1.
             expectCorners(m.faces[1], {3, 2, 1});
         }},
        {"faces naming a vertex the file does not hold are skipped whole, the rest kept",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\ng part\nf 0 2 3\nf -10 1 2\nf 1 2 3\n"
         "f 99999999999999999999 1 2\nf 1 2 3 4 5\nf 3 2 1\n",
         {},
         [](const Mesh& m) {
             // Of six face lines only f 1 2 3 and f 3 2 1 name vertices 1 to 3 alone; the
             // pentagon's fan goes with its line.
             ASSERT_EQ(m.faceCount, 2u);
             expectCorners(m.faces[0], {2, 1, 0});
             expectCorners(m.faces[1], {0, 1, 2});
             ASSERT_EQ(m.groupCount, 1u);
             // Skipped lines use up no face number, so the two faces kept are 0 and 1.
             EXPECT_EQ(m.groups[0].faceIndices, std::vector<uint32_t>({0, 1}));
         }},
        {"texture and normal indices outside their lists skip the face; absent ones do not",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.25\nvn 0 1 0\nf 1/9/1 2/1/1 3/1/1\n"
         "f 1/1/1 2/1/-2 3/1/1\nf 1/0/0 2/0/0 3/-1/-1\n",
         {},
         [](const Mesh& m) {
             // The first line asks for vt 9 of one and the second for vn -2 of one, so both go.
             // The third is kept, since an index of 0 for texture or normal means that the part is
             // absent, while a vertex index of 0 costs the whole face.
             ASSERT_EQ(m.faceCount, 1u);
             const MeshFace& f = m.faces[0];
             // Stored corner 0 is file corner 3: the latest vt and vn.
             EXPECT_EQ(f.s[0], 0.5f);
             EXPECT_EQ(f.t[0], 0.75f);
             expectNormal(f, 0, -0.0f, 1, 0);
             for (int c = 1; c < 3; ++c) {
                 EXPECT_EQ(f.s[c], 0.0f);
                 EXPECT_EQ(f.t[c], 0.0f);
                 expectNormal(f, c, 0, 0, 1); // the flat normal
             }
         }},
        {"faces of fewer than three corners are dropped",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nf\nf 1\nf 1 2\nf 1 2 3\n",
         {},
         [](const Mesh& m) {
             ASSERT_EQ(m.faceCount, 1u);
             expectCorners(m.faces[0], {2, 1, 0});
             // The three dropped lines leave no gap: the triangle is face 0 in both the mesh and
             // its group.
             EXPECT_EQ(m.groups[0].faceIndices, std::vector<uint32_t>({0}));
         }},
        {"faces without any vertex are dropped",
         "f 1 2 3\nf -1 -2 -3\n",
         {},
         [](const Mesh& m) {
             EXPECT_EQ(m.vertexCount, 0u);
             // With an empty vertex list neither absolute nor relative indices can name anything,
             // and the load still succeeds with an empty mesh.
             EXPECT_EQ(m.faceCount, 0u);
             EXPECT_TRUE(m.faces.empty());
         }},
        {"groups past 128 merge into the last",
         manyGroups(130),
         {},
         [](const Mesh& m) {
             ASSERT_EQ(m.groupCount, 128u);
             ASSERT_EQ(m.faceCount, 130u);
             // The face counts of all groups must add up to the faces read, which shows that
             // merging loses none and lists none twice.
             uint32_t listed = 0;
             for (const MeshGroup& g : m.groups) listed += g.faceCount;
             EXPECT_EQ(listed, 130u);
             EXPECT_EQ(m.groups[126].faceIndices, std::vector<uint32_t>({126}));
             // Groups 127, 128 and 129 of the file, counted from zero, share the last slot, so it
             // holds three faces.
             EXPECT_EQ(m.groups[127].faceIndices, std::vector<uint32_t>({127, 128, 129}));
             // The face's own group index follows the merge and does not run past the group list.
             EXPECT_EQ(m.faces[129].groupIndex, 127u);
         }},
        {"material names are cut to their field, file names kept whole",
         "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
         "g a\nusemtl " +
             kName40 +
             "\nf 1 2 3\n"
             "usemtl " +
             kLong200 +
             "\nf 1 2 3\n"
             "f " +
             std::string(150, '1') + " 2 3\n",
         {"lib.mtl", "newmtl short\nnewmtl " + kName40 + "\nmap_Kd " + kLong200 + "\nmap_Ka " +
                         std::string(127, 'a') + "\n"},
         [](const Mesh& m) {
             ASSERT_EQ(m.materialCount, 2u);
             // 31 characters are kept, as the field also holds the closing zero.
             EXPECT_EQ(std::string(m.materials[1].name), kName40.substr(0, 31));
             EXPECT_EQ(m.materials[1].diffuseMapName, kLong200);
             EXPECT_EQ(m.materials[1].alphaMapName, std::string(127, 'a'));
             // The face of the 150-digit index names no vertex and is skipped.
             ASSERT_EQ(m.faceCount, 2u);
             // The name on the usemtl line is cut in the same way before it is compared; otherwise
             // forty characters would never match the 31 stored.
             EXPECT_EQ(m.faces[0].materialIndex, 1); // found by the name as kept
             EXPECT_EQ(m.faces[1].materialIndex, 0); // names nothing
             // The second usemtl names no material, so the open group is renamed after material 0.
             EXPECT_STREQ(m.groups[0].name, "short");
         }},
        {"a library without newmtl gives the Default material",
         "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n",
         {"lib.mtl", "Kd 1 0 0\nmap_Kd red.bmp\n"},
         [](const Mesh& m) {
             // Colour and map lines do not create a material by themselves, so nothing of this
             // library remains.
             expectDefaultMaterial(m);
             EXPECT_EQ(m.faces[0].materialIndex, 0);
         }},
        {"non-finite numbers are kept for the dispatch to clear",
         "v nan inf -inf\nv 1e999 0 0\nv 0 1 0\nvt nan inf\nvn inf 0 0\nf 1/1/1 2/1/1 3/1/1\n"
         "f 1 2 3\n",
         {},
         [](const Mesh& m) {
             ASSERT_EQ(m.vertexCount, 3u);
             EXPECT_TRUE(std::isnan(m.vertices[0].position[0]));
             EXPECT_TRUE(std::isinf(m.vertices[0].position[1]));
             // 1e999 is beyond a float and reads as infinity; the mirroring on x then makes it
             // negative.
             EXPECT_EQ(m.vertices[1].position[0], -INFINITY);
             EXPECT_EQ(m.faceCount, 2u);
         }},
        {"CRLF, trailing blanks and no final line feed",
         "v 1 0 0 \r\nv 0 1 0\r\nv 0 0 1\r\n\r\nf 1 2 3 \r\nf 3 2 1\t\nf 1 3 2",
         {},
         [](const Mesh& m) {
             ASSERT_EQ(m.vertexCount, 3u);
             EXPECT_EQ(m.vertices[0].position[0], -1.0f);
             ASSERT_EQ(m.faceCount, 3u);
             expectCorners(m.faces[0], {2, 1, 0});
             expectCorners(m.faces[1], {0, 1, 2});
             // This line ends at the end of the file without a line feed and must still be read: 1
             // 3 2 is stored as 1, 2, 0.
             expectCorners(m.faces[2], {1, 2, 0});
         }},
        {"a short or bad value line does not take the next line's values",
         "v 1 2\nv 3 4 5\nv 1 x 3\nvt 0.5\nvt 0.25 0.75\nf 1/2/1 2/2/1 3/2/1\n",
         {},
         [](const Mesh& m) {
             ASSERT_EQ(m.vertexCount, 3u);
             // Missing numbers are 0. In v 1 x 3 reading stops at the x, so the 3 behind it does
             // not count and both y and z are 0.
             const float expect[3][3] = {{-1, 2, 0}, {-3, 4, 5}, {-1, 0, 0}};
             for (int v = 0; v < 3; ++v)
                 for (int k = 0; k < 3; ++k) EXPECT_EQ(m.vertices[v].position[k], expect[v][k]);
             ASSERT_EQ(m.faceCount, 1u);
             // The faces use vt 2, so the short line vt 0.5 must have taken place 1 in the list.
             // The value of t is 1 - 0.75.
             EXPECT_EQ(m.faces[0].s[0], 0.25f);
             EXPECT_EQ(m.faces[0].t[0], 0.25f);
         }},
        {"a library name of 200 characters is read whole",
         "mtllib " + kLong200 + ".mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl long\nf 1 2 3\n",
         {kLong200 + ".mtl", "newmtl short\nnewmtl long\nmap_Kd " + kLong200 + ".bmp\n"},
         [](const Mesh& m) {
             ASSERT_EQ(m.materialCount, 2u);
             // The full library name has to survive for this to be 1; had the library not been
             // found, the face would have the Default material at index 0.
             EXPECT_EQ(m.faces[0].materialIndex, 1);
             EXPECT_EQ(m.materials[1].diffuseMapName, kLong200 + ".bmp");
         }},
        {"lines beginning with a blank or # are comments; vp counts as a vertex",
         "# v 9 9 9\n v 9 9 9\n\tv 9 9 9\nv 1 0 0\nvp 0.5 0.5\no thing\nl 1 2\nf 1 2 1\n",
         {},
         [](const Mesh& m) {
             // Of the lines that start with a blank, # or v, only v 1 0 0 and vp 0.5 0.5 count.
             // The second gives a vertex with x mirrored to -0.5.
             ASSERT_EQ(m.vertexCount, 2u);
             EXPECT_EQ(m.vertices[0].position[0], -1.0f);
             EXPECT_EQ(m.vertices[1].position[0], -0.5f);
             // A face may name a vertex twice: f 1 2 1 has three corners and is kept.
             EXPECT_EQ(m.faceCount, 1u);
         }},
    };
    return cases;
}

// All skipped faces of a model are told in a single message, with their number and the first bad
// index. The test catches the message by pointing the report stream at memory.
TEST(ObjReader, FacesNamingWhatTheFileDoesNotHoldAreToldInOneLine) {
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        std::string obj;
        uint32_t faces;
        std::string says; // what follows "model.obj: ", or "" for no line at all
    };
    // In the first case two faces are bad, but only vertex 7 is described, as it comes first. In
    // the third, -2 counts back past the only normal, so the message cannot give a place in the
    // list.
    const Case cases[] = {
        {tri + "f 1 2 7\nf 1 2 3\nf 0 1 2\n", 1,
         "2 faces skipped, naming what the file does not hold (the first names vertex 7 of a "
         "list of 3)\n"},
        {tri + "vt 0 0\nvn 0 0 1\nf 1/2/1 2/1/1 3/1/1\nf 1/1/1 2/1/1 3/1/1\n", 1,
         "1 face skipped, naming what the file does not hold (the first names texture "
         "coordinate 2 of a list of 1)\n"},
        {tri + "vn 0 0 1\nf 1//-2 2//1 3//1\nf 1//1 2//1 3//1\n", 1,
         "1 face skipped, naming what the file does not hold (the first names a normal before "
         "the first)\n"},
        // Without any vn line the normal indices name nothing to look up: flat normals.
        {tri + "f 1//1 2//2 3//3\n", 1, ""},
        {tri + "f 1 2 3\nf -1 -2 -3\n", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obj);
        char* text = nullptr;
        size_t size = 0;
        // open_memstream allocates the buffer itself and sets text and size when the stream is
        // flushed or closed. They must not be read before the fclose below, and the buffer has to
        // be freed.
        FILE* messages = open_memstream(&text, &size);
        setReportStream(messages);
        Mesh mesh;
        const int loaded = loadModel(mesh, c.obj);
        // The stream is taken out of use before it is closed, so that no later report is written
        // to a closed stream.
        setReportStream(nullptr);
        std::fclose(messages);
        const std::string said(text, size);
        std::free(text);
        // Asserted only now, so that a failed load still leaves the stream reset and the buffer
        // freed.
        ASSERT_EQ(loaded, 1);
        EXPECT_EQ(mesh.faceCount, c.faces);
        if (c.says.empty()) {
            EXPECT_EQ(said, "");
        } else {
            // The path before the file name is a new temporary folder on every run, so the text is
            // matched from the last slash on.
            const size_t at = said.find("/model.obj: ");
            ASSERT_NE(at, std::string::npos) << said;
            // A search with rfind from position 0 matches only at the start of the text.
            EXPECT_EQ(said.rfind("qmvector: ", 0), 0u);
            // 12 is the length of "/model.obj: ". The comparison takes in the line feed and the
            // end of the text, so a second message would fail it.
            EXPECT_EQ(said.substr(at + 12), c.says);
        }
    }
}

// Runs each case of the table through the same checks of the mesh's structure before its own check
// looks at the values.
TEST(ObjReader, EdgeCases) {
    for (const EdgeCase& tc : edgeCases()) {
        SCOPED_TRACE(tc.name);
        Mesh mesh;
        ASSERT_EQ(loadModel(mesh, tc.obj, tc.lib), 1);
        // Whatever the input, the records agree with their counts and every corner names a
        // stored vertex.
        ASSERT_EQ(mesh.vertices.size(), mesh.vertexCount);
        ASSERT_EQ(mesh.faces.size(), mesh.faceCount);
        ASSERT_EQ(mesh.groups.size(), mesh.groupCount);
        ASSERT_EQ(mesh.materials.size(), mesh.materialCount);
        for (const MeshFace& f : mesh.faces) {
            // Longer face lines become triangles and shorter ones are dropped, so 3 and 4 are the
            // only counts a stored face can have.
            ASSERT_TRUE(f.cornerCount == 3 || f.cornerCount == 4);
            for (int c = 0; c < f.cornerCount; ++c) ASSERT_LT(f.vertexIndex[c], mesh.vertexCount);
            // This reader does not store -1 for a missing material: an unknown name falls back to
            // 0, and there is always at least one material to point at.
            ASSERT_GE(f.materialIndex, 0);
            ASSERT_LT(static_cast<uint32_t>(f.materialIndex), mesh.materialCount);
        }
        tc.check(mesh);
    }
}

// Both counts exceed 65535, the largest 16-bit value, so an index or count kept in 16 bits would
// wrap and show up in the last vertex or face.
TEST(ObjReader, LoadsModelsPastSixteenBitCounts) {
    // A 300 x 300 grid: 90000 vertices and 89401 quads, a file of a few MB.
    const int n = 300;
    std::string obj;
    // Room for 6 MiB at once, so that the string does not have to grow again and again while the
    // lines are added.
    obj.reserve(6 << 20);
    char line[96];
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            std::snprintf(line, sizeof line, "v %d.5 %d.25 0.125\n", x, y);
            obj += line;
        }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            // The one-based number of the quad's first corner. For the last quad, x and y are 298:
            // 298 * 300 + 298 + 1 = 89699.
            const int a = y * n + x + 1;
            // Goes round the cell counterclockwise seen from +z: right, up, then left. This order
            // makes the file's quads face +z.
            std::snprintf(line, sizeof line, "f %d %d %d %d\n", a, a + 1, a + n + 1, a + n);
            obj += line;
        }
    Mesh mesh;
    ASSERT_EQ(loadModel(mesh, obj), 1);
    ASSERT_EQ(mesh.vertexCount, 90000u);
    ASSERT_EQ(mesh.faceCount, 89401u);
    // The last vertex has x and y of 299: 299.5 is mirrored to -299.5, while 299.25 stays as
    // written.
    EXPECT_EQ(mesh.vertices[89999].position[0], -299.5f);
    EXPECT_EQ(mesh.vertices[89999].position[1], 299.25f);
    const MeshFace& last = mesh.faces[89400];
    // File corners 89699 89700 90000 89999 (1-based), reversed.
    expectCorners(last, {89998, 89999, 89699, 89698});
    // A quad of the xy plane, facing +z in the file, keeps facing +z mirrored.
    expectNormal(last, 0, 0, 0, 1);
}

// ---- real files ----------------------------------------------------------------------------

struct ManifestCount {
    long v = -1;
    long f = -1;
    // A file with twelve triangles and five quads has the entries 3 to 12 and 4 to 5.
    std::map<long, long> corners; // corners per face -> faces
};

// "own count" lines of obj/ entries: v=, f= and the corner histogram.
std::map<std::string, ManifestCount> readManifest(const std::string& dir) {
    // A line that begins with obj/ opens an entry, and the next "own count" line fills and closes
    // it. Other lines are passed over.
    std::map<std::string, ManifestCount> out;
    // If the file cannot be opened, the loop does not run and the map comes back empty. The test
    // then fails on its number of compared files.
    std::ifstream in(dir + "/MANIFEST.txt");
    std::string line, entry;
    while (std::getline(in, line)) {
        if (line.rfind("obj/", 0) == 0) {
            entry = line;
            continue;
        }
        const size_t own = line.find("own count");
        if (entry.empty() || own == std::string::npos) continue;
        const size_t v = line.find(" v=");
        const size_t f = line.find(" f=");
        const size_t open = line.find("corners:{");
        if (v == std::string::npos || f == std::string::npos || open == std::string::npos) {
            // A count line without all three parts drops the entry, so that file is still loaded
            // by the test but not compared.
            entry.clear();
            continue;
        }
        ManifestCount c;
        // The 3 steps over " v=" to the digits; atol stops at the first character that is not one.
        c.v = std::atol(line.c_str() + v + 3);
        c.f = std::atol(line.c_str() + f + 3);
        const size_t close = line.find('}', open);
        // The 9 is the length of "corners:{", so hist holds only what stands between the braces.
        std::string hist = line.substr(open + 9, close - open - 9);
        // With colons and commas turned into blanks, 3:12,4:5 reads as the pairs 3 12 and 4 5.
        for (char& ch : hist)
            if (ch == ':' || ch == ',') ch = ' ';
        std::istringstream s(hist);
        long corners, faces;
        while (s >> corners >> faces) c.corners[corners] = faces;
        out[entry] = c;
        // Closing the entry keeps a later count line from overwriting it.
        entry.clear();
    }
    return out;
}

// Faces this reader makes of the counted face lines: a fan for more than four corners,
// nothing for fewer than three or when there are no vertices.
long expectedFaces(const ManifestCount& c) {
    // Without vertices no index can be resolved, so the reader keeps none of the faces.
    if (c.v == 0) return 0;
    long faces = 0;
    // Three or four corners make one face, and n corners above that make n - 2 triangles. Ten
    // triangles, two quads and one hexagon give 10 + 2 + 4 = 16.
    for (const auto& [corners, count] : c.corners)
        if (corners >= 3) faces += count * (corners <= 4 ? 1 : corners - 2);
    return faces;
}

// Loads each file below obj/ that is not a library and compares its counts with the manifest.
// Malformed files are included: they too must load, with the faces that cannot be used left out.
TEST(ObjReader, RealFilesOfPublicSuites) {
    const std::string dir = testutil::testdataDir();
    if (dir.empty()) GTEST_SKIP() << "no test data folder at " << QMV_TESTDATA_DIR;
    const std::map<std::string, ManifestCount> manifest = readManifest(dir);
    // Faces are compared through the corner histogram, not the count of f lines: the
    // histogram leaves out the empty f line of malformed2 (dropped here too) and the f lines
    // of the fuzz case, which has no v line and so keeps no face here.
    int loaded = 0, compared = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(dir + "/obj")) {
        if (!item.is_regular_file()) continue;
        const std::string path = item.path().string();
        // Libraries are not models; they are read through the OBJ files that name them.
        if (item.path().extension() == ".mtl") continue;
        // Drops the folder and the slash after it, which leaves a path starting with obj/, the
        // same form as the keys of the manifest.
        const std::string rel = path.substr(dir.size() + 1);
        SCOPED_TRACE(rel);
        const std::string folder = item.path().parent_path().string() + "/";
        Mesh mesh;
        ASSERT_EQ(readObj(mesh, path.c_str(), folder.c_str()), 1);
        ++loaded;
        ASSERT_EQ(mesh.faces.size(), mesh.faceCount);
        // The one property required of every file, counted in the manifest or not: no stored
        // corner points outside the vertex list.
        for (const MeshFace& f : mesh.faces)
            for (int c = 0; c < f.cornerCount; ++c) ASSERT_LT(f.vertexIndex[c], mesh.vertexCount);
        const auto found = manifest.find(rel);
        if (found == manifest.end()) continue; // not counted (UTF-16 text)
        long vertices = found->second.v;
        // Its 7 `vw` (vertex weight) lines begin with v and no t or n: plain vertices here.
        if (rel == "obj/tinyobjloader/skin-weight.obj") vertices += 7;
        EXPECT_EQ(static_cast<long>(mesh.vertexCount), vertices);
        // Faces that name vertices the file does not hold are skipped: by hand, issue-140's
        // first face names vertex 0; malformed's first names vertex 12 of 8 and its last
        // vertex 0 (its -1 is vertex 8, the latest).
        long skipped = 0;
        if (rel == "obj/tinyobjloader/issue-140-zero-face-idx.obj") skipped = 1;
        if (rel == "obj/assimp-invalid/malformed.obj") skipped = 2;
        EXPECT_EQ(static_cast<long>(mesh.faceCount), expectedFaces(found->second) - skipped);
        ++compared;
    }
    // Without these lower bounds the test would pass on an empty folder, or on a manifest whose
    // paths match no file.
    EXPECT_GT(loaded, 60);
    EXPECT_GT(compared, 60);
}

} // namespace

namespace {

// Every number of an OBJ line is read as strtof reads it, to the bit and to the character it
// stops at, whichever way it is written: the forms from_chars reads and those left to strtof
// (a leading '+' or '.', hexadecimal floats, inf and nan, values beyond a float's range).
TEST(ObjNumbers, ReadAsStrtofReadsThem) {
    // Chosen for the edges of number syntax and range. In 1e and 1e+ the exponent is incomplete,
    // so the number ends after the 1; 0x reads as 0 and stops at the x; 7e-46 is less than half
    // the smallest float and becomes 0; 16777217 lies midway between two floats and is rounded to
    // the even one, 16777216.
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "1",
                                      "-1",
                                      "1.",
                                      "-1.",
                                      ".5",
                                      "-.5",
                                      "+1.5",
                                      "+.5",
                                      "00012.50",
                                      "1e5",
                                      "1E-5",
                                      "1e",
                                      "1e+",
                                      "1e-",
                                      "-1.5e+3x",
                                      "1.5 2",
                                      "1.5/2",
                                      "3.4028234e38",
                                      "3.4028236e38",
                                      "3.5e38",
                                      "-1e39",
                                      "1e-38",
                                      "1.4e-45",
                                      "7e-46",
                                      "1e-50",
                                      "0x1p3",
                                      "0X1.8p1",
                                      "-0x10",
                                      "0x",
                                      "inf",
                                      "-inf",
                                      "INFINITY",
                                      "nan",
                                      "-nan",
                                      "nan(1)",
                                      "1.00000005960464477539",
                                      "0.1000000014901161193847656250000000000000000000001",
                                      "123456789012345678901234567890",
                                      "4.9999999999999996e-1",
                                      "1..2",
                                      "1e5.5",
                                      "-",
                                      "-x",
                                      "e5",
                                      "1,5",
                                      "16777217",
                                      "0.000000000000000000000000000000000000011754942"};
    // And floats of every size, as printf writes them in several forms.
    uint32_t bits = 12345;
    // The generator starts from a fixed value, so every run tests the same numbers. Its 32 bits
    // are used as a float's bit pattern, not as a value, which spreads the samples over signs and
    // exponents of all sizes. The multiplication may wrap, as the type is unsigned.
    for (int i = 0; i < 20000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // Infinities and NaNs are left to the spellings listed by hand above.
        if (!std::isfinite(f)) continue;
        // The longest text comes from %.3f: the largest float has 39 digits before the point, so
        // 160 characters leave ample room.
        char text[160];
        const char* const forms[] = {"%.9g", "%.6e", "%.3f", "%.12g", "%a"};
        for (const char* form : forms) {
            std::snprintf(text, sizeof text, form, static_cast<double>(f));
            texts.push_back(text);
        }
    }
    for (const std::string& text : texts) {
        const char* begin = text.c_str();
        char* expectedStop = nullptr;
        // The expected value is computed by the C library at run time, not written in a table, so
        // the two readers are compared on the same machine and in the same locale.
        const float expected = std::strtof(begin, &expectedStop);
        // A marker that none of the listed texts spells out, so it shows whether the parser wrote
        // to got at all.
        float got = -7.0f;
        const char* stop = parseObjFloat(begin, begin + text.size(), got);
        // The stopping place matters as much as the value: the line reader goes on from there, as
        // at the slash in 1.5/2.
        EXPECT_EQ(stop - begin, expectedStop - begin) << text;
        // strtof reports that it found no number by leaving the stop at the beginning, as for -x
        // or e5. The parser must do the same and leave got untouched.
        if (expectedStop == begin) {
            EXPECT_EQ(got, -7.0f) << text << ": no number, nothing written";
            continue;
        }
        uint32_t a, b;
        // Compared as bits because a float comparison would accept -0 for 0 and would reject a NaN
        // even against itself.
        std::memcpy(&a, &expected, sizeof a);
        std::memcpy(&b, &got, sizeof b);
        EXPECT_EQ(a, b) << text;
    }
}

} // namespace
