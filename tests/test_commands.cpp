// Key commands driven through qmvector-script: render-mode keys and their gating, mesh
// selection, and the SVG export command.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// A unit quad facing the camera, as an OBJ file.
const char* kQuadObj = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n";

// A folder with config.txt, a scene of `meshes` quads in a row in front of the camera and
// their OBJ files.
std::string makeScene(int meshes, const std::string& sceneName = "scene.txt") {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/config.txt", sceneName + " 320 240\n");
    std::string scene = "o 0 0 -20\nf 90\nc 0 10 0\nl 1 1 1\na 0.2 0.2 0.2\nb 0.5 0.5 0.5\n"
                        "k 0.3 0.3 0.3\n";
    for (int i = 0; i < meshes; ++i) {
        const std::string name = "box" + std::to_string(i) + ".obj";
        testutil::writeFile(dir + "/" + name, kQuadObj);
        scene += "g mesh\nm " + name + " 1.0 0.0\nv " + std::to_string(3 * i - 6) + " 0 0\n";
    }
    const size_t slash = sceneName.rfind('/');
    if (slash != std::string::npos) mkdir((dir + "/" + sceneName.substr(0, slash)).c_str(), 0755);
    testutil::writeFile(dir + "/" + sceneName, scene);
    return dir;
}

// The render mode of each record from the `stats` lines, in order of appearance.
std::vector<int> modes(const std::string& out) {
    std::vector<int> result;
    size_t at = 0;
    while ((at = out.find(" mode ", at)) != std::string::npos) {
        at += 6;
        result.push_back(std::stoi(out.substr(at)));
    }
    return result;
}

std::vector<std::string> svgFiles(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".svg") == 0) names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

// Frames enough for the key timer to pass half a second after the last command.
const char* kWait = "frames 50\n";

