// png_reader.cpp: decodes PNG pictures held in memory through libpng's simplified reader.
#include "assets/png_reader.h"

#include <cstring>

#include <png.h>

#include "assets/image.h"

bool hasPngSignature(const unsigned char* bytes, size_t size) {
    return size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0;
}

int decodePng(const unsigned char* bytes, size_t size, Image& image, std::string& reason) {
    if (!hasPngSignature(bytes, size)) {
        reason = "not a PNG file";
        return 0;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes, size)) {
        reason = std::string("a damaged PNG file: ") + png.message;
        png_image_free(&png);
        return 0;
    }
    if (!acceptableImageSize(png.width, png.height)) {
        reason = imageSizeRefusal(png.width, png.height);
        png_image_free(&png);
        return 0;
    }
    // Blue, green, red, alpha bytes: one little-endian 0xAARRGGBB value per pixel.
    png.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(size_t(png.width) * size_t(png.height));
    // A negative stride fills the buffer from its last row up: the bottom row comes first.
    const png_int_32 stride = -static_cast<png_int_32>(png.width * 4);
    if (!png_image_finish_read(&png, nullptr, pixels.data(), stride, nullptr)) {
        reason = std::string("a damaged PNG file: ") + png.message;
        png_image_free(&png);
        return 0;
    }
    image.width = static_cast<int32_t>(png.width);
    image.height = static_cast<int32_t>(png.height);
    image.pixels.swap(pixels);
    return 1;
}
