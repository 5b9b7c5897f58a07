// picture.cpp: encodes a frame as an RGBA PNG whose background is transparent.
#include "core/picture.h"

#include <cstdlib>
#include <vector>

#include "platform/png_writer.h"

// Solves each channel for the colour that, blended over background at the pixel's coverage, gives
// the picture's value; the coverage itself becomes the alpha. bytes is untouched when the
// arguments are refused.
int coveragePng(const uint32_t* picture, const unsigned char* coverage, int width, int height,
                uint32_t background, std::string& bytes) {
    if (!picture || !coverage || width <= 0 || height <= 0) return 0;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<unsigned char> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = picture[i] & 0xffffffu;
        const int a = coverage[i];
        for (int k = 0; k < 3; ++k) {
            // Shifts of 16, 8 and 0 put red, green and blue in the byte order of the RGBA row.
            const int shift = 16 - 8 * k;
            const int mean = static_cast<int>(p >> shift & 255);
            const int back = static_cast<int>(background >> shift & 255);
            // mean = (a c + (255 - a) back) / 255: c = (255 mean - (255 - a) back) / a.
            int c = a == 0 ? back : (255 * mean - (255 - a) * back + a / 2) / a;
            // Rounding in mean is magnified by 255 / a, so c can leave the byte range: a = 1, back
            // = 255, mean = 253 gives -255, held at 0.
            c = c < 0 ? 0 : (c > 255 ? 255 : c);
            rgba[4 * i + k] = static_cast<unsigned char>(c);
        }
        rgba[4 * i + 3] = static_cast<unsigned char>(a);
    }
    std::string reason;
    return encodePng(rgba.data(), width, height, 4, bytes, reason);
}

// Alpha is 0 or 255 with no partial coverage, and colours are copied unchanged, even under alpha
// 0.
int transparentPng(const uint32_t* frame, const float* depth, int width, int height,
                   uint32_t background, std::string& bytes) {
    if (!frame || !depth || width <= 0 || height <= 0) return 0;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<unsigned char> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = frame[i] & 0xffffffu;
        rgba[4 * i] = static_cast<unsigned char>(p >> 16);
        rgba[4 * i + 1] = static_cast<unsigned char>(p >> 8);
        rgba[4 * i + 2] = static_cast<unsigned char>(p);
        // Depth alone would erase ground shadows, which leave it cleared; colour alone would punch
        // holes in surfaces that match the background.
        const bool empty = depth[i] == kClearedDepth && p == (background & 0xffffffu);
        rgba[4 * i + 3] = empty ? 0 : 255;
    }
    std::string reason;
    return encodePng(rgba.data(), width, height, 4, bytes, reason);
}
