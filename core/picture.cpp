// picture.cpp: encodes a frame as an RGBA PNG whose background is transparent.
#include "core/picture.h"

#include <cstdlib>
#include <vector>

#include "platform/png_writer.h"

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
        const bool empty = depth[i] == kClearedDepth && p == (background & 0xffffffu);
        rgba[4 * i + 3] = empty ? 0 : 255;
    }
    std::string reason;
    return encodePng(rgba.data(), width, height, 4, bytes, reason);
}
