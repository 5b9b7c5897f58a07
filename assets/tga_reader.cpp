// tga_reader.cpp: decodes true-colour TGA pictures, plain or run-length encoded, every read
// checked against the file's length.
#include "assets/tga_reader.h"

#include <cstdint>
#include <vector>

#include "assets/image.h"

namespace {

constexpr size_t kHeaderBytes = 18;

uint32_t le16(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

// One stored pixel (blue, green, red and, for 32 bits, alpha) as 0xAARRGGBB.
uint32_t pixelAt(const unsigned char* p, size_t bytesPerPixel) {
    const uint32_t alpha = bytesPerPixel == 4 ? uint32_t(p[3]) << 24 : 0;
    return alpha | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}

} // namespace

int decodeTga(const unsigned char* bytes, size_t size, Image& image, std::string& reason) {
    if (size < kHeaderBytes) {
        reason = "a TGA file shorter than its 18-byte header";
        return 0;
    }
    const size_t idLength = bytes[0];
    const unsigned colourMapType = bytes[1];
    const unsigned imageType = bytes[2];
    const size_t mapLength = le16(bytes + 5);
    const size_t mapEntryBits = bytes[7];
    const int64_t width = le16(bytes + 12);
    const int64_t height = le16(bytes + 14);
    const unsigned depth = bytes[16];
    const unsigned descriptor = bytes[17];
    // Type 2 is plain true colour, type 10 the same run-length encoded.
    if (imageType != 2 && imageType != 10) {
        reason = "a TGA file of image type " + std::to_string(imageType) +
                 ": only true-colour TGA files (types 2 and 10) are read";
        return 0;
    }
    if (depth != 24 && depth != 32) {
        reason = "a TGA file of " + std::to_string(depth) +
                 " bits a pixel: only 24 and 32 bits are read";
        return 0;
    }
    if (!acceptableImageSize(width, height)) {
        reason = imageSizeRefusal(width, height);
        return 0;
    }
    // The image id and a colour map a true-colour file may still carry come before the pixels.
    size_t at = kHeaderBytes + idLength;
    if (colourMapType == 1) at += mapLength * ((mapEntryBits + 7) / 8);
    const size_t bpp = depth / 8;
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint32_t> stored(count);
    if (imageType == 2) {
        if (at > size || (size - at) / bpp < count) {
            reason = "a TGA file cut short in its pixels";
            return 0;
        }
        for (size_t i = 0; i < count; ++i) stored[i] = pixelAt(bytes + at + i * bpp, bpp);
    } else {
        // Packets of up to 128 pixels: a repeated one (top bit set) or as many stored ones.
        size_t i = 0;
        while (i < count) {
            if (at >= size) {
                reason = "a TGA file cut short in its pixel packets";
                return 0;
            }
            const unsigned header = bytes[at++];
            const size_t n = (header & 0x7Fu) + 1;
            const size_t stop = i + n < count ? i + n : count; // a packet past the end is cut
            const size_t needed = header & 0x80u ? bpp : n * bpp;
            if (size - at < needed) {
                reason = "a TGA file cut short in its pixel packets";
                return 0;
            }
            for (size_t k = 0; i < stop; ++i, ++k)
                stored[i] = pixelAt(bytes + at + (header & 0x80u ? 0 : k * bpp), bpp);
            at += needed;
        }
    }
    // Rows are stored bottom-up unless descriptor bit 5 says top-down; bit 4 says each row
    // runs right to left.
    const bool topDown = (descriptor & 0x20u) != 0;
    const bool rightToLeft = (descriptor & 0x10u) != 0;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.pixels.resize(count);
    for (int64_t row = 0; row < height; ++row) {
        const int64_t from = topDown ? height - 1 - row : row;
        for (int64_t col = 0; col < width; ++col) {
            const int64_t fromCol = rightToLeft ? width - 1 - col : col;
            image.pixels[size_t(row * width + col)] = stored[size_t(from * width + fromCol)];
        }
    }
    return 1;
}
