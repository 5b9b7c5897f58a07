// test_handedness.cpp: a model drawn alone is drawn as its file defines it, right-handed with y
// up, in every format family: seen from the front, what lies on the file's +x side is on the
// right of the picture, and a texture reads the right way round.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/bmp_builder.h"
#include "tests/ms3d_builder.h"
#include "tests/picture.h"
#include "tests/test_util.h"

namespace {

using testpicture::Picture;
using testutil::writeFile;

// The fixture of every format: a grey square facing +z, x and y from -1 to 1, and a red
// triangle beside it on its +x side, x from 1.5 to 2.5 (counter-clockwise seen from +z, so
// both face a viewer in front). Seen from the front (yaw 0, pitch 0: the camera on +z looking
// along -z, x to the right, y up) the square fills the left part of the drawing and the
// triangle, narrower and lower, the right part.
const float kCorners[7][3] = {{-1, -1, 0},      {1, -1, 0},       {1, 1, 0},      {-1, 1, 0},
                              {1.5f, -0.5f, 0}, {2.5f, -0.5f, 0}, {1.5f, 0.5f, 0}};

std::string corner(int i) {
    char text[64];
    std::snprintf(text, sizeof text, "%g %g %g", kCorners[i][0], kCorners[i][1], kCorners[i][2]);
    return text;
}

void writeObj(const std::string& dir) {
    std::string obj = "mtllib q.mtl\n";
    for (int i = 0; i < 7; ++i) obj += "v " + corner(i) + "\n";
    obj += "usemtl grey\nf 1 2 3 4\nusemtl red\nf 5 6 7\n";
    writeFile(dir + "/q.obj", obj);
    writeFile(dir + "/q.mtl", "newmtl grey\nKd 0.8 0.8 0.8\nnewmtl red\nKd 1 0 0\n");
}

void writeStl(const std::string& dir) {
    const int faces[3][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}};
    std::string stl = "solid q\n";
    for (const auto& f : faces) {
        stl += "facet normal 0 0 1\nouter loop\n";
        for (int c : f) stl += "vertex " + corner(c) + "\n";
        stl += "endloop\nendfacet\n";
    }
    writeFile(dir + "/q.stl", stl + "endsolid q\n");
}

void writePly(const std::string& dir) {
    std::string ply = "ply\nformat ascii 1.0\nelement vertex 7\nproperty float x\nproperty float "
                      "y\nproperty float z\nproperty uchar red\nproperty uchar green\nproperty "
                      "uchar blue\nelement face 2\nproperty list uchar int vertex_indices\n"
                      "end_header\n";
    for (int i = 0; i < 7; ++i) ply += corner(i) + (i < 4 ? " 200 200 200\n" : " 255 0 0\n");
    writeFile(dir + "/q.ply", ply + "4 0 1 2 3\n3 4 5 6\n");
}

void writeOff(const std::string& dir) {
    std::string off = "OFF\n7 2 0\n";
    for (int i = 0; i < 7; ++i) off += corner(i) + "\n";
    writeFile(dir + "/q.off", off + "4 0 1 2 3\n3 4 5 6\n");
}

void writeMs3d(const std::string& dir) {
    ms3dtest::Model m;
    m.vertices.resize(7);
    for (int i = 0; i < 7; ++i) std::memcpy(m.vertices[i].position, kCorners[i], 12);
    const uint16_t faces[3][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}};
    m.triangles.resize(3);
    for (int f = 0; f < 3; ++f) {
        std::memcpy(m.triangles[f].vertices, faces[f], sizeof faces[f]);
        m.triangles[f].group = f < 2 ? 0 : 1;
    }
    m.groups.resize(2);
    m.groups[0].triangles = {0, 1};
    m.groups[0].material = 0;
    m.groups[1].name = "red";
    m.groups[1].triangles = {2};
    m.groups[1].material = 1;
    m.materials.resize(2);
    m.materials[1].name = "red";
    const float red[4] = {1, 0, 0, 1};
    std::memcpy(m.materials[1].diffuse, red, sizeof red);
    writeFile(dir + "/q.ms3d", ms3dtest::build(m));
}

