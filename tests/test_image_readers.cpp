// test_image_readers.cpp: BMP and JPEG decoding, the image check, the texture side table and
// the power-of-two resampler, on files built byte by byte and on real test-suite files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "assets/image_readers.h"
#include "bmp_builder.h"
#include "test_util.h"

namespace {

// Writes small BMP and JPEG files into a temporary folder, or fills an Image in memory, runs the
// readers or the resampler on them and checks sizes and pixels exactly, or within a tolerance for
// lossy JPEG data. Calls to readBmp and readJpeg show what a decoder returns; calls to
// loadImageFile add the signature check before it and the resampling to a square after it. Top
// alpha tells the two stages apart: 24-bit and JPEG pixels leave the decoder with alpha 0, and
// resampled ones carry 0xFF. A refused file must give the 64 x 64 picture of this grey, which
// expectFallback checks.
constexpr uint32_t kGrey = 0x808080;

using bmptest::bmpBytes;
using bmptest::putLe16;
using bmptest::putLe32;
using bmptest::solidRows24;

// Takes int values so that bytes above 127, such as 0xEE, can stand in the braces without a
// narrowing error. Zero bytes are kept, where a string built from a plain literal would end at the
// first one.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += char(v);
    return s;
}

// Gives each test a temporary folder of its own. A fatal failure in SetUp keeps the test body from
// running, so no test writes to a path built on an empty folder name.
class ImageReadersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = testutil::makeTempDir();
        ASSERT_FALSE(dir.empty());
    }
    // Returns the full path for handing to the readers. Loops over cases pass the same name each
    // time, so a case's file replaces the one before it and must be read before the next write.
    std::string write(const std::string& name, const std::string& content) {
        const std::string path = dir + "/" + name;
        testutil::writeFile(path, content);
        return path;
    }
    std::string dir;
};

// The ASSERTs stop at the first wrong pixel, so a bad picture gives one failure and not 4096. They
// return from this helper alone: the calling test goes on after a failure here.
void expectFallback(const Image& image) {
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 64);
    ASSERT_EQ(image.pixels.size(), 64u * 64u);
    for (uint32_t p : image.pixels) ASSERT_EQ(p, kGrey);
}

// Pins both sides of each step in the table. The texture side is 2 << index, so 49 to 96 give
// index 5, side 64, and 97 gives index 6, side 128. The steps at 172/173 and 394/395 lie off the
// midpoints 192 and 384 and must stay where they are. Zero and negative lengths give index 7, side
// 256.
TEST(ImageReadersSizeIndex, FollowsTheTextureSideTable) {
    const struct {
        int length;
        int index;
    } cases[] = {{-5, 7},  {0, 7},   {1, 0},    {3, 0},     {4, 1},     {6, 1},     {7, 2},
                 {12, 2},  {13, 3},  {24, 3},   {25, 4},    {48, 4},    {49, 5},    {96, 5},
                 {97, 6},  {172, 6}, {173, 7},  {192, 7},   {384, 7},   {394, 7},   {395, 8},
                 {768, 8}, {769, 9}, {1536, 9}, {1537, 10}, {3072, 10}, {3073, 11}, {100000, 11}};
    for (const auto& c : cases) EXPECT_EQ(textureSizeIndex(c.length), c.index) << c.length;
}

// The larger side alone picks the result: 100 x 60 has 100, index 6, so 2 << 6 = 128 on both axes,
// and 5 x 50 has 50, index 5, so 64. Even a 1 x 1 picture grows, to 2 x 2.
TEST_F(ImageReadersTest, LoadedBmpsBecomeSquaresOfTheLargerSide) {
    const struct {
        int width, height, side;
    } cases[] = {{100, 60, 128}, {200, 20, 256}, {400, 400, 512}, {1, 1, 2}, {5, 50, 64}};
    for (const auto& c : cases) {
        const std::string path =
            write("size.bmp",
                  bmpBytes(c.width, c.height, 24, 0, {}, solidRows24(c.width, c.height, 0x102030)));
        Image image;
        loadImageFile(image, path.c_str());
        EXPECT_EQ(image.width, c.side) << c.width << "x" << c.height;
        EXPECT_EQ(image.height, c.side) << c.width << "x" << c.height;
        // Fatal, because the next line reads pixels[0].
        ASSERT_EQ(image.pixels.size(), size_t(c.side) * size_t(c.side));
        // Size cannot rule out the fallback, since the 5 x 50 case also ends at 64 x 64. Alpha
        // can: the fallback grey has alpha 0 and resampling writes 0xFF.
        EXPECT_EQ(image.pixels[0] >> 24, 0xFFu) << "resampled, not the fallback";
    }
}

