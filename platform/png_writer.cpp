// png_writer.cpp: encodes frames as PNG bytes in memory with libpng's simplified writer.
#include "platform/png_writer.h"

#include <png.h>

#include <cstring>

int encodePng(const unsigned char* pixels, int width, int height, int channels, std::string& bytes,
              std::string& reason) {
    reason = "the frame has no pixels";
    if (!pixels || width <= 0 || height <= 0) return 0;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const png_int_32 stride = static_cast<png_int_32>(width) * channels;
    // Written once, into room for the largest stream libpng's bound allows. Should the bound
    // fall short, the write fails having told the size it needs, and is made again into that.
    png_alloc_size_t room = PNG_IMAGE_PNG_SIZE_MAX(image);
    bytes.resize(room);
    png_alloc_size_t size = room;
    int ok = png_image_write_to_memory(&image, &bytes[0], &size, 0, pixels, stride, nullptr);
    if (!ok && size > room) {
        room = size;
        bytes.resize(room);
        ok = png_image_write_to_memory(&image, &bytes[0], &size, 0, pixels, stride, nullptr);
    }
    reason = ok ? "" : image.message;
    png_image_free(&image);
    if (!ok) return 0;
    bytes.resize(size);
    return 1;
}

int encodeFramePng(const uint32_t* frame, int width, int height, std::vector<unsigned char>& rows,
                   std::string& bytes, std::string& reason) {
    reason = "the frame has no pixels";
    if (width <= 0 || height <= 0) return 0;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    rows.resize(count * 3);
    unsigned char* out = rows.data();
    if (frame) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = frame[i];
            out[3 * i] = static_cast<unsigned char>(p >> 16);
            out[3 * i + 1] = static_cast<unsigned char>(p >> 8);
            out[3 * i + 2] = static_cast<unsigned char>(p);
        }
    } else {
        std::memset(out, 0, count * 3);
    }
    return encodePng(out, width, height, 3, bytes, reason);
}
