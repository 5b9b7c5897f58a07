// test_font.cpp: the built-in bitmaps, the glyph sheet's geometry, text measuring, text
// placement and the coverage blend of the bitmap font.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "raster/render_context.h"
#include "screen_guard.h"
#include "tests/viewer_fixture.h"
#include "text/font.h"
#include "text/glyph_metrics.h"

namespace {

// Widths by character, written out from the font's width table.
int expectedWidth(int c) {
    struct Group {
        int width;
        const char* chars;
    };
    static const Group groups[] = {
        {2, "'"},
        {3, "!Ifijl|"},
        {4, " (),-./:;[\\]`rt{}"},
        {5, "\"*^v"},
        {6, "J"},
        {7, "#$0123456789?LTXZ_abcdeghknopqsuxyz"},
        {8, "+<=>F~"},
        {9, "&ABCDEHKNPRSUVYw"},
        {10, "GOQ\x7f"},
        {11, "Mm"},
        {12, "%"},
        {13, "@W"},
    };
    for (const Group& g : groups)
        if (std::strchr(g.chars, c)) return g.width;
    return -1;
}

// Sheet pixel at picture column px and picture row py counted from the top.
uint32_t sheetPixel(const Image& sheet, int px, int py) {
    return sheet.pixels[static_cast<size_t>(sheet.height - 1 - py) * sheet.width + px];
}

const Image& glyphSheet() {
    static const Image* sheet = loadResourceImage(kResGlyphSheet);
    static const Image none;
    return sheet ? *sheet : none;
}

// A frame of the given size installed as the render context's screen; the previous screen
// size comes back afterwards.
class FontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(loadFont("font4.bmp"), 1);
        useScreen(640, 480);
    }
    void useScreen(int w, int h) {
        ScreenGuard::use(w, h);
        frame.assign(static_cast<size_t>(w) * h, 0);
    }
    // A fresh frame of the current size in which text was drawn; ret gets drawText's result.
    std::vector<uint32_t> drawn(const char* text, int x, int y, int32_t flags, int& ret,
                                int maxChars = 100, uint32_t colour = 0x6E6E6E) {
        std::vector<uint32_t> f(frame.size(), 0);
        ret = drawText(testContext, text, x, y, maxChars, colour, flags, f.data());
        return f;
    }
    uint32_t at(const std::vector<uint32_t>& f, int x, int y) const {
        return f[static_cast<size_t>(y) * testContext.screenWidth + x];
    }
    static bool blank(const std::vector<uint32_t>& f) {
        for (uint32_t p : f)
            if (p != 0) return false;
        return true;
    }

    ScreenGuard screen;
    std::vector<uint32_t> frame;
};

TEST(GlyphSheet, CellsFollowWidthTableAndPacking) {
    const Image& sheet = glyphSheet();
    ASSERT_EQ(sheet.width, 130);
    ASSERT_EQ(sheet.height, 128);
    ASSERT_EQ(sheet.pixels.size(), 130u * 128u);

    // Packing: each cell starts where the previous one ended, unless it would pass column 130.
    int x = 0, y = 0;
    std::vector<int> rowStarts;
    for (int c = 32; c <= 127; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(glyphWidth(c), expectedWidth(c));
        if (x + expectedWidth(c) > 130) {
            x = 0;
            y += 16;
        }
        if (x == 0) rowStarts.push_back(c);
        EXPECT_EQ(glyphCells[c - 32].x, x);
        EXPECT_EQ(glyphCells[c - 32].y, y);
        x += expectedWidth(c);
    }
    EXPECT_EQ(rowStarts, (std::vector<int>{32, 54, 70, 85, 104, 126}));
    EXPECT_EQ(glyphWidth(31), 0);
    EXPECT_EQ(glyphWidth(128), 0);
}

