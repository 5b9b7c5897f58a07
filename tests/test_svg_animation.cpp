// test_svg_animation.cpp: frames' drawings joined into one SVG that plays them: its timeline,
// what it shares, its ids; and qmvector-render --animate's file drawn by a browser at each
// frame's time and by a viewer that does not animate, held against the frames' own drawings.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/svg_animation.h"
#include "exact_fixtures.h"
#include "picture.h"
#include "test_util.h"

namespace {

const char kRoot[] =
    "<svg version=\"1.1\" id=\"svglayer\" xmlns=\"http://www.w3.org/2000/svg\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 320 240\" width=\"320px\" "
    "height=\"240px\">\n";
const char kBackground[] = "<rect fill=\"#ffffff\" width=\"320\" height=\"240\" />";

// A frame as the writer gives one: the root, the background, then the groups.
std::string frame(const std::vector<std::string>& groups) {
    std::string s = std::string(kRoot) + kBackground + "\n";
    for (const std::string& g : groups) s += g;
    return s + "</svg>";
}

// A group of id with one path of that d, long enough to be worth sharing.
std::string group(const std::string& id, const std::string& d) {
    return "<g id=\"" + id +
           "\" stroke-width=\"1\" stroke-miterlimit=\"1\">\n<path fill=\"#cca85f\"" +
           " stroke=\"#cca85f\" d=\"" + d + "\"/>\n</g>";
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Every id="..." of the document.
std::vector<std::string> ids(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = text.find(" id=\""); at != std::string::npos; at = text.find(" id=\"", at)) {
        at += 5;
        out.push_back(text.substr(at, text.find('"', at) - at));
    }
    return out;
}

TEST(SvgAnimation, FramesFollowEachOtherAndWhatIsAlikeIsWrittenOnce) {
    // Four frames: a ground that never changes, a box that moves, and a frame 3 whose box is
    // named like a frame group and like a renamed box of frame 1, which must not clash.
    const std::string ground = group("ground", "M10 200h300v30h-300z");
    const std::vector<std::string> frames = {
        frame({ground, group("box", "M10 10h40v40h-40z")}),
        frame({ground, group("box", "M20 10h40v40h-40z")}),
        frame({ground, group("box", "M30 10h40v40h-40z")}),
        frame({ground, group("frame0000", "M40 10h40v40h-40z"), group("box-0001", "M1 1h1z")}),
    };
    std::string out;
    SvgAnimationSizes sizes;
    ASSERT_EQ(joinSvgFrames(frames, 2.0f, out, &sizes), 1);
    // The background and the ground once each, in <defs>, used by all four frames.
    EXPECT_EQ(count(out, "<rect "), 1u);
    EXPECT_EQ(count(out, "M10 200h300v30h-300z"), 1u);
    EXPECT_EQ(count(out, "<use xlink:href=\"#"), 8u);
    EXPECT_EQ(sizes.shared, 2);
    EXPECT_EQ(count(out, "<defs>"), 1u);
    // Every box once, in its frame.
    for (const char* d : {"M10 10h", "M20 10h", "M30 10h", "M40 10h"}) EXPECT_EQ(count(out, d), 1u);
    // One loop of 4 frames at 2 a second lasts 2 seconds, of which each frame shows for the
    // first quarter of its own loop, which starts k / 2 seconds in: frame k shows from k / 2
    // to (k + 1) / 2 seconds, and again every 2 seconds.
    EXPECT_EQ(count(out, "animation: frames 2s step-end infinite"), 1u);
    EXPECT_EQ(count(out, "0% { visibility: visible; } 25%, 100% { visibility: hidden; }"), 1u);
    EXPECT_EQ(count(out, "class=\"frame first\">"), 1u);
    for (const char* delay : {"0.5s", "1s", "1.5s"})
        EXPECT_EQ(count(out, std::string("style=\"animation-delay: ") + delay + "\">"), 1u)
            << delay;
    // Without animation or styles the first frame shows, the other three are hidden.
    EXPECT_EQ(count(out, "class=\"frame\" visibility=\"hidden\""), 3u);
    EXPECT_LT(out.find("class=\"frame first\""), out.find("class=\"frame\""));
    // The frames' groups stand in their order, each holding its own box.
    EXPECT_LT(out.find("M10 10h"), out.find("M20 10h"));
    EXPECT_LT(out.find("M30 10h"), out.find("M40 10h"));
    // No id twice.
    const std::vector<std::string> all = ids(out);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size()) << out;
    EXPECT_EQ(sizes.fileBytes, out.size());
    size_t together = 0;
    for (const std::string& f : frames) together += f.size();
    EXPECT_EQ(sizes.framesBytes, together);
}