// The file has the fallback's own size, so the white is what proves it was decoded. One trip
// through the resampler would have turned it into 0xFFFDFDFD.
TEST_F(ImageReadersTest, PowerOfTwoBmpIsLeftUnresampled) {
    // Unresampled pixels keep the decoder's alpha 0 and their exact colour.
    const std::string path =
        write("square.bmp", bmpBytes(64, 64, 24, 0, {}, solidRows24(64, 64, 0xFFFFFF)));
    Image image;
    loadImageFile(image, path.c_str());
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 64);
    for (uint32_t p : image.pixels) ASSERT_EQ(p, 0x00FFFFFFu);
}

// Decoded BMP cases: file fields, row bytes, and the pixels expected bottom row first.
struct BmpCase {
    // Names the case in failure messages, as the cases share one file name.
    const char* what;
    // Height may be negative, which marks rows stored top-down; expectedHeight is then its
    // absolute value.
    int32_t width, height;
    uint16_t bitCount;
    // Zero stands for the full palette of the bit depth: the 1-, 2- and 4-bit cases pass 0 with 2,
    // 4 and 16 entries.
    uint32_t coloursUsed;
    // Entries are 0xRRGGBB with the reserved byte on top; that byte reaches the pixel as its
    // alpha.
    std::vector<uint32_t> palette;
    // Rows as they lie in the file, each already padded to a multiple of 4 bytes.
    std::string rows;
    int expectedWidth, expectedHeight;
    std::vector<uint32_t> expected;
};

