// picture.h: PNG pictures (qmvector-script shots, rendered SVG files) read back for tests,
// pixel by pixel.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testpicture {

struct Picture {
    int width = 0, height = 0;
    int channels = 3; // 3: RGB, 4: RGBA
    std::vector<unsigned char> rgb;
    // 0x00RRGGBB, row 0 at the top.
    uint32_t at(int x, int y) const {
        const unsigned char* p = &rgb[channels * (static_cast<size_t>(y) * width + x)];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    // The coverage of a picture read with its alpha channel: 255 fully drawn, 0 not at all.
    int alpha(int x, int y) const {
        return channels == 4 ? rgb[4 * (static_cast<size_t>(y) * width + x) + 3] : 255;
    }
};

// The picture, or one of size 0 when the file cannot be read; withAlpha keeps its alpha.
inline Picture readPicture(const std::string& path, bool withAlpha = false) {
    Picture pic;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pic;
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    pic.channels = withAlpha ? 4 : 3;
    pic.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr)) {
        pic.width = static_cast<int>(image.width);
        pic.height = static_cast<int>(image.height);
    }
    png_image_free(&image);
    return pic;
}

} // namespace testpicture
