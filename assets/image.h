// image.h: the picture record (platform/image.h) and the size limits every decoder applies
// to it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/image.h"

// Largest picture a decoder accepts: a texture is shrunk to at most 4096 x 4096 anyway, and
// a header that claims more describes a broken or hostile file, not a texture.
constexpr int64_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(1) << 25; // 32 Mi pixels, 128 MiB

inline bool acceptableImageSize(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}
// The words of a refused picture size.
std::string imageSizeRefusal(int64_t width, int64_t height);
