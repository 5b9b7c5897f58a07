// image_readers.cpp: BMP and JFIF JPEG decoding into Images, power-of-two resampling and
// plain one-colour pictures.
#include "assets/image_readers.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "platform/file_io.h"

namespace {

// Largest picture a decoder accepts: a texture is shrunk to at most 4096 x 4096 anyway, and
// a header that claims more describes a broken or hostile file, not a texture.
constexpr int64_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(1) << 25; // 32 Mi pixels, 128 MiB

constexpr int kBmpHeaderBytes = 54; // file header (14) + 40-byte information header

void makeFallbackImage(Image& image) {
    makeSolidImage(image, 64, 64, 128, 128, 128);
}

bool acceptableSize(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

uint32_t readLe16(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}
uint32_t readLe32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int64_t fileLength(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long length = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
    return length;
}

// Bits one pixel takes in the rows of a BMP of this bit count; 0 when the count names no
// layout this reader decodes.
int bmpPixelBits(int bitCount) {
    if (bitCount >= 25) return 32;
    if (bitCount >= 17) return 24;
    if (bitCount == 16) return 16;
    if (bitCount >= 5) return 8;
    if (bitCount >= 3) return 4;
    if (bitCount >= 1) return bitCount;
    return 0;
}

// Decodes one row of stored bytes into width pixels.
void decodeBmpRow(const unsigned char* row, int pixelBits, int width, const uint32_t* palette,
                  uint32_t paletteLength, uint32_t* out) {
    const uint32_t entry0 = paletteLength > 0 ? palette[0] : 0;
    switch (pixelBits) {
    case 32:
        for (int x = 0; x < width; ++x) out[x] = readLe32(row + 4 * x);
        return;
    case 24:
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + 3 * x;
            out[x] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        }
        return;
    case 16:
        for (int x = 0; x < width; ++x) {
            const uint32_t v = readLe16(row + 2 * x);
            const uint32_t blue = (v & 31) << 3;
            const uint32_t green = ((v >> 5) & 31) << 3;
            const uint32_t red = ((v >> 10) & 31) << 3;
            out[x] = blue | (green << 8) | (red << 16);
        }
        return;
    default: {
        // Palette indices, most significant bits first within each byte.
        const int perByte = 8 / pixelBits;
        const uint32_t mask = (1u << pixelBits) - 1;
        for (int x = 0; x < width; ++x) {
            const int shift = 8 - pixelBits * (x % perByte + 1);
            const uint32_t index = (uint32_t(row[x / perByte]) >> shift) & mask;
            out[x] = index < paletteLength ? palette[index] : entry0;
        }
        return;
    }
    }
}

int readBmpFile(Image& image, FILE* file) {
    const int64_t length = fileLength(file);
    unsigned char header[kBmpHeaderBytes];
    if (length < kBmpHeaderBytes || std::fread(header, 1, kBmpHeaderBytes, file) != kBmpHeaderBytes)
        return 0;
    // Only width, height, bit count and colours used matter; the 40-byte information header
    // is followed directly by the palette, and the palette by the rows.
    const int64_t width = int32_t(readLe32(header + 18));
    int64_t height = int32_t(readLe32(header + 22));
    const int bitCount = int(readLe16(header + 28));
    const uint32_t coloursUsed = readLe32(header + 46);

    // A negative height marks rows stored top-down; they are turned to bottom-up below.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    const int pixelBits = bmpPixelBits(bitCount);
    if (!acceptableSize(width, height) || pixelBits == 0) return 0;

    uint32_t paletteLength = coloursUsed;
    if (paletteLength == 0) {
        if (bitCount == 1)
            paletteLength = 2;
        else if (bitCount == 2)
            paletteLength = 4;
        else if (bitCount == 4)
            paletteLength = 16;
        else if (bitCount == 8)
            paletteLength = 256;
    }
    const int64_t stride = (width * pixelBits + 31) / 32 * 4;
    const int64_t rowsStart = kBmpHeaderBytes + int64_t(paletteLength) * 4;
    if (rowsStart + stride * height > length) return 0;

    // Indices reach at most 255, so later palette entries are only skipped.
    uint32_t palette[256];
    const uint32_t keptEntries = paletteLength < 256 ? paletteLength : 256;
    for (uint32_t i = 0; i < keptEntries; ++i) {
        unsigned char entry[4];
        if (std::fread(entry, 1, 4, file) != 4) return 0;
        palette[i] = readLe32(entry);
    }
    if (std::fseek(file, long(rowsStart), SEEK_SET) != 0) return 0;

    const int w = int(width);
    const int h = int(height);
    std::vector<unsigned char> row(static_cast<size_t>(stride));
    image.width = w;
    image.height = h;
    image.pixels.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        if (std::fread(row.data(), 1, row.size(), file) != row.size()) return 0;
        const int target = topDown ? h - 1 - y : y;
        decodeBmpRow(row.data(), pixelBits, w, palette, keptEntries,
                     image.pixels.data() + size_t(target) * size_t(w));
    }
    return 1;
}

