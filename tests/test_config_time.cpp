// Configuration file rules and the frame-rate measurement of the frame loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/viewer.h"
#include "test_util.h"

namespace {

struct ConfigCase {
    const char* what;
    std::string fileText; // the whole file; only its first 36 bytes are read
    const char* scene;
    int width;
    int height;
};

TEST(Config, DefaultsAndLimitsOnTheFirst36Bytes) {
    const std::string name32(32, 'n');
    const std::string name40(40, 'q');
    const ConfigCase cases[] = {
        {"small sizes are raised", "scene.txt 100 100", "scene.txt", 320, 240},
        {"zero sizes take the defaults", "scene.txt 0 0", "scene.txt", 640, 480},
        {"no numbers at all", "scene.txt", "scene.txt", 640, 480},
        {"negative width, large height", "scene.txt -5 900", "scene.txt", 320, 900},
        // 32 + 1 bytes of name and blank leave three digits of "1000" inside the 36 bytes.
        {"36 bytes end inside the width", name32 + " 1000 700", name32.c_str(), 320, 480},
        {"a name of 36 characters or more", name40 + " 800 600", "", 640, 480},
        {"sizes beyond what a frame can hold", "s.txt 100000 9000", "s.txt", kMaxFrameSide,
         kMaxFrameSide},
    };
    const std::string dir = testutil::makeTempDir();
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/config.txt";
        testutil::writeFile(path, c.fileText);
        char buffer[64] = {};
        readFilePrefix(path.c_str(), buffer, 36);
        EXPECT_LE(std::strlen(buffer), 36u);
        char scene[64];
        int w = -1, h = -1;
        parseConfig(buffer, scene, w, h);
        if (c.scene[0] == '\0')
            EXPECT_EQ(std::string(scene), std::string(36, 'q'));
        else
            EXPECT_STREQ(scene, c.scene);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST(Config, MissingFileGivesEmptyNameAndDefaultFrame) {
    char buffer[64] = {};
    readFilePrefix("/nonexistent/config.txt", buffer, 36);
    char scene[64];
    int w, h;
    parseConfig(buffer, scene, w, h);
    EXPECT_STREQ(scene, "");
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(selectIoHook(1), &readFilePrefix);
    EXPECT_EQ(selectIoHook(2), nullptr);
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
