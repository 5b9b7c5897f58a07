// test_render_faults.cpp: faults of qmvector-render found by trying it as a new user would.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/picture.h"
#include "tests/test_util.h"

namespace {

// The cull holds for a PNG written alone, as for one written after an SVG: a one-sided square
// facing +z seen from the back is drawn with --cull none, and seen from the front it is not
// drawn with --cull front; the exact and the smooth picture alike.
TEST(RenderFaults, TheCullHoldsForAPictureAlone) {
    const std::string dir = testutil::makeWorkDir();
    testutil::writeFile(dir + "/q.obj", "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n");
    struct Case {
        const char* view;
        const char* cull;
        bool drawn;
    };
    const Case cases[] = {{"back", "none", true},    {"back", "back", false},
                          {"front", "front", false}, {"front", "none", true},
                          {"front", "back", true},   {"back", "front", true}};
    for (const Case& c : cases)
        for (const char* aa : {"1", "4"}) {
            SCOPED_TRACE(std::string(c.view) + " " + c.cull + " aa " + aa);
            const testutil::RunResult r =
                testutil::runRender(dir, {"q.obj", "--view", c.view, "--cull", c.cull, "-s",
                                          "320x240", "--png", "q.png", "--aa", aa});
            ASSERT_EQ(r.status, 0) << r.err;
            const testpicture::Picture pic = testpicture::readPicture(dir + "/q.png");
            ASSERT_EQ(pic.width, 320);
            // The square fills the middle of the frame when it is drawn.
            EXPECT_EQ(pic.at(160, 120) != 0xffffffu, c.drawn);
        }
}

// --verbose counts the exact file's shapes, polygons and paths alike, gives the field of view
// in degrees as --help does (the default f of 40 is 2 atan (40 / 90) = 47.9 degrees) and names
// the PNG it wrote.
TEST(RenderFaults, VerboseSaysWhatWasWritten) {
    const std::string dir = testutil::makeWorkDir();
    const std::string house = std::string(QMV_SOURCE_DIR) + "/examples/demo/models/house.obj";
    const testutil::RunResult r = testutil::runRender(
        dir, {house, "-s", "320x240", "-o", "h.svg", "--png", "h.png", "--verbose"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = testutil::readFile(dir + "/h.svg");
    int shapes = 0;
    for (const char* tag : {"<polygon", "<path"})
        for (size_t at = svg.find(tag); at != std::string::npos; at = svg.find(tag, at + 1))
            ++shapes;
    EXPECT_GT(shapes, 0);
    EXPECT_NE(r.err.find("h.svg: " + std::to_string(shapes) + " polygons and paths"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("field of view 47.9 degrees"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("h.png: a PNG of 320 x 240 pixels"), std::string::npos) << r.err;
}

} // namespace

namespace {

// --each takes folders: every model file in them, however deep, each written under its own
// sub-folder of the output folder, so that a/a.obj and b/a.obj do not clash; a file that is
// not a model (an MTL file, a picture) is left alone. Given as files the two would both be
// a.svg, and the message says to give their folder.
TEST(RenderFaults, EachTakesFolders) {
    const std::string dir = testutil::makeWorkDir();
    const std::string square = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n";
    for (const char* sub : {"/models", "/models/a", "/models/b", "/models/b/deep", "/out"})
        ASSERT_EQ(testutil::exitStatus("mkdir -p '" + dir + sub + "'"), 0);
    testutil::writeFile(dir + "/models/a/a.obj", square);
    testutil::writeFile(dir + "/models/b/a.obj", square);
    testutil::writeFile(dir + "/models/b/deep/c.obj", square);
    testutil::writeFile(dir + "/models/b/notes.mtl", "newmtl x\n");
    testutil::RunResult r = testutil::runRender(dir, {"--each", "models", "-o", "out/"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* made : {"/out/a/a.svg", "/out/b/a.svg", "/out/b/deep/c.svg"})
        EXPECT_TRUE(testutil::fileExists(dir + made)) << made;
    EXPECT_FALSE(testutil::fileExists(dir + "/out/b/notes.svg"));
    r = testutil::runRender(dir, {"--each", "models/a/a.obj", "models/b/a.obj", "-o", "out/"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("both be drawn as a.svg: give --each the folder that holds them"),
              std::string::npos)
        << r.err;
    ASSERT_EQ(testutil::exitStatus("mkdir -p '" + dir + "/empty'"), 0);
    r = testutil::runRender(dir, {"--each", "empty", "-o", "out/"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("empty: a folder without model files"), std::string::npos) << r.err;
    // A whole batch cannot go to standard output: the message names the folder form.
    r = testutil::runRender(dir, {"--each", "models", "-o", "-"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("give -o FOLDER/"), std::string::npos) << r.err;
}

} // namespace

namespace {

// A texture the MTL file names in other letter case than the file beside it is told with the
// name that differs only in case, whatever its format.
TEST(RenderFaults, TheCaseHintCoversEveryTextureFormat) {
    for (const char* ext : {"png", "tga", "bmp", "jpg"}) {
        SCOPED_TRACE(ext);
        const std::string dir = testutil::makeWorkDir();
        const std::string lower = std::string("tex.") + ext;
        std::string upper = lower;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        testutil::writeFile(dir + "/" + lower, "not read");
        testutil::writeFile(dir + "/t.mtl", "newmtl t\nKd 1 1 1\nmap_Kd " + upper + "\n");
        testutil::writeFile(dir + "/t.obj", "mtllib t.mtl\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\n"
                                            "vt 0 0\nvt 1 0\nvt 1 1\nusemtl t\nf 1/1 2/2 3/3\n");
        const testutil::RunResult r = testutil::runRender(dir, {"t.obj", "-m", "1", "-o", "t.svg"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(upper + ": No such file or directory, but " + lower +
                             " differs only in case"),
                  std::string::npos)
            << r.err;
    }
}

} // namespace

namespace {

// A light from below the ground casts no shadow onto it: modes 6 to 9 are 2 to 5 with the
// planar shadows, so lit from below a model in mode 7 draws the frame of mode 3; lit from
// above they differ by the shadow. --verbose says so.
TEST(RenderFaults, ALightUnderTheGroundCastsNoShadow) {
    const std::string dir = testutil::makeWorkDir();
    testutil::writeFile(dir + "/q.obj", "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n"
                                        "v -1 -1 -1\nv -1 -1 1\nv -1 1 1\nf 5 6 7\n");
    auto picture = [&](const char* mode, const char* light, std::string* err = nullptr) {
        const testutil::RunResult r =
            testutil::runRender(dir, {"q.obj", "-m", mode, "--light", light, "-s", "320x240",
                                      "--png", "q.png", "--aa", "1", "--verbose"});
        EXPECT_EQ(r.status, 0) << r.err;
        if (err) *err = r.err;
        return testutil::readFile(dir + "/q.png");
    };
    std::string said;
    EXPECT_EQ(picture("7", "-1,-1,0", &said), picture("3", "-1,-1,0"));
    EXPECT_NE(said.find("the light comes from below the ground: it casts no shadows"),
              std::string::npos)
        << said;
    EXPECT_NE(picture("7", "-1,4,1.5", &said), picture("3", "-1,4,1.5"));
    EXPECT_EQ(said.find("below the ground"), std::string::npos);
}

} // namespace
