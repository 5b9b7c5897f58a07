// test_overlay_run.cpp: the overlay in whole runs of qmvector-script: the help screen over
// the demo scene while F1 is held, the logo's end one frame after the first command, and a
// status line's lifetime on the scripted clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "picture.h"
#include "platform/resources.h"
#include "test_util.h"

namespace {

using testpicture::Picture;
using testpicture::readPicture;

// A copy of the demo scene (800 x 600) in a folder of the test's own.
std::string demoCopy() {
    const std::string demo = std::string(QMV_SOURCE_DIR) + "/examples/demo";
    const std::string dir = testutil::makeTempDir();
    if (std::system(("cp -r '" + demo + "/.' '" + dir + "'").c_str()) != 0) return std::string();
    return dir;
}

// Whether p is the text colour 0x6E6E6E blended over `under` at some coverage a: each
// channel (110 * a >> 8) + (B * (255 - a) >> 8).
bool isTextOver(uint32_t p, uint32_t under) {
    for (uint32_t a = 0; a < 256; ++a) {
        uint32_t blended = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const uint32_t b = (under >> shift) & 0xFF;
            blended |= (((110 * a) >> 8) + ((b * (255 - a)) >> 8)) << shift;
        }
        if (blended == p) return true;
    }
    return false;
}

