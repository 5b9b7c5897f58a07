// test_readme_examples.cpp: the scene examples of README.md, taken from the README itself and
// run through qmvector-script with a five-unit cube as their model: each must draw the model,
// lit, and export it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "picture.h"
#include "test_util.h"

namespace {

// The code block that follows the first line holding marker, or "" when there is none.
std::string blockAfter(const std::string& text, const std::string& marker) {
    const size_t at = text.find(marker);
    if (at == std::string::npos) return "";
    const size_t open = text.find("```", at);
    if (open == std::string::npos) return "";
    const size_t first = text.find('\n', open) + 1;
    const size_t close = text.find("```", first);
    return close == std::string::npos ? "" : text.substr(first, close - first);
}

// A cube five units across, centred on its origin, every face turned outwards.
const char* kCubeObj = "v -2.5 -2.5 -2.5\nv 2.5 -2.5 -2.5\nv 2.5 2.5 -2.5\nv -2.5 2.5 -2.5\n"
                       "v -2.5 -2.5 2.5\nv 2.5 -2.5 2.5\nv 2.5 2.5 2.5\nv -2.5 2.5 2.5\n"
                       "f 5 6 7 8\nf 2 1 4 3\nf 6 2 3 7\nf 1 5 8 4\nf 8 7 3 4\nf 1 2 6 5\n";

// Every mesh to mode 7 (F with the full stop, six times half a second apart), then v.
std::string modeSevenAndExport() {
    std::string script = "frames 30\n";
    for (int i = 0; i < 6; ++i) script += "press F PERIOD\nframes 1\nrelease PERIOD F\nframes 29\n";
    return script + "press V\nframes 1\nrelease V\nframes 2\nshot shot.png\nstats\n";
}

TEST(ReadmeExamples, EverySceneDrawsItsModelLit) {
    const std::string readme = testutil::readFile(std::string(QMV_SOURCE_DIR) + "/README.md");
    struct Case {
        const char* marker; // the README line before the scene's block
        const char* name;
    };
    const Case cases[] = {{"`scene.txt`:", "the smallest folder"},
                          {"\nExample:\n", "the scene file's example"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scene = blockAfter(readme, c.marker);
        ASSERT_NE(scene.find("m models/ship.obj"), std::string::npos) << scene;
        const std::string dir = testutil::makeTempDir();
        std::filesystem::create_directory(dir + "/models");
        testutil::writeFile(dir + "/models/ship.obj", kCubeObj);
        testutil::writeFile(dir + "/config.txt", "scene.txt 320 240\n");
        testutil::writeFile(dir + "/scene.txt", scene);
        const testutil::RunResult r = testutil::runScript(dir, modeSevenAndExport());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("mesh[0] ship.obj visible 1 mode 7 "), std::string::npos) << r.out;

        // Drawn: the export holds the cube's polygons (a mesh the frustum test leaves out
        // writes none); lit: not every polygon is black, as it is without a light.
        const std::string svg = testutil::readFile(dir + "/scene0000.svg");
        const size_t group = svg.find("<g id=\"ship\"");
        ASSERT_NE(group, std::string::npos) << svg.substr(0, 400);
        const std::string polygons = svg.substr(group, svg.find("</g>", group) - group);
        int drawn = 0, black = 0;
        for (size_t at = polygons.find("<polygon fill=\"#"); at != std::string::npos;
             at = polygons.find("<polygon fill=\"#", at + 1)) {
            ++drawn;
            if (polygons.compare(at + 16, 6, "000000") == 0) ++black;
        }
        EXPECT_GE(drawn, 1);
        EXPECT_LT(black, drawn);

        // The frame shows it too: the picture's middle is neither the corner's colour (the
        // background) nor black.
        const testpicture::Picture shot = testpicture::readPicture(dir + "/shot.png");
        ASSERT_EQ(shot.width, 320);
        const uint32_t middle = shot.at(160, 120);
        EXPECT_NE(middle, shot.at(0, 239));
        EXPECT_NE(middle, 0u);
    }
}

// Every qmvector-render command of the README, run as written (the models found in the
// source tree): it succeeds and writes drawings whose polygons are lit, not black; where the
// README names the files it writes on the next line ("# a.svg b.svg"), exactly those.
TEST(ReadmeExamples, EveryRenderCommandDrawsLitPolygons) {
    const std::string source = QMV_SOURCE_DIR;
    std::istringstream readme(testutil::readFile(source + "/README.md"));
    std::vector<std::pair<std::string, std::string>> commands; // arguments, files named
    const std::string program = "build/qmvector-render ";
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind(program, 0) == 0)
            commands.emplace_back(line.substr(program.size()), "");
        else if (!commands.empty() && commands.back().second.empty() && line.rfind("# ", 0) == 0)
            commands.back().second = line.substr(2);
    }
    ASSERT_GE(commands.size(), 3u);
    for (const auto& [args, named] : commands) {
        SCOPED_TRACE(args);
        const std::string dir = testutil::makeTempDir();
        std::filesystem::create_directory(dir + "/work");
        // The README's paths are relative to the source tree: run there, writing into work.
        std::string line = args;
        for (size_t at = line.find("examples/"); at != std::string::npos;
             at = line.find("examples/", at + source.size() + 10)) {
            line.insert(at, source + "/");
        }
        const testutil::RunResult r = testutil::runCommand(
            "cd " + testutil::shellWord(dir + "/work") + " && '" QMV_RENDER_BINARY "' " + line +
                " > ../out.txt 2> ../err.txt",
            dir + "/out.txt", dir + "/err.txt");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir + "/work"))
            files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        if (!named.empty()) {
            std::istringstream words(named);
            std::vector<std::string> want;
            for (std::string w; words >> w;) want.push_back(w);
            std::sort(want.begin(), want.end());
            EXPECT_EQ(files, want);
        }
        ASSERT_FALSE(files.empty());
        for (const std::string& f : files) {
            const std::string svg = testutil::readFile(dir + "/work/" + f);
            // The exact form merges the visible pieces of one colour, a few outlines to a
            // <path>: every filled shape counts, and most of them must be lit, not black.
            int lit = 0, filled = 0;
            for (const char* tag : {"<polygon fill=\"#", "<path fill=\"#"}) {
                const size_t length = std::strlen(tag);
                for (size_t at = svg.find(tag); at != std::string::npos;
                     at = svg.find(tag, at + 1)) {
                    ++filled;
                    if (svg.compare(at + length, 6, "000000") != 0) ++lit;
                }
            }
            EXPECT_GT(lit, 0) << f;
            EXPECT_GE(2 * lit, filled) << f;
        }
    }
}

} // namespace