// Calls readBmp directly, so the pixels are seen at the file's own size, before loadImageFile
// would resample them to a square.
TEST_F(ImageReadersTest, DecodesEveryBitDepth) {
    // Each entry differs from the others, so swapped nibbles or a shifted index change the result:
    // byte 0x12 must give 0x110000 and then 0x002200.
    const std::vector<uint32_t> pal16 = {0x000000, 0x110000, 0x002200, 0x000033, 0x440000, 0x005500,
                                         0x000066, 0x770000, 0x008800, 0x000099, 0xAA0000, 0x00BB00,
                                         0x0000CC, 0xDD0000, 0x00EE00, 0x0000FF};
    std::vector<uint32_t> pal256(256);
    for (uint32_t i = 0; i < 256; ++i) pal256[i] = i * 0x010101u;
    // A byte index reaches entry 255 at most, but the rows still begin after all 300 entries, 1200
    // bytes. A reader that skipped just 256 entries would take palette bytes for indices and
    // return the fill colour 0x123456 throughout.
    std::vector<uint32_t> pal300(300, 0x123456);
    pal300[0] = 0xAAAAAA;
    pal300[255] = 0x00FF00;
    pal300[299] = 0x0000FF;

    // Padding bytes are nonzero (0xEE, 0xDD, 0xFF), so a reader that takes padding for pixels
    // shows it. In the 16-bit case each 5-bit channel is shifted left by 3: the word 0x03E0 has
    // green 31 and gives 0xF8, 0x0421 gives 0x080808, and 0x8000 gives black because the top bit
    // is ignored. In the 1-bit case 0xA5 is 10100101, read from the left, and the first two bits
    // of 0x80 supply pixels 9 and 10.
    const BmpCase cases[] = {
        {"24-bit width 5: 15 pixel bytes and one of padding per row",
         5,
         2,
         24,
         0,
         {},
         bytes({1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 0xEE,
                21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 0xEE}),
         5,
         2,
         {0x030201, 0x060504, 0x090807, 0x0C0B0A, 0x0F0E0D, 0x171615, 0x1A1918, 0x1D1C1B, 0x201F1E,
          0x232221}},
        {"4-bit width 4: 4 bytes per row, the first 2 hold pixels, high nibble first",
         4,
         2,
         4,
         0,
         pal16,
         bytes({0x12, 0x3F, 0xDD, 0xDD, 0xE0, 0x01, 0xDD, 0xDD}),
         4,
         2,
         {0x110000, 0x002200, 0x000033, 0x0000FF, 0x00EE00, 0x000000, 0x000000, 0x110000}},
        {"16-bit width 6 read as 5-5-5 in 12-byte rows",
         6,
         2,
         16,
         0,
         {},
         bytes({0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0x7F, 0x00, 0x80, 0x21, 0x04,
                0x01, 0x00, 0x20, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
         6,
         2,
         {0x0000F8, 0x00F800, 0xF80000, 0xF8F8F8, 0x000000, 0x080808, 0x000008, 0x000800, 0x080000,
          0x000000, 0x000000, 0x000000}},
        {"32-bit pixels copied with their alpha",
         2,
         1,
         32,
         0,
         {},
         bytes({0x33, 0x22, 0x11, 0x80, 0x01, 0x02, 0x03, 0xFF}),
         2,
         1,
         {0x80112233, 0xFF030201}},
        {"8-bit: index past a 3-entry palette takes entry 0; reserved byte kept",
         4,
         1,
         8,
         3,
         {0x55AABBCC, 0x000001, 0x000002},
         bytes({1, 2, 7, 0}),
         4,
         1,
         {0x000001, 0x000002, 0x55AABBCC, 0x55AABBCC}},
        {"8-bit with only 16 colours still one byte per pixel",
         4,
         1,
         8,
         16,
         pal16,
         bytes({0x0F, 0x01, 0x10, 0x02}),
         4,
         1,
         {0x0000FF, 0x110000, 0x000000, 0x002200}},
        {"8-bit with 300 colours: rows follow the whole palette",
         3,
         1,
         8,
         300,
         pal300,
         bytes({0, 255, 1, 0}),
         3,
         1,
         {0xAAAAAA, 0x00FF00, 0x123456}},
        {"1-bit width 10: eight pixels per byte, most significant bit first",
         10,
         1,
         1,
         0,
         {0x000000, 0xFFFFFF},
         bytes({0xA5, 0x80, 0xFF, 0xFF}),
         10,
         1,
         {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0}},
        {"2-bit width 5: four pixels per byte",
         5,
         1,
         2,
         0,
         {0x000000, 0x0000FF, 0x00FF00, 0xFF0000},
         bytes({0x1B, 0xC0, 0xFF, 0xFF}),
         5,
         1,
         {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFF0000}},
        {"negative height: top-down rows turned bottom-up",
         1,
         -3,
         24,
         0,
         {},
         bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}),
         1,
         3,
         {0x000003, 0x000002, 0x000001}},
        {"24-bit with a palette: rows follow the palette",
         1,
         1,
         24,
         2,
         {0x111111, 0x222222},
         bytes({0x30, 0x20, 0x10, 0}),
         1,
         1,
         {0x102030}},
    };
    for (const BmpCase& c : cases) {
        const std::string path = write(
            "case.bmp", bmpBytes(c.width, c.height, c.bitCount, c.coloursUsed, c.palette, c.rows));
        // A fresh Image for each case, so pixels left from the case before cannot pass for a
        // result.
        Image image;
        ASSERT_EQ(readBmp(image, path.c_str()), 1) << c.what;
        EXPECT_EQ(image.width, c.expectedWidth) << c.what;
        EXPECT_EQ(image.height, c.expectedHeight) << c.what;
        EXPECT_EQ(image.pixels, c.expected) << c.what;
    }
}

// A refusal has two parts, the return value 0 and an Image that is still filled with the fallback,
// so a caller can use it without testing the result. Each file is tried through the decoder and
// through loadImageFile. Negative width is refused although negative height is valid.
TEST_F(ImageReadersTest, RefusesBmpsThatCannotBeRead) {
    // Four pixels of 3 bytes make 12, which needs no padding. Two such rows take 24 bytes after
    // the 54 header bytes, so the case cut at 54 + 23 lacks exactly one. The absurd size would
    // need 3000000 * 2000000 * 3 = 1.8e13 bytes, far past 32 bits.
    const std::string row24 = solidRows24(4, 1, 0x445566);
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"zero width", bmpBytes(0, 4, 24, 0, {}, row24)},
        {"negative width", bmpBytes(-4, 1, 24, 0, {}, row24)},
        {"zero height", bmpBytes(4, 0, 24, 0, {}, row24)},
        {"absurd size in a small file", bmpBytes(3000000, 2000000, 24, 0, {}, row24)},
        {"rows one byte short",
         bmpBytes(4, 2, 24, 0, {}, solidRows24(4, 2, 0x445566)).substr(0, 54 + 23)},
        {"palette larger than the file", bmpBytes(4, 1, 8, 0x12345678, {}, std::string(4, '\0'))},
        {"bit count 0", bmpBytes(4, 1, 0, 0, {}, row24)},
        {"shorter than the headers", bmpBytes(4, 1, 24, 0, {}, row24).substr(0, 40)},
    };
    for (const auto& c : cases) {
        const std::string path = write("bad.bmp", c.file);
        Image image;
        EXPECT_EQ(readBmp(image, path.c_str()), 0) << c.what;
        expectFallback(image);
        Image loaded;
        loadImageFile(loaded, path.c_str());
        expectFallback(loaded);
    }
}