TEST(OverlayRun, HelpScreenOverTheDemoBelowTheHintThenAtTheTop) {
    const std::string dir = demoCopy();
    ASSERT_FALSE(dir.empty());
    // The same frames twice, once with F1 held in frames 10 and 201. F1 touches neither timer,
    // so everything but the help screen is drawn alike: the clock is the script's.
    const testutil::RunResult help = testutil::runScript(
        dir, "frames 9\npress F1\nframes 1\nshot help-early.png\n"
             "release F1\nframes 190\npress F1\nframes 1\nshot help-late.png\n");
    ASSERT_EQ(help.status, 0) << help.err;
    const testutil::RunResult plain = testutil::runScript(
        dir, "frames 10\nshot plain-early.png\nframes 191\nshot plain-late.png\n");
    ASSERT_EQ(plain.status, 0) << plain.err;

    struct Case {
        const char* when;
        int top; // 16 under the start-up hint (shown for 2.5 s), 2 once it has gone
    };
    for (const Case& k : {Case{"early", 16}, Case{"late", 2}}) {
        SCOPED_TRACE(k.when);
        const Picture with = readPicture(dir + "/help-" + k.when + ".png");
        const Picture without = readPicture(dir + "/plain-" + k.when + ".png");
        ASSERT_EQ(with.width, 800);
        ASSERT_EQ(without.width, 800);
        // 33 lines of 16 rows, 14 rows apart, from x 6; the widest is under 400 pixels.
        const int left = 6, right = 400, bottom = k.top + 14 * 32 + 16;
        int outside = 0, notText = 0, fullCoverage = 0;
        int changedInLine[33] = {};
        for (int y = 0; y < with.height; ++y) {
            for (int x = 0; x < with.width; ++x) {
                const uint32_t p = with.at(x, y), under = without.at(x, y);
                if (p == under) continue;
                if (x < left || x >= right || y < k.top || y >= bottom) {
                    ++outside;
                    continue;
                }
                // Rows 2 to 13 of a line are reached by no other line: one blend each.
                const int line = (y - k.top) / 14, row = (y - k.top) % 14;
                if (line > 32 || row < 2) continue;
                ++changedInLine[line];
                if (!isTextOver(p, under)) ++notText;
                if (p == 0x6D6D6D) ++fullCoverage; // 110 * 255 >> 8 = 109, whatever is under
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(notText, 0);
        EXPECT_GT(fullCoverage, 50);
        for (int line = 0; line < 33; ++line) EXPECT_GT(changedInLine[line], 0) << line;
    }
}

TEST(OverlayRun, LogoGoneOneFrameAfterTheFirstCommand) {
    const std::string dir = demoCopy();
    ASSERT_FALSE(dir.empty());
    // R resets mesh 0 to where it already stands: it acts, and changes nothing in the
    // picture but its three status lines. One run presses it in frame 21, the other in
    // frame 11; both are shot in frame 22.
    const testutil::RunResult late = testutil::runScript(
        dir,
        "frames 20\npress R\nframes 1\nshot command.png\nrelease R\nframes 1\nshot next.png\n");
    ASSERT_EQ(late.status, 0) << late.err;
    const testutil::RunResult early =
        testutil::runScript(dir, "frames 10\npress R\nframes 1\nrelease R\nframes 11\n"
                                 "shot long-after.png\n");
    ASSERT_EQ(early.status, 0) << early.err;
    const Picture command = readPicture(dir + "/command.png");
    const Picture next = readPicture(dir + "/next.png");
    const Picture longAfter = readPicture(dir + "/long-after.png");
    ASSERT_EQ(command.width, 800);
    ASSERT_EQ(next.width, 800);
    ASSERT_EQ(longAfter.width, 800);

    // The logo's box: (400 - 236 / 2, (600 - 212) / 4) = (282, 97). Where its mask is fully
    // opaque, a pixel shows the logo alone, each channel S * 255 >> 8.
    Image logo, mask;
    ASSERT_EQ(loadResourceImageInto(logo, kResLogo), 1);
    ASSERT_EQ(loadResourceImageInto(mask, kResLogoMask), 1);
    int opaque = 0, inCommandFrame = 0, inNextFrame = 0;
    for (int row = 0; row < 212; ++row) {
        for (int j = 0; j < 236; ++j) {
            const size_t i = static_cast<size_t>(row) * 236 + j;
            if ((mask.pixels[i] & 0xFF) != 255) continue;
            uint32_t shown = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                shown |= ((((logo.pixels[i] >> shift) & 0xFF) * 255) >> 8) << shift;
            const int x = 282 + j, y = 97 + (211 - row); // stored bottom row first
            ++opaque;
            if (command.at(x, y) == shown) ++inCommandFrame;
            if (next.at(x, y) == shown) ++inNextFrame;
        }
    }
    ASSERT_GT(opaque, 1000);
    EXPECT_EQ(inCommandFrame, opaque); // still drawn in the frame of the command
    EXPECT_LT(inNextFrame, opaque / 20);
    // The next frame is the picture of a run whose logo went long before.
    EXPECT_TRUE(next.rgb == longAfter.rgb);
}

TEST(OverlayRun, StatusLineEndsAfterOneAndAHalfSecondsOfTheClock) {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/config.txt", "scene.txt 320 240");
    testutil::writeFile(dir + "/scene.txt", "b 0 0 0\n");
    // From frame 150 on the rate reads 50 and both timers grow by 0.02 s a frame. F12 acts in
    // frame N; its line at y 14 stays while the key timer is at most 1.5 s: 74 frames on
    // (1.48 s) it shows, 77 frames on (1.54 s) it has gone. Frames 75 and 76 lie too close to
    // 1.5 s for a float sum of steps.
    const testutil::RunResult r =
        testutil::runScript(dir, "frames 150\npress F12\nframes 1\nrelease F12\n"
                                 "frames 74\nshot on.png\nframes 3\nshot off.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture on = readPicture(dir + "/on.png"), off = readPicture(dir + "/off.png");
    ASSERT_EQ(on.width, 320);
    ASSERT_EQ(off.width, 320);
    // Under the frame-rate line (rows 0 to 15): over black, text pixels are grey.
    int lineOn = 0, notGrey = 0, lineOff = 0;
    for (int y = 16; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint32_t p = on.at(x, y);
            if (p != 0) {
                ++lineOn;
                if (y >= 30 || p >> 16 != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF)) ++notGrey;
            }
            if (off.at(x, y) != 0) ++lineOff;
        }
    }
    EXPECT_GT(lineOn, 50);
    EXPECT_EQ(notGrey, 0);
    EXPECT_EQ(lineOff, 0);
}

} // namespace