TEST(Commands, ModeKeysAndTheirGating) {
    const std::string dir = makeScene(1);
    const std::string script = std::string(kWait) +
                               // comma from mode 1 wraps to 10
                               "press COMMA\nframes 1\nrelease COMMA\nstats\n" + kWait +
                               // full stop on mode 10 gives 1 at once ...
                               "press PERIOD\nframes 1\nstats\n"
                               // ... and 2 only once the timer passed 0.5 s again
                               "frames 10\nstats\nframes 30\nstats\nrelease PERIOD\n" +
                               kWait +
                               // comma and full stop together: one change, full stop wins
                               "press COMMA PERIOD\nframes 1\nrelease COMMA PERIOD\nstats\n" +
                               kWait +
                               // W held resets the timer every frame: the mode key never acts
                               // (W goes down a frame first: the mode key is polled before it)
                               "press W\nframes 1\npress PERIOD\nframes 60\n"
                               "release W PERIOD\nstats\n";
    const testutil::RunResult r = testutil::runScript(dir, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(modes(r.out), (std::vector<int>{10, 1, 1, 2, 3, 3}));
}

TEST(Commands, F12WrapsToTheFirstMesh) {
    const std::string dir = makeScene(5);
    std::string script;
    for (int i = 0; i < 5; ++i) script += std::string(kWait) + "press F12\nframes 1\nrelease F12\n";
    // Five presses from mesh 0 go 1, 2, 3, 4 and back to 0; the mode key acts on it.
    script += std::string(kWait) + "press PERIOD\nframes 1\nrelease PERIOD\nstats\n";
    const testutil::RunResult r = testutil::runScript(dir, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(modes(r.out), (std::vector<int>{2, 1, 1, 1, 1}));
}

TEST(Commands, ExportNeedsAMeshInAShadowMode) {
    const std::string dir = makeScene(2);
    // Modes 1 and 3 only: a warning, no file, no number spent.
    std::string script = std::string(kWait) + "press PERIOD\nframes 1\nrelease PERIOD\n" + kWait +
                         "press PERIOD\nframes 1\nrelease PERIOD\n" + kWait +
                         "press V\nframes 1\nrelease V\n";
    testutil::RunResult r = testutil::runScript(dir, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(svgFiles(dir).empty());

    // Mesh 0 in mode 7 (comma from 1 gives 10, then three more), mesh 1 in mode 1: the
    // first export is number 0 and is a complete document.
    script = std::string(kWait);
    for (int i = 0; i < 4; ++i)
        script += "press COMMA\nframes 1\nrelease COMMA\n" + std::string(kWait);
    script += "stats\npress V\nframes 1\nrelease V\n";
    r = testutil::runScript(dir, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(modes(r.out), (std::vector<int>{7, 1}));
    ASSERT_EQ(svgFiles(dir), (std::vector<std::string>{"scene0000.svg"}));
    const std::string svg = testutil::readFile(dir + "/scene0000.svg");
    EXPECT_EQ(svg.rfind("<svg version=\"1.1\"", 0), 0u);
    EXPECT_NE(svg.find("<g id=\"box0\""), std::string::npos);
    EXPECT_NE(svg.find("<g id=\"box0-shadow\""), std::string::npos);
    EXPECT_EQ(svg.find("box1"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
    const std::string check = "xmllint --noout '" + dir + "/scene0000.svg' 2>/dev/null";
    if (testutil::haveTool("xmllint")) {
        EXPECT_EQ(std::system(check.c_str()), 0) << svg;
    }
}

// Mesh 0 in mode 7 (comma from 1 gives 10, then three more), so that V exports.
std::string toModeSeven() {
    std::string script = kWait;
    for (int i = 0; i < 4; ++i)
        script += "press COMMA\nframes 1\nrelease COMMA\n" + std::string(kWait);
    return script;
}

const char* kExportTwice =
    "press V\nframes 1\nrelease V\nframes 50\npress V\nframes 1\nrelease V\n";

TEST(Commands, ATakenNameIsSkippedEvenWhenAFolderHoldsIt) {
    const std::string dir = makeScene(1, "sub/scene.txt");
    ASSERT_EQ(mkdir((dir + "/sub/scene0000.svg").c_str(), 0755), 0);
    const testutil::RunResult r = testutil::runScript(dir, toModeSeven() + kExportTwice);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(testutil::fileExists(dir + "/sub/scene0001.svg"));
    EXPECT_TRUE(testutil::fileExists(dir + "/sub/scene0002.svg"));
    EXPECT_FALSE(testutil::fileExists(dir + "/sub/scene0003.svg"));
}

// A file that cannot be created: here its name is longer than a folder entry may be (a scene
// name of 250 characters is 254 with ".txt"; its exports are 258). Each V reports the file
// it tried, and spends its number.
TEST(Commands, AFailedExportOpenSpendsItsNumberAndSaysSo) {
    const std::string stem(250, 's');
    const std::string dir = makeScene(1, stem + ".txt");
    const testutil::RunResult r = testutil::runScript(dir, toModeSeven() + kExportTwice);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "qmvector: " + dir + "/" + stem +
                         "0000.svg: File name too long (no export)\n"
                         "qmvector: " +
                         dir + "/" + stem + "0001.svg: File name too long (no export)\n");
    EXPECT_TRUE(svgFiles(dir).empty());
}

// Each run starts again at number 0, and takes the first free one: nothing is overwritten.
TEST(Commands, TwoRunsLeaveTwoExports) {
    const std::string dir = makeScene(1);
    const std::string script = toModeSeven() + "press V\nframes 1\nrelease V\n";
    testutil::RunResult r = testutil::runScript(dir, script);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(svgFiles(dir), (std::vector<std::string>{"scene0000.svg"}));
    const std::string first = testutil::readFile(dir + "/scene0000.svg");
    // The second run looks from another place: its export must differ from the first.
    r = testutil::runScript(dir, toModeSeven() + "press W\nframes 5\nrelease W\n" + kWait +
                                     "press V\nframes 1\nrelease V\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> files = svgFiles(dir);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"scene0000.svg", "scene0001.svg"}));
    EXPECT_EQ(testutil::readFile(dir + "/scene0000.svg"), first);
    const std::string second = testutil::readFile(dir + "/scene0001.svg");
    EXPECT_EQ(second.substr(second.size() - 6), "</svg>");
}

// A scene named without an extension keeps its whole name in the export's; an absolute scene
// path exports beside the scene file.
TEST(Commands, ExportNamesFollowTheSceneName) {
    const std::string dir = makeScene(1, "demo");
    testutil::RunResult r = testutil::runScript(dir, toModeSeven() + "press V\nframes 1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(svgFiles(dir), (std::vector<std::string>{"demo0000.svg"}));

    // The same scene, named by its absolute path from a working folder elsewhere.
    const std::string elsewhere = testutil::makeTempDir();
    testutil::writeFile(elsewhere + "/config.txt", dir + "/demo 320 240\n");
    r = testutil::runScript(elsewhere, toModeSeven() + "press V\nframes 1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(svgFiles(elsewhere).empty());
    std::vector<std::string> files = svgFiles(dir);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"demo0000.svg", "demo0001.svg"}));
}

TEST(Commands, QuittingInAnExportFrameCompletesTheFile) {
    const std::string dir = makeScene(1);
    std::string script = kWait;
    for (int i = 0; i < 4; ++i)
        script += "press COMMA\nframes 1\nrelease COMMA\n" + std::string(kWait);
    // V acts in the first frame after the press; the script then ends in that frame.
    script += "press V\nframes 1\n";
    const testutil::RunResult r = testutil::runScript(dir, script);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = testutil::readFile(dir + "/scene0000.svg");
    ASSERT_GE(svg.size(), 6u);
    EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
}

} // namespace