// The error manager and its return point: a fatal decoder error comes back to decodeJpeg.
struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf returnPoint;
};
JpegErrorTrap gJpegTrap;
jpeg_decompress_struct gJpegDecoder;

void returnToJpegReader(j_common_ptr decoder) {
    (*decoder->err->output_message)(decoder);
    std::longjmp(gJpegTrap.returnPoint, 1);
}

// Converts one decoded row to 0x00RRGGBB pixels, reading only the
// components the row holds.
void convertJpegRow(const JSAMPLE* row, int components, J_COLOR_SPACE space, int width,
                    uint32_t* out) {
    if (components >= 4 && space == JCS_CMYK) {
        // Adobe CMYK as libjpeg delivers it: stored inverted, 255 meaning no ink.
        for (int x = 0; x < width; ++x) {
            const JSAMPLE* p = row + 4 * x;
            const uint32_t k = p[3];
            const uint32_t red = uint32_t(p[0]) * k / 255;
            const uint32_t green = uint32_t(p[1]) * k / 255;
            const uint32_t blue = uint32_t(p[2]) * k / 255;
            out[x] = (red << 16) | (green << 8) | blue;
        }
    } else if (components >= 3) {
        for (int x = 0; x < width; ++x) {
            const JSAMPLE* p = row + size_t(components) * size_t(x);
            out[x] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
        }
    } else {
        // Greyscale: the one value becomes equal red, green and blue.
        for (int x = 0; x < width; ++x) {
            const uint32_t grey = row[size_t(components) * size_t(x)];
            out[x] = (grey << 16) | (grey << 8) | grey;
        }
    }
}

// Decodes an opened file into image; 0 when libjpeg rejects it. No object with a destructor
// lives in this frame: a fatal decoder error jumps straight back into it.
int decodeJpeg(FILE* file, Image& image) {
    gJpegDecoder.err = jpeg_std_error(&gJpegTrap.manager);
    gJpegTrap.manager.error_exit = returnToJpegReader;
    if (setjmp(gJpegTrap.returnPoint)) {
        jpeg_destroy_decompress(&gJpegDecoder);
        return 0;
    }
    jpeg_create_decompress(&gJpegDecoder);
    jpeg_stdio_src(&gJpegDecoder, file);
    jpeg_read_header(&gJpegDecoder, TRUE);
    if (!acceptableSize(gJpegDecoder.image_width, gJpegDecoder.image_height)) {
        jpeg_destroy_decompress(&gJpegDecoder);
        return 0;
    }
    jpeg_start_decompress(&gJpegDecoder);

    const int width = int(gJpegDecoder.output_width);
    const int height = int(gJpegDecoder.output_height);
    const int components = gJpegDecoder.output_components;
    if (!acceptableSize(width, height) || components < 1) {
        jpeg_destroy_decompress(&gJpegDecoder);
        return 0;
    }
    JSAMPARRAY row = (*gJpegDecoder.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&gJpegDecoder), JPOOL_IMAGE,
        JDIMENSION(width) * JDIMENSION(components), 1);
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * size_t(height), 0);
    while (gJpegDecoder.output_scanline < gJpegDecoder.output_height) {
        const int source = int(gJpegDecoder.output_scanline);
        if (jpeg_read_scanlines(&gJpegDecoder, row, 1) != 1) break;
        convertJpegRow(row[0], components, gJpegDecoder.out_color_space, width,
                       image.pixels.data() + size_t(height - 1 - source) * size_t(width));
    }
    std::printf("bmp pad done...\n");
    jpeg_finish_decompress(&gJpegDecoder);
    jpeg_destroy_decompress(&gJpegDecoder);
    return 1;
}

bool contains(const char* text, const char* part) {
    return std::strstr(text, part) != nullptr;
}

// Per output index along an axis: the two source samples and the 8-bit weight of the second.
struct ResampleTap {
    int first;
    int second;
    uint32_t weight;
};

void makeTaps(int oldLength, int newLength, std::vector<ResampleTap>& taps) {
    taps.resize(size_t(newLength));
    const float scale = float(oldLength) / float(newLength);
    const int last = oldLength - 1;
    for (int k = 0; k < newLength; ++k) {
        const float p = float(k) * scale;
        const int m = int(p);
        const float f = p - float(m);
        ResampleTap& tap = taps[size_t(k)];
        if (m > 0) {
            tap.first = m - 1;
            tap.second = m;
            tap.weight = uint32_t(f * 255.0f);
        } else {
            tap.first = 0;
            tap.second = 1;
            tap.weight = uint32_t((1.0f - f) * 255.0f);
        }
        // A one-sample axis has no sample 1.
        if (tap.first > last) tap.first = last;
        if (tap.second > last) tap.second = last;
    }
}

