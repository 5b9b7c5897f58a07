// test_overlay.cpp: the overlay drawn in-process over a prepared loop state: the logo's place,
// the rows, texts and colours of the status lines, their lifetimes, the help screen's place,
// and the logo blend.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/overlay.h"
#include "app/viewer.h"
#include "raster/render_context.h"
#include "screen_guard.h"
#include "svg/svg_writer.h"
#include "tests/viewer_fixture.h"
#include "text/font.h"

namespace {

constexpr uint32_t kGrey = 0x6E6E6E;
constexpr uint32_t kBrown = 0x2E2020; // the "not drawing" lines

// A line as drawText places it: centred across the frame (x 0 with the centre group), or
// starting at column x with no flags.
struct Line {
    std::string text;
    int y;
    uint32_t colour = kGrey;
    int x = 0;
};

// The loop state fresh, a black frame of the given size as the render context's screen, and
// the writer's scene name; the screen and the writer come back as they were afterwards.
class OverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedScene = testWriter.sceneName;
        ASSERT_EQ(loadFont("font4.bmp"), 1);
        useScreen(640, 480);
        resetViewerState(testViewer);
        testViewer.logo = Image{};
        testViewer.view.world.meshCount = 1;
        testViewer.view.world.meshes[0].fileName = "box.obj";
        for (float& p : testViewer.view.world.meshes[0].position) p = 0;
        for (float& r : testViewer.view.world.meshes[0].rotation) r = 0;
        testWriter.sceneName = "scene.txt";
        testContext.hiddenMeshBits = 0;
    }
    void TearDown() override {
        testContext.hiddenMeshBits = 0;
        testWriter.sceneName = savedScene;
    }
    static void useScreen(int w, int h) { ScreenGuard::use(w, h); }
    std::vector<uint32_t> blankFrame() const {
        return std::vector<uint32_t>(
            static_cast<size_t>(testContext.screenWidth) * testContext.screenHeight, 0);
    }
    // One frame's overlay over black; the frame-rate line is formatted anew each frame, as
    // the frame loop does before it draws anything.
    std::vector<uint32_t> overlay() {
        std::vector<uint32_t> f = blankFrame();
        std::snprintf(testViewer.statusText, sizeof testViewer.statusText, "%s", fpsLine.c_str());
        drawOverlay(testViewer, f.data());
        return f;
    }
    // The frame-rate line followed by the given lines, drawn on their own.
    std::vector<uint32_t> expected(const std::vector<Line>& lines) const {
        std::vector<uint32_t> f = blankFrame();
        drawText(testContext, fpsLine.c_str(), 0, 0, 100, kGrey, kAlignCentre, f.data());
        for (const Line& l : lines)
            drawText(testContext, l.text.c_str(), l.x, l.y, 100, l.colour, l.x ? 0 : kAlignCentre,
                     f.data());
        return f;
    }

    std::string fpsLine = "fps : 50.0000";
    ScreenGuard screen;
    std::string savedScene;
};

TEST_F(OverlayTest, LogoCentredAQuarterDownThenTheHintOverIt) {
    // An opaque red logo of the real logo's size: over black each pixel becomes
    // 255 * 255 >> 8 = 254 in red, with the top byte 0xFF.
    Image logo;
    logo.width = 236;
    logo.height = 212;
    logo.pixels.assign(236 * 212, 0xFFFF0000u);
    struct Case {
        int w, h, left, top; // (w / 2 - 236 / 2, (h - 212) / 4)
    };
    const Case cases[] = {{640, 480, 202, 67}, {320, 240, 42, 7}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.w);
        useScreen(k.w, k.h);
        testViewer.logo = logo;
        testViewer.startupOverlay = 1;
        fpsLine = ""; // no frame-rate line: only the logo and the hint
        std::vector<uint32_t> want = blankFrame();
        for (int y = k.top; y < k.top + 212; ++y)
            for (int x = k.left; x < k.left + 236; ++x) want[y * k.w + x] = 0xFFFE0000u;
        // At 320 x 240 the hint's row crosses the logo: it is drawn over it.
        drawText(testContext, "F1: key commands", 2, 0, 100, kGrey, 0, want.data());
        EXPECT_TRUE(overlay() == want);
        EXPECT_EQ(testViewer.startupOverlay, 1);
    }
}

