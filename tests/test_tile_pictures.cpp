// test_tile_pictures.cpp: the tool that lays the README's pictures out in a grid: tile
// places, the gap between tiles, the averaging of each shrunk block, and what it refuses.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "picture.h"
#include "test_util.h"

namespace {

void writeGreyPng(const std::string& path, int w, int h, const std::vector<unsigned char>& grey) {
    std::vector<unsigned char> rgb;
    for (unsigned char g : grey) rgb.insert(rgb.end(), {g, g, g});
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
}

int tile(const std::string& dir, const std::string& args) {
    const std::string cmd =
        "cd '" + dir + "' && '" QMV_TILE_BINARY "' " + args + " 2> stderr.txt > /dev/null";
    return testutil::exitStatus(cmd);
}

TEST(TilePictures, GridOfShrunkTilesWithGaps) {
    const std::string dir = testutil::makeTempDir();
    // Three 4 x 2 pictures; shrunk by 2 each becomes 2 x 1, the mean of its 2 x 2 blocks.
    writeGreyPng(dir + "/a.png", 4, 2, {0, 10, 20, 30, 2, 12, 22, 33});
    writeGreyPng(dir + "/b.png", 4, 2, {100, 100, 255, 255, 101, 101, 254, 254});
    writeGreyPng(dir + "/c.png", 4, 2, {7, 7, 7, 7, 7, 7, 7, 7});
    ASSERT_EQ(tile(dir, "out.png 2 2 a.png b.png c.png"), 0);
    const testpicture::Picture out = testpicture::readPicture(dir + "/out.png");
    // Two columns: 2 + 4 (gap) + 2 wide; two rows: 1 + 4 + 1 high; the gaps and the missing
    // fourth tile are white.
    ASSERT_EQ(out.width, 8);
    ASSERT_EQ(out.height, 6);
    auto grey = [](unsigned g) { return g << 16 | g << 8 | g; };
    // a: (0+10+2+12)/4 = 6, (20+30+22+33)/4 = 26.25 -> 26; b: 100.5 -> 101, 254.5 -> 255.
    const std::vector<std::vector<unsigned>> want = {
        {6, 26, 255, 255, 255, 255, 101, 255},    {255, 255, 255, 255, 255, 255, 255, 255},
        {255, 255, 255, 255, 255, 255, 255, 255}, {255, 255, 255, 255, 255, 255, 255, 255},
        {255, 255, 255, 255, 255, 255, 255, 255}, {7, 7, 255, 255, 255, 255, 255, 255},
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(out.at(x, y), grey(want[y][x])) << x << ", " << y;
}

TEST(TilePictures, RefusesWhatItCannotLayOut) {
    const std::string dir = testutil::makeTempDir();
    writeGreyPng(dir + "/a.png", 4, 2, std::vector<unsigned char>(8, 0));
    writeGreyPng(dir + "/wide.png", 6, 2, std::vector<unsigned char>(12, 0));
    testutil::writeFile(dir + "/text.png", "not a picture");
    for (const char* args : {"out.png 1 1 a.png wide.png", "out.png 1 1 text.png",
                             "out.png 1 1 missing.png", "out.png 0 1 a.png", "out.png 1 9 a.png",
                             "out.png 1 3 a.png", "out.png 1 1", "out.png x 1 a.png"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(tile(dir, args), 1);
        EXPECT_FALSE(testutil::fileExists(dir + "/out.png"));
    }
}

} // namespace
