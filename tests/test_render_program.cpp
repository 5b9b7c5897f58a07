// test_render_program.cpp: qmvector-render end to end, through the built program, on real
// model files: the SVG it writes, the series of an animation, models side by side, paths with
// blanks, and the statuses and files of every failure.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/render_svg_layers.h"
#include "test_util.h"

namespace {

using testutil::fileExists;
using testutil::readFile;
using testutil::runRender;

const std::string kModels = std::string(QMV_SOURCE_DIR) + "/examples/demo/models";

// A run's folders: work, the working folder that must receive only the files asked for, and
// tmp, the program's $TMPDIR, which must be empty again after every run.
struct RenderDirs {
    std::string base = testutil::makeTempDir();
    std::string work = base + "/work";
    std::string tmp = base + "/tmp";
    RenderDirs() {
        std::filesystem::create_directory(work);
        std::filesystem::create_directory(tmp);
    }
    testutil::RunResult run(const std::vector<std::string>& args) const {
        return runRender(work, args, "TMPDIR=" + testutil::shellWord(tmp));
    }
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(work))
            names.insert(e.path().filename().string());
        return names;
    }
    bool tmpEmpty() const { return std::filesystem::is_empty(tmp); }
};

struct SvgGroup {
    std::string id;
    std::vector<std::pair<float, float>> points;
    std::string text;
};

// The groups of an export in document order, with every polygon point. (std::regex would
// recurse once per character of a group and overflow the stack on a real drawing.)
std::vector<SvgGroup> groupsOf(const std::string& svg) {
    std::vector<SvgGroup> groups;
    const std::string start = "<g id=\"", points = "points=\"";
    for (size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
        const size_t idEnd = svg.find('"', at + start.size());
        const size_t end = svg.find("</g>", at);
        if (idEnd == std::string::npos || end == std::string::npos) break;
        SvgGroup out{
            svg.substr(at + start.size(), idEnd - at - start.size()), {}, svg.substr(at, end - at)};
        for (size_t p = out.text.find(points); p != std::string::npos;
             p = out.text.find(points, p + 1)) {
            const size_t first = p + points.size();
            std::istringstream pairs(out.text.substr(first, out.text.find('"', first) - first));
            std::string pair;
            while (pairs >> pair) {
                const size_t comma = pair.find(',');
                out.points.emplace_back(std::stof(pair.substr(0, comma)),
                                        std::stof(pair.substr(comma + 1)));
            }
        }
        groups.push_back(out);
    }
    return groups;
}

bool xmlAccepts(const std::string& path) {
    return std::system(("xmllint --noout " + testutil::shellWord(path) + " 2>/dev/null").c_str()) ==
           0;
}

// Every point strictly inside the frame: the framing leaves a border, so none may touch an
// edge the clipping would have cut it to.
void expectInsideFrame(const std::vector<SvgGroup>& groups, float width, float height) {
    for (const SvgGroup& g : groups)
        for (const auto& p : g.points) {
            EXPECT_GT(p.first, 1.0f) << g.id;
            EXPECT_LT(p.first, width - 1.0f) << g.id;
            EXPECT_GT(p.second, 1.0f) << g.id;
            EXPECT_LT(p.second, height - 1.0f) << g.id;
        }
}

// The fill colours of a group's polygons.
std::set<std::string> fillsOf(const std::string& group) {
    std::set<std::string> fills;
    const std::string fill = "fill=\"#";
    for (size_t at = group.find(fill); at != std::string::npos; at = group.find(fill, at + 1))
        fills.insert(group.substr(at + fill.size(), 6));
    return fills;
}