TEST(ImageReadersResample, TwoToFourAlongRowsWithUnchangedColumns) {
    // Both rows A B; the unchanged column axis scales each channel by 255/256 first:
    // A (200, 0, 100) -> (199, 0, 99), B (100, 255, 0) -> (99, 254, 0).
    Image image;
    image.width = 2;
    image.height = 2;
    image.pixels = {0xC80064, 0x64FF00, 0xC80064, 0x64FF00};
    // The height is already right, yet its axis is still passed over and darkens the picture
    // slightly. The work is skipped only when both sides match.
    resampleImage(image, 4, 2);
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 2);
    // p = 0: B weighted 255; p = 0.5: A 128 with B 127; p = 1: A 255; p = 1.5: as 0.5.
    const std::vector<uint32_t> row = {0xFF62FD00, 0xFF947E31, 0xFFC60062, 0xFF947E31};
    // The halfway pixel from A (199, 0, 99) and B (99, 254, 0): red (199 * 128 + 99 * 127) >> 8 =
    // 148 = 0x94, green (254 * 127) >> 8 = 126 = 0x7E, blue (99 * 128) >> 8 = 49 = 0x31. The
    // weights add up to 255, not 256, and the division truncates, so these exact values change
    // with any change in rounding.
    const std::vector<uint32_t> expected = {row[0], row[1], row[2], row[3],
                                            row[0], row[1], row[2], row[3]};
    EXPECT_EQ(image.pixels, expected);
}

TEST(ImageReadersResample, OnePixelHighPictureAndUnchangedRowAxis) {
    // Height 1 -> 2 reads sample 1, which the single row stands in for: grey c -> c*255>>8
    // (100 -> 99, 200 -> 199, 50 -> 49). The unchanged row axis then gives output 0 from
    // sample 1 and output k from sample k-1: 199 -> 198, 99 -> 98, 199 -> 198.
    Image image;
    image.width = 3;
    image.height = 1;
    image.pixels = {0x646464, 0xC8C8C8, 0x323232};
    resampleImage(image, 3, 2);
    // The third grey, 0x32, appears nowhere: the last output column takes sample 1, not sample 2.
    // Both output rows are equal because the single input row serves for each.
    const std::vector<uint32_t> expected = {0xFFC6C6C6, 0xFF626262, 0xFFC6C6C6,
                                            0xFFC6C6C6, 0xFF626262, 0xFFC6C6C6};
    EXPECT_EQ(image.pixels, expected);
}

// Each pass multiplies by 255 and shifts right by 8, so 255 becomes 254 and then 253 = 0xFD. A
// flat colour gives this whatever the position between samples, because the weights always add up
// to 255.
TEST(ImageReadersResample, WhiteComesOutAs253AndRightSizeIsLeftAlone) {
    // Side 1 has no second sample to blend with, 4 divides 8 evenly, and 5 gives fractional
    // positions.
    for (int side : {1, 4, 5}) {
        Image image;
        makeSolidImage(image, side, side, 255, 255, 255);
        resampleImage(image, 8, 8);
        ASSERT_EQ(image.pixels.size(), 64u);
        for (uint32_t p : image.pixels) ASSERT_EQ(p, 0xFFFDFDFDu) << side;
    }
    Image image;
    // Not square, yet left alone: the target equals the present size on both axes. Alpha 0 and the
    // exact colour show that no pass ran.
    makeSolidImage(image, 8, 4, 1, 2, 3);
    resampleImage(image, 8, 4);
    for (uint32_t p : image.pixels) ASSERT_EQ(p, 0x010203u);
}

