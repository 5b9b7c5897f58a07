// overlay.cpp: the logo blend and the overlay pass over the finished picture.
#include "app/overlay.h"

#include <cstddef>

#include "raster/render_context.h"

void drawOverlay(uint32_t* frame) {
    // The status lines and help screen are drawn here once the text layer carries them.
    (void)frame;
}

void mergeAlpha(Image& image, const Image& mask) {
    // A mask smaller than the picture (or missing) leaves the rest of it transparent.
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t& p = image.pixels[static_cast<size_t>(y) * image.width + x];
            const uint32_t a = (x < mask.width && y < mask.height)
                                   ? mask.pixels[static_cast<size_t>(y) * mask.width + x] & 0xFF
                                   : 0;
            p = (a << 24) | (p & 0x00FFFFFFu);
        }
    }
}

int drawImageBlended(const Image& image, int width, int height, int x, int y, uint32_t* frame) {
    for (int r = 0; r < image.height; ++r) {
        const int row = y + (image.height - 1 - r);
        if (row < 0 || row >= height) continue;
        for (int j = 0; j < image.width; ++j) {
            const int col = x + j;
            if (col < 0 || col >= width) continue;
            const uint32_t s = image.pixels[static_cast<size_t>(r) * image.width + j];
            uint32_t& d = frame[static_cast<size_t>(row) * width + col];
            const uint32_t a = s >> 24;
            uint32_t out = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t dk = (d >> shift) & 0xFF, sk = (s >> shift) & 0xFF;
                out |= (((dk * (255 - a)) >> 8) + ((sk * a) >> 8)) << shift;
            }
            d = out;
        }
    }
    return 1;
}