TEST(RenderProgram, RealModelsGiveOneFramedDrawing) {
    struct Case {
        std::string model;
        std::string id;
        int minPolygons; // of the model's group and of its shadow's
    };
    // The demo's arm has joints; no MilkShape file of the suites has any.
    std::vector<Case> cases = {{kModels + "/robot_arm.ms3d", "robot_arm", 20}};
    const std::string data = testutil::testdataDir();
    // The suites' textured OBJ: a cube whose MTL, in a folder of its own, names image.jpg,
    // which the suite does not ship; a JPEG of the suites takes its place beside the OBJ,
    // where the texture is looked for.
    std::string cube;
    if (!data.empty()) {
        cases.push_back({data + "/ms3d/Wuson.ms3d", "Wuson", 20});
        const std::string models = testutil::makeTempDir();
        std::filesystem::create_directory(models + "/folder");
        const std::string assimp = data + "/obj/assimp/";
        std::filesystem::copy_file(assimp + "mtl_different_folder.obj",
                                   models + "/mtl_different_folder.obj");
        std::filesystem::copy_file(assimp + "folder/mtl_different_folder.mtl",
                                   models + "/folder/mtl_different_folder.mtl");
        std::filesystem::copy_file(data + "/jpeg/libjpeg-turbo/testorig.jpg",
                                   models + "/image.jpg");
        cube = models + "/mtl_different_folder.obj";
        // Three faces of a cube turn to the camera.
        cases.push_back({cube, "mtl_different_folder", 3});
    } else {
        std::printf("testdata not found: its cases are skipped\n");
    }
    std::set<std::string> textured;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        RenderDirs dirs;
        const testutil::RunResult r = dirs.run({c.model, "-o", "out.svg", "--size", "640x480"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dirs.files(), (std::set<std::string>{"out.svg"}));
        EXPECT_TRUE(dirs.tmpEmpty());
        const std::string path = dirs.work + "/out.svg";
        EXPECT_TRUE(xmlAccepts(path));
        const std::vector<SvgGroup> groups = groupsOf(readFile(path));
        // The shadow lies on the ground, under the model: its group comes first.
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0].id, c.id + "-shadow");
        EXPECT_EQ(groups[1].id, c.id);
        EXPECT_GE(countPolygons(groups[0].text), c.minPolygons);
        EXPECT_GE(countPolygons(groups[1].text), c.minPolygons);
        expectInsideFrame(groups, 640, 480);
        if (c.model == cube) textured = fillsOf(groups[1].text);
    }
    if (cube.empty()) return;
    // Without its picture the cube is drawn in the fallback grey, as --verbose says: so the
    // colours above came from the texture.
    const std::string picture = std::filesystem::path(cube).parent_path() / "image.jpg";
    std::filesystem::remove(picture);
    RenderDirs dirs;
    const testutil::RunResult r =
        dirs.run({cube, "-o", "out.svg", "--size", "640x480", "--verbose"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(picture + ": No such file or directory (drawn grey)"), std::string::npos)
        << r.err;
    const std::vector<SvgGroup> groups = groupsOf(readFile(dirs.work + "/out.svg"));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_FALSE(textured.empty());
    EXPECT_NE(fillsOf(groups[1].text), textured);
}

TEST(RenderProgram, AnimationGivesASeriesOfDifferentFrames) {
    RenderDirs dirs;
    const testutil::RunResult r = dirs.run({kModels + "/robot_arm.ms3d", "--frames", "3", "--every",
                                            "10", "-o", "arm.svg", "--png", "arm.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dirs.files(), (std::set<std::string>{"arm0000.svg", "arm0001.svg", "arm0002.svg",
                                                   "arm0000.png", "arm0001.png", "arm0002.png"}));
    EXPECT_TRUE(dirs.tmpEmpty());
    std::vector<std::string> meshes;
    for (const char* name : {"arm0000.svg", "arm0001.svg", "arm0002.svg"}) {
        const std::vector<SvgGroup> groups = groupsOf(readFile(dirs.work + "/" + name));
        ASSERT_EQ(groups.size(), 2u) << name;
        expectInsideFrame(groups, 800, 600);
        meshes.push_back(groups[1].text);
    }
    // Frames 0, 10 and 20 of the arm's work: the arm moves, so every drawing differs.
    EXPECT_NE(meshes[0], meshes[1]);
    EXPECT_NE(meshes[1], meshes[2]);
    EXPECT_NE(meshes[0], meshes[2]);
}

