// font.cpp: measures text and blends the anti-aliased glyphs of the sheet into the frame.
#include "text/font.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

#include "assets/image.h"
#include "platform/resources.h"
#include "raster/render_context.h"
#include "text/glyph_metrics.h"

namespace {

// The glyph sheet, decoded once for the process by the first loadFont and never written
// again: every viewer state and thread reads the same pixels.
std::atomic<const Image*> loadedSheet{nullptr};
std::once_flag sheetOnce;

const Image* glyphSheet() {
    return loadedSheet.load(std::memory_order_acquire);
}

inline bool endsText(unsigned char c) {
    return c < kFirstGlyph || c > kLastGlyph;
}

// Characters before the text's end.
int visibleLength(const char* text) {
    if (!text) return 0;
    int n = 0;
    while (n < INT_MAX && !endsText(static_cast<unsigned char>(text[n]))) ++n;
    return n;
}

} // namespace

int loadFont(const char*) {
    std::call_once(sheetOnce, [] {
        const Image* sheet = loadResourceImage(kResGlyphSheet);
        // Every cell must lie on the sheet, or a glyph would read beyond it.
        if (!sheet || sheet->width < kGlyphSheetWidth || sheet->height < kGlyphSheetHeight) {
            delete sheet;
            return;
        }
        loadedSheet.store(sheet, std::memory_order_release);
    });
    return glyphSheet() ? 1 : 0;
}

int textWidth(const char* text, int maxChars) {
    int n = visibleLength(text);
    if (maxChars > 0 && maxChars < n) n = maxChars;
    long long width = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c != '~') width += glyphWidth(c);
    }
    return width > INT_MAX ? INT_MAX : static_cast<int>(width);
}

void drawGlyph(const RenderContext& rc, int character, int x, int y, uint32_t colour,
               uint32_t* frame) {
    if (character < kFirstGlyph || character > kLastGlyph || !glyphSheet() || !frame) return;
    const int screenW = rc.screenWidth;
    if (screenW <= 0) return;
    // Rows that exist in the frame: never more than its pixel count holds.
    const int screenH = std::min(rc.screenHeight, rc.pixelCount / screenW);
    // A glyph that starts left of the frame is not drawn at all; one that starts beyond its
    // right or bottom edge, or ends above it, has nothing to show.
    if (x < 0 || x >= screenW || y >= screenH || y <= -kGlyphHeight) return;

    const GlyphCell& cell = glyphCells[character - kFirstGlyph];
    const int firstRow = y < 0 ? -y : 0;
    const int endRow = std::min(kGlyphHeight, screenH - y);
    const int endCol = std::min(static_cast<int>(cell.width), screenW - x);
    const uint32_t cr = (colour >> 16) & 0xFF, cg = (colour >> 8) & 0xFF, cb = colour & 0xFF;
    const Image& sheet = *glyphSheet();

    for (int i = firstRow; i < endRow; ++i) {
        // Sheet rows are stored bottom row first.
        const uint32_t* src = sheet.pixels.data() +
                              static_cast<size_t>(sheet.height - 1 - (cell.y + i)) * sheet.width +
                              cell.x;
        uint32_t* dst = frame + static_cast<size_t>(y + i) * screenW + x;
        for (int j = 0; j < endCol; ++j) {
            const uint32_t p = src[j];
            if (p == kGlyphKeyColour) continue;
            const uint32_t a = (p >> 8) & 0xFF, na = 255 - a;
            const uint32_t d = dst[j];
            // Each product is shifted on its own: full coverage gives (colour * 255) >> 8.
            const uint32_t r = ((cr * a) >> 8) + ((((d >> 16) & 0xFF) * na) >> 8);
            const uint32_t g = ((cg * a) >> 8) + ((((d >> 8) & 0xFF) * na) >> 8);
            const uint32_t b = ((cb * a) >> 8) + (((d & 0xFF) * na) >> 8);
            dst[j] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
}

int drawText(const RenderContext& rc, const char* text, int x, int y, int maxChars, uint32_t colour,
             int32_t flags, uint32_t* frame) {
    const int screenW = rc.screenWidth, screenH = rc.screenHeight;
    if (y > screenH || x > screenW) return -1;

    int n = visibleLength(text);
    if (maxChars != -1 && n > maxChars) n = maxChars;
    const int w = textWidth(text, n);

    const bool right = (flags & kAlignRight) != 0;
    const bool bottom = (flags & kAlignBottom) != 0;
    const bool centre = (flags & kAlignCentre) != 0;
    const bool leftEdge = (flags & kAlignLeftEdge) != 0;
    if (x >= 1) {
        // Only a text of many millions of glyphs could carry x below the int range.
        long long shifted = x;
        if (centre) shifted -= w / 2;
        if (right) shifted -= w;
        x = static_cast<int>(std::max<long long>(shifted, INT_MIN));
    } else {
        if (x == -1 || centre) x = screenW / 2 - w / 2;
        if (x == -3 || leftEdge) {
            x = 0;
            if (right) x = screenW - w;
        } else if (x == -2 || right) {
            x = screenW - w;
        }
    }
    if (y == -1 && bottom) y = screenH - kGlyphHeight;
    if (w == 0) return x;

    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c != '~') {
            drawGlyph(rc, c, x, y, colour, frame);
            x += glyphWidth(c);
        }
        if (x >= screenW) break;
    }
    return x;
}
