// tile_pictures.cpp: lays PNG pictures of one size out in a grid, each shrunk by a whole
// factor, as one PNG; scripts/readme-pictures makes the README's pictures with it.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kMaxPictures = 64;
constexpr int kMaxSide = 16384; // of every input and of the output
constexpr int kMaxShrink = 8;   // the factor by which each side is divided
constexpr int kGap = 4;         // pixels between neighbouring tiles
constexpr unsigned char kGapGrey = 255;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // 3 bytes a pixel, top row first
};

// 1 with pic filled from the PNG file at path, 0 when it cannot be read or is too large.
int readPng(const char* path, Picture& pic) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return 0;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide ||
        image.height > kMaxSide) {
        png_image_free(&image);
        return 0;
    }
    image.format = PNG_FORMAT_RGB;
    pic.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr)) return 0;
    pic.width = static_cast<int>(image.width);
    pic.height = static_cast<int>(image.height);
    return 1;
}

int writePng(const char* path, const Picture& pic) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pic.width);
    image.height = static_cast<png_uint_32>(pic.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path, 0, pic.rgb.data(), 0, nullptr) ? 1 : 0;
}

// Copies src into out with its top-left corner at (left, top), each shrink x shrink block
// of source pixels averaged into one, rounded to nearest; source columns and rows beyond the
// last whole block are dropped.
void placeShrunk(const Picture& src, int shrink, Picture& out, int left, int top) {
    const int w = src.width / shrink, h = src.height / shrink;
    const int area = shrink * shrink;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int i = 0; i < shrink; ++i)
                    for (int j = 0; j < shrink; ++j)
                        sum += src.rgb[(static_cast<size_t>(y * shrink + i) * src.width +
                                        (x * shrink + j)) *
                                           3 +
                                       c];
                out.rgb[(static_cast<size_t>(top + y) * out.width + (left + x)) * 3 + c] =
                    static_cast<unsigned char>((sum + area / 2) / area);
            }
        }
    }
}

// A whole number from lo to hi, or 0 when text is none.
int parseCount(const char* text, int lo, int hi) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return (end != text && *end == '\0' && v >= lo && v <= hi) ? static_cast<int>(v) : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s OUTPUT COLUMNS SHRINK PICTURE...\n", argv[0]);
        return 1;
    }
    const int columns = parseCount(argv[2], 1, kMaxPictures);
    const int shrink = parseCount(argv[3], 1, kMaxShrink);
    const int count = argc - 4;
    if (!columns || !shrink || count > kMaxPictures) {
        std::fprintf(stderr, "%s: COLUMNS must be 1 to %d, SHRINK 1 to %d, at most %d pictures\n",
                     argv[0], kMaxPictures, kMaxShrink, kMaxPictures);
        return 1;
    }

    std::vector<Picture> pictures(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* path = argv[4 + i];
        if (!readPng(path, pictures[i])) {
            std::fprintf(stderr, "%s: cannot read %s as a PNG picture\n", argv[0], path);
            return 1;
        }
        if (pictures[i].width != pictures[0].width || pictures[i].height != pictures[0].height) {
            std::fprintf(stderr, "%s: %s is %d x %d, the first picture %d x %d\n", argv[0], path,
                         pictures[i].width, pictures[i].height, pictures[0].width,
                         pictures[0].height);
            return 1;
        }
    }

    const int tileW = pictures[0].width / shrink, tileH = pictures[0].height / shrink;
    if (tileW == 0 || tileH == 0) {
        std::fprintf(stderr, "%s: the pictures are smaller than SHRINK\n", argv[0]);
        return 1;
    }
    const int cols = count < columns ? count : columns;
    const int rows = (count + columns - 1) / columns;
    // Bounded by kMaxPictures tiles of at most kMaxSide: well inside int.
    const long long outW = static_cast<long long>(cols) * tileW + (cols - 1) * kGap;
    const long long outH = static_cast<long long>(rows) * tileH + (rows - 1) * kGap;
    if (outW > kMaxSide || outH > kMaxSide) {
        std::fprintf(stderr, "%s: the grid would be %lld x %lld pixels, more than %d a side\n",
                     argv[0], outW, outH, kMaxSide);
        return 1;
    }
    Picture out;
    out.width = static_cast<int>(outW);
    out.height = static_cast<int>(outH);
    out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, kGapGrey);
    for (int i = 0; i < count; ++i)
        placeShrunk(pictures[i], shrink, out, (i % columns) * (tileW + kGap),
                    (i / columns) * (tileH + kGap));

    if (!writePng(argv[1], out)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
