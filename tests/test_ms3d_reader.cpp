// test_ms3d_reader.cpp: the MilkShape reader on models built in memory, on damaged files and
// on the real models of the test data folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "assets/ms3d_reader.h"
#include "platform/report.h"
#include "tests/ms3d_builder.h"
#include "tests/test_util.h"

namespace {

// Writes the bytes to a file of their own and reads it.
int readBytes(const std::string& bytes, Mesh& mesh) {
    // Static, so the folder is made on the first call alone and later calls write over the same
    // model.ms3d. writeFile therefore has to replace the old content, as TruncatedAtEveryLength
    // passes a longer prefix on each turn. The file name itself is part of a message that the
    // skipped-triangle test expects.
    static const std::string dir = testutil::makeTempDir();
    const std::string path = dir + "/model.ms3d";
    testutil::writeFile(path, bytes);
    return readMs3d(mesh, path.c_str());
}

// The result of readMs3d comes back unchanged, 1 for a loaded model and 0 for a refused one, so
// callers assert on it before they look at the mesh.
int readModel(const ms3dtest::Model& model, Mesh& mesh) {
    return readBytes(ms3dtest::build(model), mesh);
}

// Two joints with keys, two groups, two materials, comments everywhere and all four
// trailing blocks.
ms3dtest::Model richModel() {
    // Starts from the one-triangle model and changes values away from the builder's. The
    // whole-model test, the truncation test and the byte patches of DamagedFiles all depend on the
    // values and list sizes set here, so a change has to be carried into them.
    ms3dtest::Model m = ms3dtest::triangleModel();
    // Only vertex 1 gets bone data. The others keep the builder's defaults, which DamagedFiles
    // uses to tell a bone slot that was read (-1) from one that was never filled (0).
    m.vertices[1].flags = 2;
    m.vertices[1].boneId = 0;
    m.vertices[1].refCount = 3;
    m.vertices[1].boneIds[0] = 1;
    m.vertices[1].weights[0] = 60;
    m.vertices[1].weights[1] = 40;
    m.vertices[1].extra = 77;
    m.vertices[1].extra2 = 99;

    // Corner 1's normal is turned from z to x, while corner 2 keeps its z of 1. The whole-model
    // test checks both, so a reader that mixed up corners or axes would be caught.
    ms3dtest::Triangle& t = m.triangles[0];
    t.flags = 4;
    t.normals[1][0] = 1.0f;
    t.normals[1][2] = 0.0f;
    t.s[1] = 1.0f;
    t.t[2] = 1.0f;
    t.smoothingGroup = 5;
    // The link between triangle and group is stored twice: here as the triangle's group number,
    // and below in the group's list of triangles. The two have to agree, since the reader takes a
    // face's material through this number and the group's faceIndices from the list.
    t.group = 1;

    m.groups.resize(2);
    m.groups[0].name = "empty";
    // Without triangles, group 0 has the shortest possible record: 1 flag byte, 32 name bytes, a
    // 2-byte count and 1 material byte, 36 in all. DamagedFiles adds those 36 bytes to reach group
    // 1.
    m.groups[0].triangles.clear();
    m.groups[0].material = -1;
    m.groups[1].name = "body";
    m.groups[1].triangles = {0};
    m.groups[1].material = 1;
    m.groups[1].comment = "group note";

    m.materials.resize(2);
    m.materials[0].name = "first";
    ms3dtest::Material& skin = m.materials[1];
    skin.name = "skin";
    // The fourth value, 1.0, is not what ends up in the mesh: the reader puts the transparency,
    // 0.25, into the alpha of each colour.
    const float diffuse[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    std::memcpy(skin.diffuse, diffuse, sizeof diffuse);
    skin.shininess = 12.0f;
    skin.transparency = 0.25f;
    skin.mode = 1;
    skin.texture = "skin.bmp";
    skin.alphaMap = "skin_a.bmp";
    // The comment is both kept as text and parsed for a tag, so this line is also what gives the
    // material its normal map name.
    skin.comment = "<mat:normal rock_n.bmp>";

    // The frame rate turns key times in seconds into frame numbers: at 24, the keys at 0.5 and 1.0
    // seconds below become frames 12 and 24.
    m.fps = 24.0f;
    m.currentTime = 2.5f;
    m.totalFrames = 48;
    m.joints.resize(2);
    m.joints[0].name = "root";
    m.joints[0].position[1] = 2.0f;
    m.joints[0].colour[0] = 1.0f;
    m.joints[1].name = "arm";
    m.joints[1].parentName = "root";
    m.joints[1].rotation[2] = 0.5f;
    // Each key is a time followed by x, y and z. Two rotation keys against one translation key
    // means that swapped counts or lists cannot pass unnoticed.
    m.joints[1].rotationKeys = {{0.0f, 0, 0, 0}, {0.5f, 0, 0, 1.5f}};
    m.joints[1].translationKeys = {{1.0f, 3, 4, 5}};
    m.joints[1].comment = "joint note";
    m.joints[1].colour[1] = 1.0f;

    m.hasModelComment = true;
    m.modelComment = "model note";
    // These three values form the last block of the file, which makes them a good probe: they come
    // out right only if the reader passed over every earlier block by its exact size.
    m.jointSize = 2.0f;
    m.transparencyMode = 1;
    m.alphaRef = 0.75f;
    return m;
}

// Counts and sizes are checked with ASSERT, since the lines after them index into the lists. The
// floats are compared exactly: the reader should store the bits of the file, and the two converted
// key times have exact results as well.
TEST(Ms3dReader, ReadsEveryBlockOfAWholeModel) {
    Mesh mesh;
    ASSERT_EQ(readModel(richModel(), mesh), 1);

    ASSERT_EQ(mesh.vertexCount, 3u);
    ASSERT_EQ(mesh.vertices.size(), 3u);
    const MeshVertex& v = mesh.vertices[1];
    EXPECT_EQ(v.flags, 2);
    EXPECT_EQ(v.position[0], 1.0f);
    EXPECT_EQ(v.position[1], 0.0f);
    EXPECT_EQ(v.boneId, 0);
    EXPECT_EQ(v.refCount, 3);
    EXPECT_EQ(v.boneIds[0], 1);
    // richModel sets only the first bone slot. The -1 here is the builder's default, read back
    // from the file.
    EXPECT_EQ(v.boneIds[1], -1);
    EXPECT_EQ(v.weights[0], 60);
    EXPECT_EQ(v.weights[1], 40);
    EXPECT_EQ(v.weights[2], 0);
    EXPECT_EQ(v.extra, 77u);
    EXPECT_EQ(mesh.vertices[2].position[1], 1.0f);
    // Three floats for each of the three vertices. The reader sizes this list so that later stages
    // find it ready.
    EXPECT_EQ(mesh.viewVertices.size(), 9u);

    ASSERT_EQ(mesh.faceCount, 1u);
    const MeshFace& f = mesh.faces[0];
    EXPECT_EQ(f.flags, 4);
    EXPECT_EQ(f.cornerCount, 3);
    EXPECT_EQ(f.vertexIndex[0], 0u);
    EXPECT_EQ(f.vertexIndex[1], 1u);
    EXPECT_EQ(f.vertexIndex[2], 2u);
    EXPECT_EQ(f.normals[1][0], 1.0f);
    EXPECT_EQ(f.normals[1][2], 0.0f);
    EXPECT_EQ(f.normals[2][2], 1.0f);
    EXPECT_EQ(f.s[1], 1.0f);
    EXPECT_EQ(f.t[2], 1.0f);
    EXPECT_EQ(f.smoothingGroup, 5u);
    EXPECT_EQ(f.groupIndex, 1u);
    EXPECT_EQ(f.materialIndex, 1);          // from group 1
    EXPECT_TRUE(mesh.worldNormals.empty()); // sized by the geometry stage that asks for them
    // The drawing order starts as the plain face order, which for a single face is just 0.
    EXPECT_EQ(mesh.faceOrder, std::vector<int32_t>({0}));
    EXPECT_EQ(mesh.faceDepth.size(), 1u);

    ASSERT_EQ(mesh.groupCount, 2u);
    // Names are fixed character arrays and need the string comparison. Comments are string
    // objects, for which EXPECT_EQ compares the text.
    EXPECT_STREQ(mesh.groups[1].name, "body");
    EXPECT_EQ(mesh.groups[0].faceCount, 0u);
    EXPECT_EQ(mesh.groups[1].faceCount, 1u);
    EXPECT_EQ(mesh.groups[1].faceIndices, std::vector<uint32_t>({0}));
    EXPECT_EQ(mesh.groups[1].materialIndex, 1);
    EXPECT_EQ(mesh.groups[1].comment, "group note");
    EXPECT_EQ(mesh.groups[0].comment, "");

    ASSERT_EQ(mesh.materialCount, 2u);
    const Material& skin = mesh.materials[1];
    EXPECT_STREQ(skin.name, "skin");
    EXPECT_EQ(skin.diffuse[0], 1.0f);
    EXPECT_EQ(skin.diffuse[1], 0.5f);
    // every colour's alpha is the transparency
    EXPECT_EQ(skin.ambient[3], 0.25f);
    EXPECT_EQ(skin.diffuse[3], 0.25f);
    EXPECT_EQ(skin.specular[3], 0.25f);
    EXPECT_EQ(skin.emissive[3], 0.25f);
    EXPECT_EQ(skin.shininess, 12.0f);
    EXPECT_EQ(skin.transparency, 0.25f);
    EXPECT_EQ(skin.mode, 1);
    EXPECT_EQ(skin.diffuseMapName, "skin.bmp");
    EXPECT_EQ(skin.alphaMapName, "skin_a.bmp");
    EXPECT_EQ(skin.comment, "<mat:normal rock_n.bmp>");
    EXPECT_EQ(skin.normalMapName, "rock_n.bmp");
    EXPECT_EQ(skin.specularMapName, "");
    EXPECT_EQ(mesh.materials[0].comment, "");

    EXPECT_EQ(mesh.animFps, 24.0f);
    EXPECT_EQ(mesh.currentTime, 2.5f);
    EXPECT_EQ(mesh.totalFrames, 48);

    ASSERT_EQ(mesh.jointCount, 2u);
    const Joint& arm = mesh.joints[1];
    // richModel sets no joint flags, so this value comes from the builder's default.
    EXPECT_EQ(arm.flags, 8);
    EXPECT_STREQ(arm.name, "arm");
    EXPECT_STREQ(arm.parentName, "root");
    EXPECT_EQ(arm.rotation[2], 0.5f);
    EXPECT_EQ(mesh.joints[0].position[1], 2.0f);
    ASSERT_EQ(arm.rotationKeyCount, 2);
    ASSERT_EQ(arm.rotationKeys.size(), 2u);
    EXPECT_EQ(arm.rotationKeys[1].frame, 12.0f); // 0.5 s at 24 frames per second
    EXPECT_EQ(arm.rotationKeys[1].z, 1.5f);
    ASSERT_EQ(arm.translationKeyCount, 1);
    ASSERT_EQ(arm.translationKeys.size(), 1u);
    // The key at 1.0 s times 24 frames per second.
    EXPECT_EQ(arm.translationKeys[0].frame, 24.0f);
    EXPECT_EQ(arm.translationKeys[0].x, 3.0f);
    EXPECT_EQ(arm.translationKeys[0].z, 5.0f);
    EXPECT_EQ(arm.comment, "joint note");
    EXPECT_EQ(mesh.joints[0].colour[0], 1.0f);
    EXPECT_EQ(arm.colour[1], 1.0f);

    EXPECT_EQ(mesh.modelComment, "model note");
    EXPECT_EQ(mesh.jointSize, 2.0f);
    EXPECT_EQ(mesh.transparencyMode, 1);
    EXPECT_EQ(mesh.alphaRef, 0.75f);
    EXPECT_EQ(mesh.isMs3d, 1);
}

// A bad header has to be noticed before anything is stored in the mesh, so each case also checks
// that values set beforehand survive the failed read.
TEST(Ms3dReader, RefusesFilesThatAreNotVersion4ModelsAndLeavesTheMeshAlone) {
    struct Case {
        const char* what;
        std::string identifier;
        int32_t version;
        long keepBytes; // -1: the whole file
    } cases[] = {
        {"version 3", "MS3D000000", 3, -1},
        {"version 5", "MS3D000000", 5, -1},
        {"wrong identifier", "MS3D000001", 4, -1},
        {"lower-case identifier", "ms3d000000", 4, -1},
        {"header cut inside the version", "MS3D000000", 4, 12},
        {"empty file", "MS3D000000", 4, 0},
    };
    for (const Case& c : cases) {
        ms3dtest::Model model = ms3dtest::triangleModel();
        model.identifier = c.identifier;
        model.version = c.version;
        std::string bytes = ms3dtest::build(model);
        // The header is 10 identifier bytes and a 4-byte version, so keeping 12 leaves half of the
        // version, and keeping 0 leaves an empty file.
        if (c.keepBytes >= 0) bytes.resize(static_cast<size_t>(c.keepBytes));
        Mesh mesh;
        // Two marks that differ from what a load would leave: a reader that reset the mesh or
        // stored a vertex count before refusing would change them.
        mesh.scale = 2.0f;
        mesh.vertexCount = 77;
        EXPECT_EQ(readBytes(bytes, mesh), 0) << c.what;
        EXPECT_EQ(mesh.vertexCount, 77u) << c.what;
        EXPECT_TRUE(mesh.vertices.empty()) << c.what;
        EXPECT_EQ(mesh.isMs3d, 0) << c.what;
        EXPECT_EQ(mesh.scale, 2.0f) << c.what;
    }
    Mesh mesh;
    // A path that cannot be opened gives the same 0 as a file that is refused.
    EXPECT_EQ(readMs3d(mesh, "/nonexistent/qmvector/model.ms3d"), 0);
}

// The blocks after the joints are optional. A file without them is a complete model, and the
// fields they would fill stay at zero or empty.
TEST(Ms3dReader, FileEndingAfterTheJointsLoadsWithoutBoneWeights) {
    ms3dtest::Model model = richModel();
    model.optionalBlocks = 0;
    Mesh mesh;
    ASSERT_EQ(readModel(model, mesh), 1);
    EXPECT_EQ(mesh.vertexCount, 3u);
    EXPECT_EQ(mesh.jointCount, 2u);
    for (const MeshVertex& v : mesh.vertices) {
        for (int k = 0; k < 3; ++k) {
            // Zero rather than the builder's -1, which would show that bone slots had been read
            // from somewhere.
            EXPECT_EQ(v.boneIds[k], 0);
            EXPECT_EQ(v.weights[k], 0);
        }
        EXPECT_EQ(v.extra, 0u);
    }
    // This single bone number belongs to the main vertex record, so it does not depend on the
    // extra block.
    EXPECT_EQ(mesh.vertices[1].boneId, 0);
    EXPECT_EQ(mesh.joints[1].comment, "");
    EXPECT_EQ(mesh.joints[0].colour[0], 0.0f);
    EXPECT_EQ(mesh.jointSize, 0.0f);
    EXPECT_EQ(mesh.modelComment, "");
}

// Each vertex extra layout keeps the joint colours and model extras after it in place.
TEST(Ms3dReader, VertexExtraSubVersionsKeepTheFollowingBlocksAligned) {
    // A vertex's extra record has 6 bytes in sub-version 1 (three bone numbers and three weights),
    // 10 in sub-version 2 (with extra) and 14 in sub-version 3 (with extra2). A wrong record size
    // would make the reader take the joint colours from the wrong place. In sub-version 1 there is
    // no extra value, so 0 is expected although the model holds 77.
    struct Case {
        int32_t subVersion;
        int8_t boneId0;
        uint8_t weight0;
        uint32_t extra;
    } cases[] = {
        {1, 1, 60, 0},
        {2, 1, 60, 77},
        {3, 1, 60, 77},
        {9, 0, 0, 0}, // not known: passed over without data
    };
    for (const Case& c : cases) {
        ms3dtest::Model model = richModel();
        model.vertexExtraSubVersion = c.subVersion;
        Mesh mesh;
        ASSERT_EQ(readModel(model, mesh), 1) << c.subVersion;
        EXPECT_EQ(mesh.vertices[1].boneIds[0], c.boneId0) << c.subVersion;
        EXPECT_EQ(mesh.vertices[1].weights[0], c.weight0) << c.subVersion;
        EXPECT_EQ(mesh.vertices[1].extra, c.extra) << c.subVersion;
        // From here on the values come from the blocks behind the vertex extras, and are the same
        // whatever the sub-version.
        EXPECT_EQ(mesh.joints[0].colour[0], 1.0f) << c.subVersion;
        EXPECT_EQ(mesh.joints[1].colour[1], 1.0f) << c.subVersion;
        EXPECT_EQ(mesh.jointSize, 2.0f) << c.subVersion;
        EXPECT_EQ(mesh.transparencyMode, 1) << c.subVersion;
        EXPECT_EQ(mesh.alphaRef, 0.75f) << c.subVersion;
    }
}

// An unknown comment layout costs the comments and whatever is derived from them, but not the
// blocks that follow.
TEST(Ms3dReader, UnknownCommentSubVersionIsPassedOver) {
    ms3dtest::Model model = richModel();
    model.commentSubVersion = 2;
    Mesh mesh;
    ASSERT_EQ(readModel(model, mesh), 1);
    EXPECT_EQ(mesh.groups[1].comment, "");
    // The normal map name is parsed from the material comment, so it is lost together with the
    // comment.
    EXPECT_EQ(mesh.materials[1].normalMapName, "");
    EXPECT_EQ(mesh.vertices[1].extra, 77u);
    EXPECT_EQ(mesh.joints[1].colour[1], 1.0f);
    EXPECT_EQ(mesh.alphaRef, 0.75f);
}

TEST(Ms3dReader, MaterialCommentTags) {
    const std::string longName(200, 'n');
    // The cases fix how tags are parsed. The first tag must open the comment and each further one
    // must follow directly, so text before it or a line feed between two ends the search. A tag
    // without its closing mark gives nothing. Of two equal tags the last counts. Tags match by
    // their beginning, so normalmap works as normal. The name drops the tilde, the tab and the
    // 0x7f byte: a~b, tab, c becomes abc. A null normal stands for longName.
    struct Case {
        std::string comment;
        const char* normal;
        const char* specular;
        const char* environment;
    } cases[] = {
        {"<mat:normal rock_n.bmp><mat:specular rock_s.bmp>", "rock_n.bmp", "rock_s.bmp", ""},
        {"<mat:normal rock_n.bmp>\n<mat:specular rock_s.bmp>", "rock_n.bmp", "", ""},
        {"plain words and no closing mark", "", "", ""},
        {"<mat:normal rock_n.bmp", "", "", ""},
        {"note<mat:normal rock_n.bmp>", "", "", ""},
        {"<mat:environment sky.bmp>", "", "", "sky.bmp"},
        {"<mat:specular a~b\tc\x7f.bmp>", "", "abc.bmp", ""},
        {"<mat:normal>", "", "", ""},
        {"<mat:specular one.bmp><mat:specular two.bmp>", "", "two.bmp", ""},
        {"<mat:normalmap x.bmp>", "x.bmp", "", ""},
        {"<mat:normal " + longName + ">", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        ms3dtest::Model model = ms3dtest::triangleModel();
        model.materials.resize(1);
        model.materials[0].comment = c.comment;
        Mesh mesh;
        ASSERT_EQ(readModel(model, mesh), 1) << c.comment;
        const Material& m = mesh.materials[0];
        // Parsing leaves the stored text as it was, whether or not a tag was found in it.
        EXPECT_EQ(m.comment, c.comment);
        if (c.normal)
            EXPECT_EQ(m.normalMapName, c.normal) << c.comment;
        else
            EXPECT_EQ(m.normalMapName, longName) << c.comment; // a file name is kept whole
        EXPECT_EQ(m.specularMapName, c.specular) << c.comment;
        EXPECT_EQ(m.environmentMapName, c.environment) << c.comment;
    }
}

TEST(Ms3dReader, KeyTimesBecomeFrameNumbers) {
    // A rate below 1 or not a number is replaced by 1. A key at 0.5 s thus becomes frame 12 at a
    // rate of 24, but 0.5 for file rates of 0, 0.5, -3 or NaN, where time and frame number are
    // then the same.
    struct Case {
        float fileFps;
        float animFps;
        float keyFrame; // of a key at 0.5 s
    } cases[] = {
        {24.0f, 24.0f, 12.0f}, {30.0f, 30.0f, 15.0f}, {0.0f, 1.0f, 0.5f},
        {0.5f, 1.0f, 0.5f},    {-3.0f, 1.0f, 0.5f},   {NAN, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        ms3dtest::Model model = ms3dtest::triangleModel();
        model.fps = c.fileFps;
        model.joints.resize(1);
        model.joints[0].rotationKeys = {{0.5f, 0.1f, 0.2f, 0.3f}};
        model.joints[0].translationKeys = {{0.5f, 1, 2, 3}};
        Mesh mesh;
        ASSERT_EQ(readModel(model, mesh), 1) << c.fileFps;
        EXPECT_EQ(mesh.animFps, c.animFps) << c.fileFps;
        EXPECT_EQ(mesh.joints[0].rotationKeys[0].frame, c.keyFrame) << c.fileFps;
        // Only the key's time is scaled; its values pass through unchanged.
        EXPECT_EQ(mesh.joints[0].rotationKeys[0].x, 0.1f) << c.fileFps;
        EXPECT_EQ(mesh.joints[0].translationKeys[0].frame, c.keyFrame) << c.fileFps;
        EXPECT_EQ(mesh.joints[0].translationKeys[0].z, 3.0f) << c.fileFps;
    }
}

TEST(Ms3dReader, FaceMaterialComesFromItsGroup) {
    // Group and face are checked apart because they can differ. An unusable group material is
    // stored as -1 and its faces get -1 too, but a face with an unknown group gets -1 while group
    // 0 keeps its material 1.
    struct Case {
        const char* what;
        int8_t groupMaterial;
        uint8_t faceGroup;
        int32_t faceMaterial;
        int8_t storedGroupMaterial;
    } cases[] = {
        {"group with material 1", 1, 0, 1, 1},
        {"group without material", -1, 0, -1, -1},
        {"group material beyond the list", 2, 0, -1, -1},
        {"group material below -1", -7, 0, -1, -1},
        {"face group beyond the list", 1, 3, -1, 1},
    };
    for (const Case& c : cases) {
        ms3dtest::Model model = ms3dtest::triangleModel();
        // With two materials the valid numbers are 0 and 1, so the 2 in the table is the first one
        // past the end.
        model.materials.resize(2);
        model.groups[0].material = c.groupMaterial;
        model.triangles[0].group = c.faceGroup;
        Mesh mesh;
        ASSERT_EQ(readModel(model, mesh), 1) << c.what;
        EXPECT_EQ(mesh.faces[0].materialIndex, c.faceMaterial) << c.what;
        EXPECT_EQ(mesh.groups[0].materialIndex, c.storedGroupMaterial) << c.what;
    }
}

// A model cut at any length never reads past its end: with all main blocks it loads, with
// fewer it is refused.
TEST(Ms3dReader, TrianglesNamingAMissingVertexAreSkippedAndToldOnce) {
    // Four triangles over three vertices; the second and fourth name vertices 7 and 3,
    // which a list of three (0 to 2) does not hold.
    ms3dtest::Model model = ms3dtest::triangleModel();
    model.triangles.resize(4);
    // Vertex 7 comes first in file order, ahead of the 3 in the last triangle, so it is the one
    // the message has to name.
    model.triangles[1].vertices[2] = 7;
    model.triangles[2].vertices[0] = 2;
    model.triangles[2].vertices[2] = 0;
    // A mark that identifies this triangle after loading, when its number has changed from 2 to 1.
    model.triangles[2].s[1] = 0.5f;
    model.triangles[3].vertices[1] = 3;
    model.groups.resize(2);
    // Each group lists one triangle that is kept and one that is skipped. After loading, {0, 1}
    // has become {0}. {3, 2} has become {1}: the 3 is gone and triangle 2 goes by its new face
    // number.
    model.groups[0].triangles = {0, 1};
    model.groups[1].triangles = {3, 2};
    char* text = nullptr;
    size_t size = 0;
    // open_memstream sets text and size when the stream is flushed or closed, so neither is used
    // before the fclose below. The buffer then belongs to the caller and is freed once copied.
    FILE* messages = open_memstream(&text, &size);
    setReportStream(messages);
    Mesh mesh;
    // The result is kept and asserted only after the report stream is restored and closed, because
    // a failing ASSERT leaves the test at once and would skip that clean-up.
    const int loaded = readModel(model, mesh);
    setReportStream(nullptr);
    std::fclose(messages);
    const std::string said(text, size);
    std::free(text);
    ASSERT_EQ(loaded, 1);
    // The file's triangles 0 and 2 are kept, as faces 0 and 1, and the groups name them so.
    ASSERT_EQ(mesh.faceCount, 2u);
    ASSERT_EQ(mesh.faces.size(), 2u);
    EXPECT_EQ(mesh.faces[1].vertexIndex[0], 2u);
    EXPECT_EQ(mesh.faces[1].vertexIndex[2], 0u);
    EXPECT_EQ(mesh.faces[1].s[1], 0.5f);
    EXPECT_EQ(mesh.groups[0].faceIndices, std::vector<uint32_t>({0}));
    EXPECT_EQ(mesh.groups[1].faceIndices, std::vector<uint32_t>({1}));
    EXPECT_EQ(mesh.groups[1].faceCount, 1u);
    const std::string tail = "/model.ms3d: 2 triangles skipped, naming what the file does not "
                             "hold (the first names vertex 7 of a list of 3)\n";
    // Finding the prefix at position 0 means that the text starts with it. The temporary folder's
    // path follows and changes from run to run, so only the start and the end of the message are
    // compared.
    EXPECT_EQ(said.rfind("qmvector: ", 0), 0u) << said;
    // Without this check, a shorter message would make the subtraction below wrap around and
    // substr throw.
    ASSERT_GE(said.size(), tail.size());
    EXPECT_EQ(said.substr(said.size() - tail.size()), tail);
    EXPECT_EQ(said.find('\n'), said.size() - 1); // one line
}

TEST(Ms3dReader, TruncatedAtEveryLength) {
    ms3dtest::Layout layout;
    const std::string whole = ms3dtest::build(richModel(), &layout);
    for (size_t n = 0; n <= whole.size(); ++n) {
        Mesh mesh;
        const int ok = readBytes(whole.substr(0, n), mesh);
        // mainEnd is where the joints end. Any shorter file is refused, and any cut at or after it
        // loads, even in the middle of an optional block.
        ASSERT_EQ(ok, n >= layout.mainEnd ? 1 : 0) << n;
        if (ok) {
            ASSERT_EQ(mesh.vertexCount, 3u);
            // The translation key of the second joint is the last thing stored in the main blocks,
            // so it shows that they were read to their end.
            ASSERT_EQ(mesh.joints[1].translationKeys[0].x, 3.0f);
        }
    }
}

// Each case builds the rich model, changes its bytes at offsets taken from Layout and reads the
// result. Damage that makes a main block run past the end gives 0. A wrong reference or a damaged
// optional block loses only what it touches, and the model still loads.
TEST(Ms3dReader, DamagedFiles) {
    using Patch = std::function<void(std::string&, const ms3dtest::Layout&)>;
    using Check = std::function<void(const Mesh&)>;
    // Offset of the rotation key count inside a joint record.
    const size_t keyCountAt = 1 + 32 + 32 + 12 + 12;
    // Offset of a group's first triangle number inside its record.
    const size_t groupTriangleAt = 1 + 32 + 2;
    // The trailing blocks written by hand after the main blocks.
    auto tail = [](std::function<void(ms3dtest::Bytes&)> write) {
        return [write](std::string& b, const ms3dtest::Layout& at) {
            b.resize(at.mainEnd);
            ms3dtest::Bytes w;
            write(w);
            b += w.data;
        };
    };
    // A comment entry is the index of its owner, the length and then the text without a closing
    // zero.
    auto comment = [](ms3dtest::Bytes& w, int32_t index, const std::string& text) {
        w.i32(index);
        w.i32(static_cast<int32_t>(text.size()));
        w.raw(text);
    };
    struct Case {
        const char* what;
        Patch patch;
        int result;
        Check check;
    } cases[] = {
        {"vertex count past the end",
         [](std::string& b, const ms3dtest::Layout& at) {
             // 65535 is the highest 16-bit count, and this small file could never hold that many
             // records.
             ms3dtest::putU16(b, at.vertexCount, 65535);
         },
         0, nullptr},
        {"triangle count past the end",
         [](std::string& b, const ms3dtest::Layout& at) {
             ms3dtest::putU16(b, at.triangleCount, 65535);
         },
         0, nullptr},
        {"group count past the end",
         [](std::string& b, const ms3dtest::Layout& at) {
             ms3dtest::putU16(b, at.groupCount, 65535);
         },
         0, nullptr},
        {"group triangle count past the end",
         [](std::string& b, const ms3dtest::Layout& at) {
             // 33 is the flag byte and the 32 name bytes, so this is the triangle count of group
             // 0, which was 0.
             ms3dtest::putU16(b, at.firstGroup + 33, 65535);
         },
         0, nullptr},
        {"material count past the end",
         [](std::string& b, const ms3dtest::Layout& at) {
             ms3dtest::putU16(b, at.materialCount, 65535);
         },
         0, nullptr},
        {"joint count past the end",
         [](std::string& b, const ms3dtest::Layout& at) {
             ms3dtest::putU16(b, at.jointCount, 65535);
         },
         0, nullptr},
        {"key count past the end",
         [=](std::string& b, const ms3dtest::Layout& at) {
             ms3dtest::putU16(b, at.firstJoint + keyCountAt, 65535);
         },
         0, nullptr},
        {"triangle vertex beyond the vertex list: the triangle is skipped",
         [](std::string& b, const ms3dtest::Layout& at) {
             // A triangle record starts with 2 bytes of flags, so 4 is the second corner. The
             // value 3 is the first one beyond vertices 0 to 2.
             ms3dtest::putU16(b, at.firstTriangle + 4, 3);
         },
         1,
         [](const Mesh& m) {
             EXPECT_EQ(m.faceCount, 0u);
             EXPECT_TRUE(m.faces.empty());
             EXPECT_TRUE(m.groups[1].faceIndices.empty()); // it listed the skipped one
             EXPECT_EQ(m.groups[1].faceCount, 0u);
         }},
        {"group triangle beyond the triangle list",
         [=](std::string& b, const ms3dtest::Layout& at) {
             // group 0 is empty: its record is 36 bytes
             ms3dtest::putU16(b, at.firstGroup + 36 + groupTriangleAt, 1);
         },
         1,
         [](const Mesh& m) {
             // The patch writes 1 at 36 + 35 = 71 bytes after firstGroup, which is the single
             // entry of group 1, while the file holds only triangle 0. The entry is dropped and
             // the count follows the list.
             EXPECT_EQ(m.groups[1].faceCount, 0u);
             EXPECT_TRUE(m.groups[1].faceIndices.empty());
         }},
        {"comments for entries that are not there", tail([=](ms3dtest::Bytes& w) {
             // The comment block starts with its sub-version, 1. Then come counted lists for
             // groups, materials and joints, and last a flag for the model comment.
             w.i32(1);
             w.i32(2); // groups
             comment(w, -1, "a");
             comment(w, 2, "b");
             w.i32(1); // materials
             comment(w, 5, "x");
             w.i32(2); // joints
             comment(w, 1, "c");
             comment(w, -100, "d");
             w.i32(0);
         }),
         1,
         [](const Mesh& m) {
             EXPECT_EQ(m.groups[0].comment, "");
             EXPECT_EQ(m.groups[1].comment, "");
             EXPECT_EQ(m.materials[0].comment, "");
             EXPECT_EQ(m.materials[1].comment, "");
             EXPECT_EQ(m.joints[0].comment, "");
             EXPECT_EQ(m.joints[1].comment, "c"); // index 1 is there
         }},
        {"comment longer than the file", tail([](ms3dtest::Bytes& w) {
             w.i32(1);
             w.i32(1);
             w.i32(1);
             // The entry claims 1000 bytes for group 1, but only 3 follow. No part of the text is
             // kept, and the main blocks stay loaded.
             w.i32(1000);
             w.raw("abc");
         }),
         1,
         [](const Mesh& m) {
             EXPECT_EQ(m.groups[1].comment, "");
             EXPECT_EQ(m.vertexCount, 3u);
         }},
        {"negative comment length: no block after it is read", tail([](ms3dtest::Bytes& w) {
             w.i32(1);
             w.i32(1);
             w.i32(1);
             // A negative length gives no place where the next entry would start, so reading stops
             // here altogether.
             w.i32(-5);
             for (int k = 0; k < 12; ++k) w.i32(3); // would be a vertex extra block
         }),
         1,
         [](const Mesh& m) {
             EXPECT_EQ(m.groups[1].comment, "");
             // Had the reader gone on, the threes would have passed for a vertex extra block and
             // its bone numbers.
             EXPECT_EQ(m.vertices[1].boneIds[0], 0);
         }},
        {"comment count far beyond the file", tail([=](ms3dtest::Bytes& w) {
             w.i32(1);
             // The count is not used up front: entries are read until the data ends, so the one
             // that is there still reaches group 1.
             w.i32(0x7fffffff);
             comment(w, 1, "g");
         }),
         1, [](const Mesh& m) { EXPECT_EQ(m.groups[1].comment, "g"); }},
        {"model comment longer than the file", tail([](ms3dtest::Bytes& w) {
             w.i32(1);
             w.i32(0);
             w.i32(0);
             w.i32(0);
             // The flag says that a model comment follows. It claims 50 bytes and has 5.
             w.i32(1);
             w.i32(50);
             w.raw("short");
         }),
         1, [](const Mesh& m) { EXPECT_EQ(m.modelComment, ""); }},
        {"vertex extra cut inside the second vertex",
         [](std::string& b, const ms3dtest::Layout& at) { b.resize(at.vertexExtra + 4 + 14 + 5); },
         1,
         [](const Mesh& m) {
             // The cut keeps the 4-byte sub-version, the whole 14-byte record of vertex 0 and 5
             // bytes of the next. A record is used whole or not at all.
             EXPECT_EQ(m.vertices[0].boneIds[0], -1); // the builder's default, read
             EXPECT_EQ(m.vertices[1].boneIds[0], 0);  // cut short: left zero
             EXPECT_EQ(m.vertices[1].extra, 0u);
         }},
        {"model extra cut short",
         [](std::string& b, const ms3dtest::Layout& at) { b.resize(at.modelExtra + 4 + 8); }, 1,
         [](const Mesh& m) {
             // The 8 bytes left after the sub-version would cover jointSize, yet it stays zero:
             // this block is also taken as a whole. The joint colours before it are kept.
             EXPECT_EQ(m.jointSize, 0.0f);
             EXPECT_EQ(m.joints[1].colour[1], 1.0f);
         }},
    };
    for (const Case& c : cases) {
        ms3dtest::Layout layout;
        // Built anew for each case, since the patch changes the bytes in place.
        std::string bytes = ms3dtest::build(richModel(), &layout);
        c.patch(bytes, layout);
        Mesh mesh;
        ASSERT_EQ(readBytes(bytes, mesh), c.result) << c.what;
        // The refused cases have a null check, which makes an empty function that must not be
        // called.
        if (c.check) {
            SCOPED_TRACE(c.what);
            c.check(mesh);
        }
    }
}

TEST(Ms3dReader, TextureNamesFillingTheirFieldAreCutToText) {
    ms3dtest::Model model = ms3dtest::triangleModel();
    model.materials.resize(1);
    // 40 characters are more than the 32-byte name field holds, while the other texts fill their
    // fields exactly and leave no room for a closing zero.
    model.materials[0].name = std::string(40, 'm');
    model.materials[0].texture = std::string(128, 't');
    model.materials[0].alphaMap = std::string(128, 'a');
    model.groups[0].name = std::string(32, 'g');
    Mesh mesh;
    ASSERT_EQ(readModel(model, mesh), 1);
    // The last byte of a full field gives way to the closing zero, so 128 characters become 127
    // and 32 become 31.
    EXPECT_EQ(std::string(mesh.materials[0].diffuseMapName), std::string(127, 't'));
    EXPECT_EQ(std::string(mesh.materials[0].alphaMapName), std::string(127, 'a'));
    EXPECT_EQ(std::string(mesh.materials[0].name), std::string(31, 'm'));
    EXPECT_EQ(std::string(mesh.groups[0].name), std::string(31, 'g'));
}

TEST(Ms3dReader, RealModelsAgreeWithTheirOwnCounts) {
    const std::string dir = testutil::testdataDir();
    // GTEST_SKIP leaves the test at once, so nothing below runs with an empty folder name.
    if (dir.empty()) GTEST_SKIP() << "no test data folder";
    struct Case {
        const char* file;
        uint32_t vertices, triangles, groups, materials, joints;
        int32_t totalFrames;
        int32_t group0Material, group1Material;
    } cases[] = {
        {"ms3d/Wuson.ms3d", 2117, 3732, 1, 0, 0, 30, -1, -1},
        {"ms3d/twospheres.ms3d", 124, 240, 2, 0, 0, 30, -1, -1},
        {"ms3d/twospheres_withmats.ms3d", 124, 240, 2, 2, 0, 30, 1, 0},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.file;
        Mesh mesh;
        ASSERT_EQ(readMs3d(mesh, path.c_str()), 1) << c.file;
        EXPECT_EQ(mesh.vertexCount, c.vertices) << c.file;
        EXPECT_EQ(mesh.faceCount, c.triangles) << c.file;
        EXPECT_EQ(mesh.groupCount, c.groups) << c.file;
        EXPECT_EQ(mesh.materialCount, c.materials) << c.file;
        EXPECT_EQ(mesh.jointCount, c.joints) << c.file;
        EXPECT_EQ(mesh.totalFrames, c.totalFrames) << c.file;
        EXPECT_EQ(mesh.animFps, 24.0f) << c.file;
        EXPECT_EQ(mesh.modelComment, "") << c.file;
        EXPECT_EQ(mesh.groups[0].materialIndex, c.group0Material) << c.file;
        // The one-group model has no second group to look at; its -1 in the last column is only a
        // filler.
        if (c.groups > 1) {
            EXPECT_EQ(mesh.groups[1].materialIndex, c.group1Material) << c.file;
        }
        // The model extra closes the file: the reader reached it in step with the blocks
        // before it.
        const std::string bytes = testutil::readFile(path);
        // Guards the offsets below, which would otherwise point in front of the data.
        ASSERT_GE(bytes.size(), 12u) << c.file;
        float jointSize, alphaRef;
        int32_t transparencyMode;
        // The last 12 bytes are jointSize, transparencyMode and alphaRef, 4 bytes each. They are
        // copied rather than cast because they may lie at an unaligned address.
        std::memcpy(&jointSize, bytes.data() + bytes.size() - 12, 4);
        std::memcpy(&transparencyMode, bytes.data() + bytes.size() - 8, 4);
        std::memcpy(&alphaRef, bytes.data() + bytes.size() - 4, 4);
        EXPECT_EQ(mesh.jointSize, jointSize) << c.file;
        EXPECT_EQ(mesh.transparencyMode, transparencyMode) << c.file;
        EXPECT_EQ(mesh.alphaRef, alphaRef) << c.file;
        // every face takes its group's material
        for (const MeshFace& f : mesh.faces) {
            // Has to pass before the next line uses the number as an index.
            ASSERT_LT(f.groupIndex, mesh.groupCount) << c.file;
            ASSERT_EQ(f.materialIndex, mesh.groups[f.groupIndex].materialIndex) << c.file;
        }
    }
}

} // namespace
