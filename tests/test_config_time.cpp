// Configuration file rules and the frame-rate measurement of the frame loop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "app/viewer.h"
#include "test_util.h"

namespace {

struct ConfigCase {
    const char* what;
    std::string fileText; // the whole file; its first line is read
    std::string scene;
    int width;
    int height;
    const char* note; // what the message says of the line, "" when all was taken
};

TEST(Config, DefaultsAndLimitsOnTheWholeFirstLine) {
    const std::string name32(32, 'n');
    const std::string name40(40, 'q');
    const std::string name300(300, 'p');
    const ConfigCase cases[] = {
        {"small sizes are raised", "scene.txt 100 100", "scene.txt", 320, 240,
         "frame width 100 is below 320, frame height 100 is below 240"},
        {"zero sizes take the defaults", "scene.txt 0 0", "scene.txt", 640, 480, ""},
        {"no numbers at all", "scene.txt", "scene.txt", 640, 480, ""},
        {"negative width, large height", "scene.txt -5 900", "scene.txt", 320, 900,
         "frame width -5 is below 320"},
        // Once only 36 bytes were read: these two lines lost their sizes.
        {"a name of 32 characters", name32 + " 1000 700", name32, 1000, 700, ""},
        {"a name of 30 characters and 1024 768", std::string(30, 'm') + " 1024 768",
         std::string(30, 'm'), 1024, 768, ""},
        {"a name of 40 characters", name40 + " 800 600", name40, 800, 600, ""},
        {"a name of 300 characters", name300 + " 800 600", name300, 800, 600, ""},
        {"sizes beyond what a frame can hold", "s.txt 100000 9000", "s.txt", kMaxFrameSide,
         kMaxFrameSide, "frame width 100000 is above 8192, frame height 9000 is above 8192"},
        {"sizes beyond the int range", "s.txt 99999999999 -99999999999", "s.txt", kMaxFrameSide,
         240, "frame width 99999999999 is above 8192, frame height -99999999999 is below 240"},
        // "%d" stops at the x: the height is never read.
        {"a size written 1024x768", "scene.txt 1024x768", "scene.txt", 1024, 480,
         "frame size '1024x768' is not two whole numbers"},
        {"words where the size should be", "scene.txt wide tall", "scene.txt", 640, 480,
         "frame size 'wide tall' is not two whole numbers"},
        {"only the first line counts", "scene.txt\n800 600\n", "scene.txt", 640, 480, ""},
        {"CR LF and CR end the line", "a.txt 800 600\r\nb.txt 1 1", "a.txt", 800, 600, ""},
        {"a lone CR ends it too", "a.txt 800 600\rb.txt 1 1", "a.txt", 800, 600, ""},
        {"a name is one word: a blank ends it", "my scene.txt 800 600", "my", 640, 480,
         "frame size 'scene.txt 800 600' is not two whole numbers"},
        {"tabs and blanks before the name", " \t scene.txt\t800 600", "scene.txt", 800, 600, ""},
        {"words after the size are ignored", "scene.txt 800 600 extra", "scene.txt", 800, 600, ""},
        {"an empty first line", "\nscene.txt 800 600", "", 640, 480, ""},
    };
    const std::string dir = testutil::makeTempDir();
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/config.txt";
        testutil::writeFile(path, c.fileText);
        std::string line;
        OpenProblem problem;
        ASSERT_EQ(readFirstLine(path.c_str(), line, problem), 1);
        Config config;
        parseConfig(line, config);
        EXPECT_EQ(config.sceneName, c.scene);
        EXPECT_EQ(config.width, c.width);
        EXPECT_EQ(config.height, c.height);
        EXPECT_EQ(config.note, c.note);
    }
}

TEST(Config, MissingFileGivesEmptyNameAndDefaultFrame) {
    std::string line = "left over";
    OpenProblem problem;
    EXPECT_EQ(readFirstLine("/nonexistent/config.txt", line, problem), 0);
    EXPECT_EQ(line, "");
    EXPECT_STREQ(problem.reason, "No such file or directory");
    Config config;
    parseConfig(line, config);
    EXPECT_EQ(config.sceneName, "");
    EXPECT_EQ(config.width, 640);
    EXPECT_EQ(config.height, 480);
    EXPECT_EQ(selectIoHook(1), &readFirstLine);
    EXPECT_EQ(selectIoHook(2), nullptr);
}