TEST(GlyphSheet, CoverageOnlyInsideVisibleCells) {
    const Image& sheet = glyphSheet();
    ASSERT_EQ(sheet.width, 130);
    ASSERT_EQ(sheet.height, 128);
    // Owner of each picture pixel: the character whose cell holds it, or 0.
    std::vector<int> owner(130 * 128, 0);
    for (int c = 32; c <= 127; ++c) {
        const GlyphCell& cell = glyphCells[c - 32];
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < cell.width; ++j) owner[(cell.y + i) * 130 + cell.x + j] = c;
    }
    std::vector<int> inked(128, 0);
    for (int py = 0; py < 128; ++py) {
        for (int px = 0; px < 130; ++px) {
            const uint32_t p = sheetPixel(sheet, px, py);
            EXPECT_EQ(p >> 24, 0u);
            if (p == 0x00FF00FFu) continue;
            const int c = owner[py * 130 + px];
            // Beyond the last cell of a row, below row 96, or in the blank, `~` and 127.
            EXPECT_TRUE(c != 0 && c != ' ' && c != '~' && c != 127)
                << "coverage at (" << px << ", " << py << ") owned by " << c;
            // White glyphs: the coverage is in green alone.
            EXPECT_EQ(p & 0x00FF00FFu, 0x00FF00FFu) << px << ", " << py;
            if (c) inked[c] = 1;
        }
    }
    for (int c = 33; c <= 125; ++c) EXPECT_TRUE(inked[c]) << "no ink in glyph " << c;
}

TEST(Resources, BuiltInPicturesAndUnknownNumbers) {
    struct Case {
        int number, width, height;
    };
    const Case cases[] = {
        {kResGlyphSheet, 130, 128}, {kResEnvironmentMap, 128, 128},
        {kResLogo, 236, 212},       {kResLogoMask, 236, 212},
        {kResIcon, 32, 32},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.number);
        Image img;
        ASSERT_EQ(loadResourceImageInto(img, k.number), 1);
        EXPECT_EQ(img.width, k.width);
        EXPECT_EQ(img.height, k.height);
        ASSERT_EQ(img.pixels.size(), static_cast<size_t>(k.width) * k.height);
        for (uint32_t p : img.pixels) ASSERT_EQ(p >> 24, 0u);
    }

    // The logo is on black wherever its mask makes it transparent, and is not empty.
    Image logo, mask;
    ASSERT_EQ(loadResourceImageInto(logo, kResLogo), 1);
    ASSERT_EQ(loadResourceImageInto(mask, kResLogoMask), 1);
    size_t opaque = 0;
    for (size_t i = 0; i < logo.pixels.size(); ++i) {
        if ((mask.pixels[i] & 0xFF) == 0) {
            EXPECT_EQ(logo.pixels[i], 0u) << i;
        }
        if ((mask.pixels[i] & 0xFF) == 255) ++opaque;
    }
    EXPECT_GT(opaque, 1000u);

    for (int number : {0, 100, 105, 999, -1}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(loadResourceImage(number), nullptr);
        Image img;
        img.width = 2;
        img.height = 1;
        img.pixels = {0x12345678u, 0x9ABCDEF0u};
        EXPECT_EQ(loadResourceImageInto(img, number), 0);
        EXPECT_EQ(img.width, 2);
        EXPECT_EQ(img.height, 1);
        EXPECT_EQ(img.pixels, (std::vector<uint32_t>{0x12345678u, 0x9ABCDEF0u}));
    }
}

