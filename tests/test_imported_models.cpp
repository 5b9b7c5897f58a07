// Models read through the importer: real files of every format against figures read from
// the files themselves, glTF textures external and embedded, skins that move, damaged files,
// and shots of qmvector-render that show each model; an OBJ of v/vt faces with a checker.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/assimp_reader.h"
#include "assets/texture_cache.h"
#include "bmp_builder.h"
#include "core/mesh_loader.h"
#include "math/vecmath.h"
#include "picture.h"
#include "platform/file_io.h"
#include "svg_points.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"

namespace {

using testutil::readFile;
using testutil::runRender;

const std::string kModels = "/usr/share/assimp/models";

bool haveModels() {
    return std::filesystem::exists(kModels + "/glTF2/BoxTextured-glTF/BoxTextured.gltf");
}

// What a file says of itself, read here without the importer: triangles (a polygon of n
// corners counts n - 2) and the box of its positions (hasBox false where not read).
struct Figures {
    uint32_t triangles = 0;
    bool hasBox = false;
    float lo[3] = {1e30f, 1e30f, 1e30f};
    float hi[3] = {-1e30f, -1e30f, -1e30f};
    void extend(const float* p) {
        hasBox = true;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
};

// Binary STL: the triangle count at byte 80, then 50 bytes a triangle (normal, 3 corners).
Figures binaryStl(const std::string& bytes) {
    Figures f;
    uint32_t n = 0;
    std::memcpy(&n, bytes.data() + 80, 4);
    f.triangles = n;
    for (uint32_t t = 0; t < n; ++t)
        for (int c = 0; c < 3; ++c) {
            float p[3];
            std::memcpy(p, bytes.data() + 84 + 50 * size_t(t) + 12 + 12 * c, 12);
            f.extend(p);
        }
    return f;
}

// ASCII STL: one "facet" a triangle, the corners on "vertex" lines.
Figures asciiStl(const std::string& text) {
    Figures f;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == "facet") ++f.triangles;
        if (word == "vertex") {
            float p[3];
            in >> p[0] >> p[1] >> p[2];
            f.extend(p);
        }
    }
    return f;
}

// OFF and ASCII PLY: a vertex count and a face count, then the vertices (x y z first) and
// the faces (corner count first).
Figures countedLists(std::istream& in, uint32_t vertices, uint32_t faces) {
    Figures f;
    std::string line;
    for (uint32_t v = 0; v < vertices && std::getline(in, line);) {
        std::istringstream l(line);
        float p[3];
        if (!(l >> p[0] >> p[1] >> p[2])) continue; // a blank or comment line
        f.extend(p);
        ++v;
    }
    for (uint32_t i = 0; i < faces && std::getline(in, line);) {
        std::istringstream l(line);
        uint32_t n = 0;
        if (!(l >> n)) continue;
        f.triangles += n - 2;
        ++i;
    }
    return f;
}

Figures off(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::getline(in, line); // OFF
    uint32_t vertices = 0, faces = 0;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        if (l >> vertices >> faces) break;
    }
    return countedLists(in, vertices, faces);
}

Figures asciiPly(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    uint32_t vertices = 0, faces = 0;
    while (std::getline(in, line) && line.compare(0, 10, "end_header") != 0) {
        std::istringstream l(line);
        std::string a, b;
        uint32_t n = 0;
        if (l >> a >> b >> n && a == "element") (b == "vertex" ? vertices : faces) = n;
    }
    return countedLists(in, vertices, faces);
}

// 3DS: the chunk tree (id 2 bytes, length 4 bytes with its header); the face lists (0x4120)
// of every object (0x4000, after its name) of the editor chunk (0x3D3D) of the main chunk.
uint32_t faceChunks(const std::string& d, size_t at, size_t end) {
    uint32_t total = 0;
    while (at + 6 <= end) {
        const uint16_t id = uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
        uint32_t length = 0;
        std::memcpy(&length, d.data() + at + 2, 4);
        if (length < 6 || at + length > end) break;
        if (id == 0x4D4D || id == 0x3D3D || id == 0x4100)
            total += faceChunks(d, at + 6, at + length);
        if (id == 0x4000) total += faceChunks(d, d.find('\0', at + 6) + 1, at + length);
        if (id == 0x4120) total += uint8_t(d[at + 6]) | uint8_t(d[at + 7]) << 8;
        at += length;
    }
    return total;
}