inline uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t v = 255 - w;
    const uint32_t red = (((a >> 16) & 255) * v + ((b >> 16) & 255) * w) >> 8;
    const uint32_t green = (((a >> 8) & 255) * v + ((b >> 8) & 255) * w) >> 8;
    const uint32_t blue = ((a & 255) * v + (b & 255) * w) >> 8;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

} // namespace

int isImageFile(const char* path) {
    if (!path) return 0;
    FILE* file = openFile(path, "r");
    if (!file) {
        std::printf("file: %s does not exist\n", path);
        return 0;
    }
    char first[7] = {};
    char second[6] = {};
    int result = 0;
    if (std::fgets(first, sizeof first, file) && first[0] == 'B' && first[1] == 'M') {
        result = 1;
    } else if (std::fgets(second, sizeof second, file) && std::strncmp(second, "JFIF", 4) == 0) {
        // "JFIF" is the marker name at byte offset 6 of a JFIF file.
        result = 1;
    }
    std::fclose(file);
    return result;
}

void loadImageFile(Image& image, const char* path) {
    if (!path || !isImageFile(path)) {
        makeFallbackImage(image);
        return;
    }
    // The name alone picks the decoder, whatever signature the file carries.
    const int decoded = (contains(path, ".jpg") || contains(path, ".jpeg")) ? readJpeg(image, path)
                                                                            : readBmp(image, path);
    if (!decoded) {
        makeFallbackImage(image);
        return;
    }
    const int widthIndex = textureSizeIndex(image.width);
    const int heightIndex = textureSizeIndex(image.height);
    const int side = 2 << (widthIndex > heightIndex ? widthIndex : heightIndex);
    resampleImage(image, side, side);
}

int readBmp(Image& image, const char* path) {
    FILE* file = path ? openFile(path, "rb") : nullptr;
    const int ok = file ? readBmpFile(image, file) : 0;
    if (file) std::fclose(file);
    if (!ok) makeFallbackImage(image);
    return ok;
}

int readJpeg(Image& image, const char* path) {
    FILE* file = path ? openFile(path, "rb") : nullptr;
    if (!file) {
        std::fprintf(stderr, "can't open %s\n", path ? path : "");
        makeFallbackImage(image);
        return 0;
    }
    const int ok = decodeJpeg(file, image);
    std::fclose(file);
    if (!ok) makeFallbackImage(image);
    return ok;
}

void makeSolidImage(Image& image, int width, int height, int red, int green, int blue) {
    auto clampByte = [](int v) { return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    image.width = width;
    image.height = height;
    const uint32_t colour = (clampByte(red) << 16) | (clampByte(green) << 8) | clampByte(blue);
    image.pixels.assign(size_t(width) * size_t(height), colour);
}

void resampleImage(Image& image, int newWidth, int newHeight) {
    const int oldWidth = image.width;
    const int oldHeight = image.height;
    if (oldWidth == newWidth && oldHeight == newHeight) return;
    if (oldWidth <= 0 || oldHeight <= 0 || newWidth <= 0 || newHeight <= 0 ||
        image.pixels.size() < size_t(oldWidth) * size_t(oldHeight))
        return;

    std::vector<ResampleTap> taps;
    // Columns first: old width x new height.
    makeTaps(oldHeight, newHeight, taps);
    std::vector<uint32_t> columns(size_t(oldWidth) * size_t(newHeight));
    const uint32_t* source = image.pixels.data();
    for (int k = 0; k < newHeight; ++k) {
        const ResampleTap tap = taps[size_t(k)];
        const uint32_t* a = source + size_t(tap.first) * size_t(oldWidth);
        const uint32_t* b = source + size_t(tap.second) * size_t(oldWidth);
        uint32_t* out = columns.data() + size_t(k) * size_t(oldWidth);
        for (int x = 0; x < oldWidth; ++x) out[x] = blend(a[x], b[x], tap.weight);
    }
    // Then the rows: new width x new height.
    makeTaps(oldWidth, newWidth, taps);
    std::vector<uint32_t> result(size_t(newWidth) * size_t(newHeight));
    for (int y = 0; y < newHeight; ++y) {
        const uint32_t* in = columns.data() + size_t(y) * size_t(oldWidth);
        uint32_t* out = result.data() + size_t(y) * size_t(newWidth);
        for (int k = 0; k < newWidth; ++k) {
            const ResampleTap& tap = taps[size_t(k)];
            out[k] = blend(in[tap.first], in[tap.second], tap.weight);
        }
    }
    image.width = newWidth;
    image.height = newHeight;
    image.pixels.swap(result);
}

int textureSizeIndex(int length) {
    if (length <= 0) return 7;
    if (length <= 3) return 0;
    if (length <= 6) return 1;
    if (length <= 12) return 2;
    if (length <= 24) return 3;
    if (length <= 48) return 4;
    if (length <= 96) return 5;
    if (length <= 172) return 6;
    if (length <= 394) return 7;
    if (length <= 768) return 8;
    if (length <= 1536) return 9;
    if (length <= 3072) return 10;
    return 11;
}