TEST_F(FontTest, TextWidth) {
    struct Case {
        const char* text;
        int maxChars, width;
    };
    const Case cases[] = {
        {"fps : 60.0000", 0, 75},
        {"F1: key commands", 100, 112},
        {"F1: key commands", 2, 15},   // F and 1
        {"F1: key commands", -1, 112}, // 0 or less: the whole text
        {"a~b", 0, 14},
        {"ab", 0, 14},
        {"~~~", 0, 0},
        {"a~b", 2, 7}, // the `~` counts as a character but takes no room
        {"ab\ncd", 0, 14},
        {"ab\x80"
         "cd",
         0, 14},
        {"ab\x7f", 0, 24},
        {"@W%", 0, 38},
        {"", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(textWidth(k.text, k.maxChars), k.width);
    }
}

TEST_F(FontTest, PlacementAndReturnValue) {
    struct Case {
        const char* text;
        int x, y;
        int32_t flags;
        int maxChars;
        int expected; // drawText's result
        int start;    // where the same pixels appear when drawn with flags 0; -1: none drawn
    };
    const char* hint = "F1: key commands"; // 112 pixels
    const Case cases[] = {
        {"fps : 60.0000", 0, 0, 0x0000F000, 100, 358, 283},
        {hint, 2, 0, 0, 100, 114, 2},
        {hint, -2, 0, 0, 100, 640, 528},
        {hint, 0, 0, 0x00000001, 100, 640, 528},        // 0 with the right group
        {hint, -1, 0, 0, 100, 376, 264},                // -1 centres
        {hint, -3, 0, 0x0000F000, 100, 264 + 112, 264}, // centring moves x off -3
        {hint, -3, 0, 0, 100, 112, 0},
        {hint, 0, 0, 0x00100000, 100, 112, 0},    // left-edge group
        {hint, 0, 0, 0x00300004, 100, 640, 528},  // left edge and right
        {hint, 100, 0, 0x00002000, 100, 156, 44}, // centred on x
        {hint, 5, 0, 0x00000008, 100, 5, -1},     // every glyph starts left of column 0
        {hint, 2, 0, 0, 2, 17, 2},
        {hint, 600, 0, 0, 100, 644, 600}, // cut at the first glyph past the edge
        {hint, 640, 0, 0, 100, 648, -1},  // starts on the edge: nothing shows
        {hint, 641, 0, 0, 100, -1, -1},
        {hint, 2, 481, 0, 100, -1, -1},
        {"", -1, 0, 0, 100, 320, -1},
        {"~", 7, 0, 0, 100, 7, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.text) + " x " + std::to_string(k.x) + " flags " +
                     std::to_string(k.flags));
        int ret = 0;
        const std::vector<uint32_t> f = drawn(k.text, k.x, k.y, k.flags, ret, k.maxChars);
        EXPECT_EQ(ret, k.expected);
        if (k.start < 0) {
            EXPECT_TRUE(blank(f));
        } else {
            int plainRet = 0;
            const std::vector<uint32_t> plain =
                drawn(k.text, k.start, k.y, 0, plainRet, k.maxChars);
            EXPECT_FALSE(blank(f));
            EXPECT_TRUE(f == plain);
        }
    }
}

TEST_F(FontTest, TildeAndLineFeed) {
    int r1 = 0, r2 = 0, r3 = 0;
    const std::vector<uint32_t> ab = drawn("ab", 10, 10, 0, r1);
    const std::vector<uint32_t> tilde = drawn("a~b", 10, 10, 0, r2);
    const std::vector<uint32_t> cut = drawn("ab\ncd", 10, 10, 0, r3);
    EXPECT_FALSE(blank(ab));
    EXPECT_EQ(r1, 24);
    EXPECT_EQ(r2, 24);
    EXPECT_EQ(r3, 24);
    EXPECT_TRUE(tilde == ab);
    EXPECT_TRUE(cut == ab);
}

