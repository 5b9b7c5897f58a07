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

#include "core/svg_layers.h"
#include "exact_fixtures.h"
#include "ms3d_builder.h"
#include "picture.h"
#include "svg_points.h"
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

// The groups of an export's drawing in document order, with every polygon point: a group's
// own shapes, up to its end or the start of a layer inside it (the exact form's shadow is a
// layer inside its model's); the exact form's locked background layer is not of the drawing.
// (std::regex would recurse once per character of a group and overflow the stack on a real
// drawing.)
std::vector<SvgGroup> groupsOf(const std::string& svg) {
    std::vector<SvgGroup> groups;
    const std::string start = "<g id=\"";
    for (size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
        const size_t idEnd = svg.find('"', at + start.size());
        const size_t end = std::min(svg.find("</g>", at), svg.find("<g ", at + 1));
        static const std::string background = "<g id=\"background\" inkscape:groupmode=";
        if (svg.compare(at, background.size(), background) == 0) continue;
        if (idEnd == std::string::npos || end == std::string::npos) break;
        SvgGroup out{
            svg.substr(at + start.size(), idEnd - at - start.size()), {}, svg.substr(at, end - at)};
        out.points = svgpoints::shapePoints(out.text);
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
        // The painter form: every polygon drawn, the shadows first.
        const testutil::RunResult r =
            dirs.run({c.model, "-o", "out.svg", "--size", "640x480", "--painter"});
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
        dirs.run({cube, "-o", "out.svg", "--size", "640x480", "--verbose", "--painter"});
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
                  "--background", "203040", "--wireframe", "--cull", "none", "--painter"});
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
    const testutil::RunResult culled =
        dirs.run({kModels + "/house.obj", kModels + "/tree.obj", kModels + "/house.obj", "-o",
                  "culled.svg", "--painter"});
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
    // Without its textures the house is still drawn, and each is told once.
    const std::string bareSays =
        "qmvector-render: " + bare + "/brick.bmp: No such file or directory (drawn grey)\n" +
        "qmvector-render: " + bare + "/shingles.jpg: No such file or directory (drawn grey)\n";
    auto png = [&](const std::string& model, const std::string& out) {
        std::vector<std::string> args = asked;
        args.push_back(out);
        args.push_back(model);
        const testutil::RunResult r = dirs.run(args);
        EXPECT_EQ(r.status, 0) << model << ": " << r.err;
        EXPECT_EQ(r.err, model == bare + "/house.obj" ? bareSays : "");
        return readFile(dirs.work + "/" + out);
    };
    const std::string original = png(kModels + "/house.obj", "original.png");
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(png(plainFolder + "/house.obj", "blanks folder.png"), original);
    EXPECT_EQ(png("../other models/ä ö/my house ü.OBJ", "odd name.png"), original);
    EXPECT_NE(png(bare + "/house.obj", "bare.png"), original);
    EXPECT_TRUE(dirs.tmpEmpty());

    // A missing texture is told under the path the user knows, and --verbose tells more.
    const testutil::RunResult quiet = dirs.run({bare + "/house.obj", "-o", "q.svg"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, bareSays);
    const testutil::RunResult told = dirs.run({bare + "/house.obj", "-o", "v.svg", "--verbose"});
    EXPECT_NE(told.err.find("qmvector-render: " + bare + "/brick.bmp: "), std::string::npos)
        << told.err;
    EXPECT_NE(told.out.find("Scene info: "), std::string::npos);
}