// Little-endian bytes of floats and of 16-bit indices, for a glTF buffer.
void putFloat(std::string& s, float v) {
    char b[4];
    std::memcpy(b, &v, 4);
    s.append(b, 4);
}
void putIndex(std::string& s, uint16_t v) {
    s += char(v & 255);
    s += char(v >> 8);
}

// The fixture as glTF: positions (84 bytes), the square's six indices (12), the triangle's
// three (6), in q.bin; a material of each colour.
void writeGltf(const std::string& dir) {
    std::string bin;
    for (const auto& c : kCorners)
        for (float v : c) putFloat(bin, v);
    for (uint16_t i : {0, 1, 2, 0, 2, 3, 4, 5, 6}) putIndex(bin, i);
    writeFile(dir + "/q.bin", bin);
    writeFile(
        dir + "/q.gltf",
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
        "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":["
        "{\"attributes\":{\"POSITION\":0},\"indices\":1,\"material\":0},"
        "{\"attributes\":{\"POSITION\":0},\"indices\":2,\"material\":1}]}],"
        "\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.8,0.8,0.8,1],"
        "\"metallicFactor\":0}},{\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,0,0,1],"
        "\"metallicFactor\":0}}],"
        "\"buffers\":[{\"uri\":\"q.bin\",\"byteLength\":102}],"
        "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":84},"
        "{\"buffer\":0,\"byteOffset\":84,\"byteLength\":12},"
        "{\"buffer\":0,\"byteOffset\":96,\"byteLength\":6}],"
        "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":7,\"type\":\"VEC3\","
        "\"min\":[-1,-1,0],\"max\":[2.5,1,0]},"
        "{\"bufferView\":1,\"componentType\":5123,\"count\":6,\"type\":\"SCALAR\"},"
        "{\"bufferView\":2,\"componentType\":5123,\"count\":3,\"type\":\"SCALAR\"}]}");
}

bool isBackground(uint32_t rgb) {
    return rgb == 0x000000u;
}
bool isRed(uint32_t rgb) {
    const int r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
    return r > 60 && g < r / 3 && b < r / 3;
}

struct Finding {
    int drawn = 0;          // pixels of the model
    double middle = 0;      // the middle of the drawing's columns
    double tallColumns = 0; // the mean x of the columns drawn to their full height
    double redX = -1;       // the mean x of the red pixels; -1 without any
};

Finding look(const Picture& pic) {
    Finding f;
    std::vector<int> height(pic.width, 0);
    int first = pic.width, last = -1, tallest = 0;
    double redSum = 0;
    int reds = 0;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const uint32_t c = pic.at(x, y);
            if (isBackground(c)) continue;
            ++f.drawn;
            ++height[x];
            first = std::min(first, x);
            last = std::max(last, x);
            if (isRed(c)) {
                redSum += x;
                ++reds;
            }
        }
    for (int h : height) tallest = std::max(tallest, h);
    double sum = 0;
    int tall = 0;
    for (int x = 0; x < pic.width; ++x)
        if (tallest > 0 && height[x] >= tallest - 1) {
            sum += x;
            ++tall;
        }
    f.middle = 0.5 * (first + last);
    f.tallColumns = tall ? sum / tall : 0;
    if (reds) f.redX = redSum / reds;
    return f;
}

