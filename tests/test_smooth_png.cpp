// test_smooth_png.cpp: qmvector-render's anti-aliased PNG (--aa), and the same frame exactly as
// the viewer draws it with --aa 1.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/picture.h"
#include "tests/test_util.h"

namespace {

using testpicture::Picture;

// A triangle facing the viewer, its long edge slanted, drawn in mode 3 (no shadows) on black:
// one flat colour F on the background 0. Where the edge crosses a pixel only part of its
// samples take F, so the anti-aliased pixel lies between the two colours, channel by channel,
// and between the pixels around it, some nearer the background and some nearer F. Drawn
// with --aa 1 every pixel is F or the background.
TEST(SmoothPng, EdgePixelsLieBetweenTheColoursBesideThem) {
    const std::string dir = testutil::makeWorkDir();
    testutil::writeFile(dir + "/tri.obj", "v -1 -1 0\nv 1 -1 0\nv -1 1 0\nf 1 2 3\n");
    auto draw = [&](const char* aa) {
        const testutil::RunResult r =
            testutil::runRender(dir, {"tri.obj", "--view", "front", "-m", "3", "--background",
                                      "000000", "-s", "320x240", "--png", "t.png", "--aa", aa});
        EXPECT_EQ(r.status, 0) << r.err;
        return testpicture::readPicture(dir + "/t.png");
    };
    const Picture exact = draw("1");
    ASSERT_EQ(exact.width, 320);
    std::set<uint32_t> colours;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) colours.insert(exact.at(x, y));
    ASSERT_EQ(colours.size(), 2u);
    const uint32_t face = *colours.rbegin();
    const Picture smooth = draw("4");
    ASSERT_EQ(smooth.width, 320);
    int between = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 1; x + 1 < 320; ++x) {
            const uint32_t c = smooth.at(x, y);
            if (c == 0 || c == face) continue;
            ++between;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int v = c >> shift & 255, f = face >> shift & 255;
                EXPECT_LE(v, f) << x << ", " << y;
                int lo = 255, hi = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || y + dy < 0 || y + dy >= 240) continue;
                        const int n = smooth.at(x + dx, y + dy) >> shift & 255;
                        lo = std::min(lo, n);
                        hi = std::max(hi, n);
                    }
                EXPECT_GE(v, lo) << x << ", " << y;
                EXPECT_LE(v, hi) << x << ", " << y;
            }
        }
    // The slanted edge crosses some hundred rows, and the upright ones some more.
    EXPECT_GT(between, 100);
    // The inside keeps the face's own colour.
    EXPECT_EQ(smooth.at(120, 150), exact.at(120, 150));
}

// A transparent smooth PNG: an edge pixel is partly covered, and its colour is the face's
// (taken back out of the mean with the background), so that laid on any background it gives
// the drawing.
TEST(SmoothPng, TransparentEdgesArePartlyCovered) {
    const std::string dir = testutil::makeWorkDir();
    testutil::writeFile(dir + "/tri.obj", "v -1 -1 0\nv 1 -1 0\nv -1 1 0\nf 1 2 3\n");
    const testutil::RunResult r =
        testutil::runRender(dir, {"tri.obj", "--view", "front", "-m", "3", "-s", "320x240", "--png",
                                  "t.png", "--transparent"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture pic = testpicture::readPicture(dir + "/t.png", true);
    ASSERT_EQ(pic.width, 320);
    const uint32_t face = pic.at(120, 150);
    int partial = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const int a = pic.alpha(x, y);
            if (a == 0 || a == 255) continue;
            ++partial;
            for (int shift = 0; shift <= 16; shift += 8)
                EXPECT_NEAR(int(pic.at(x, y) >> shift & 255), int(face >> shift & 255), 3)
                    << x << ", " << y << " alpha " << a;
        }
    EXPECT_GT(partial, 100);
    EXPECT_EQ(pic.alpha(0, 0), 0);
    EXPECT_EQ(pic.alpha(120, 150), 255);
}

} // namespace
