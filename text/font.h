// font.h: the proportional 16-pixel bitmap font and the text blitter for all on-screen text.
#pragma once

#include <cstdint>

#include "raster/render_context.h"

// Alignment flag groups of drawText; a group counts as set when any of its bits is 1.
constexpr int32_t kAlignRight = 0x0000000F;
constexpr int32_t kAlignBottom = 0x000000F0; // with y = -1: the frame's bottom line
constexpr int32_t kAlignCentre = 0x0000F000;
constexpr int32_t kAlignLeftEdge = 0x00F00000; // with x <= 0: the frame's left edge

// Loads the glyph sheet from bitmap resource 101; name is not used. 1 when loaded.
int loadFont(const char* name);

// Width in pixels of the first maxChars characters of text (all of it when maxChars is 0 or
// less or larger than the text). A text ends at its first code below 32 or above 127; `~`
// takes no room.
int textWidth(const char* text, int maxChars);

// Blends one glyph in colour (0x00RRGGBB) into frame with its top-left corner at (x, y).
void drawGlyph(const RenderContext& rc, int character, int x, int y, uint32_t colour,
               uint32_t* frame);

// Draws at most maxChars characters of text (all when -1) in one line, placed by x, y and
// flags; returns the x after the last glyph drawn, or -1 when the start lies beyond the
// frame.
int drawText(const RenderContext& rc, const char* text, int x, int y, int maxChars, uint32_t colour,
             int32_t flags, uint32_t* frame);