TEST(RenderProgram, ModelsStandSideBySideInOrder) {
    RenderDirs dirs;
    const testutil::RunResult r =
        dirs.run({kModels + "/house.obj", kModels + "/tree.obj", kModels + "/house.obj",
                  "--background", "203040", "--wireframe", "--cull", "none"});
    ASSERT_EQ(r.status, 0) << r.err;
    // No -o: the first model's name.
    EXPECT_EQ(dirs.files(), (std::set<std::string>{"house.svg"}));
    const std::string svg = readFile(dirs.work + "/house.svg");
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"800\" height=\"600\" fill=\"#203040\" />"),
              std::string::npos);
    const std::vector<SvgGroup> groups = groupsOf(svg);
    std::vector<std::string> ids;
    for (const SvgGroup& g : groups) ids.push_back(g.id);
    // A second model of the same name gets an id of its own.
    EXPECT_EQ(ids, (std::vector<std::string>{"house-shadow", "tree-shadow", "house-2-shadow",
                                             "house", "tree", "house-2"}));
    ASSERT_EQ(groups.size(), 6u);
    // Left to right in the order given: each model's points lie right of the one before.
    float previousRight = -1e9f;
    for (int i = 3; i < 6; ++i) {
        float left = 1e9f, right = -1e9f;
        for (const auto& p : groups[i].points) {
            left = std::fmin(left, p.first);
            right = std::fmax(right, p.first);
        }
        EXPECT_GT(left, previousRight) << ids[i];
        previousRight = right;
        // The wireframe form: the group strokes, its polygons carry only a fill.
        const size_t tagEnd = groups[i].text.find('>');
        EXPECT_NE(groups[i].text.find(" stroke=\"#"), std::string::npos);
        EXPECT_LT(groups[i].text.find(" stroke=\"#"), tagEnd);
        EXPECT_NE(groups[i].text.find("<polygon fill=\"#"), std::string::npos);
        EXPECT_EQ(groups[i].text.find(" stroke=\"", tagEnd), std::string::npos);
    }
    expectInsideFrame(groups, 800, 600);

    // --cull holds for every model, not only the first the frame draws: leaving no face out
    // adds polygons to each mesh group.
    const testutil::RunResult culled = dirs.run({kModels + "/house.obj", kModels + "/tree.obj",
                                                 kModels + "/house.obj", "-o", "culled.svg"});
    ASSERT_EQ(culled.status, 0) << culled.err;
    const std::vector<SvgGroup> backCulled = groupsOf(readFile(dirs.work + "/culled.svg"));
    ASSERT_EQ(backCulled.size(), 6u);
    for (int i = 3; i < 6; ++i)
        EXPECT_GT(countPolygons(groups[i].text), countPolygons(backCulled[i].text)) << ids[i];
}

TEST(RenderProgram, PathsWithBlanksAndOtherScriptsFindTheirTextures) {
    // The house in mode 1 shows its brick and shingle textures; copied into folders whose
    // names hold blanks and accents, under such a name too, it must look the same, which
    // only the textures found beside it can make it. Without its textures it does not.
    RenderDirs dirs;
    const std::string plainFolder = dirs.base + "/models é/with blanks";
    const std::string oddFolder = dirs.base + "/other models/ä ö";
    const std::string bare = dirs.base + "/bare";
    for (const std::string& f : {plainFolder, oddFolder, bare})
        std::filesystem::create_directories(f);
    for (const char* name : {"house.obj", "house.mtl", "brick.bmp", "shingles.jpg"}) {
        std::filesystem::copy_file(kModels + "/" + name, plainFolder + "/" + name);
        std::filesystem::copy_file(kModels + "/" + name, oddFolder + "/" + name);
    }
    std::filesystem::rename(oddFolder + "/house.obj", oddFolder + "/my house ü.OBJ");
    std::filesystem::copy_file(kModels + "/house.obj", bare + "/house.obj");
    std::filesystem::copy_file(kModels + "/house.mtl", bare + "/house.mtl");

    const std::vector<std::string> asked = {"--mode", "1", "--size", "320x240", "--png"};
    auto png = [&](const std::string& model, const std::string& out) {
        std::vector<std::string> args = asked;
        args.push_back(out);
        args.push_back(model);
        const testutil::RunResult r = dirs.run(args);
        EXPECT_EQ(r.status, 0) << model << ": " << r.err;
        EXPECT_EQ(r.err, "");
        return readFile(dirs.work + "/" + out);
    };
    const std::string original = png(kModels + "/house.obj", "original.png");
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(png(plainFolder + "/house.obj", "blanks folder.png"), original);
    EXPECT_EQ(png("../other models/ä ö/my house ü.OBJ", "odd name.png"), original);
    EXPECT_NE(png(bare + "/house.obj", "bare.png"), original);
    EXPECT_TRUE(dirs.tmpEmpty());

    // A missing texture is told only when asked, under the path the user knows.
    const testutil::RunResult quiet = dirs.run({bare + "/house.obj", "-o", "q.svg"});
    EXPECT_EQ(quiet.err, "");
    const testutil::RunResult told = dirs.run({bare + "/house.obj", "-o", "v.svg", "--verbose"});
    EXPECT_NE(told.err.find("qmvector-render: " + bare + "/brick.bmp: "), std::string::npos)
        << told.err;
    EXPECT_NE(told.out.find("Scene info: "), std::string::npos);
}

