// bmp_builder.h: BMP files built in memory for tests: headers, palettes and pixel rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bmptest {

inline void putLe16(std::string& s, uint32_t v) {
    s += char(v & 255);
    s += char((v >> 8) & 255);
}
inline void putLe32(std::string& s, uint32_t v) {
    putLe16(s, v & 0xFFFF);
    putLe16(s, v >> 16);
}

// A BMP file: file header, 40-byte information header, palette entries and the given rows.
inline std::string bmpBytes(int32_t width, int32_t height, uint16_t bitCount, uint32_t coloursUsed,
                            const std::vector<uint32_t>& palette, const std::string& rows) {
    std::string s = "BM";
    putLe32(s, uint32_t(54 + 4 * palette.size() + rows.size()));
    putLe32(s, 0);
    putLe32(s, uint32_t(54 + 4 * palette.size()));
    putLe32(s, 40);
    putLe32(s, uint32_t(width));
    putLe32(s, uint32_t(height));
    putLe16(s, 1);
    putLe16(s, bitCount);
    putLe32(s, 0);
    putLe32(s, uint32_t(rows.size()));
    putLe32(s, 2835);
    putLe32(s, 2835);
    putLe32(s, coloursUsed);
    putLe32(s, 0);
    for (uint32_t entry : palette) putLe32(s, entry);
    return s + rows;
}

// Rows of 24-bit pixels in one colour 0xRRGGBB, each padded to four bytes.
inline std::string solidRows24(int width, int height, uint32_t rgb) {
    std::string row;
    for (int x = 0; x < width; ++x) {
        row += char(rgb & 255);
        row += char((rgb >> 8) & 255);
        row += char((rgb >> 16) & 255);
    }
    while (row.size() % 4) row += '\0';
    std::string rows;
    for (int y = 0; y < height; ++y) rows += row;
    return rows;
}

// A 24-bit BMP of width x height pixels in one colour 0xRRGGBB.
inline std::string solidBmp(int width, int height, uint32_t rgb) {
    return bmpBytes(width, height, 24, 0, {}, solidRows24(width, height, rgb));
}

} // namespace bmptest