Figures threeDs(const std::string& bytes) {
    Figures f;
    f.triangles = faceChunks(bytes, 0, bytes.size());
    return f;
}

// COLLADA polylists: each <vcount> number is one polygon's corner count.
Figures collada(const std::string& text) {
    Figures f;
    for (size_t at = text.find("<vcount>"); at != std::string::npos;
         at = text.find("<vcount>", at + 1)) {
        std::istringstream in(text.substr(at + 8, text.find("</vcount>", at) - at - 8));
        uint32_t n = 0;
        while (in >> n) f.triangles += n - 2;
    }
    return f;
}

// DirectX text: "Mesh name {", the vertex count and its lines, the face count and its lines
// "n;i,j,k,...;".
Figures directX(const std::string& text) {
    Figures f;
    std::istringstream in(text.substr(text.find("Mesh ")));
    std::string line;
    std::getline(in, line);
    uint32_t vertices = 0, faces = 0;
    char semicolon = 0;
    in >> vertices >> semicolon;
    std::getline(in, line);
    for (uint32_t v = 0; v < vertices && std::getline(in, line); ++v) {
        float p[3];
        if (std::sscanf(line.c_str(), " %f; %f; %f;", &p[0], &p[1], &p[2]) == 3) f.extend(p);
    }
    in >> faces >> semicolon;
    std::getline(in, line);
    for (uint32_t i = 0; i < faces && std::getline(in, line); ++i)
        f.triangles += std::stoul(line) - 2;
    return f;
}

Figures byHand(uint32_t triangles, float lo, float hi) {
    Figures f;
    f.triangles = triangles;
    const float a[3] = {lo, lo, lo}, b[3] = {hi, hi, hi};
    f.extend(a);
    f.extend(b);
    return f;
}

class ImportedModels : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveModels()) GTEST_SKIP() << "assimp-testmodels is not installed";
        createTextureCache(testTextures);
        loadCount = 0;
        // The programs' own output goes beside the folder they run in: a folder of this
        // test's own.
        dir = testutil::makeTempDir() + "/work";
        std::filesystem::create_directory(dir);
        ASSERT_EQ(getcwd(previous, sizeof previous), previous);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        workingDir = makeWorkingDir();
    }
    void TearDown() override {
        if (previous[0]) {
            ASSERT_EQ(chdir(previous), 0);
        }
    }
    int load(Mesh& mesh, const std::string& path) {
        SceneObject o{};
        o.scale = 1.0f;
        return loadMesh(mesh, testTextures, workingDir.c_str(), path, o, 0xFF000000u, loadCount);
    }
    std::string dir, workingDir;
    char previous[4096] = {};
    int32_t loadCount = 0;
};