// The first bytes decide, not the name: the test file is called sig.bin. Two bytes are enough for
// a BMP.
TEST_F(ImageReadersTest, RecognisesBmpAndJfifSignaturesOnly) {
    // The JPEG strings give their length, 12, because they hold zero bytes that would otherwise
    // end them. The Exif literal is split after \x10, since the E that follows is a hexadecimal
    // digit and would be read into the escape.
    const struct {
        std::string content;
        int expected;
    } cases[] = {
        {"BM\x10\x20\x30\x40\x50", 1},
        {"BM", 1},
        {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 12), 1},
        {std::string("\xFF\xD8\xFF\xE1\x00\x10"
                     "Exif\x00\x00",
                     12),
         0},
        {"\x89PNG\r\n\x1a\n", 0},
        {"bm lower case", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        const std::string path = write("sig.bin", c.content);
        EXPECT_EQ(isImageFile(path.c_str()), c.expected) << c.content;
    }
}

// Checks the exact text on both streams, so a change of wording or a second message fails here.
TEST_F(ImageReadersTest, MissingFilesAreReportedAndGiveTheFallback) {
    const std::string path = dir + "/absent.bmp";
    // Only one capture of a stream can be open at a time, so each must be fetched before the next
    // begins. Failures reported meanwhile would land in the captured text, which is why the
    // picture is checked after both are fetched.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Image image;
    loadImageFile(image, path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "file: " + path + " does not exist\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qmvector: " + path + ": No such file or directory (drawn grey)\n");
    expectFallback(image);

    // The decoder's own open names the file the same way.
    testing::internal::CaptureStderr();
    Image jpeg;
    EXPECT_EQ(readJpeg(jpeg, (dir + "/absent.jpg").c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qmvector: " + dir + "/absent.jpg: No such file or directory (drawn grey)\n");
    expectFallback(jpeg);
}

// A JPEG written by libjpeg's compressor from rows given top row first.
struct JpegRecipe {
    // The component count must agree with the colour space: 3 for RGB, 1 for greyscale, 4 for
    // CMYK. The default 16 x 16 is a power-of-two square, so loadImageFile leaves it unresampled,
    // and it differs from the fallback's 64 x 64.
    int width = 16, height = 16, components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    // With jfif off and exif on, the Exif segment is the first after the start marker, as in
    // camera files.
    bool jfif = true;
    bool exif = false;
};

// The samples must hold width * height * components bytes, as rows are read straight from that
// buffer without a check.
void writeJpeg(const std::string& path, const JpegRecipe& recipe,
               const std::vector<unsigned char>& samples) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(recipe.width);
    cinfo.image_height = JDIMENSION(recipe.height);
    cinfo.input_components = recipe.components;
    cinfo.in_color_space = recipe.space;
    // Takes its defaults from in_color_space, so that must be set first. It also sets
    // write_JFIF_header, off for CMYK, so the recipe's choice has to come afterwards.
    jpeg_set_defaults(&cinfo);
    // Quality 100 keeps the loss small enough for the narrow tolerances in expectNear.
    jpeg_set_quality(&cinfo, 100, TRUE);
    cinfo.write_JFIF_header = recipe.jfif ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    if (recipe.exif) {
        static const unsigned char exif[] = {'E', 'x', 'i', 'f', 0, 0};
        // libjpeg accepts extra markers only between jpeg_start_compress and the first scanline.
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif, sizeof exif);
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's row type is not const, though the compressor only reads the row. next_scanline
        // moves on with each row written, which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(samples.data()) +
                       size_t(cinfo.next_scanline) * size_t(recipe.width * recipe.components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Writes out the last buffered bytes, so it must come before the file is closed.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

// The colour must list one value per component of the recipe; otherwise the buffer has the wrong
// length for writeJpeg.
std::vector<unsigned char> solidSamples(const JpegRecipe& recipe,
                                        std::initializer_list<int> colour) {
    std::vector<unsigned char> s;
    for (int i = 0; i < recipe.width * recipe.height; ++i)
        for (int c : colour) s.push_back((unsigned char)c);
    return s;
}

// Channels get a tolerance because JPEG is lossy, but alpha must be exactly 0, which also shows
// that the pixel was not resampled.
void expectNear(uint32_t pixel, int red, int green, int blue, int tolerance = 3) {
    EXPECT_EQ(pixel >> 24, 0u);
    EXPECT_NEAR(int((pixel >> 16) & 255), red, tolerance);
    EXPECT_NEAR(int((pixel >> 8) & 255), green, tolerance);
    EXPECT_NEAR(int(pixel & 255), blue, tolerance);
}

TEST_F(ImageReadersTest, JpegRowsAreStoredBottomUp) {
    // Top half red, bottom half blue, split on the 16-row block boundary.
    JpegRecipe recipe;
    recipe.height = 32;
    std::vector<unsigned char> samples;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool top = y < 16;
            samples.push_back(top ? 250 : 0);
            samples.push_back(0);
            samples.push_back(top ? 0 : 250);
        }
    const std::string path = dir + "/halves.jpg";
    writeJpeg(path, recipe, samples);
    Image image;
    testing::internal::CaptureStdout();
    ASSERT_EQ(readJpeg(image, path.c_str()), 1);
    // The decoder's progress line is part of the checked output, so it has to stay exactly as it
    // is.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bmp pad done...\n");
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 32);
    // Stored row 2 is picture row 31 - 2 = 29, in the blue half, and stored row 29 is picture row
    // 2, in the red half. Both lie well away from the split, where colours may blend.
    expectNear(image.pixels[2 * 16 + 5], 0, 0, 250, 6);  // low stored row: bottom of picture
    expectNear(image.pixels[29 * 16 + 5], 250, 0, 0, 6); // high stored row: top
}

TEST_F(ImageReadersTest, GreyscaleJpegGivesEqualChannels) {
    JpegRecipe recipe;
    recipe.components = 1;
    recipe.space = JCS_GRAYSCALE;
    const std::string path = dir + "/grey.jpg";
    writeJpeg(path, recipe, solidSamples(recipe, {77}));
    Image image;
    loadImageFile(image, path.c_str());
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 16);
    for (uint32_t p : image.pixels) {
        // Equality between channels is exact, since one grey sample feeds all three; only the
        // distance from 77 has a tolerance.
        ASSERT_EQ((p >> 16) & 255, p & 255);
        ASSERT_EQ((p >> 8) & 255, p & 255);
        expectNear(p, 77, 77, 77, 2);
    }
}