TEST_F(FontTest, BottomLineAndFrameEdges) {
    useScreen(64, 40);
    int ret = 0;
    // y = -1 with the bottom group: the bottom line, 16 rows above the frame's end.
    const std::vector<uint32_t> bottom = drawn("Mg", 3, -1, 0x00000010, ret);
    const std::vector<uint32_t> placed = drawn("Mg", 3, 24, 0, ret);
    EXPECT_FALSE(blank(bottom));
    EXPECT_TRUE(bottom == placed);

    // The reference: the glyph whole, at the top-left corner.
    std::vector<uint32_t> whole(frame.size(), 0);
    drawGlyph(testContext, 'W', 0, 0, 0xFFFFFF, whole.data());
    struct Case {
        int x, y;
        int firstRow, rows, cols; // the part of the glyph that shows, from its top-left
    };
    const Case cases[] = {
        {0, 40 - 8, 0, 8, 13}, // only the top 8 rows
        {0, -8, 8, 8, 13},     // only the bottom 8 rows
        {64 - 5, 0, 0, 16, 5}, // only the left 5 columns
        {-1, 0, 0, 0, 0},      // starts left of the frame: nothing
        {0, 40, 0, 0, 0},      {0, -16, 0, 0, 0}, {64, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + ", " + std::to_string(k.y));
        std::vector<uint32_t> f(frame.size(), 0);
        drawGlyph(testContext, 'W', k.x, k.y, 0xFFFFFF, f.data());
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int i = y - k.y, j = x - k.x;
                const bool shows = i >= k.firstRow && i < k.firstRow + k.rows && j >= 0 &&
                                   j < k.cols && k.rows > 0;
                ASSERT_EQ(at(f, x, y), shows ? at(whole, j, i) : 0u) << x << ", " << y;
            }
        }
    }
    // Codes without a glyph draw nothing.
    std::vector<uint32_t> f(frame.size(), 0);
    drawGlyph(testContext, 31, 0, 0, 0xFFFFFF, f.data());
    drawGlyph(testContext, 128, 0, 0, 0xFFFFFF, f.data());
    drawGlyph(testContext, '~', 0, 0, 0xFFFFFF, f.data());
    EXPECT_TRUE(blank(f));
}

TEST_F(FontTest, CoverageBlend) {
    const Image& sheet = glyphSheet();
    ASSERT_EQ(sheet.pixels.size(), 130u * 128u);
    // Find glyph pixels of full coverage, of coverage 128 and of the key colour.
    struct Spot {
        int c = 0, j = 0, i = 0;
    };
    Spot full, half, key;
    for (int c = 33; c <= 125; ++c) {
        const GlyphCell& cell = glyphCells[c - 32];
        for (int i = 0; i < 16; ++i) {
            for (int j = 0; j < cell.width; ++j) {
                const uint32_t p = sheetPixel(sheet, cell.x + j, cell.y + i);
                if (p == 0x00FFFFFFu && !full.c) full = {c, j, i};
                if (p == 0x00FF80FFu && !half.c) half = {c, j, i};
                if (p == 0x00FF00FFu && !key.c) key = {c, j, i};
            }
        }
    }
    ASSERT_NE(full.c, 0);
    ASSERT_NE(half.c, 0) << "the sheet holds no pixel of coverage 128";
    ASSERT_NE(key.c, 0);

    struct Case {
        Spot spot;
        uint32_t colour, background, expected;
    };
    const Case cases[] = {
        {full, 0x6E6E6E, 0x000000, 0xFF6D6D6D}, // 110 * 255 >> 8 = 109
        {half, 0x6E6E6E, 0x000000, 0xFF373737}, // 110 * 128 >> 8 = 55
        {full, 0x102030, 0x000000, 0xFF0F1F2F}, // each channel on its own
        {full, 0x6E6E6E, 0xFFFFFF, 0xFF6D6D6D}, // 255 * 0 >> 8 adds nothing
        // 111 * 128 >> 8 = 55 and 201 * 127 >> 8 = 99, shifted apart: 154, not 155.
        {half, 0x6F6F6F, 0xC9C9C9, 0xFF9A9A9A},
        {key, 0x6E6E6E, 0xC9C9C9, 0x00C9C9C9}, // the key colour leaves the frame as it is
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expected);
        std::vector<uint32_t> f(frame.size(), k.background);
        drawGlyph(testContext, k.spot.c, 20, 30, k.colour, f.data());
        EXPECT_EQ(at(f, 20 + k.spot.j, 30 + k.spot.i), k.expected);
    }
}

} // namespace
