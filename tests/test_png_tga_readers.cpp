// PNG and TGA textures: decoding from bytes, row order, the loaded size, damaged files, the
// decoder picked for a picture in memory, and both kinds as maps of an OBJ model.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "assets/image_readers.h"
#include "assets/png_reader.h"
#include "assets/texture_cache.h"
#include "assets/tga_reader.h"
#include "bmp_builder.h"
#include "core/mesh_loader.h"
#include "ms3d_builder.h"
#include "platform/file_io.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"

namespace {

// Builds small TGA and PNG files as byte strings and checks what the readers make of them at three
// levels. The bytes go first straight to each decoder, then to decodeImageBytes, which has to
// choose between the decoders itself. The last tests write the files into a temporary folder and
// load them from there, alone through loadImageFile or as the map of a model through loadMesh.
// Colours are written 0xRRGGBB, with alpha in the top byte where a case needs it, and expected
// pixels are listed bottom row first.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// An 18-byte TGA header and the payload after it.
std::string tga(int type, int depth, int width, int height, int descriptor,
                const std::string& payload, int idLength = 0) {
    // Starting from zeros leaves the fields not set below at 0, among them the colour-map fields
    // and the image origin. Sizes are stored low byte first: a width of 300 would give s[12] = 44
    // and s[13] = 1.
    std::string s(18, '\0');
    s[0] = char(idLength);
    s[2] = char(type);
    s[12] = char(width & 255);
    s[13] = char(width >> 8);
    s[14] = char(height & 255);
    s[15] = char(height >> 8);
    s[16] = char(depth);
    s[17] = char(descriptor);
    // The id sits between header and pixels, so its length must match byte 0; a decoder that
    // ignored that byte would read the 'i' bytes as colour.
    return s + std::string(size_t(idLength), 'i') + payload;
}

// A stored TGA pixel: blue, green, red (and alpha for 32 bits).
std::string bgr(uint32_t rgb) {
    // The casts are needed because a braced list does not accept a narrowing conversion.
    // bgr(0x445566) gives the bytes 66 55 44.
    return std::string{char(rgb & 255), char((rgb >> 8) & 255), char((rgb >> 16) & 255)};
}

// The four pixels red, green (first stored row) and blue, white.
const std::string kFourPixels = bgr(kRed) + bgr(kGreen) + bgr(kBlue) + bgr(kWhite);

int decodeTgaText(const std::string& file, Image& image, std::string& reason) {
    // The length is passed on its own because the files contain zero bytes, which would end a C
    // string early.
    return decodeTga(reinterpret_cast<const unsigned char*>(file.data()), file.size(), image,
                     reason);
}

// A packet's count is its low seven bits plus one, and its top bit marks a run: 0x83 is a run of 4
// and 0x8F a run of 16, here cut to the 2 pixels of a 1 x 2 picture. With bit 5 of the descriptor
// set, the first stored row (red, green) is the top one and so comes last in the expected pixels.
// Pixels of 24 bits come back with alpha byte 0, which is why the plain colour constants compare
// equal.
TEST(TgaReader, DecodesPlainAndRunLengthTrueColour) {
    const struct {
        const char* what;
        std::string file;
        std::vector<uint32_t> pixels; // bottom row first
    } cases[] = {
        // Bottom-up is the TGA default: the first stored row is the bottom row.
        {"24 bits, bottom-up", tga(2, 24, 2, 2, 0, kFourPixels), {kRed, kGreen, kBlue, kWhite}},
        {"24 bits, top-down (descriptor bit 5)",
         tga(2, 24, 2, 2, 0x20, kFourPixels),
         {kBlue, kWhite, kRed, kGreen}},
        {"24 bits, rows right to left (descriptor bit 4)",
         tga(2, 24, 2, 2, 0x10, kFourPixels),
         {kGreen, kRed, kWhite, kBlue}},
        {"an image id is passed over",
         tga(2, 24, 2, 2, 0, kFourPixels, 5),
         {kRed, kGreen, kBlue, kWhite}},
        {"32 bits keep their alpha",
         tga(2, 32, 1, 2, 0, bgr(kRed) + char(0x80) + bgr(kBlue) + char(0x01)),
         {0x80FF0000u, 0x010000FFu}},
        // A run packet (0x81: two of one pixel), then a raw packet (0x01: two stored pixels).
        {"run-length, a run then raw pixels",
         tga(10, 24, 2, 2, 0, char(0x81) + bgr(kRed) + char(0x01) + bgr(kGreen) + bgr(kBlue)),
         {kRed, kRed, kGreen, kBlue}},
        // One run of four crosses the row boundary; a run longer than the picture is cut.
        {"run-length, one run over both rows",
         tga(10, 24, 2, 2, 0, char(0x83) + bgr(kWhite)),
         {kWhite, kWhite, kWhite, kWhite}},
        {"run-length, a run past the end is cut",
         tga(10, 24, 1, 2, 0, char(0x8F) + bgr(kBlue)),
         {kBlue, kBlue}},
        {"run-length 32 bits",
         tga(10, 32, 2, 1, 0, char(0x81) + bgr(kGreen) + char(0x7F)),
         {0x7F00FF00u, 0x7F00FF00u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        std::string reason;
        // A fatal check, since the size and pixels mean nothing after a refusal; it ends the whole
        // test, so later cases do not run.
        ASSERT_EQ(decodeTgaText(c.file, image, reason), 1) << reason;
        EXPECT_EQ(image.width * image.height, int(c.pixels.size()));
        EXPECT_EQ(image.pixels, c.pixels);
    }
}

// The truncated cases fail by count. Four 24-bit pixels need 12 bytes and only 9 are given; packet
// 0x03 announces 4 raw pixels and 3 bytes follow; packet 0x80 supplies 1 pixel of 4. With an id of
// 200 bytes the pixels would start at byte 218 of a file that ends at 30. The messages are
// compared word for word, so rewording one in the decoder means changing it here too.
TEST(TgaReader, RefusesWhatItCannotRead) {
    const struct {
        const char* what;
        std::string file;
        const char* reason;
    } cases[] = {
        {"shorter than the header", std::string(17, '\0'),
         "a TGA file shorter than its 18-byte header"},
        {"colour-mapped", tga(1, 8, 2, 2, 0, std::string(4, '\0')),
         "a TGA file of image type 1: only true-colour TGA files (types 2 and 10) are read"},
        {"16 bits a pixel", tga(2, 16, 2, 2, 0, std::string(8, '\0')),
         "a TGA file of 16 bits a pixel: only 24 and 32 bits are read"},
        {"no pixels", tga(2, 24, 0, 2, 0, ""), nullptr},
        // Three of the four pixels are there.
        {"cut short", tga(2, 24, 2, 2, 0, kFourPixels.substr(0, 9)),
         "a TGA file cut short in its pixels"},
        {"a raw packet cut short", tga(10, 24, 2, 2, 0, char(0x03) + bgr(kRed)),
         "a TGA file cut short in its pixel packets"},
        {"packets end before the picture", tga(10, 24, 2, 2, 0, char(0x80) + bgr(kRed)),
         "a TGA file cut short in its pixel packets"},
        {"an id longer than the file", tga(2, 24, 1, 1, 0, "", 200).substr(0, 30),
         "a TGA file cut short in its pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        std::string reason;
        EXPECT_EQ(decodeTgaText(c.file, image, reason), 0);
        // A null reason means that any wording will do. The test for null must come first, because
        // a std::string may not be compared with a null pointer.
        if (c.reason) {
            EXPECT_EQ(reason, c.reason);
        }
        EXPECT_FALSE(reason.empty());
    }
}

// A PNG of width x height written top row first from 0xAARRGGBB values.
std::string pngFile(int width, int height, const std::vector<uint32_t>& topDown) {
    std::vector<unsigned char> rgba;
    // The shifts put the bytes in the order red, green, blue, alpha that PNG_FORMAT_RGBA expects:
    // 0x4000FF00 becomes 00 FF 00 40.
    for (uint32_t p : topDown)
        for (int shift : {16, 8, 0, 24}) rgba.push_back(static_cast<unsigned char>(p >> shift));
    png_image image;
    // libpng requires the structure to be zeroed, with its opaque pointer null, and the version
    // set before any call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer this call only reports the size needed; the second call, with the same
    // pixels, writes the file. The row stride of 0 stands for tightly packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, &out[0], &size, 0, rgba.data(), 0, nullptr);
    // The second call sets size to the number of bytes written, so the string ends exactly where
    // the file does.
    out.resize(size);
    return out;
}

int decodePngText(const std::string& file, Image& image, std::string& reason) {
    return decodePng(reinterpret_cast<const unsigned char*>(file.data()), file.size(), image,
                     reason);
}

TEST(PngReader, RowsComeBottomUpWithTheirAlpha) {
    const std::string file = pngFile(2, 2, {0xFFFF0000u, 0x4000FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    Image image;
    std::string reason;
    ASSERT_EQ(decodePngText(file, image, reason), 1) << reason;
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    // The file's second row, blue and white, comes first here. The 0x40 alpha of the green pixel
    // must survive unchanged, neither dropped nor multiplied into the colour.
    const std::vector<uint32_t> expected = {0xFF0000FFu, 0xFFFFFFFFu, 0xFFFF0000u, 0x4000FF00u};
    EXPECT_EQ(image.pixels, expected);
}

TEST(PngReader, DamagedFilesAreRefused) {
    // The cuts below follow the PNG layout: 8 signature bytes, then 4 for the header chunk's
    // length and 4 for its type. Byte 20 therefore falls just after the width, and keeping 16
    // bytes leaves a proper chunk start with its contents and checksum overwritten.
    const std::string good = pngFile(8, 8, std::vector<uint32_t>(64, 0xFF123456u));
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"no signature", "GIF89a" + good.substr(6)},
        {"only the signature", good.substr(0, 8)},
        {"cut in its header", good.substr(0, 20)},
        {"cut in its pixel data", good.substr(0, good.size() / 2)},
        {"a broken header chunk", good.substr(0, 16) + std::string(good.size() - 16, '\x7F')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        std::string reason;
        EXPECT_EQ(decodePngText(c.file, image, reason), 0);
        EXPECT_FALSE(reason.empty());
    }
}

TEST(PictureInMemory, TheFirstBytesPickTheDecoder) {
    const struct {
        const char* what;
        std::string bytes;
        uint32_t first; // the bottom-left pixel, without alpha
    } cases[] = {
        {"PNG", pngFile(1, 1, {0xFF0A0B0Cu}), 0x0A0B0C},
        {"BMP", bmptest::solidBmp(2, 2, 0x112233), 0x112233},
        {"TGA", tga(2, 24, 1, 1, 0, bgr(0x445566)), 0x445566},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        std::string reason;
        ASSERT_EQ(decodeImageBytes(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                   c.bytes.size(), image, reason),
                  1)
            << reason;
        ASSERT_FALSE(image.pixels.empty());
        // Alpha is masked off because the decoders differ there: the opaque PNG pixel carries 0xFF
        // and the 24-bit TGA pixel 0.
        EXPECT_EQ(image.pixels[0] & 0xFFFFFFu, c.first);
    }
    Image image;
    std::string reason;
    // These bytes start neither a PNG nor a BMP and are too few for a TGA header, so no decoder
    // can accept them.
    const unsigned char junk[] = {1, 2, 3};
    EXPECT_EQ(decodeImageBytes(junk, sizeof junk, image, reason), 0);
}

// Gives each test a folder of its own as the current directory, and a texture cache created anew
// in the shared testTextures. The old directory has to be read before the change, and TearDown
// returns to it so that later tests do not run inside this folder. workingDir is made only after
// the change.
class PngTgaFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        createTextureCache(testTextures);
        loadCount = 0;
        dir = testutil::makeTempDir();
        // getcwd returns the buffer it was given, or null on failure, so comparing with the buffer
        // checks the call.
        ASSERT_EQ(getcwd(previous, sizeof previous), previous);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        workingDir = makeWorkingDir();
    }
    void TearDown() override { ASSERT_EQ(chdir(previous), 0); }
    std::string dir, workingDir;
    char previous[4096];
    int32_t loadCount = 0;
};

TEST_F(PngTgaFiles, LoadedPicturesAreSquaresAndDamagedOnesGrey) {
    // 100 x 60 lies in 97..172 of the side table: 128 x 128, as a BMP of that size becomes.
    testutil::writeFile(dir + "/wide.png", pngFile(100, 60, std::vector<uint32_t>(6000, ~0u)));
    testutil::writeFile(dir + "/wide.tga",
                        tga(2, 24, 100, 60, 0, std::string(100 * 60 * 3, '\xFF')));
    // The signature is whole but no valid chunk follows, so this file gets past a check of its
    // first bytes and has to be refused further on. The TGA below declares 16 pixels, 48 bytes,
    // and holds 3.
    testutil::writeFile(dir + "/broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rubbish");
    testutil::writeFile(dir + "/broken.tga", tga(2, 24, 4, 4, 0, "abc"));
    for (const char* name : {"wide.png", "wide.tga"}) {
        SCOPED_TRACE(name);
        Image image;
        loadImageFile(image, (dir + "/" + name).c_str());
        EXPECT_EQ(image.width, 128);
        EXPECT_EQ(image.height, 128);
    }
    for (const char* name : {"broken.png", "broken.tga", "missing.png"}) {
        SCOPED_TRACE(name);
        Image image;
        // Capturing starts just before the load, so the text checked below comes from this one
        // file.
        testing::internal::CaptureStderr();
        loadImageFile(image, (dir + "/" + name).c_str());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(image.width, 64);
        EXPECT_EQ(image.height, 64);
        // A fatal check stops at the first wrong pixel instead of reporting up to 4096 of them.
        for (uint32_t p : image.pixels) ASSERT_EQ(p, 0x808080u);
        // One line, naming the file and saying that it is drawn grey.
        EXPECT_NE(said.find(name), std::string::npos) << said;
        EXPECT_NE(said.find("(drawn grey)\n"), std::string::npos) << said;
        // The first line break being the last character proves that exactly one line was printed.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    }
}

TEST_F(PngTgaFiles, AnObjDrawsItsPngAndTgaMaps) {
    // Both faces use the same three vertices in opposite order, each under its own material. The
    // materials are expected in the order wood, then skin, and the capital letters of skin.TGA
    // must not keep it from loading.
    testutil::writeFile(dir + "/box.obj", "mtllib box.mtl\n"
                                          "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                          "usemtl wood\nf 1 2 3\nusemtl skin\nf 1 3 2\n");
    testutil::writeFile(dir + "/box.mtl", "newmtl wood\nKd 1 1 1\nmap_Kd wood.png\n"
                                          "newmtl skin\nKd 1 1 1\nmap_Kd skin.TGA\n");
    testutil::writeFile(dir + "/wood.png", pngFile(4, 4, std::vector<uint32_t>(16, 0xFFFF0000u)));
    // One run packet of 16 pixels fills the whole 4 x 4 picture.
    testutil::writeFile(dir + "/skin.TGA", tga(10, 24, 4, 4, 0, char(0x8F) + bgr(kBlue)));
    SceneObject o{};
    o.scale = 1;
    static Mesh mesh;
    ASSERT_EQ(loadMesh(mesh, testTextures, workingDir.c_str(), "box.obj", o, 0, loadCount), 1);
    // Must hold before entries 0 and 1 are read below.
    ASSERT_EQ(mesh.materialMaps.size(), 2u);
    // A 4 x 4 picture already has its side and is left as decoded: the PNG's opaque red and
    // the 24-bit TGA's blue, whose alpha byte is 0.
    const uint32_t* wood = mesh.materialMaps[0].maps[kDiffuseMap];
    const uint32_t* skin = mesh.materialMaps[1].maps[kDiffuseMap];
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(wood[i], 0xFFFF0000u) << i;
        EXPECT_EQ(skin[i], 0x000000FFu) << i;
    }
    EXPECT_EQ(mesh.materialMaps[0].sizeIndex[kDiffuseMap], 1); // side 4
}

TEST_F(PngTgaFiles, AMilkShapeMaterialDrawsItsTgaSkin) {
    ms3dtest::Model m = ms3dtest::triangleModel();
    m.materials.resize(1);
    m.materials[0].texture = "skin.tga";
    // Ties the triangle's group to the one material just added, so that the skin belongs to
    // something the model draws.
    m.groups[0].material = 0;
    testutil::writeFile(dir + "/walker.ms3d", ms3dtest::build(m));
    // 8 x 8 of one green, rows top-down, run-length encoded as two runs of 32 pixels (0x9F),
    // each over four rows.
    testutil::writeFile(
        dir + "/skin.tga",
        tga(10, 24, 8, 8, 0x20, char(0x9F) + bgr(kGreen) + char(0x9F) + bgr(kGreen)));
    SceneObject o{};
    o.scale = 1;
    static Mesh mesh;
    ASSERT_EQ(loadMesh(mesh, testTextures, workingDir.c_str(), "walker.ms3d", o, 0, loadCount), 1);
    ASSERT_EQ(mesh.materialMaps.size(), 1u);
    // An 8 x 8 picture keeps its side: the texels are the file's green, alpha 0 (24 bits).
    EXPECT_EQ(mesh.materialMaps[0].sizeIndex[kDiffuseMap], 2);
    const uint32_t* skin = mesh.materialMaps[0].maps[kDiffuseMap];
    // All texels are equal, so this checks decoding and size but not row order, which the decoder
    // cases above cover.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(skin[i], kGreen) << i;
}

} // namespace