// Reading a fixed count of components other than four would shift the colour from pixel to pixel,
// so every pixel is checked, not just the first.
TEST_F(ImageReadersTest, CmykJpegReadsOnlyItsFourComponents) {
    // Adobe-style CMYK, 255 meaning no ink: (255, 128, 0, 255) is red 255, green 128, blue 0.
    JpegRecipe recipe;
    recipe.components = 4;
    recipe.space = JCS_CMYK;
    const std::string path = dir + "/cmyk.jpg";
    writeJpeg(path, recipe, solidSamples(recipe, {255, 128, 0, 255}));
    Image image;
    ASSERT_EQ(readJpeg(image, path.c_str()), 1);
    ASSERT_EQ(image.pixels.size(), 256u);
    for (uint32_t p : image.pixels) expectNear(p, 255, 128, 0, 4);
}

// The picture is 16 x 16 and the fallback 64 x 64, so the size alone tells which one came back.
TEST_F(ImageReadersTest, ExifJpegIsNotAnImageFile) {
    JpegRecipe recipe;
    recipe.jfif = false;
    recipe.exif = true;
    const std::string path = dir + "/photo.jpg";
    writeJpeg(path, recipe, solidSamples(recipe, {10, 200, 30}));
    Image image;
    loadImageFile(image, path.c_str());
    expectFallback(image);
    // The decoder itself would have read it: only the signature check refuses it.
    Image decoded;
    EXPECT_EQ(readJpeg(decoded, path.c_str()), 1);
}

