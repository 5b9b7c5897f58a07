// image.h: the picture record shared by textures, the glyph sheet, the logo and the built-in
// bitmaps the platform layer carries.
#pragma once

#include <cstdint>
#include <vector>

// width x height pixels 0xAARRGGBB; the first stored row is the bottom row of the picture.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};