// The messages of start-up, through the whole program: each names config.txt, says what
// was wrong and which frame is used; the frame itself is the one the message names.
TEST(Config, StartUpSaysWhatItDidWithConfigTxt) {
    struct Case {
        const char* what;
        const char* config; // nullptr: no config.txt; "/": a folder of that name
        const char* message;
        int width, height;
    };
    const Case cases[] = {
        {"no config.txt", nullptr,
         "qmvector: config.txt: No such file or directory (no scene; frame 640 x 480)\n", 640, 480},
        {"config.txt is a folder", "/",
         "qmvector: config.txt: Is a directory (no scene; frame 640 x 480)\n", 640, 480},
        {"an empty config.txt", "",
         "qmvector: config.txt: the first line names no scene file (no scene; frame 640 x 480)\n",
         640, 480},
        {"a frame too small", "scene.txt 100 300\n",
         "qmvector: config.txt: frame width 100 is below 320 (frame 320 x 300)\n", 320, 300},
        {"a size that is no number", "scene.txt 800x600\n",
         "qmvector: config.txt: frame size '800x600' is not two whole numbers (frame 800 x 480)\n",
         800, 480},
        {"all well", "scene.txt 400 300\n", "", 400, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = testutil::makeTempDir();
        testutil::writeFile(dir + "/scene.txt", "# nothing but the background\nb 0 0 0\n");
        if (c.config && std::string(c.config) == "/")
            ASSERT_EQ(mkdir((dir + "/config.txt").c_str(), 0755), 0);
        else if (c.config)
            testutil::writeFile(dir + "/config.txt", c.config);
        const testutil::RunResult r = testutil::runScript(dir, "frames 1\nshot f.png\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.message);
        // The PNG header gives the frame size: width and height at bytes 16 and 20.
        const std::string png = testutil::readFile(dir + "/f.png");
        ASSERT_GE(png.size(), 24u);
        auto be32 = [&](size_t at) {
            return int(uint8_t(png[at])) << 24 | int(uint8_t(png[at + 1])) << 16 |
                   int(uint8_t(png[at + 2])) << 8 | int(uint8_t(png[at + 3]));
        };
        EXPECT_EQ(be32(16), c.width);
        EXPECT_EQ(be32(20), c.height);
    }
}

TEST(Config, BackslashesReplaceSlashes) {
    char text[] = "models/ships/a.obj";
    toBackslashes(text);
    EXPECT_STREQ(text, "models\\ships\\a.obj");
}

ViewerState& freshState() {
    static ViewerState state;
    resetViewerState(state);
    state.lastClock = 0;
    return state;
}

TEST(FrameTime, StartUpOfThreeSecondsClosesTheFirstWindowAtOnce) {
    ViewerState& s = freshState();
    measureFrameTime(s, 3000.0);
    // Two frames (this one and the previous window's one) over three seconds.
    EXPECT_FLOAT_EQ(s.fps, 2.0f / 3.0f);
    EXPECT_STREQ(s.statusText, "fps : 0.6667");
    EXPECT_FLOAT_EQ(s.previousWindowSeconds, 3.0f);
    EXPECT_EQ(s.previousWindowFrames, 1);
    EXPECT_EQ(s.windowFrames, 1);
    EXPECT_FLOAT_EQ(s.windowSeconds, 0.0f);
    // Both timers grow by the mean frame time, not by the true duration.
    EXPECT_FLOAT_EQ(s.keyTimer, 1.5f);
    EXPECT_FLOAT_EQ(s.statusTimer, 1.5f);

    // Frames of 20 ms: k of them with the three-second window before give (k+1)/(0.02k+3).
    for (int k = 1; k <= 50; ++k) measureFrameTime(s, 3000.0 + 20.0 * k);
    EXPECT_NEAR(s.fps, 51.0f / 4.0f, 0.01f);
}

TEST(FrameTime, FiftyFramesPerSecondOnceTheFirstWindowClosed) {
    // The scripted clock: start-up at 0, the window at 20 ms, then a frame every 20 ms.
    ViewerState& s = freshState();
    double now = 20.0;
    int closedAt = -1;
    for (int frame = 1; frame <= 400 && closedAt < 0; ++frame, now += 20.0) {
        measureFrameTime(s, now);
        if (s.previousWindowFrames != 1) closedAt = frame;
    }
    ASSERT_GT(closedAt, 0);
    // The window closes at the first frame that brings it past two seconds.
    EXPECT_TRUE(closedAt == 100 || closedAt == 101) << closedAt;
    for (int frame = 0; frame < 10; ++frame, now += 20.0) {
        measureFrameTime(s, now);
        EXPECT_STREQ(s.statusText, "fps : 50.0000");
    }
}

} // namespace
