// resources.cpp: finds a built-in bitmap by resource number and decodes its BMP bytes
// into an Image.
#include "platform/resources.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// The table of bitmaps carried by the program, generated from resources/ at build time.
struct EmbeddedResource {
    const char* name;
    const unsigned char* data;
    size_t size;
};
extern const EmbeddedResource embeddedResources[];

namespace {

// Larger pictures than this are not ours; the limit also keeps every size product in range.
constexpr int32_t kMaxSide = 4096;

const char* resourceName(int resourceNumber) {
    switch (resourceNumber) {
    case kResGlyphSheet:
        return "glyphs";
    case kResEnvironmentMap:
        return "envmap";
    case kResLogo:
        return "logo";
    case kResLogoMask:
        return "logomask";
    case kResIcon:
        return "icon";
    default:
        return nullptr;
    }
}

const EmbeddedResource* findResource(int resourceNumber) {
    const char* name = resourceName(resourceNumber);
    if (!name) return nullptr;
    for (const EmbeddedResource* r = embeddedResources; r->name; ++r)
        if (std::strcmp(r->name, name) == 0) return r;
    return nullptr;
}

uint32_t read16(const unsigned char* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t read32(const unsigned char* p) {
    return read16(p) | read16(p + 2) << 16;
}

// Decodes an uncompressed 24- or 32-bit BMP. Image row y is picture row height - 1 - y
// counted from the top, so the rows run bottom-up as in the file; each pixel is
// red << 16 | green << 8 | blue. Every check comes before image is touched: anything else,
// or bytes that do not hold the whole picture, return 0 with image as it was.
int decodeBmp(const unsigned char* data, size_t size, Image& image) {
    if (!data || size < 54 || data[0] != 'B' || data[1] != 'M') return 0;
    const uint32_t pixelOffset = read32(data + 10);
    const uint32_t headerSize = read32(data + 14);
    if (headerSize < 40 || static_cast<size_t>(headerSize) + 14 > size) return 0;
    const int32_t width = static_cast<int32_t>(read32(data + 18));
    const int32_t rawHeight = static_cast<int32_t>(read32(data + 22));
    const uint32_t planes = read16(data + 26);
    const uint32_t bitsPerPixel = read16(data + 28);
    const uint32_t compression = read32(data + 30);
    if (planes != 1 || (bitsPerPixel != 24 && bitsPerPixel != 32) || compression != 0) return 0;
    if (rawHeight == INT32_MIN) return 0;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return 0;

    const size_t bytesPerPixel = bitsPerPixel / 8;
    const size_t stride =
        (static_cast<size_t>(width) * bytesPerPixel + 3) & ~static_cast<size_t>(3);
    if (pixelOffset > size || stride * static_cast<size_t>(height) > size - pixelOffset) return 0;

    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t fileRow = topDown ? height - 1 - y : y;
        const unsigned char* src = data + pixelOffset + static_cast<size_t>(fileRow) * stride;
        uint32_t* dst = image.pixels.data() + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x, src += bytesPerPixel)
            dst[x] =
                static_cast<uint32_t>(src[2]) << 16 | static_cast<uint32_t>(src[1]) << 8 | src[0];
    }
    return 1;
}

} // namespace

Image* loadResourceImage(int resourceNumber) {
    Image decoded;
    if (!loadResourceImageInto(decoded, resourceNumber)) return nullptr;
    // Resource pictures live as long as the process.
    return new Image(std::move(decoded));
}

int loadResourceImageInto(Image& image, int resourceNumber) {
    const EmbeddedResource* r = findResource(resourceNumber);
    return r ? decodeBmp(r->data, r->size, image) : 0;
}