TEST_F(ImportedModels, RealFilesGiveTheirOwnFacesAndBounds) {
    const struct {
        const char* file;
        Figures (*figures)(const std::string& bytes); // null: the hand figures below
        Figures hand;
    } cases[] = {
        {"STL/Spider_binary.stl", binaryStl, {}},
        {"STL/Spider_ascii.stl", asciiStl, {}},
        {"OFF/Wuson.off", off, {}},
        {"PLY/cube.ply", asciiPly, {}},
        {"3DS/fels.3ds", threeDs, {}},
        {"Collada/duck.dae", collada, {}},
        {"X/test.x", directX, {}},
        // The glTF box: its index accessor counts 36 (12 triangles), its position accessor
        // runs from -0.5 to 0.5 on every axis; the node's matrix swaps y and z, which keeps
        // that box.
        {"glTF2/BoxTextured-glTF/BoxTextured.gltf", nullptr, byHand(12, -0.5f, 0.5f)},
        {"glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf", nullptr, byHand(12, -0.5f, 0.5f)},
        {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", nullptr, byHand(12, -0.5f, 0.5f)},
        // A cube of six quads: twelve triangles.
        {"FBX/box.fbx", nullptr, byHand(12, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = kModels + "/" + c.file;
        Figures want = c.figures ? c.figures(readFile(path)) : c.hand;
        if (!c.figures && std::strstr(c.file, "fbx")) want.hasBox = false;
        static Mesh mesh;
        mesh = Mesh{};
        ASSERT_EQ(load(mesh, path), 1);
        EXPECT_GT(want.triangles, 0u);
        EXPECT_EQ(mesh.faceCount, want.triangles);
        EXPECT_EQ(mesh.faces.size(), want.triangles);
        for (const MeshFace& f : mesh.faces) {
            ASSERT_TRUE(f.cornerCount == 3 || f.cornerCount == 4);
            for (int k = 0; k < f.cornerCount; ++k) ASSERT_LT(f.vertexIndex[k], mesh.vertexCount);
            ASSERT_LT(size_t(f.materialIndex), mesh.materials.size());
        }
        if (!want.hasBox) continue;
        // x is mirrored, as the OBJ reader mirrors it.
        const float tolerance = 1e-4f * (want.hi[1] - want.lo[1]);
        EXPECT_NEAR(mesh.boundsMin[0], -want.hi[0], tolerance);
        EXPECT_NEAR(mesh.boundsMax[0], -want.lo[0], tolerance);
        for (int k = 1; k < 3; ++k) {
            EXPECT_NEAR(mesh.boundsMin[k], want.lo[k], tolerance) << "axis " << k;
            EXPECT_NEAR(mesh.boundsMax[k], want.hi[k], tolerance) << "axis " << k;
        }
    }
}

// The three forms of one glTF box name one picture: beside the file, in a data URI, in the
// binary chunk. All three must give the same texels, and not the grey of a missing picture.
TEST_F(ImportedModels, GltfTexturesExternalAndEmbeddedAreTheSamePicture) {
    const char* forms[] = {"glTF2/BoxTextured-glTF/BoxTextured.gltf",
                           "glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf",
                           "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"};
    static Mesh meshes[3];
    std::vector<uint32_t> first;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(forms[i]);
        ASSERT_EQ(load(meshes[i], kModels + "/" + forms[i]), 1);
        ASSERT_FALSE(meshes[i].faces.empty());
        const size_t material = size_t(meshes[i].faces[0].materialIndex);
        ASSERT_LT(material, meshes[i].materialMaps.size());
        const MaterialMaps& maps = meshes[i].materialMaps[material];
        const int side = 2 << maps.sizeIndex[kDiffuseMap];
        const uint32_t* texels = maps.maps[kDiffuseMap];
        std::vector<uint32_t> picture(texels, texels + size_t(side) * size_t(side));
        std::vector<uint32_t> distinct = picture;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        // The logo has blue, green, white and grey, and their blends.
        EXPECT_GT(distinct.size(), 16u);
        if (i == 0)
            first = picture;
        else
            EXPECT_TRUE(picture == first);
        // Texture coordinates come with the faces: not all corners at (0, 0).
        bool someCoordinate = false;
        for (const MeshFace& f : meshes[i].faces)
            for (int k = 0; k < f.cornerCount; ++k) someCoordinate |= f.s[k] != 0 || f.t[k] != 0;
        EXPECT_TRUE(someCoordinate);
    }
}

// The skin of simple_skin.gltf: two joints, one rotation channel with keys every 0.5 s up to
// 5.5 s; the key at 2.5 s is the identity. At 12 frames a second the animation runs 66 frames.
TEST_F(ImportedModels, AGltfSkinBecomesJointsWithTheFilesKeys) {
    static Mesh mesh;
    ASSERT_EQ(load(mesh, kModels + "/glTF2/simple_skin/simple_skin.gltf"), 1);
    EXPECT_EQ(mesh.faceCount, 8u); // 24 indices
    EXPECT_EQ(mesh.vertexCount, 10u);
    EXPECT_EQ(mesh.totalFrames, 66);
    EXPECT_EQ(mesh.animFps, 12.0f);
    ASSERT_GE(mesh.jointCount, 1u);
    for (const Joint& j : mesh.joints) {
        ASSERT_EQ(j.rotationKeys.size(), 12u);
        ASSERT_EQ(j.rotationQuats.size(), 12u);
        EXPECT_EQ(j.rotationKeys[5].frame, 30.0f);
        EXPECT_EQ(j.rotationKeys[11].frame, 66.0f);
    }
    ASSERT_EQ(mesh.influences.size(), mesh.vertices.size());
    for (const VertexInfluences& v : mesh.influences) {
        float sum = 0;
        for (int k = 0; k < v.count; ++k) {
            ASSERT_GE(v.bones[k], 0);
            ASSERT_LT(v.bones[k], int(mesh.jointCount));
            sum += v.weights[k];
        }
        EXPECT_NEAR(sum, 1.0f, 0.011f);
    }
}

// A triangle whose node the animation turns by 90 degrees about y between 0 and 1 s (keys
// (0, 0, 0, 1) and (0, 0.7071068, 0, 0.7071068)); no skin. It becomes one joint that all three
// vertices follow; mirrored on x, the turn is (0, -0.7071068, 0, 0.7071068), and the corner at
// x = 1 of the file, stored at (-1, 0, 0), is turned to (0, 0, -1) at frame 12 (1 s), where the
// file's own turn takes (1, 0, 0) to (0, 0, -1), which x's mirror leaves as it is.
TEST_F(ImportedModels, NodeAnimationWithoutASkinMovesTheWholeMesh) {
    // Positions (0,0,0) (1,0,0) (0,1,0); times 0 and 1; the two rotations: 76 bytes.
    const std::string buffer =
        "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAAAAAAAgD8AAAAAAAAAAAAAAAAAAIA/"
        "AAAAAPQENT8AAAAA9AQ1Pw==";
    testutil::writeFile(
        dir + "/turning.gltf",
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
        "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}]"
        ","
        "\"buffers\":[{\"uri\":\"data:application/octet-stream;base64," +
            buffer +
            "\",\"byteLength\":76}],"
            "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":36},"
            "{\"buffer\":0,\"byteOffset\":36,\"byteLength\":8},"
            "{\"buffer\":0,\"byteOffset\":44,\"byteLength\":32}],"
            "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\","
            "\"min\":[0,0,0],\"max\":[1,1,0]},"
            "{\"bufferView\":1,\"componentType\":5126,\"count\":2,\"type\":\"SCALAR\","
            "\"min\":[0],\"max\":[1]},"
            "{\"bufferView\":2,\"componentType\":5126,\"count\":2,\"type\":\"VEC4\"}],"
            "\"animations\":[{\"channels\":[{\"sampler\":0,\"target\":{\"node\":0,"
            "\"path\":\"rotation\"}}],\"samplers\":[{\"input\":1,\"output\":2,"
            "\"interpolation\":\"LINEAR\"}]}]}");
    static Mesh mesh;
    ASSERT_EQ(load(mesh, "turning.gltf"), 1);
    ASSERT_EQ(mesh.faceCount, 1u);
    ASSERT_EQ(mesh.jointCount, 1u);
    EXPECT_EQ(mesh.totalFrames, 12);
    const Joint& joint = mesh.joints[0];
    ASSERT_EQ(joint.rotationQuats.size(), 2u);
    EXPECT_EQ(joint.rotationKeys[1].frame, 12.0f);
    const Quaternion& q = joint.rotationQuats[1];
    EXPECT_NEAR(q.x, 0.0f, 1e-5f);
    EXPECT_NEAR(q.y, -0.7071068f, 1e-5f);
    EXPECT_NEAR(q.z, 0.0f, 1e-5f);
    EXPECT_NEAR(q.w, 0.7071068f, 1e-5f);
    int corner = -1;
    ASSERT_EQ(mesh.influences.size(), mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const MeshVertex& v = mesh.vertices[i];
        EXPECT_EQ(mesh.influences[i].count, 1);
        EXPECT_EQ(mesh.influences[i].bones[0], 0);
        EXPECT_EQ(mesh.influences[i].weights[0], 1.0f);
        if (v.position[0] == -1.0f) corner = int(i);
    }
    ASSERT_GE(corner, 0);
    Matrix34 turn;
    quaternionToMatrix(q, turn);
    float turned[3];
    rotateVector(mesh.vertices[size_t(corner)].position, turn, turned);
    EXPECT_NEAR(turned[0], 0.0f, 1e-5f);
    EXPECT_NEAR(turned[1], 0.0f, 1e-5f);
    EXPECT_NEAR(turned[2], -1.0f, 1e-5f);
}

// float-color.ply gives each of its three vertices the colour 0 0 1 (and no material of its
// own): the face is drawn in that blue.
TEST_F(ImportedModels, VertexColoursColourFacesWithoutAPicture) {
    static Mesh mesh;
    ASSERT_EQ(load(mesh, kModels + "/PLY/float-color.ply"), 1);
    ASSERT_EQ(mesh.faceCount, 1u);
    const size_t material = size_t(mesh.faces[0].materialIndex);
    ASSERT_LT(material, mesh.materials.size());
    EXPECT_EQ(mesh.materials[material].diffuseMapName, "0000ff");
    EXPECT_EQ(mesh.materialMaps[material].maps[kDiffuseMap][0], 0x0000FFu);
}

std::vector<std::pair<float, float>> svgPoints(const std::string& svg) {
    return svgpoints::shapePoints(svg);
}

// Frames 0, 15 and 30 (0, 1.25 and 2.5 s): the strip stands straight at 0 and 2.5 s (identity
// keys) and bends by 90 degrees at 1.25 s (between two keys of 90 degrees).
TEST_F(ImportedModels, AnAnimatedSkinMovesItsSvgPointsBetweenFrames) {
    const testutil::RunResult r =
        runRender(dir, {kModels + "/glTF2/simple_skin/simple_skin.gltf", "--frames", "3", "--every",
                        "15", "--cull", "none", "-o", "skin.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto straight = svgPoints(readFile(dir + "/skin0000.svg"));
    const auto bent = svgPoints(readFile(dir + "/skin0001.svg"));
    const auto again = svgPoints(readFile(dir + "/skin0002.svg"));
    ASSERT_FALSE(straight.empty());
    EXPECT_EQ(straight, again);
    EXPECT_NE(straight, bent);
}

// A shot of each format's model through qmvector-render: it fills the frame (framed to
// 0.9 of it) and is drawn in more than one shade.
TEST_F(ImportedModels, QmvectorRenderFramesEveryFormat) {
    const char* files[] = {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                           "STL/Spider_binary.stl",
                           "PLY/cube.ply",
                           "3DS/fels.3ds",
                           "FBX/spider.fbx",
                           "Collada/duck.dae",
                           "OFF/Wuson.off",
                           "X/test.x"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const testutil::RunResult r =
            runRender(dir, {kModels + "/" + file, "-o", "shot.svg", "--png", "shot.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Nothing is said but the textures a file names and does not carry (spider.fbx names
        // pictures on the drive of the machine that made it).
        std::istringstream said(r.err);
        for (std::string line; std::getline(said, line);)
            EXPECT_NE(line.find("No such file or directory (drawn grey)"), std::string::npos)
                << line;
        EXPECT_GT(svgPoints(readFile(dir + "/shot.svg")).size(), 9u);
        const testpicture::Picture shot = testpicture::readPicture(dir + "/shot.png");
        ASSERT_EQ(shot.width, 800);
        int left = shot.width, right = -1, top = shot.height, bottom = -1;
        std::vector<uint32_t> shades;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const uint32_t p = shot.at(x, y);
                if (p == 0xFFFFFF) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                if (shades.size() < 64 &&
                    std::find(shades.begin(), shades.end(), p) == shades.end())
                    shades.push_back(p);
            }
        ASSERT_GE(right, 0) << "nothing drawn";
        const bool wide = right - left > shot.width / 2, high = bottom - top > shot.height / 2;
        EXPECT_TRUE(wide || high) << left << ".." << right << " x " << top << ".." << bottom;
        EXPECT_GT(shades.size(), 2u);
        std::filesystem::remove(dir + "/shot.svg");
        std::filesystem::remove(dir + "/shot.png");
    }
}

// A damaged file of each format: one line naming it, status 1, no file written.
TEST_F(ImportedModels, DamagedFilesGiveOneLineAndStatusOne) {
    std::string shortStl(80, '\0');
    shortStl += std::string("\xE8\x03\0\0", 4) + std::string(100, '\0'); // 1000 triangles claimed
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"cut.gltf", "{\"asset\": "},
        {"cut.glb", std::string("glTF\x02\0\0\0\xFF\0\0\0junk", 16)},
        {"cut.stl", shortStl},
        {"cut.3ds", std::string("MM\x10\0\0\0junkjunk", 14)},
        {"cut.dae", "<COLLADA><library_geometries>"},
        {"cut.fbx", std::string("Kaydara FBX Binary  \0\x1a\0\xe8\x1c\0\0junk", 31)},
        {"cut.off", "OFF\n3 1 0\n0 0 0\n"},
        {"cut.x", "xof 0303txt 0032\nMesh {\n"},
        {"cut.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nend_header\n0\n"},
        // Found by fuzzing: the importer's triangulation fails an assertion and aborts.
        {"abort.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                      "property uchar green\nproperty uchar blue\nelement face 1\n"
                      "property list uchar int vertex_indices\nend_header\n0 0 0 255 0 0 0 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::writeFile(dir + "/" + c.name, c.content);
        const testutil::RunResult r = runRender(dir, {c.name, "-o", "out.svg"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(
            r.err.compare(0, 17 + std::strlen(c.name), std::string("qmvector-render: ") + c.name),
            0)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir + "/out.svg"));
    }
}

// A PLY header that never ends hangs the importer: the child that reads it is stopped at the
// time limit and the file is refused in one line.
TEST_F(ImportedModels, AnImporterThatHangsIsStoppedAtTheTimeLimit) {
    testutil::writeFile(dir + "/endless.ply", "ply\nformat ascii 1.0\nelement vertex 3\n");
    setImportLimits(2, true);
    static Mesh mesh;
    testing::internal::CaptureStderr();
    const int ok = load(mesh, dir + "/endless.ply");
    const std::string said = testing::internal::GetCapturedStderr();
    setImportLimits(60, true);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(mesh.visible, 0);
    EXPECT_NE(said.find("endless.ply: the importer took more than 2 seconds"), std::string::npos)
        << said;
}

TEST_F(ImportedModels, NamesPickTheImporterByExtensionOrContent) {
    // A binary STL under an upper-case extension; an ASCII one (it begins "solid") under no
    // extension at all. (A binary STL has no signature to be told by.)
    testutil::writeFile(dir + "/SPIDER.STL", readFile(kModels + "/STL/Spider_binary.stl"));
    const std::string ascii = readFile(kModels + "/STL/Spider_ascii.stl");
    testutil::writeFile(dir + "/spider", ascii);
    const struct {
        const char* name;
        uint32_t faces;
    } cases[] = {{"SPIDER.STL", 1368u}, // the count at byte 80 of the file
                 {"spider", asciiStl(ascii).triangles}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        static Mesh mesh;
        mesh = Mesh{};
        ASSERT_EQ(load(mesh, c.name), 1);
        EXPECT_EQ(mesh.faceCount, c.faces);
    }
    EXPECT_TRUE(isAssimpModelName("a.GLB"));
    EXPECT_TRUE(isAssimpModelName("folder.d/model"));
    EXPECT_FALSE(isAssimpModelName("notes.txt"));
}

} // namespace

// An OBJ of v/vt faces with a checker of 2 x 2 squares: the textured mode shows both squares'
// colours over the quad (a face read without its texture index would sample one texel throughout).
TEST(ObjCheckerShot, VtFacesDrawTheWholeChecker) {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/board.obj", "mtllib board.mtl\nusemtl board\n"
                                            "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                                            "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                            "f 1/1 2/2 3/3 4/4\nf 4/4 3/3 2/2 1/1\n");
    testutil::writeFile(dir + "/board.mtl", "newmtl board\nKd 1 1 1\nmap_Kd board.bmp\n");
    // 64 x 64 pixels, rows bottom-up: red and blue squares of 32 pixels, red at the corners
    // (0, 0) and (1, 1) of the map.
    std::string rows;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool red = (x / 32 + y / 32) % 2 == 0;
            rows += red ? std::string{0, 0, char(255)} : std::string{char(255), 0, 0};
        }
    testutil::writeFile(dir + "/board.bmp", bmptest::bmpBytes(64, 64, 24, 0, {}, rows));
    std::filesystem::create_directory(dir + "/work");
    const testutil::RunResult r =
        runRender(dir + "/work", {dir + "/board.obj", "-m", "1", "--png", "board.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const testpicture::Picture shot = testpicture::readPicture(dir + "/work/board.png");
    ASSERT_GT(shot.width, 0);
    int red = 0, blue = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint32_t p = shot.at(x, y);
            const int R = int(p >> 16), G = int((p >> 8) & 255), B = int(p & 255);
            if (R > 150 && G < 80 && B < 80) ++red;
            if (B > 150 && G < 80 && R < 80) ++blue;
        }
    EXPECT_GT(red, 2000);
    EXPECT_GT(blue, 2000);
}
