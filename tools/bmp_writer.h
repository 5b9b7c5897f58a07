// bmp_writer.h: the pictures the generators paint, and their encoding as 24-bit BMP files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A picture being painted: 0x00RRGGBB, row 0 at the top.
struct Canvas {
    int width = 0;
    int height = 0;
    // Row by row, width * height entries: pixel (x, y) is at y * width + x.
    std::vector<uint32_t> pixels;
};

inline Canvas makeCanvas(int width, int height, uint32_t fill = 0) {
    Canvas c;
    c.width = width;
    c.height = height;
    c.pixels.assign(static_cast<size_t>(width) * height, fill);
    return c;
}

// Low byte first, as BMP fields need; bits above the lower 16 are dropped, so 0x12345678 appends
// 78 56.
inline void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// 24 bits per pixel, no compression, rows bottom-up and padded to four bytes, with the
// 40-byte information header.
inline std::vector<uint8_t> encodeBmp(const Canvas& c) {
    // Rounds the row up to a multiple of four: width 130 gives 390 bytes, 393 with the 3 added,
    // and 392 once the low two bits are cleared, so two padding bytes.
    const uint32_t stride = (static_cast<uint32_t>(c.width) * 3 + 3) & ~3u;
    const uint32_t dataSize = stride * static_cast<uint32_t>(c.height);
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    put32(b, 14 + 40 + dataSize);
    put32(b, 0);
    put32(b, 14 + 40);
    put32(b, 40);
    put32(b, static_cast<uint32_t>(c.width));
    // A positive height declares the rows bottom-up, so the loop below has to start at the last
    // row.
    put32(b, static_cast<uint32_t>(c.height));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, dataSize);
    put32(b, 2835); // 72 dots per inch
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int row = c.height - 1; row >= 0; --row) {
        for (int x = 0; x < c.width; ++x) {
            const uint32_t p = c.pixels[static_cast<size_t>(row) * c.width + x];
            // BMP stores blue, green, red; the top byte of the canvas value is dropped.
            b.push_back(p & 0xFF);
            b.push_back((p >> 8) & 0xFF);
            b.push_back((p >> 16) & 0xFF);
        }
        for (uint32_t pad = static_cast<uint32_t>(c.width) * 3; pad < stride; ++pad) b.push_back(0);
    }
    return b;
}

inline bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    // A short write still goes on to fclose, so the file is closed either way; buffered bytes may
    // fail only at the close, hence both results count.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline bool writeBmp(const std::string& path, const Canvas& c) {
    return writeFileBytes(path, encodeBmp(c));
}