class Handedness : public ::testing::Test {
  protected:
    void SetUp() override { dir = testutil::makeWorkDir(); }
    // The model seen from the front on black, its PNG read back (shadows drawn under the model
    // lie edge-on at pitch 0 and draw nothing above the ground).
    Picture front(const std::string& model, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {model, "--view",  "front", "--background", "000000",
                                         "-s",  "400x300", "--png", dir + "/q.png"};
        args.insert(args.end(), more.begin(), more.end());
        const testutil::RunResult r = testutil::runRender(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        return testpicture::readPicture(dir + "/q.png");
    }
    std::string dir;
};

// Every family of reader: OBJ and MS3D (our own), glTF, STL, PLY and OFF (the importer).
TEST_F(Handedness, PlusXIsOnTheRightSeenFromTheFront) {
    struct Case {
        const char* file;
        void (*write)(const std::string&);
        bool coloured; // the format gives the triangle its red
    };
    const Case cases[] = {{"q.obj", writeObj, true},   {"q.ms3d", writeMs3d, true},
                          {"q.gltf", writeGltf, true}, {"q.stl", writeStl, false},
                          {"q.ply", writePly, true},   {"q.off", writeOff, false}};
    for (const Case& c : cases) {
        c.write(dir);
        const Picture pic = front(c.file);
        ASSERT_GT(pic.width, 0) << c.file;
        const Finding f = look(pic);
        // Both faces are drawn (a face turned the wrong way would be culled).
        EXPECT_GT(f.drawn, 400 * 300 / 10) << c.file;
        // The square's columns, the tallest, lie left of the drawing's middle.
        EXPECT_LT(f.tallColumns, f.middle - 20) << c.file;
        if (c.coloured) {
            EXPECT_GT(f.redX, f.middle + 20) << c.file;
        }
    }
}

// A texture of four quadrants, the top left one blue and the rest white, like a letter's
// shape that reads wrong mirrored either way: on a square facing the viewer whose texture
// coordinates put the picture's top left at the square's (-1, 1), the blue quarter is drawn
// at the top left of the square.
std::string quadrantBmp() {
    // 8 x 8, 24 bits; BMP rows run from the bottom up, so rows 4 to 7 are the top half.
    std::string rows;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint32_t rgb = (y >= 4 && x < 4) ? 0x0000ffu : 0xffffffu;
            rows += char(rgb & 255);
            rows += char(rgb >> 8 & 255);
            rows += char(rgb >> 16 & 255);
        }
    }
    return bmptest::bmpBytes(8, 8, 24, 0, {}, rows);
}

TEST_F(Handedness, TexturesReadTheRightWayRound) {
    writeFile(dir + "/tex.bmp", quadrantBmp());
    // OBJ: v counts up from the picture's bottom.
    writeFile(dir + "/t.obj", "mtllib t.mtl\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                              "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl t\nf 1/1 2/2 3/3 4/4\n");
    writeFile(dir + "/t.mtl", "newmtl t\nKd 1 1 1\nmap_Kd tex.bmp\n");
    // glTF: v counts down from the picture's top, so (-1, 1) takes (0, 0).
    std::string bin;
    const float positions[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const auto& p : positions)
        for (float v : p) putFloat(bin, v);
    for (const auto& t : uv)
        for (float v : t) putFloat(bin, v);
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) putIndex(bin, i);
    writeFile(dir + "/t.bin", bin);
    writeFile(dir + "/t.gltf",
              "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
              "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":"
              "{\"POSITION\":0,\"TEXCOORD_0\":1},\"indices\":2,\"material\":0}]}],"
              "\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0},"
              "\"metallicFactor\":0}}],\"textures\":[{\"source\":0}],"
              "\"images\":[{\"uri\":\"tex.bmp\"}],"
              "\"buffers\":[{\"uri\":\"t.bin\",\"byteLength\":92}],"
              "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":48},"
              "{\"buffer\":0,\"byteOffset\":48,\"byteLength\":32},"
              "{\"buffer\":0,\"byteOffset\":80,\"byteLength\":12}],"
              "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":4,"
              "\"type\":\"VEC3\",\"min\":[-1,-1,0],\"max\":[1,1,0]},"
              "{\"bufferView\":1,\"componentType\":5126,\"count\":4,\"type\":\"VEC2\"},"
              "{\"bufferView\":2,\"componentType\":5123,\"count\":6,\"type\":\"SCALAR\"}]}");
    for (const char* model : {"t.obj", "t.gltf"}) {
        // Mode 1 draws the texture as it is, unlit.
        const Picture pic = front(model, {"-m", "1"});
        ASSERT_GT(pic.width, 0) << model;
        int first = pic.width, last = -1, top = pic.height, bottom = -1;
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                if (!isBackground(pic.at(x, y))) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_LT(first, last) << model;
        // A quarter of the way in from each side lies in the middle of each quadrant.
        const int left = first + (last - first) / 4, right = last - (last - first) / 4;
        const int upper = top + (bottom - top) / 4, lower = bottom - (bottom - top) / 4;
        EXPECT_EQ(pic.at(left, upper), 0x0000ffu) << model;
        EXPECT_EQ(pic.at(right, upper), 0xffffffu) << model;
        EXPECT_EQ(pic.at(left, lower), 0xffffffu) << model;
        EXPECT_EQ(pic.at(right, lower), 0xffffffu) << model;
    }
}

} // namespace