TEST_F(OverlayTest, StatusLinesInTheirOrderRowsAndFormats) {
    struct Case {
        const char* name;
        StatusFlags flags;
        uint32_t hiddenBits;
        std::vector<Line> lines;
    };
    auto flags = [](std::initializer_list<int32_t StatusFlags::*> raised) {
        StatusFlags f{};
        for (int32_t StatusFlags::*field : raised) f.*field = 1;
        return f;
    };
    using F = StatusFlags;
    testViewer.currentFace = 7;
    testViewer.exportNumber = 4; // the number the next export gets: the last one was 3
    testViewer.view.world.meshes[0].position[0] = 12.5f;
    testViewer.view.world.meshes[0].position[1] = -3.25f;
    testViewer.view.world.meshes[0].position[2] =
        -100.0f; // stored negated: the scene file's z is 100
    testViewer.view.world.meshes[0].rotation[1] =
        0.5f; // radians: 0.5 * 57.29578 = 28.64789 degrees
    testViewer.rotationAxis = 1;
    testViewer.view.world.meshCount = 4;
    testViewer.view.world.meshes[0].renderMode = 7;
    const Case cases[] = {
        // The mode line follows the mesh line: which mesh, then what it is drawn as now.
        {"mode line between the mesh and face lines",
         flags({&F::showFaceLine, &F::showModeLine, &F::showMeshLine}),
         0,
         {{"current mesh : 0, box.obj", 14},
          {"mesh[0] mode 7: lit flat polygons with shadows", 28},
          {"current face : 7", 42}}},
        {"mesh and z lines",
         flags({&F::showMeshLine, &F::showZLine}),
         0,
         {{"current mesh : 0, box.obj", 14}, {"mesh[0].z : 100.000000", 28}}},
        {"every key line, in order",
         flags({&F::showZLine, &F::showYLine, &F::showXLine, &F::showRotationLine,
                &F::showAnimFpsLine, &F::showFaceLine, &F::showMeshLine}),
         0,
         {{"current mesh : 0, box.obj", 14},
          {"current face : 7", 28},
          {"animation fps : 12.000000", 42},
          {"mesh[0].rotation.y : 28.647890", 56},
          {"mesh[0].x : 12.500000", 70},
          {"mesh[0].y : -3.250000", 84},
          {"mesh[0].z : 100.000000", 98}}},
        // Groups of four bits per mesh: meshes 1 and 3; bits of mesh 5 lie beyond meshCount.
        {"meshes the transform rejected",
         flags({&F::showFaceLine}),
         0x00F0F0F0u,
         {{"current face : 7", 14},
          {"not drawing mesh[1]", 28, kBrown},
          {"not drawing mesh[3]", 42, kBrown}}},
        // After export number 3 of scene.txt; the message takes the next row without
        // advancing it, so the warning shares it.
        {"export message",
         flags({&F::showExportLine}),
         0,
         {{"exporting scene0003.svg to file.", 14}}},
        {"export message and warning on one row",
         flags({&F::showMeshLine, &F::showExportLine, &F::showExportWarning}),
         0x00000001u,
         {{"current mesh : 0, box.obj", 14},
          {"not drawing mesh[0]", 28, kBrown},
          {"exporting scene0003.svg to file.", 42},
          {"WARNING: Select render mode '.' or ',' to export file!", 42}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testViewer.status = k.flags;
        testContext.hiddenMeshBits = k.hiddenBits;
        EXPECT_TRUE(overlay() == expected(k.lines));
        EXPECT_EQ(testContext.hiddenMeshBits, 0u); // reported once, then forgotten
    }
}

TEST_F(OverlayTest, ExportNamesAndHiddenMeshesBeyondEight) {
    // The file the export really wrote: the scene name without its extension, and the number.
    struct Case {
        const char* scene;
        int nextNumber;
        const char* message;
    };
    const Case cases[] = {
        {"scene.txt", 1, "exporting scene0000.svg to file."},
        // Folders are parted by '/', as on this system, whichever separator the scene used.
        {"scenes\\room.txt", 13, "exporting scenes/room0012.svg to file."},
        {"a/b\\c.txt", 1, "exporting a/b/c0000.svg to file."},
        {"demo.txt", 12346, "exporting demo12345.svg to file."},
        // A leading dot starts a name, not an extension; a name without one keeps it all.
        {".txt", 1, "exporting .txt0000.svg to file."},
        {"ab", 1, "exporting ab0000.svg to file."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scene);
        testWriter.sceneName = k.scene;
        testViewer.exportNumber = k.nextNumber;
        testViewer.status = StatusFlags{};
        testViewer.status.showExportLine = 1;
        EXPECT_TRUE(overlay() == expected({{k.message, 14}}));
    }

    // Sixteen meshes, every bit set: only the eight groups a 32-bit word holds are reported.
    testViewer.status = StatusFlags{};
    testViewer.view.world.meshCount = 16;
    testContext.hiddenMeshBits = 0xFFFFFFFFu;
    std::vector<Line> lines;
    for (int j = 0; j < 8; ++j)
        lines.push_back({"not drawing mesh[" + std::to_string(j) + "]", 14 + 14 * j, kBrown});
    EXPECT_TRUE(overlay() == expected(lines));
}

TEST_F(OverlayTest, LinesEndAfterTheFrameTheirTimeRunsOut) {
    // Each timer is tested after its line is drawn: a line past its time still shows once.
    struct Case {
        const char* name;
        int32_t StatusFlags::*flag;
        float keyTimer, statusTimer;
        int32_t flagAfter;
    };
    using F = StatusFlags;
    const Case cases[] = {
        {"mesh line at 1.5 s", &F::showMeshLine, 1.5f, 0, 1},
        {"mesh line past 1.5 s", &F::showMeshLine, 1.51f, 0, 0},
        {"z line past 1.5 s", &F::showZLine, 1.51f, 0, 0},
        {"mode line at 1.5 s", &F::showModeLine, 1.5f, 0, 1},
        {"mode line past 1.5 s, under the status timer", &F::showModeLine, 1.51f, 0, 0},
        {"face line under the status timer", &F::showFaceLine, 0.1f, 9.0f, 1},
        {"rotation line: one frame", &F::showRotationLine, 0, 0, 0},
        {"export message at 2.5 s", &F::showExportLine, 9.0f, 2.5f, 1},
        {"export message past 2.5 s", &F::showExportLine, 0, 2.51f, 0},
        {"warning past 2.5 s", &F::showExportWarning, 0, 2.51f, 0},
        {"help: one frame", &F::helpRequested, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testViewer.status = StatusFlags{};
        testViewer.status.*k.flag = 1;
        testViewer.keyTimer = k.keyTimer;
        testViewer.statusTimer = k.statusTimer;
        const std::vector<uint32_t> drawn = overlay();
        EXPECT_FALSE(drawn == expected({})) << "nothing drawn for the line";
        EXPECT_EQ(testViewer.status.*k.flag, k.flagAfter);
    }

    // The hint and the logo end together, after the frame in which the timer passed 2.5 s.
    testViewer.status = StatusFlags{};
    testViewer.startupOverlay = 1;
    testViewer.statusTimer = 2.5f;
    const std::vector<Line> hint = {{"F1: key commands", 0, kGrey, 2}};
    EXPECT_TRUE(overlay() == expected(hint));
    EXPECT_EQ(testViewer.startupOverlay, 1);
    testViewer.statusTimer = 2.51f;
    EXPECT_TRUE(overlay() == expected(hint));
    EXPECT_EQ(testViewer.startupOverlay, 0);
    EXPECT_TRUE(overlay() == expected({}));
}

TEST_F(OverlayTest, HelpScreenBelowTheHintThenAtTheTop) {
    fpsLine = "";
    testViewer.startupOverlay = 1;
    testViewer.statusTimer = 3.0f; // the hint shows this frame for the last time
    testViewer.status.helpRequested = 1;
    const std::vector<uint32_t> below = overlay();
    ASSERT_EQ(testViewer.startupOverlay, 0);
    testViewer.status.helpRequested = 1;
    const std::vector<uint32_t> top = overlay();
    EXPECT_EQ(testViewer.status.helpRequested, 0);

    // 33 lines 14 rows apart, from y 2: the last ends at row 2 + 14 * 32 + 15 = 465, so the
    // same screen from y 16 ends on the last row of the frame, 479.
    const int w = 640;
    std::vector<uint32_t> shifted = blankFrame();
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = top[y * w + x];
            if (y >= 466 || x < 6) {
                ASSERT_EQ(p, 0u) << x << ", " << y;
            }
            if (y + 14 < 480) shifted[(y + 14) * w + x] = p;
        }
    }
    drawText(testContext, "F1: key commands", 2, 0, 100, kGrey, 0, shifted.data());
    EXPECT_TRUE(below == shifted);

    // The first and last lines, in the rows no neighbouring line reaches (2 to 13 of each).
    std::vector<uint32_t> first = blankFrame(), last = blankFrame();
    drawText(testContext, "qmVector 3D to SVG", 6, 2, 100, kGrey, 0, first.data());
    drawText(testContext, "[}]: set fps default", 6, 2 + 14 * 32, 100, kGrey, 0, last.data());
    for (int y = 2; y < 14; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(top[y * w + x], first[y * w + x]);
    for (int y = 2 + 14 * 32 + 2; y < 2 + 14 * 32 + 14; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(top[y * w + x], last[y * w + x]);
}

TEST_F(OverlayTest, LongMeshNameIsCutToTheStatusText) {
    // The line is formatted into the 64-character status text: 63 characters and its end.
    testViewer.view.world.meshes[0].fileName = std::string(200, 'n') + ".obj";
    testViewer.status.showMeshLine = 1;
    const std::string line = "current mesh : 0, " + std::string(200, 'n');
    EXPECT_TRUE(overlay() == expected({{line.substr(0, 63), 14}}));
}

TEST(LogoBlend, MergeAlphaTakesTheMasksBlueByte) {
    Image image;
    image.width = 4;
    image.height = 1;
    image.pixels = {0xAB102030u, 0x00102030u, 0xFF405060u, 0x00FFFFFFu};
    Image mask;
    mask.width = 4;
    mask.height = 1;
    mask.pixels = {0x00123480u, 0x00FFFF00u, 0x000000FFu, 0x00000000u};
    mergeAlpha(image, mask);
    const std::vector<uint32_t> want = {0x80102030u, 0x00102030u, 0xFF405060u, 0x00FFFFFFu};
    EXPECT_EQ(image.pixels, want);
}

TEST(LogoBlend, DrawImageBlendedUprightClippedAndAtEveryAlpha) {
    // A 2 x 2 picture, stored bottom row first: the top row holds alpha 0 and 255, the
    // bottom row alpha 128 and 255.
    Image img;
    img.width = 2;
    img.height = 2;
    img.pixels = {0x80FFFFFFu, 0xFF102030u,  // bottom row
                  0x00FF8040u, 0xFFFF8040u}; // top row
    // Over 0xC9C9C9 (201):
    //   alpha 0:   201 * 255 >> 8 = 200 in each channel, the top byte 0xFF;
    //   alpha 255: S * 255 >> 8 and nothing of the frame: FF 80 40 -> FE 7F 3F, 10 20 30 -> 0F
    //              1F 2F;
    //   alpha 128: (201 * 127 >> 8) + (255 * 128 >> 8) = 99 + 127 = 226.
    const uint32_t top0 = 0xFFC8C8C8u, top1 = 0xFFFE7F3Fu, bottom0 = 0xFFE2E2E2u,
                   bottom1 = 0xFF0F1F2Fu, frameColour = 0x00C9C9C9u;
    struct Case {
        int x, y;
    };
    const int w = 5, h = 4;
    for (const Case& k : {Case{1, 1}, Case{-1, -1}, Case{4, 3}, Case{5, 0}, Case{0, -2}}) {
        SCOPED_TRACE(std::to_string(k.x) + ", " + std::to_string(k.y));
        std::vector<uint32_t> frame(w * h, frameColour);
        EXPECT_EQ(drawImageBlended(img, w, h, k.x, k.y, frame.data()), 1);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int j = x - k.x, i = y - k.y; // i = 0 is the picture's top row
                uint32_t want = frameColour;
                if (j >= 0 && j < 2 && i >= 0 && i < 2)
                    want = i == 0 ? (j == 0 ? top0 : top1) : (j == 0 ? bottom0 : bottom1);
                EXPECT_EQ(frame[y * w + x], want) << x << ", " << y;
            }
        }
    }
}

} // namespace
