// image_readers.cpp: BMP and JFIF JPEG decoding into Images, the choice of decoder for every
// texture file (PNG and TGA included), power-of-two resampling and plain one-colour pictures.
#include "assets/image_readers.h"

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "assets/png_reader.h"
#include "assets/tga_reader.h"
#include "platform/file_io.h"
#include "platform/report.h"

namespace {

constexpr int kBmpHeaderBytes = 54; // file header (14) + 40-byte information header

void makeFallbackImage(Image& image) {
    makeSolidImage(image, 64, 64, 128, 128, 128);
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

// Decodes the BMP data of file into image; 0 with reason set when the data cannot be used.
int readBmpFile(Image& image, FILE* file, std::string& reason) {
    const int64_t length = fileLength(file);
    unsigned char header[kBmpHeaderBytes];
    if (length < kBmpHeaderBytes ||
        std::fread(header, 1, kBmpHeaderBytes, file) != kBmpHeaderBytes) {
        reason = "truncated: " + countText(length > 0 ? uint64_t(length) : 0) +
                 " bytes, a BMP header takes " + std::to_string(kBmpHeaderBytes);
        return 0;
    }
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
    if (!acceptableImageSize(width, height)) {
        reason = imageSizeRefusal(width, height);
        return 0;
    }
    if (pixelBits == 0) {
        reason = "a bit count of " + std::to_string(bitCount) + ": not a BMP pixel layout";
        return 0;
    }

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
    if (rowsStart + stride * height > length) {
        reason = "truncated: " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels of " + std::to_string(bitCount) + " bits end at byte " +
                 countText(uint64_t(rowsStart + stride * height)) + ", the file has " +
                 countText(uint64_t(length));
        return 0;
    }

    // Indices reach at most 255, so later palette entries are only skipped.
    uint32_t palette[256];
    const uint32_t keptEntries = paletteLength < 256 ? paletteLength : 256;
    for (uint32_t i = 0; i < keptEntries; ++i) {
        unsigned char entry[4];
        if (std::fread(entry, 1, 4, file) != 4) {
            reason = std::strerror(errno);
            return 0;
        }
        palette[i] = readLe32(entry);
    }
    if (std::fseek(file, long(rowsStart), SEEK_SET) != 0) {
        reason = std::strerror(errno);
        return 0;
    }

    const int w = int(width);
    const int h = int(height);
    std::vector<unsigned char> row(static_cast<size_t>(stride));
    image.width = w;
    image.height = h;
    image.pixels.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        if (std::fread(row.data(), 1, row.size(), file) != row.size()) {
            reason = std::strerror(errno);
            return 0;
        }
        const int target = topDown ? h - 1 - y : y;
        decodeBmpRow(row.data(), pixelBits, w, palette, keptEntries,
                     image.pixels.data() + size_t(target) * size_t(w));
    }
    return 1;
}

// The error manager and its return point: a fatal decoder error comes back to the decode.
// The file being decoded names libjpeg's messages. The manager comes first, so that the
// decoder's error pointer is the trap's own address; each decode has its own.
struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf returnPoint;
    const char* path;
    int fatal;
    int tooManyScans;              // the decode was stopped past kMaxJpegScans
    char warning[JMSG_LENGTH_MAX]; // libjpeg's first warning, said when the decode ends
};

JpegErrorTrap& trapOf(j_common_ptr decoder) {
    return *reinterpret_cast<JpegErrorTrap*>(decoder->err);
}

// One decode's trap and decoder, made by the frame that calls the decode, so that after a
// jump back they hold what the decoder left in them.
struct JpegDecode {
    JpegErrorTrap trap;
    jpeg_progress_mgr progress;
    jpeg_decompress_struct decoder;
};

// libjpeg's own words, as the message of the file: a warning keeps the picture, a fatal
// error gives the grey stand-in.
// A warning is held until the decode ends: a file stopped for its scans is told in its one
// line, not with the warning its repeated scans gave on the way.
void sayHeldJpegWarning(JpegErrorTrap& trap) {
    if (trap.warning[0] != '\0') reportFile(trap.path, "%s", trap.warning);
    trap.warning[0] = '\0';
}

