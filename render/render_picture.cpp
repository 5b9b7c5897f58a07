// render_picture.cpp: encodes a frame as an RGBA PNG whose background is transparent.
#include "render/render_picture.h"

#include <png.h>

#include <cstdlib>
#include <vector>

// Turns a colour frame and its depth buffer into PNG bytes in memory, transparent where nothing
// was drawn and opaque elsewhere. The pixels are unpacked to RGBA first, then libpng runs twice,
// once to measure and once to write. Null buffers, sizes not above zero and libpng failures give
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
        // Both tests must hold: a pixel in the background's colour stays opaque once its depth has
        // changed, and a recoloured one does even at cleared depth.
        const bool empty = depth[i] == kClearedDepth && p == (background & 0xffffffu);
        rgba[4 * i + 3] = empty ? 0 : 255;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    const png_int_32 stride = static_cast<png_int_32>(width) * 4;
    // With no buffer given, libpng only reports the size needed.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), stride, nullptr))
        return 0;
    bytes.resize(size);
    const int ok =
        png_image_write_to_memory(&image, &bytes[0], &size, 0, rgba.data(), stride, nullptr);
    png_image_free(&image);
    if (!ok) return 0;
    bytes.resize(size);
    return 1;
}
