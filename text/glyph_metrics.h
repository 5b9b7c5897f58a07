// glyph_metrics.h: the widths and sheet cells of the 16-pixel proportional font, shared by
// the text blitter and the tool that paints the glyph sheet.
#pragma once

#include <array>
#include <cstdint>

constexpr int kFirstGlyph = 32; // blank
constexpr int kLastGlyph = 127; // the last character with a cell
constexpr int kGlyphCount = kLastGlyph - kFirstGlyph + 1;
constexpr int kGlyphHeight = 16; // every cell and every sheet row
constexpr int kGlyphSheetWidth = 130;
constexpr int kGlyphSheetHeight = 128;
constexpr uint32_t kGlyphKeyColour = 0x00FF00FFu; // magenta: no coverage at all

// A glyph's place on the sheet: left edge x and top row y, counted from the picture's
// top-left corner, and its width; every cell is kGlyphHeight rows high.
struct GlyphCell {
    int16_t x;
    int16_t y;
    int16_t width;
};

// The cells of the characters kFirstGlyph..kLastGlyph, in code order.
extern const std::array<GlyphCell, kGlyphCount> glyphCells;

// The width of character c in pixels; 0 for codes without a cell.
inline int glyphWidth(int c) {
    return (c >= kFirstGlyph && c <= kLastGlyph) ? glyphCells[c - kFirstGlyph].width : 0;
}