TEST(SvgAnimation, RefusesWhatItCannotJoin) {
    const std::string good = frame({group("box", "M10 10h40v40h-40z")});
    std::string otherSize = good;
    otherSize.replace(otherSize.find("320px"), 5, "640px");
    struct Case {
        const char* name;
        std::vector<std::string> frames;
        float fps;
    };
    const Case cases[] = {
        {"no frames", {}, 12},
        {"not SVG", {good, "<html></html>"}, 12},
        {"cut short", {good, good.substr(0, good.size() - 20) + "</svg>"}, 12},
        {"text outside the elements", {good, frame({"hello"})}, 12},
        {"another size", {good, otherSize}, 12},
        {"no rate", {good, good}, 0},
        {"too fast", {good, good}, 2000},
    };
    for (const Case& c : cases) {
        std::string out = "old";
        EXPECT_EQ(joinSvgFrames(c.frames, c.fps, out), 0) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
    // One frame is a drawing that needs no animation.
    std::string out;
    ASSERT_EQ(joinSvgFrames({good}, 12, out), 1);
    EXPECT_EQ(count(out, "<style"), 0u);
    EXPECT_EQ(count(out, "visibility"), 0u);
}

// The picture headless Chromium draws of an SVG file at its size; with at >= 0 the document's
// animations paused at that time, at seconds from its start (by a copy of the file with a
// script that sets it), else as it loads.
testpicture::Picture chromiumShot(const std::string& dir, const std::string& svg, int width,
                                  int height, double at, const std::string& name) {
    std::string file = svg;
    if (at >= 0) {
        char script[200];
        std::snprintf(script, sizeof script,
                      "<script>for (const a of document.getAnimations()) "
                      "{ a.pause(); a.currentTime = %.3f; }</script></svg>",
                      at * 1000);
        std::string text = testutil::readFile(svg);
        text.replace(text.rfind("</svg>"), 6, script);
        file = dir + "/" + name + ".svg";
        testutil::writeFile(file, text);
    }
    const std::string png = dir + "/" + name + ".png";
    const std::string cmd = "timeout 120 chromium --headless --no-sandbox --disable-gpu "
                            "--hide-scrollbars --user-data-dir='" +
                            dir + "/chromium' --screenshot='" + png +
                            "' --window-size=" + std::to_string(width) + "," +
                            std::to_string(height) + " '" + file + "' >/dev/null 2>&1";
    testutil::exitStatus(cmd);
    return testpicture::readPicture(png);
}

TEST(SvgAnimation, RenderAnimateGivesOneFileThatPlaysEveryFrameExactly) {
    // A turntable of 6 steps of the crate beside a tree, as one animated file and as six.
    const std::string dir = testutil::makeTempDir();
    const std::string models = QMV_SOURCE_DIR "/examples/demo/models/";
    const std::vector<std::string> common = {
        models + "crate.obj", models + "tree.obj", "--turntable", "6", "-s", "400x300"};
    std::vector<std::string> animated = common, frames = common;
    animated.insert(animated.end(), {"--animate", "--fps", "4", "-o", "turn.svg", "--verbose"});
    frames.insert(frames.end(), {"-o", "turn.svg"});
    const testutil::RunResult a = testutil::runRender(dir, animated);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(testutil::runRender(dir, frames).status, 0);
    const std::string file = dir + "/turn.svg";
    ASSERT_TRUE(testutil::fileExists(file));
    EXPECT_FALSE(testutil::fileExists(dir + "/turn0000.svg.svg"));
    size_t together = 0;
    for (int k = 0; k < 6; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/turn%04d.svg", k);
        together += testutil::readFile(dir + name).size();
    }
    const size_t size = testutil::readFile(file).size();
    EXPECT_LT(size, together);
    // --verbose tells both sizes.
    EXPECT_NE(a.err.find(std::to_string(size) + " bytes where the frames take " +
                         std::to_string(together)),
              std::string::npos)
        << a.err;
    if (testutil::haveTool("xmllint")) {
        EXPECT_EQ(testutil::exitStatus("xmllint --noout '" + file + "'"), 0);
    }
    // A viewer that does not animate shows the first frame.
    if (testutil::haveTool("rsvg-convert")) {
        ASSERT_EQ(testutil::exitStatus("rsvg-convert -o '" + dir + "/still.png' '" + file + "'"),
                  0);
        ASSERT_EQ(testutil::exitStatus("rsvg-convert -o '" + dir + "/first.png' '" + dir +
                                       "/turn0000.svg'"),
                  0);
        const testpicture::Picture still = testpicture::readPicture(dir + "/still.png");
        const testpicture::Picture first = testpicture::readPicture(dir + "/first.png");
        EXPECT_GE(exactfixture::agreement(still, first), 0.999);
    }
    if (!testutil::haveTool("chromium")) GTEST_SKIP() << "chromium not installed";
    // At 4 frames a second frame k shows from k / 4 to (k + 1) / 4 seconds: each is drawn in
    // the middle of its time, held against its own file drawn by the same browser.
    for (int k : {0, 3, 5}) {
        SCOPED_TRACE("frame " + std::to_string(k));
        char name[32];
        std::snprintf(name, sizeof name, "/turn%04d.svg", k);
        const testpicture::Picture played =
            chromiumShot(dir, file, 400, 300, (k + 0.5) / 4.0, "played" + std::to_string(k));
        const testpicture::Picture own =
            chromiumShot(dir, dir + name, 400, 300, -1, "own" + std::to_string(k));
        ASSERT_EQ(played.width, 400);
        ASSERT_EQ(own.width, 400);
        EXPECT_GE(exactfixture::agreement(played, own), 0.999);
        // The frames differ from each other: the measure tells a wrong frame.
        if (k > 0) {
            const testpicture::Picture first = testpicture::readPicture(dir + "/own0.png");
            EXPECT_LT(exactfixture::agreement(played, first), 0.99);
        }
    }
}

} // namespace