// libjpeg's standard handler for fatal errors calls exit, so merely reaching the checks after
// loadImageFile shows that such an error came back to the caller.
TEST_F(ImageReadersTest, BrokenJpegsGiveTheFallbackWithoutEndingTheProcess) {
    JpegRecipe recipe;
    const std::string good = dir + "/good.jpg";
    writeJpeg(good, recipe, solidSamples(recipe, {10, 200, 30}));
    const std::string data = testutil::readFile(good);
    // Makes sure that the cut at 40 and the overwriting from 20 fall inside the file.
    ASSERT_GT(data.size(), 200u);

    std::string corrupt = data;
    // The start marker takes 2 bytes and the JFIF segment 18, so the first 20 bytes stay whole.
    // The file therefore passes the signature check and fails inside the decoder.
    for (size_t i = 20; i < corrupt.size(); ++i) corrupt[i] = char(0x5A);
    // The BMP bytes pass the signature check too, but the .jpg name sends them to libjpeg, which
    // rejects them.
    const struct {
        const char* what;
        std::string file;
        std::string name;
    } cases[] = {
        {"cut inside the headers", data.substr(0, 40), "cut.jpg"},
        {"garbage after the JFIF segment", corrupt, "corrupt.jpg"},
        {"BMP bytes under a .jpg name", bmpBytes(2, 2, 24, 0, {}, solidRows24(2, 2, 0xFFFFFF)),
         "bitmap.jpg"},
    };
    for (const auto& c : cases) {
        const std::string path = write(c.name, c.file);
        testing::internal::CaptureStderr();
        Image image;
        loadImageFile(image, path.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        expectFallback(image);
        EXPECT_FALSE(err.empty()) << c.what << ": libjpeg's message is written";
    }
    // Cut halfway through the coded data: libjpeg warns and fills the rest, so the picture
    // keeps its size.
    JpegRecipe noisyRecipe;
    std::vector<unsigned char> noise(16 * 16 * 3);
    // Neighbouring samples differ strongly (0, 138, 25, ...), so the coded data is long. A flat
    // picture would compress to so few bytes that a cut halfway would show little.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = (unsigned char)((i * 7919u) % 251u);
    const std::string noisy = dir + "/noisy.jpg";
    writeJpeg(noisy, noisyRecipe, noise);
    const std::string noisyData = testutil::readFile(noisy);
    // FF DA is the start-of-scan marker. The midpoint between it and the end of the file leaves
    // the headers whole and cuts the coded data.
    const size_t scan = noisyData.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    const std::string path = write("short.jpg", noisyData.substr(0, (scan + noisyData.size()) / 2));
    testing::internal::CaptureStderr();
    Image image;
    loadImageFile(image, path.c_str());
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    // Side 16 and not 64: a warning keeps the decoded picture, where a fatal error gives the
    // fallback.
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.pixels.size(), 256u);
}

// Files that cannot be read pass the loop as well, because the 64 x 64 fallback is itself a
// power-of-two square. The two named files at the end therefore check real decoding.
TEST(ImageReadersRealFiles, EveryFileGivesASquarePowerOfTwoPicture) {
    const std::string root = testutil::testdataDir();
    if (root.empty()) GTEST_SKIP() << "test data folder not present";
    int count = 0;
    for (const char* sub : {"/bmp", "/jpeg"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root + sub)) {
            if (!entry.is_regular_file()) continue;
            const std::string path = entry.path().string();
            Image image;
            loadImageFile(image, path.c_str());
            const int side = image.width;
            EXPECT_EQ(image.height, side) << path;
            // The limits are the ends of the side table, 2 << 0 = 2 and 2 << 11 = 4096. A power of
            // two shares no bit with the number below it: 128 & 127 is 0, while 96 & 95 is 64.
            EXPECT_TRUE(side >= 2 && side <= 4096 && (side & (side - 1)) == 0) << path;
            EXPECT_EQ(image.pixels.size(), size_t(side) * size_t(image.height)) << path;
            ++count;
        }
    }
    // Empty folders would otherwise pass without a single check.
    EXPECT_GT(count, 0);

    // A 1 x 1 white 24-bit file: both passes scale white by 255/256.
    Image white;
    loadImageFile(white, (root + "/bmp/assimp/white.bmp").c_str());
    ASSERT_EQ(white.width, 2);
    for (uint32_t p : white.pixels) EXPECT_EQ(p, 0xFFFDFDFDu);
    // A well-formed JFIF photo decodes at its own 128 x 128 size, not as the fallback.
    Image hopper;
    loadImageFile(hopper, (root + "/jpeg/pillow/hopper.jpg").c_str());
    EXPECT_EQ(hopper.width, 128);
    EXPECT_NE(hopper.pixels[0], kGrey);
}

} // namespace