void reportJpegMessage(j_common_ptr decoder) {
    char text[JMSG_LENGTH_MAX];
    (*decoder->err->format_message)(decoder, text);
    JpegErrorTrap& trap = trapOf(decoder);
    if (!trap.fatal) {
        if (trap.warning[0] == '\0') std::snprintf(trap.warning, sizeof trap.warning, "%s", text);
        return;
    }
    sayHeldJpegWarning(trap);
    reportFile(trap.path, "%s (drawn grey)", text);
}

void returnToJpegReader(j_common_ptr decoder) {
    JpegErrorTrap& trap = trapOf(decoder);
    trap.fatal = 1;
    (*decoder->err->output_message)(decoder);
    std::longjmp(trap.returnPoint, 1);
}

// Each scan of a progressive file is a pass over the whole picture: a file of thousands of
// repeated scans would take minutes to decode. Called by libjpeg as it reads; past the limit
// the decode stops.
void watchJpegScans(j_common_ptr decoder) {
    if (!decoder->is_decompressor) return;
    const j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(decoder);
    if (d->input_scan_number <= kMaxJpegScans) return;
    JpegErrorTrap& trap = trapOf(decoder);
    trap.tooManyScans = 1;
    trap.warning[0] = '\0';
    std::longjmp(trap.returnPoint, 1);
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

// A picture size the JPEG decoder refused.
struct RefusedSize {
    int refused;
    int64_t width;
    int64_t height;
    int tooManyScans = 0; // stopped past kMaxJpegScans instead
};

// The one line of a JPEG decode stopped for its scans.
std::string tooManyScansText() {
    return "more than " + std::to_string(kMaxJpegScans) +
           " scans in a progressive JPEG file: a damaged or hostile file?";
}

// Decodes an opened file into image with d; 0 when libjpeg rejects it (its message names the
// file) or when the picture is too large (size says so). No object with a destructor lives
// in this frame: a fatal decoder error jumps straight back into it. Never inlined: d must
// stay in the caller's frame, outside the one the jump returns to.
__attribute__((noinline)) int decodeJpegWith(JpegDecode& d, FILE* file, const char* path,
                                             Image& image, RefusedSize& size) {
    JpegErrorTrap& trap = d.trap;
    jpeg_decompress_struct& decoder = d.decoder;
    decoder.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = returnToJpegReader;
    trap.manager.output_message = reportJpegMessage;
    trap.path = path;
    trap.fatal = 0;
    trap.tooManyScans = 0;
    trap.warning[0] = '\0';
    if (setjmp(trap.returnPoint)) {
        size.tooManyScans = trap.tooManyScans;
        jpeg_destroy_decompress(&decoder);
        return 0;
    }
    jpeg_create_decompress(&decoder);
    d.progress = jpeg_progress_mgr{};
    d.progress.progress_monitor = watchJpegScans;
    decoder.progress = &d.progress;
    jpeg_stdio_src(&decoder, file);
    jpeg_read_header(&decoder, TRUE);
    if (!acceptableImageSize(decoder.image_width, decoder.image_height)) {
        size = RefusedSize{1, decoder.image_width, decoder.image_height};
        jpeg_destroy_decompress(&decoder);
        return 0;
    }
    jpeg_start_decompress(&decoder);

    const int width = int(decoder.output_width);
    const int height = int(decoder.output_height);
    const int components = decoder.output_components;
    if (!acceptableImageSize(width, height) || components < 1) {
        // libjpeg delivers at least one component; only the size can be refused here.
        size = RefusedSize{1, width, height};
        jpeg_destroy_decompress(&decoder);
        return 0;
    }
    JSAMPARRAY row =
        (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE,
                                     JDIMENSION(width) * JDIMENSION(components), 1);
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * size_t(height), 0);
    while (decoder.output_scanline < decoder.output_height) {
        const int source = int(decoder.output_scanline);
        if (jpeg_read_scanlines(&decoder, row, 1) != 1) break;
        convertJpegRow(row[0], components, decoder.out_color_space, width,
                       image.pixels.data() + size_t(height - 1 - source) * size_t(width));
    }
    diagnostic("bmp pad done...\n");
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    sayHeldJpegWarning(trap);
    return 1;
}

int decodeJpeg(FILE* file, const char* path, Image& image, RefusedSize& size) {
    JpegDecode d;
    return decodeJpegWith(d, file, path, image, size);
}

