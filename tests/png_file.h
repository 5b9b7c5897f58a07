// png_file.h: a PNG file read back as 8-bit RGBA for the tests, through libpng.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testutil {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // 4 bytes a pixel, rows top down
    bool ok = false;

    const uint8_t* at(int x, int y) const {
        return pixels.data() + 4 * (static_cast<size_t>(y) * width + x);
    }
};

inline RgbaImage readRgbaPng(const std::string& path) {
    RgbaImage out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGBA;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.ok = png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return out;
}

} // namespace testutil
