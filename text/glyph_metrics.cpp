// glyph_metrics.cpp: the width table of the font and the packing of its cells into sheet rows.
#include "text/glyph_metrics.h"

namespace {

// Widths of the characters 32..127, eight to a line.
constexpr int8_t kWidths[kGlyphCount] = {
    4,  3,  5, 7, 7, 12, 9, 2,  // blank ! " # $ % & '
    4,  4,  5, 8, 4, 4,  4, 4,  // ( ) * + , - . /
    7,  7,  7, 7, 7, 7,  7, 7,  // 0..7
    7,  7,  4, 4, 8, 8,  8, 7,  // 8 9 : ; < = > ?
    13, 9,  9, 9, 9, 9,  8, 10, // @ A B C D E F G
    9,  3,  6, 9, 7, 11, 9, 10, // H I J K L M N O
    9,  10, 9, 9, 7, 9,  9, 13, // P Q R S T U V W
    7,  9,  7, 4, 4, 4,  5, 7,  // X Y Z [ \ ] ^ _
    4,  7,  7, 7, 7, 7,  3, 7,  // ` a b c d e f g
    7,  3,  3, 7, 3, 11, 7, 7,  // h i j k l m n o
    7,  7,  4, 7, 4, 7,  5, 9,  // p q r s t u v w
    7,  7,  7, 4, 3, 4,  8, 10, // x y z { | } ~ 127
};

// Cells follow one another along a row; a glyph that would reach beyond the sheet's right
// edge starts the next row.
constexpr std::array<GlyphCell, kGlyphCount> packCells() {
    std::array<GlyphCell, kGlyphCount> cells{};
    int x = 0, y = 0;
    for (int i = 0; i < kGlyphCount; ++i) {
        const int w = kWidths[i];
        if (x + w > kGlyphSheetWidth) {
            x = 0;
            y += kGlyphHeight;
        }
        cells[i] =
            GlyphCell{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w)};
        x += w;
    }
    return cells;
}

} // namespace

const std::array<GlyphCell, kGlyphCount> glyphCells = packCells();

// The rows begin where the font's users expect them.
static_assert(packCells()[54 - kFirstGlyph].x == 0 && packCells()[54 - kFirstGlyph].y == 16);
static_assert(packCells()[70 - kFirstGlyph].x == 0 && packCells()[70 - kFirstGlyph].y == 32);
static_assert(packCells()[85 - kFirstGlyph].x == 0 && packCells()[85 - kFirstGlyph].y == 48);
static_assert(packCells()[104 - kFirstGlyph].x == 0 && packCells()[104 - kFirstGlyph].y == 64);
static_assert(packCells()[126 - kFirstGlyph].x == 0 && packCells()[126 - kFirstGlyph].y == 80);