TEST(RenderProgram, FailuresLeaveNoFileBehind) {
    RenderDirs dirs;
    testutil::writeFile(dirs.base + "/points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\np 1 2 3\n");
    testutil::writeFile(dirs.base + "/cut.ms3d", std::string("MS3D000000\x04\0\0\0\x05\0", 16));
    testutil::writeFile(dirs.base + "/model.stl", "solid x\n");
    testutil::writeFile(dirs.base + "/model.qqq", "solid x\n");
    testutil::writeFile(dirs.base + "/a-file", "");
    // A file of the output's name that a failed run must leave as it was.
    testutil::writeFile(dirs.work + "/out.svg", "earlier drawing");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const std::string house = kModels + "/house.obj";
    // A model that a run must refuse to replace: a copy, so that a fault cannot reach the demo.
    const std::string copy = dirs.base + "/copy.obj";
    std::filesystem::copy_file(house, copy);
    const Case cases[] = {
        {{dirs.base + "/missing.obj", "-o", "out.svg"},
         1,
         "qmvector-render: " + dirs.base + "/missing.obj: No such file or directory\n"},
        {{house, dirs.base + "/missing.obj", "-o", "out.svg"}, 1, "/missing.obj: No such file"},
        // A name without an extension is read by its content: a folder has none.
        {{dirs.base, "-o", "out.svg"}, 1, "qmvector-render: " + dirs.base + ": Is a directory\n"},
        {{dirs.base + "/model.qqq", "-o", "out.svg"},
         1,
         "qmvector-render: " + dirs.base +
             "/model.qqq: not a model file name: no reader takes "
             ".qqq files\n"},
        // An STL of no triangles: the importer's reason, on one line.
        {{dirs.base + "/model.stl", "-o", "out.svg"},
         1,
         "qmvector-render: " + dirs.base + "/model.stl: "},
        {{dirs.base + "/points.obj", "-o", "out.svg"},
         1,
         "qmvector-render: " + dirs.base + "/points.obj: holds no faces to draw\n"},
        {{house, dirs.base + "/cut.ms3d", "-o", "out.svg", "--png", "new.png"},
         1,
         "qmvector-render: " + dirs.base + "/cut.ms3d: "},
        {{"--bogus", house}, 2, "qmvector-render: unknown option --bogus\nusage: qmvector-render"},
        {{copy, "-o", copy}, 2, "qmvector-render: the output " + copy + " is the model " + copy},
        {{house, "-o", "../work/out.svg", "--png", "out.svg"}, 2, "the SVG and the PNG are both"},
        // Neither exists yet: the same name in the same folder, however reached.
        {{house, "-o", "./new.svg", "--png", "new.svg"}, 2, "the SVG and the PNG are both"},
        {{house, "-o", "../work/new.svg", "--png", "new.svg"}, 2, "the SVG and the PNG are both"},
        {{house, "--mode", "10"}, 2, "give --png FILE"},
        {{house, "-o", dirs.base + "/a-file/out.svg"},
         3,
         "qmvector-render: " + dirs.base + "/a-file/out.svg: Not a directory\n"},
        {{house, "-o", dirs.base}, 3, "qmvector-render: " + dirs.base + ": Is a directory\n"},
        {{house, "-o", "new.svg", "--png", dirs.base + "/no folder/x.png"},
         3,
         "/no folder/x.png: No such file or directory\n"},
        {{house, "--frames", "2", "-o", dirs.base + "/no folder/x.svg"},
         3,
         "/no folder/x0000.svg: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " ... " + c.args.back());
        const testutil::RunResult r = dirs.run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dirs.files(), (std::set<std::string>{"out.svg"}));
        EXPECT_EQ(readFile(dirs.work + "/out.svg"), "earlier drawing");
        EXPECT_TRUE(dirs.tmpEmpty());
        EXPECT_EQ(readFile(copy), readFile(house));
        // Nor a hidden file of an output beside it.
        for (const auto& e : std::filesystem::directory_iterator(dirs.base))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
}

TEST(RenderProgram, StoppedBySignalLeavesNoFileBehind) {
    RenderDirs dirs;
    // A long series, stopped a moment after it starts.
    const std::string cmd =
        "cd " + testutil::shellWord(dirs.work) + " && TMPDIR=" + testutil::shellWord(dirs.tmp) +
        " timeout --preserve-status -s TERM 0.5 '" QMV_RENDER_BINARY "' " +
        testutil::shellWord(kModels + "/robot_arm.ms3d") + " --frames 10000 -o arm.svg 2>/dev/null";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    // Killed by the signal once it has cleaned up, as timeout passes it on: 128 + SIGTERM.
    EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGTERM);
    EXPECT_TRUE(dirs.files().empty());
    EXPECT_TRUE(dirs.tmpEmpty());
}

TEST(RenderProgram, HelpAndVersion) {
    RenderDirs dirs;
    const testutil::RunResult help = dirs.run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: qmvector-render [options] MODEL [MODEL...]\n", 0), 0u);
    const testutil::RunResult version = dirs.run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("qmvector-render ", 0), 0u);
    EXPECT_TRUE(dirs.files().empty());
}

} // namespace
