// Whole runs of the viewer through qmvector-script: start-up with real mesh files, the
// `stats` lines, the cleared frame, and the frames that camera and mesh commands imply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp_builder.h"
#include "ms3d_builder.h"
#include "picture.h"
#include "platform/resources.h"
#include "test_util.h"

namespace {

using testpicture::Picture;
using testpicture::readPicture;

// The frame-rate line and one status line below it cover the top 30 rows (two lines 14
// rows apart, each 16 rows high); the pictures are measured under them.
constexpr int kBelowTextLines = 30;

// Mean column and row of the pixels that differ from the background, under the text lines.
struct Centre {
    double x = 0, y = 0;
    int count = 0;
};

Centre centreOf(const Picture& pic, uint32_t background) {
    Centre c;
    for (int y = kBelowTextLines; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            if (pic.at(x, y) != background) {
                c.x += x;
                c.y += y;
                ++c.count;
            }
    if (c.count) {
        c.x /= c.count;
        c.y /= c.count;
    }
    return c;
}

// A textured quad of side 20 in the x-y plane, and an animated two-joint MS3D triangle.
void writeModels(const std::string& dir) {
    testutil::writeFile(dir + "/quad.obj", "mtllib quad.mtl\nv -10 -10 0\nv 10 -10 0\nv 10 10 0\n"
                                           "v -10 10 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                           "usemtl red\nf 1/1/1 2/2/1 3/3/1 4/4/1\nvn 0 0 1\n");
    testutil::writeFile(dir + "/quad.mtl", "newmtl red\nKd 1 1 1\nmap_Kd red.bmp\n");
    testutil::writeFile(dir + "/red.bmp", bmptest::solidBmp(8, 8, 0xFF0000));
    ms3dtest::Model m = ms3dtest::triangleModel();
    m.joints.resize(2);
    m.joints[0].name = "hip";
    m.joints[1].name = "knee";
    m.joints[1].parentName = "hip";
    m.joints[1].rotationKeys = {{0, 0, 0, 0}, {1, 0, 0, 1}};
    m.vertices[2].boneId = 1;
    m.totalFrames = 30;
    testutil::writeFile(dir + "/walker.ms3d", ms3dtest::build(m));
}

std::string sceneDir(const std::string& objects, const std::string& background = "0 0 0") {
    const std::string dir = testutil::makeTempDir();
    writeModels(dir);
    testutil::writeFile(dir + "/config.txt", "scene.txt 320 240");
    testutil::writeFile(dir + "/scene.txt", "o 0 0 0\nf 90\nc 0 10 0\nl 1 1 1\na 1 1 1\nb " +
                                                background + "\nk 0.2 0.2 0.2\n" + objects);
    return dir;
}

TEST(ViewerRun, StatsOfATexturedObjAndAnAnimatedMs3d) {
    const std::string dir = sceneDir("g mesh\nm quad.obj 1 0\nv 0 0 100\n"
                                     "g mesh\nm walker.ms3d 2 0\nv 0 0 100\n"
                                     "g mesh\nm absent.obj 1 0\n");
    const testutil::RunResult r = testutil::runScript(dir, "stats\nframes 2\npress PERIOD\n"
                                                           "frames 1\nstats\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string first =
        "mesh[0] quad.obj visible 1 mode 1 vertices 4 faces 1 groups 0 materials 1 joints 0 "
        "frames 0\n"
        "mesh[1] walker.ms3d visible 1 mode 1 vertices 3 faces 1 groups 1 materials 0 joints 2 "
        "frames 30\n"
        "mesh[2] not loaded\n";
    // The key timer has not yet passed half a second after two frames: the mode stays.
    const size_t at = r.out.find("\nmesh[0] ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(at + 1), first + first);
    // The scene reader's lines come first, in their order.
    EXPECT_EQ(r.out.rfind("Scene info: object count 3\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Scene: world loaded...\n"), std::string::npos);
}

TEST(ViewerRun, FirstFrameOfAnEmptySceneIsTheBackgroundUnderTheLogo) {
    const std::string dir = sceneDir("", "0.5 0.6 0.8");
    const testutil::RunResult r = testutil::runScript(dir, "frames 1\nshot first.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture pic = readPicture(dir + "/first.png");
    ASSERT_EQ(pic.width, 320);
    ASSERT_EQ(pic.height, 240);
    // 0.5, 0.6 and 0.8 times 255, truncated: 127, 153, 204.
    const uint32_t background = 127u << 16 | 153u << 8 | 204u;

    // The start-up logo stands with its top-left corner at (160 - 236 / 2, (240 - 212) / 4)
    // = (42, 7), each channel (B * (255 - a) >> 8) + (S * a >> 8) with a the mask's blue
    // byte. The top 16 rows hold the frame-rate line and the start-up hint.
    Image logo, mask;
    ASSERT_EQ(loadResourceImageInto(logo, kResLogo), 1);
    ASSERT_EQ(loadResourceImageInto(mask, kResLogoMask), 1);
    ASSERT_EQ(logo.width, 236);
    ASSERT_EQ(logo.height, 212);
    int wrong = 0;
    for (int y = 16; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            uint32_t expected = background;
            const int j = x - 42, row = 211 - (y - 7); // logo rows are stored bottom row first
            if (j >= 0 && j < 236 && row >= 0 && row < 212) {
                const uint32_t s = logo.pixels[static_cast<size_t>(row) * 236 + j];
                const uint32_t a = mask.pixels[static_cast<size_t>(row) * 236 + j] & 0xFF;
                expected = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const uint32_t b = (background >> shift) & 0xFF, l = (s >> shift) & 0xFF;
                    expected |= (((b * (255 - a)) >> 8) + ((l * a) >> 8)) << shift;
                }
            }
            if (pic.at(x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << pic.at(x, y)
                              << " instead of " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ViewerRun, CameraAndMeshCommandsMoveThePicture) {
    // The quad 100 units in front of the camera (scene z is negated on input), textured red.
    const std::string dir = sceneDir("g mesh\nm quad.obj 1 0\nv 0 0 100\n");
    // 150 frames: the start-up logo has gone (2.5 s of the status timer, which lags the
    // clock while the first measuring window fills).
    const std::string script = "frames 150\nshot a.png\n"
                               "press D\nframes 10\nrelease D\nframes 1\nshot b.png\n"
                               "press RIGHT\nframes 40\nrelease RIGHT\nframes 1\nshot c.png\n"
                               "press SHIFT D\nframes 10\nrelease SHIFT D\nframes 1\nshot d.png\n";
    const testutil::RunResult r = testutil::runScript(dir, script);
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture a = readPicture(dir + "/a.png"), b = readPicture(dir + "/b.png");
    const Picture c = readPicture(dir + "/c.png"), d = readPicture(dir + "/d.png");
    ASSERT_EQ(a.width, 320);
    const Centre ca = centreOf(a, 0), cb = centreOf(b, 0), cc = centreOf(c, 0), cd = centreOf(d, 0);
    // A 20-unit quad at distance 100 with a half width of 160 pixels: 32 pixels wide,
    // centred, and drawn with its texture.
    ASSERT_GT(ca.count, 0);
    EXPECT_NEAR(ca.x, 160, 1.0);
    EXPECT_NEAR(ca.y, 120, 1.0);
    EXPECT_NEAR(ca.count, 32 * 32, 70);
    EXPECT_GT(a.at(160, 120) >> 16, 200u);
    // D moves the camera right at 75 units a second: the quad moves left, 1.6 pixels per
    // unit, about 1.5 units a frame at 50 frames a second over 10 frames (and the release
    // frame): about 15 units, 24 pixels.
    EXPECT_NEAR(ca.x - cb.x, 24.0, 4.0);
    EXPECT_NEAR(cb.y, ca.y, 0.5);
    // RIGHT moves the mesh +x at 30 units a second: 40 frames, about 24 units back right.
    EXPECT_NEAR(cc.x - cb.x, 38.4, 4.0);
    // SHIFT+D turns the view right (30 degrees a second): the quad moves left again.
    EXPECT_LT(cd.x, cc.x - 5);
    EXPECT_NEAR(cd.y, cc.y, 1.0);
}

TEST(ViewerRun, RealModelsCountAsTheirFilesSay) {
    const std::string data = testutil::testdataDir();
    if (data.empty()) GTEST_SKIP() << "no test data beside the checkout";
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/config.txt", "scene.txt 320 240");
    testutil::writeFile(dir + "/scene.txt", "o 0 0 0\nf 60\ng mesh\nm " + data +
                                                "/ms3d/Wuson.ms3d 1 0\nv 0 0 10\n"
                                                "g mesh\nm " +
                                                data + "/obj/assimp/box.obj 1 0\nv 0 0 10\n");
    const testutil::RunResult r = testutil::runScript(dir, "frames 3\nstats\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Wuson.ms3d visible 1 mode 1 vertices 2117 faces 3732 groups 1 "
                         "materials 0 joints 0 frames 30\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("box.obj visible 1 mode 1 vertices 8 faces 6 "), std::string::npos)
        << r.out;
}

} // namespace

namespace {

int countLinesStartingWith(const std::string& text, const std::string& prefix) {
    int n = 0;
    size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, prefix.size(), prefix) == 0) ++n;
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return n;
}

TEST(ViewerRun, TheDemoSceneLoadsWhole) {
    const std::string demo = std::string(QMV_SOURCE_DIR) + "/examples/demo";
    const std::string dir = testutil::makeTempDir();
    ASSERT_EQ(std::system(("cp -r '" + demo + "/.' '" + dir + "'").c_str()), 0);
    const testutil::RunResult r = testutil::runScript(dir, "frames 3\nstats\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("not loaded"), std::string::npos) << r.out;
    // Each OBJ mesh holds one vertex per v line and, with faces of at most four corners,
    // one face per f line of its file.
    for (const char* name : {"ground", "house", "tree", "crate"}) {
        const std::string obj = testutil::readFile(dir + "/models/" + name + ".obj");
        const std::string line = std::string(name) + ".obj visible 1 mode 1 vertices " +
                                 std::to_string(countLinesStartingWith(obj, "v ")) + " faces " +
                                 std::to_string(countLinesStartingWith(obj, "f ")) + " ";
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    EXPECT_NE(r.out.find("robot_arm.ms3d visible 1 mode 1 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" joints 5 frames 96\n"), std::string::npos) << r.out;
}

} // namespace