TEST(RenderProgram, EachProblemWithAnAssetIsToldOnceAndThePictureStillMade) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> renames; // in the model's folder
        std::string mtlTail; // appended to house.mtl: a material of its own
        std::string says;    // all of standard error, DIR standing for the model's folder
    };
    const std::string grey = " (drawn grey)\n";
    const Case cases[] = {
        {"all there", {}, "", ""},
        {"no MTL file",
         {{"house.mtl", "gone.mtl"}},
         "",
         "qmvector-render: DIR/house.mtl: No such file or directory (the Default material is "
         "used)\n"},
        {"the MTL file named in another case",
         {{"house.mtl", "House.MTL"}},
         "",
         "qmvector-render: DIR/house.mtl: No such file or directory, but House.MTL differs "
         "only in case (the Default material is used)\n"},
        {"no texture",
         {{"brick.bmp", "gone.bmp"}},
         "",
         "qmvector-render: DIR/brick.bmp: No such file or directory" + grey},
        {"a texture named in another case",
         {{"shingles.jpg", "Shingles.JPG"}},
         "",
         "qmvector-render: DIR/shingles.jpg: No such file or directory, but Shingles.JPG "
         "differs only in case" +
             grey},
        {"a texture of a kind that is not read",
         {},
         "\nnewmtl extra\nKd 1 0 0\nmap_Kd roof.gif\n",
         "qmvector-render: DIR/roof.gif: only .bmp, .jpg, .jpeg, .png and .tga textures are read "
         "(drawn in the material's diffuse colour)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderDirs dirs;
        const std::string folder = dirs.base + "/model";
        std::filesystem::create_directory(folder);
        for (const char* name : {"house.obj", "house.mtl", "brick.bmp", "shingles.jpg"})
            std::filesystem::copy_file(kModels + "/" + name, folder + "/" + name);
        testutil::writeFile(folder + "/roof.gif", "GIF89a");
        if (!c.mtlTail.empty())
            testutil::writeFile(folder + "/house.mtl", readFile(folder + "/house.mtl") + c.mtlTail);
        for (const auto& r : c.renames)
            std::filesystem::rename(folder + "/" + r.first, folder + "/" + r.second);
        std::string says = c.says;
        for (size_t at = says.find("DIR"); at != std::string::npos; at = says.find("DIR", at))
            says.replace(at, 3, folder), at += folder.size();
        const testutil::RunResult r = dirs.run({folder + "/house.obj", "-o", "out.svg"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, says);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(readFile(dirs.work + "/out.svg").find("</svg>"), std::string::npos);
        EXPECT_TRUE(dirs.tmpEmpty());
    }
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
        {{house, "--mode", "10", "--painter"}, 2, "give --png FILE"},
        {{house, "-o", dirs.base + "/a-file/out.svg"},
         3,
         "qmvector-render: " + dirs.base + "/a-file/out.svg: Not a directory\n"},
        {{house, "-o", dirs.base},
         2,
         "qmvector-render: the output " + dirs.base + " is a folder: give " + dirs.base +
             "/ to write the drawing into it\n"},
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

// -o DIR/ puts the default name into DIR; --png without -o writes the picture alone.
TEST(RenderProgram, FolderOutputAndPictureAlone) {
    RenderDirs dirs;
    std::filesystem::create_directory(dirs.work + "/out");
    const std::string house = kModels + "/house.obj";
    testutil::RunResult r = dirs.run({house, "-o", "out/", "--size", "320x240"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fileExists(dirs.work + "/out/house.svg"));
    EXPECT_EQ(dirs.files(), (std::set<std::string>{"out"}));
    r = dirs.run({"--png=shot.png", house, "--size", "320x240"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dirs.files(), (std::set<std::string>{"out", "shot.png"}));
    // A PNG's signature: the eight bytes every PNG starts with.
    EXPECT_EQ(readFile(dirs.work + "/shot.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_TRUE(dirs.tmpEmpty());
}

// The drawing's extent, model and shadow: what fitting the frame is measured on.
struct Extent {
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
};
Extent extentOf(const std::vector<SvgGroup>& groups) {
    Extent e;
    for (const SvgGroup& g : groups)
        for (const auto& p : g.points) {
            e.left = std::fmin(e.left, p.first);
            e.right = std::fmax(e.right, p.first);
            e.top = std::fmin(e.top, p.second);
            e.bottom = std::fmax(e.bottom, p.second);
        }
    return e;
}

// Real models with their shadows fill 0.9 of the frame's tighter direction (times --zoom) and
// sit centred, within two pixels, whatever the view: 0.9 x 480 = 432 px of a 640 x 480 frame
// when the height is the tighter, 0.9 x 640 = 576 px when the width is.
TEST(RenderProgram, RealModelsFillNineTenthsCentred) {
    struct Case {
        std::vector<std::string> args;
        float share; // of the tighter direction
    };
    std::vector<Case> cases = {
        {{kModels + "/house.obj"}, 0.9f},
        {{kModels + "/tree.obj"}, 0.9f},
        {{kModels + "/robot_arm.ms3d", "--frames", "4", "--every", "20"}, 0.9f},
        {{kModels + "/ground.obj"}, 0.9f},
        {{kModels + "/house.obj", kModels + "/tree.obj", kModels + "/crate.obj"}, 0.9f},
        {{kModels + "/house.obj", "--view", "left"}, 0.9f},
        {{kModels + "/crate.obj", "--view", "top"}, 0.9f},
        {{kModels + "/house.obj", "--zoom", "0.5"}, 0.45f},
        {{kModels + "/tree.obj", "--fov", "90", "--pitch", "45"}, 0.9f},
    };
    const std::string data = testutil::testdataDir();
    if (!data.empty()) {
        cases.push_back({{data + "/ms3d/Wuson.ms3d"}, 0.9f});
        cases.push_back({{data + "/ms3d/twospheres.ms3d", "--view", "back"}, 0.9f});
        cases.push_back({{data + "/ms3d/Wuson.ms3d", "--view", "top", "--yaw", "45"}, 0.9f});
        // Seen from behind, the tail's tip is drawn only by faces turned away: the faces the
        // camera draws decide, not every vertex.
        cases.push_back({{data + "/ms3d/Wuson.ms3d", "--view", "front"}, 0.9f});
        cases.push_back({{data + "/ms3d/Wuson.ms3d", "--cull", "front"}, 0.9f});
        cases.push_back({{data + "/ms3d/Wuson.ms3d", "--cull", "none", "--view", "back"}, 0.9f});
    }
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.args) trace += " " + a.substr(a.rfind('/') + 1);
        SCOPED_TRACE(trace);
        RenderDirs dirs;
        std::vector<std::string> args = c.args;
        // The painter form holds every polygon the frame draws, so its extent is the drawing's.
        args.insert(args.end(), {"-s", "640x480", "-o", "out.svg", "--painter"});
        const testutil::RunResult r = dirs.run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // A series is framed as a whole: the extent of all its drawings together.
        std::vector<SvgGroup> groups;
        for (const std::string& name : dirs.files()) {
            const std::vector<SvgGroup> more = groupsOf(readFile(dirs.work + "/" + name));
            groups.insert(groups.end(), more.begin(), more.end());
        }
        const Extent e = extentOf(groups);
        const float across = (e.right - e.left) / 640, down = (e.bottom - e.top) / 480;
        EXPECT_NEAR(std::fmax(across, down), c.share, 2.0f / 480) << across << " " << down;
        EXPECT_NEAR(0.5f * (e.left + e.right), 320.0f, 2.0f);
        EXPECT_NEAR(0.5f * (e.top + e.bottom), 240.0f, 2.0f);
    }
}

// --transparent: an RGBA PNG whose background pixels are transparent and whose drawn pixels,
// shadows among them, are those of the ordinary PNG; the frame's background shows nowhere else.
TEST(RenderProgram, TransparentPictureKeepsWhatIsDrawn) {
    RenderDirs dirs;
    const std::string house = kModels + "/house.obj";
    // Each pixel drawn or not, as the viewer draws the frame (--aa 1).
    ASSERT_EQ(dirs.run({house, "-s", "320x240", "--png", "plain.png", "--aa", "1"}).status, 0);
    const testutil::RunResult r =
        dirs.run({house, "-s", "320x240", "--png", "clear.png", "--transparent", "--aa", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dirs.files(), (std::set<std::string>{"plain.png", "clear.png"}));
    // Byte 25 of a PNG, in its IHDR chunk, is the colour type: 6 is RGBA.
    EXPECT_EQ(readFile(dirs.work + "/clear.png")[25], 6);
    const testpicture::Picture plain = testpicture::readPicture(dirs.work + "/plain.png");
    const testpicture::Picture clear = testpicture::readPicture(dirs.work + "/clear.png", true);
    ASSERT_EQ(clear.width, 320);
    ASSERT_EQ(plain.width, 320);
    int transparent = 0, opaque = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const int a = clear.alpha(x, y);
            ASSERT_TRUE(a == 0 || a == 255) << x << ", " << y;
            if (a == 0) {
                ++transparent;
                ASSERT_EQ(plain.at(x, y), 0xffffffu) << x << ", " << y;
            } else {
                ++opaque;
                ASSERT_EQ(clear.at(x, y), plain.at(x, y)) << x << ", " << y;
            }
        }
    EXPECT_EQ(clear.alpha(0, 0), 0);
    EXPECT_EQ(clear.alpha(160, 120), 255); // the house stands centred
    EXPECT_GT(transparent, 320 * 240 / 4);
    EXPECT_GT(opaque, 320 * 240 / 10);
    // The exact SVG has no background rectangle then; without --transparent it has.
    ASSERT_EQ(dirs.run({house, "-s", "320x240", "-o", "clear.svg", "--transparent"}).status, 0);
    ASSERT_EQ(dirs.run({house, "-s", "320x240", "-o", "plain.svg"}).status, 0);
    EXPECT_EQ(readFile(dirs.work + "/clear.svg").find("<rect"), std::string::npos);
    EXPECT_NE(readFile(dirs.work + "/plain.svg").find("<rect fill=\"#ffffff\""), std::string::npos);
}

// The shadow colour given is the colour seen in the painter form: the shadow group's fill and
// stroke and the wireframe form's outline are it exactly, not a blend with the ambient and the
// background.
TEST(RenderProgram, ShadowColourIsTheOneGiven) {
    RenderDirs dirs;
    for (const char* colour : {"000000", "123456", "7a7a86"}) {
        SCOPED_TRACE(colour);
        const testutil::RunResult r =
            dirs.run({kModels + "/house.obj", "--shadow", colour, "--wireframe", "--painter", "-s",
                      "320x240", "-o", "w.svg"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<SvgGroup> groups = groupsOf(readFile(dirs.work + "/w.svg"));
        ASSERT_EQ(groups.size(), 2u);
        const std::string hex = colour;
        const std::string shadowTag = groups[0].text.substr(0, groups[0].text.find('>'));
        const std::string meshTag = groups[1].text.substr(0, groups[1].text.find('>'));
        EXPECT_NE(shadowTag.find(" fill=\"#" + hex + "\" stroke=\"#" + hex + "\""),
                  std::string::npos)
            << shadowTag;
        EXPECT_NE(meshTag.find(" stroke=\"#" + hex + "\""), std::string::npos) << meshTag;
    }
}

// --view turns the model: a one-sided square is drawn only from the side it faces. The square
// facing the file's +x (corners (0,-1,1) (0,-1,-1) (0,1,-1) (0,1,1): their normal is +x) is
// the side the front view draws on the right, the model being drawn as its file defines it.
TEST(RenderProgram, ViewsShowTheSideTheyName) {
    RenderDirs dirs;
    testutil::writeFile(dirs.base + "/front.obj",
                        "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n");
    testutil::writeFile(dirs.base + "/side.obj",
                        "v 0 -1 1\nv 0 -1 -1\nv 0 1 -1\nv 0 1 1\nf 1 2 3 4\n");
    struct Case {
        const char* model;
        const char* view;
        bool drawn;
    };
    const Case cases[] = {
        {"front.obj", "front", true},
        {"front.obj", "back", false},
        {"side.obj", "left", false},
        {"side.obj", "right", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.view);
        const testutil::RunResult r =
            dirs.run({dirs.base + "/" + c.model, "--view", c.view, "-s", "320x240", "-o", "v.svg"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<SvgGroup> groups = groupsOf(readFile(dirs.work + "/v.svg"));
        // The exact form: drawn means the model's layer holds shapes, and its shadow's layer
        // follows; a model that shows nothing has no layer at all.
        if (!c.drawn) {
            EXPECT_TRUE(groups.empty());
            continue;
        }
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_FALSE(groups[0].points.empty());
    }
}

// --ambient is the light a face keeps when turned from the light: with none, a face lit from
// behind is black; with full ambient every face is at least as bright as before.
TEST(RenderProgram, AmbientLightsTheFacesTurnedAway) {
    RenderDirs dirs;
    testutil::writeFile(dirs.base + "/front.obj",
                        "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n");
    auto fills = [&](const char* ambient) {
        const testutil::RunResult r =
            dirs.run({dirs.base + "/front.obj", "--view", "front", "--light", "0,1,-1", "--ambient",
                      ambient, "--painter", "-s", "320x240", "-o", "a.svg"});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<SvgGroup> groups = groupsOf(readFile(dirs.work + "/a.svg"));
        return groups.size() == 2 ? fillsOf(groups[1].text) : std::set<std::string>{};
    };
    // The light comes from behind the square: only the ambient lights it, so none leaves it
    // black, and more makes it brighter, a grey as the light is white.
    EXPECT_EQ(fills("0"), (std::set<std::string>{"000000"}));
    const std::set<std::string> half = fills("0.5"), full = fills("1");
    ASSERT_EQ(half.size(), 1u);
    ASSERT_EQ(full.size(), 1u);
    const std::string h = *half.begin(), f = *full.begin();
    EXPECT_EQ(h.substr(0, 2), h.substr(2, 2));
    EXPECT_EQ(f.substr(0, 2), f.substr(4, 2));
    EXPECT_GT(std::stoi(h.substr(0, 2), nullptr, 16), 0);
    EXPECT_GT(std::stoi(f.substr(0, 2), nullptr, 16), std::stoi(h.substr(0, 2), nullptr, 16));
}

// --each: one file per model, named after it, in the folder -o names, each model framed on
// its own (filling 0.9 of the frame's tighter direction as a single run does); a model that
// fails does not stop the others, and the status is the worst of the runs.
TEST(RenderProgram, EachModelAloneIntoAFolder) {
    RenderDirs dirs;
    std::filesystem::create_directory(dirs.work + "/out");
    const testutil::RunResult r =
        dirs.run({"--each", kModels + "/house.obj", kModels + "/tree.obj",
                  kModels + "/robot_arm.ms3d", "-o", "out", "-s", "640x480", "--painter"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dirs.files(), (std::set<std::string>{"out"}));
    for (const char* id : {"house", "tree", "robot_arm"}) {
        SCOPED_TRACE(id);
        const std::vector<SvgGroup> groups = groupsOf(readFile(dirs.work + "/out/" + id + ".svg"));
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[1].id, id);
        const Extent e = extentOf(groups);
        EXPECT_NEAR(std::fmax((e.right - e.left) / 640, (e.bottom - e.top) / 480), 0.9f,
                    2.0f / 480);
    }
    EXPECT_TRUE(dirs.tmpEmpty());

    // PNG files only, into another folder; the missing model is said, the others written.
    std::filesystem::create_directory(dirs.work + "/shots");
    const testutil::RunResult failed =
        dirs.run({"--each", kModels + "/house.obj", dirs.base + "/missing.obj",
                  kModels + "/tree.obj", "--png", "shots/", "-s", "320x240"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("missing.obj: No such file or directory"), std::string::npos)
        << failed.err;
    EXPECT_EQ(dirs.files(), (std::set<std::string>{"out", "shots"}));
    EXPECT_TRUE(fileExists(dirs.work + "/shots/house.png"));
    EXPECT_TRUE(fileExists(dirs.work + "/shots/tree.png"));
    EXPECT_FALSE(fileExists(dirs.work + "/shots/missing.png"));

    // Two models of one name would write one file: refused before anything is drawn.
    const testutil::RunResult twice =
        dirs.run({"--each", kModels + "/house.obj", dirs.base + "/../x/house.obj"});
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("two models would both be drawn as house.svg"), std::string::npos);
}

// A series tells when it shows the same picture again: a model without animation, or an
// animation shorter than the series (30 frames here: frames 0, 10, 20, then 30 wraps to 0).
TEST(RenderProgram, SeriesSaysWhenItRepeats) {
    RenderDirs dirs;
    ms3dtest::Model model = ms3dtest::triangleModel();
    model.totalFrames = 30;
    model.joints.resize(1);
    model.joints[0].rotationKeys = {{0.0f, 0, 0, 0}, {1.0f, 0, 1.0f, 0}};
    for (ms3dtest::Vertex& v : model.vertices) v.boneId = 0;
    const std::string walker = dirs.base + "/walker.ms3d";
    testutil::writeFile(walker, ms3dtest::build(model));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{walker, "--frames", "3", "--every", "10"}, ""},
        {{walker, "--frames", "4", "--every", "10"},
         "qmvector-render: " + walker +
             ": its animation is 30 frames long; the series wraps round to its start after "
             "frame 29\n"},
        {{kModels + "/house.obj", "--frames", "2"},
         "qmvector-render: " + kModels +
             "/house.obj has no animation: all 2 frames are the same\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[2]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-s", "320x240", "-o", "s.svg"});
        const testutil::RunResult r = dirs.run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.err);
    }
}

// Progress: on a terminal, a series of over a second counts its frames and gives the time
// left, and clears its line at the end; piped, the same run writes nothing.
TEST(RenderProgram, ProgressOnlyOnATerminal) {
    if (!testutil::haveTool("script")) GTEST_SKIP() << "script(1) is not installed";
    RenderDirs dirs;
    const std::string run = "'" QMV_RENDER_BINARY "' " +
                            testutil::shellWord(kModels + "/robot_arm.ms3d") +
                            " --frames 2500 -s 320x240 -o arm.svg";
    // script(1) gives the program a terminal of its own and copies what it shows.
    const std::string shown = dirs.base + "/shown.txt";
    ASSERT_EQ(testutil::exitStatus("cd " + testutil::shellWord(dirs.work) + " && script -qec " +
                                   testutil::shellWord(run + " 2>&1") + " /dev/null > " +
                                   testutil::shellWord(shown)),
              0);
    const std::string text = readFile(shown);
    EXPECT_NE(text.find("\rqmvector-render: frame "), std::string::npos) << text;
    EXPECT_NE(text.find(" of 2500, about "), std::string::npos);
    EXPECT_NE(text.find(" s left"), std::string::npos);
    EXPECT_NE(text.find("\r\033[K"), std::string::npos); // cleared at the end

    const testutil::RunResult piped = dirs.run(
        {kModels + "/robot_arm.ms3d", "--frames", "2500", "-s", "320x240", "-o", "arm.svg"});
    EXPECT_EQ(piped.status, 0);
    // Only the note that the arm's animation wraps round, no progress line. The file's
    // header says 96 frames: the int32 after the frame rate and the current time.
    EXPECT_EQ(piped.err.find(" of 2500"), std::string::npos) << piped.err;
    EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
    EXPECT_NE(piped.err.find("its animation is 96 frames long"), std::string::npos) << piped.err;
}

TEST(RenderProgram, HelpAndVersion) {
    RenderDirs dirs;
    const testutil::RunResult help = dirs.run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: qmvector-render [options] MODEL [MODEL...]\n", 0), 0u);
    const testutil::RunResult version = dirs.run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("qmvector-render ", 0), 0u);
    // Operands may come before the options, as with GNU tools; -m7 is -m 7.
    const testutil::RunResult late =
        dirs.run({kModels + "/house.obj", "-m7", "--size=320x240", "-o", "late.svg"});
    EXPECT_EQ(late.status, 0) << late.err;
    EXPECT_TRUE(fileExists(dirs.work + "/late.svg"));
    std::filesystem::remove(dirs.work + "/late.svg");
    EXPECT_TRUE(dirs.files().empty());
}

} // namespace

namespace {

// The exact form, qmvector-render's default, on real models: the drawing rendered by
// rsvg-convert shows the frame drawn beside it (the measure of exact_fixtures.h), the
// background first and each model's group before its shadow's; and it is smaller than the
// painter form of the same frame wherever that hides faces (the open Cornell box hides none:
// there the exact form's underlaps make it the larger).
TEST(RenderProgram, ExactDrawingShowsTheFrame) {
    std::vector<std::string> models = {kModels + "/house.obj", kModels + "/robot_arm.ms3d",
                                       kModels + "/tree.obj"};
    const std::string data = testutil::testdataDir();
    if (!data.empty()) {
        models.push_back(data + "/ms3d/Wuson.ms3d");
        models.push_back(data + "/obj/assimp/regr01.obj");
        models.push_back(data + "/obj/tinyobjloader/cornell_box.obj");
    }
    const bool render = testutil::haveTool("rsvg-convert");
    for (const std::string& model : models) {
        SCOPED_TRACE(model);
        RenderDirs dirs;
        const testutil::RunResult r = dirs.run({model, "-o", "exact.svg", "--png", "frame.png"});
        ASSERT_EQ(r.status, 0) << r.err;
        const testutil::RunResult p = dirs.run({model, "-o", "painter.svg", "--painter"});
        ASSERT_EQ(p.status, 0) << p.err;
        const std::string exact = readFile(dirs.work + "/exact.svg");
        const std::string painter = readFile(dirs.work + "/painter.svg");
        EXPECT_TRUE(xmlAccepts(dirs.work + "/exact.svg"));
        // The frame's white background in a locked layer of its own, then the model's layer,
        // then its shadow on the ground.
        EXPECT_NE(exact.find("preserve\">\r\n<g id=\"background\" inkscape:groupmode=\"layer\" "
                             "inkscape:label=\"background\" sodipodi:insensitive=\"true\">\r\n"
                             "<rect fill=\"#ffffff\" width=\"800\" height=\"600\" />\r\n</g>"),
                  std::string::npos);
        const std::vector<SvgGroup> groups = groupsOf(exact);
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[1].id, groups[0].id + "-shadow");
        if (model.find("cornell_box") == std::string::npos) {
            EXPECT_LT(exact.size(), painter.size());
        }
        if (!render) continue;
        ASSERT_EQ(testutil::exitStatus("rsvg-convert -o '" + dirs.work + "/exact.png' '" +
                                       dirs.work + "/exact.svg'"),
                  0);
        const double a =
            exactfixture::agreement(testpicture::readPicture(dirs.work + "/exact.png"),
                                    testpicture::readPicture(dirs.work + "/frame.png"));
        std::printf("%s: exact %zu bytes, painter %zu bytes, agreement %.4f\n", model.c_str(),
                    exact.size(), painter.size(), a);
        // regr01's thin trims, seen the way round its file defines them since qmvector-render
        // stopped mirroring OBJ files, agree to 0.9975 (the mirrored view was above 0.998;
        // the mirror image of that view, light mirrored too, gives 0.9971: the difference lies
        // in where the rasteriser samples a pixel, not in the drawing's shapes).
        EXPECT_GE(a, model.find("regr01") != std::string::npos ? 0.997 : 0.998);
    }
    if (!render) GTEST_SKIP() << "rsvg-convert not installed";
}

} // namespace

namespace {

// The exact form's layers, as an editor shows them: each model's an Inkscape layer labelled
// with the model's own name as given (XML-escaped; a byte of no character as U+FFFD), with an
// id that is an XML name (a character a name cannot hold made '_', one that cannot start it
// preceded by '_', letters of any script kept), unique in the file (the locked background's
// id and each shadow's taken too: "-2" after a name met before); its shadow a layer inside it.
TEST(RenderProgram, ExactLayersAreNamedAfterTheirModels) {
    RenderDirs dirs;
    const std::string box = readFile(kModels + "/crate.obj");
    struct Case {
        std::string file, id, label;
    };
    const Case cases[] = {
        {"3d--x.obj", "_3d--x", "3d--x"},
        {"caf\xC3\xA9 \xC3\xBC.obj", "caf\xC3\xA9_\xC3\xBC", "caf\xC3\xA9 \xC3\xBC"},
        {"a&b<\"c\">.obj", "a_b__c__", "a&amp;b&lt;&quot;c&quot;&gt;"},
        {"background.obj", "background-2", "background"},
        {"odd\xFF.obj", "odd_", "odd\xEF\xBF\xBD"},
        {"3d--x.obj", "_3d--x-2", "3d--x"},
    };
    std::vector<std::string> args;
    for (const Case& c : cases) {
        testutil::writeFile(dirs.base + "/" + c.file, box);
        args.push_back(dirs.base + "/" + c.file);
    }
    args.insert(args.end(), {"-s", "640x480", "-o", "layers.svg"});
    const testutil::RunResult r = dirs.run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = readFile(dirs.work + "/layers.svg");
    EXPECT_TRUE(xmlAccepts(dirs.work + "/layers.svg"));
    size_t last = svg.find("<g id=\"background\" inkscape:groupmode=\"layer\" "
                           "inkscape:label=\"background\" sodipodi:insensitive=\"true\">");
    ASSERT_NE(last, std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string layer = "<g id=\"" + c.id +
                                  "\" inkscape:groupmode=\"layer\" inkscape:label=\"" + c.label +
                                  "\">\r\n<path ";
        const size_t at = svg.find(layer, last);
        ASSERT_NE(at, std::string::npos);
        // Its pieces, then its shadow's layer inside it, then the end of both.
        const size_t shadow = svg.find("<g id=\"" + c.id +
                                           "-shadow\" inkscape:groupmode=\"layer\" "
                                           "inkscape:label=\"" +
                                           c.label + " shadow\"",
                                       at);
        ASSERT_NE(shadow, std::string::npos);
        EXPECT_EQ(svg.find("</g>", at), svg.find("</g></g>", shadow));
        EXPECT_EQ(svg.find("<g ", at + 1), shadow);
        last = shadow;
    }
}

} // namespace