// The extension of the path's last part, in lower case, without its dot; empty for none.
std::string lowerExtension(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    const char* dot = std::strrchr(name, '.');
    std::string ext = dot && dot != name ? dot + 1 : "";
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Whether a file's first n bytes begin a JPEG stream (FF D8 FF), whatever header follows.
bool hasJpegStart(const unsigned char* b, size_t n) {
    return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// What a file that failed the signature test holds instead, from its first bytes.
std::string notAnImageReason(FILE* file, const char* path) {
    unsigned char b[16] = {};
    std::rewind(file);
    const size_t n = std::fread(b, 1, sizeof b, file);
    if (n == 0) return "empty file";
    struct Kind {
        const char* name;
        const char* extensions[2]; // its own extensions (the second may be null)
        bool matches;
    };
    const Kind kinds[] = {
        {"PNG", {"png"}, hasPngSignature(b, n)},
        {"GIF", {"gif"}, n >= 4 && std::memcmp(b, "GIF8", 4) == 0},
        {"TIFF",
         {"tif", "tiff"},
         n >= 4 && (std::memcmp(b, "II*\0", 4) == 0 || std::memcmp(b, "MM\0*", 4) == 0)},
        {"WebP",
         {"webp"},
         n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0},
    };
    const std::string ext = lowerExtension(path);
    for (const Kind& k : kinds) {
        if (!k.matches) continue;
        bool ownName = false;
        for (const char* own : k.extensions) ownName = ownName || (own && ext == own);
        // PNG is read, but only under its own name: the name picks the decoder.
        const bool read = std::strcmp(k.name, "PNG") == 0;
        const char* what =
            read ? "the name picks the decoder" : "only BMP, JPEG, PNG and TGA textures are read";
        if (ownName || ext.empty()) return std::string("a ") + k.name + " file: " + what;
        return std::string(k.name) + " data in a ." + ext + " file: " + what;
    }
    if (hasJpegStart(b, n)) {
        if (n >= 10 && std::memcmp(b + 6, "Exif", 4) == 0)
            return "an Exif JPEG file: only JFIF JPEG textures are read";
        return "a JPEG file without a JFIF header: only JFIF JPEG textures are read";
    }
    return "not a BMP or JFIF JPEG file";
}

// The signature test of isImageFile; reason says why a file fails it.
int checkImageFile(const char* path, std::string& reason) {
    OpenProblem problem;
    FILE* file = openInputFile(path, problem);
    if (!file) {
        if (problem.notOpened) diagnostic("file: %s does not exist\n", path);
        reason = problem.reason;
        if (problem.notOpened) reason += caseOnlyMatchNote(path);
        return 0;
    }
    // Read as text lines, as the signature test always has been: "BM" first, else "JFIF"
    // in the next five characters, where a JFIF file carries its marker name.
    char first[7] = {};
    char second[6] = {};
    int result = 0;
    if (std::fgets(first, sizeof first, file) && first[0] == 'B' && first[1] == 'M') {
        result = 1;
    } else if (std::fgets(second, sizeof second, file) && std::strncmp(second, "JFIF", 4) == 0) {
        result = 1;
    } else {
        reason = notAnImageReason(file, path);
    }
    std::fclose(file);
    return result;
}

// Whether an open file begins like a JPEG stream, read from its start.
bool startsLikeJpeg(FILE* file) {
    unsigned char b[3] = {};
    std::rewind(file);
    return hasJpegStart(b, std::fread(b, 1, sizeof b, file));
}

// The whole of a regular file; 0 with reason when it cannot be read.
int readWholeFile(const char* path, std::vector<unsigned char>& bytes, std::string& reason) {
    OpenProblem problem;
    FILE* file = openInputFile(path, problem);
    if (!file) {
        if (problem.notOpened) diagnostic("file: %s does not exist\n", path);
        reason = problem.reason;
        if (problem.notOpened) reason += caseOnlyMatchNote(path);
        return 0;
    }
    const int64_t length = fileLength(file);
    int ok = length >= 0;
    if (ok) {
        bytes.resize(size_t(length));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    if (!ok) reason = "cannot be read";
    std::fclose(file);
    return ok;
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
    std::string reason;
    return checkImageFile(path, reason);
}

void loadImageFile(Image& image, const char* path) {
    std::string reason;
    // PNG and TGA files are known by their names; their decoders check the contents.
    const std::string ext = path ? lowerExtension(path) : "";
    if (ext == "png" || ext == "tga") {
        if (!readPngOrTga(image, path, ext == "png")) return;
        resampleToSide(image);
        return;
    }
    if (!path || !checkImageFile(path, reason)) {
        if (path) reportFile(path, "%s (drawn grey)", reason.c_str());
        makeFallbackImage(image);
        return;
    }
    // The name alone picks the decoder, whatever signature the file carries.
    const std::string name = path;
    const int decoded = (nameContains(name, ".jpg") || nameContains(name, ".jpeg"))
                            ? readJpeg(image, path)
                            : readBmp(image, path);
    if (!decoded) {
        makeFallbackImage(image);
        return;
    }
    resampleToSide(image);
}

void resampleToSide(Image& image) {
    const int widthIndex = textureSizeIndex(image.width);
    const int heightIndex = textureSizeIndex(image.height);
    const int side = 2 << (widthIndex > heightIndex ? widthIndex : heightIndex);
    resampleImage(image, side, side);
}

int readPngOrTga(Image& image, const char* path, bool png) {
    std::vector<unsigned char> bytes;
    std::string reason;
    int ok = readWholeFile(path, bytes, reason);
    if (ok)
        ok = png ? decodePng(bytes.data(), bytes.size(), image, reason)
                 : decodeTga(bytes.data(), bytes.size(), image, reason);
    if (!ok) {
        reportFile(path, "%s (drawn grey)", reason.c_str());
        makeFallbackImage(image);
    }
    return ok;
}

int decodeImageBytes(const unsigned char* bytes, size_t size, Image& image, std::string& reason) {
    if (hasPngSignature(bytes, size)) return decodePng(bytes, size, image, reason);
    const bool jpeg = hasJpegStart(bytes, size);
    const bool bmp = size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    if (!jpeg && !bmp) return decodeTga(bytes, size, image, reason);
    // The file decoders read from a stream: the bytes become one.
    FILE* file = fmemopen(const_cast<unsigned char*>(bytes), size, "rb");
    if (!file) {
        reason = std::strerror(errno);
        return 0;
    }
    int ok = 0;
    if (jpeg) {
        RefusedSize refused{0, 0, 0};
        ok = decodeJpeg(file, "embedded picture", image, refused);
        if (!ok)
            reason = refused.refused        ? imageSizeRefusal(refused.width, refused.height)
                     : refused.tooManyScans ? tooManyScansText()
                                            : "a damaged JPEG picture";
    } else {
        ok = readBmpFile(image, file, reason);
    }
    std::fclose(file);
    return ok;
}

int readBmp(Image& image, const char* path) {
    OpenProblem problem;
    FILE* file = path ? openInputFile(path, problem) : nullptr;
    std::string reason = problem.reason;
    const int ok = file ? readBmpFile(image, file, reason) : 0;
    // JPEG data under a name the BMP decoder was picked for says more than its header.
    if (!ok && file && startsLikeJpeg(file))
        reason = "JPEG data in a file not named .jpg or .jpeg: the name picks the decoder";
    if (file) std::fclose(file);
    if (!ok) {
        if (path) reportFile(path, "%s (drawn grey)", reason.c_str());
        makeFallbackImage(image);
    }
    return ok;
}

int readJpeg(Image& image, const char* path) {
    OpenProblem problem;
    FILE* file = path ? openInputFile(path, problem) : nullptr;
    if (!file) {
        if (path) reportFile(path, "%s (drawn grey)", problem.reason);
        makeFallbackImage(image);
        return 0;
    }
    RefusedSize size{0, 0, 0};
    const int ok = decodeJpeg(file, path, image, size);
    std::fclose(file);
    if (!ok) {
        if (size.refused)
            reportFile(path, "%s (drawn grey)", imageSizeRefusal(size.width, size.height).c_str());
        else if (size.tooManyScans)
            reportFile(path, "%s (drawn grey)", tooManyScansText().c_str());
        makeFallbackImage(image);
    }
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
