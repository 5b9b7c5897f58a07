// test_texture_cache.cpp: the built-in maps, name lookup, sharing of pictures between
// materials, colour maps and a cache that outgrows 256 entries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "assets/image_readers.h"
#include "assets/texture_cache.h"
#include "bmp_builder.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"

namespace {

// A square 24-bit BMP of one colour.
std::string solidBmp(int side, uint32_t rgb) {
    return bmptest::solidBmp(side, side, rgb);
}

class TextureCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = testutil::makeTempDir();
        ASSERT_FALSE(dir.empty());
        textureDir = dir + "/";
        cache = &createTextureCache(testTextures);
    }
    void write(const std::string& name, const std::string& content) {
        testutil::writeFile(textureDir + name, content);
    }
    std::string dir, textureDir;
    TextureCache* cache = nullptr;
};

TEST_F(TextureCacheTest, StartsWithTheFiveBuiltInMaps) {
    ASSERT_EQ(cache->count, 5);
    ASSERT_EQ(cache->names.size(), 5u);
    ASSERT_EQ(cache->images.size(), 5u);
    const struct {
        const char* name;
        uint32_t colour;
    } solid[] = {{"defaultdmap", 0x808080},
                 {"defaultamap", 0xFFFFFF},
                 {"defaultsmap", 0x000000},
                 {"defaultemap", 0},
                 {"defaultnmap", 0x8080FF}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(cache->names[k], solid[k].name);
        const Image& image = cache->images[k];
        ASSERT_GT(image.width, 0);
        ASSERT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height));
        if (k == kEnvironmentMap) continue; // the built-in bitmap
        EXPECT_EQ(image.width, 32);
        EXPECT_EQ(image.height, 32);
        for (uint32_t p : image.pixels) ASSERT_EQ(p, solid[k].colour) << solid[k].name;
    }
    EXPECT_EQ(cache, &testTextures); // the cache made is the one handed in

    const MaterialMaps& builtin = cache->builtin;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(builtin.maps[k], cache->images[k].pixels.data());
    EXPECT_EQ(builtin.sizeIndex[kDiffuseMap], 4);
    EXPECT_EQ(builtin.sizeIndex[kSpecularMap], 4);
}

TEST_F(TextureCacheTest, MapsWithoutNamesComeFromTheBuiltInEntries) {
    MaterialMaps maps;
    for (int kind = 1; kind < 5; ++kind) loadMap(*cache, maps, kind, textureDir.c_str(), "");
    for (int kind = 1; kind < 5; ++kind)
        EXPECT_EQ(maps.maps[kind], cache->images[kind].pixels.data()) << kind;
    // No specular map: the black 32 x 32 built-in, side index 4.
    EXPECT_EQ(maps.sizeIndex[kSpecularMap], 4);
    EXPECT_EQ(maps.maps[kSpecularMap][0], 0u);

    // The names a default material writes are those of the built-in maps.
    MaterialMaps named;
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    loadDiffuseMap(*cache, named, textureDir.c_str(), "defaultdmap", grey);
    loadMap(*cache, named, kAlphaMap, textureDir.c_str(), "defaultamap");
    loadMap(*cache, named, kSpecularMap, textureDir.c_str(), "defaultsmap");
    loadMap(*cache, named, kEnvironmentMap, textureDir.c_str(), "defaultemap");
    loadMap(*cache, named, kNormalMap, textureDir.c_str(), "defaultnmap");
    EXPECT_EQ(cache->count, 5);
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_EQ(named.maps[kind], cache->images[kind].pixels.data()) << kind;
}

TEST_F(TextureCacheTest, PictureNamedByTwoMaterialsIsReadOnceAndShared) {
    write("wood.bmp", solidBmp(4, 0x8B5A2B));
    const float white[3] = {1, 1, 1};
    MaterialMaps first, second;
    loadDiffuseMap(*cache, first, textureDir.c_str(), "wood.bmp", white);
    ASSERT_EQ(cache->count, 6);
    EXPECT_EQ(cache->names[5], "wood.bmp");
    EXPECT_EQ(first.sizeIndex[kDiffuseMap], 1); // side 4
    EXPECT_EQ(first.maps[kDiffuseMap][0], 0x8B5A2Bu);

    // Gone from the disk and asked for from another folder: the cached picture answers.
    ASSERT_EQ(std::remove((textureDir + "wood.bmp").c_str()), 0);
    loadDiffuseMap(*cache, second, "/elsewhere/", "wood.bmp", white);
    EXPECT_EQ(cache->count, 6);
    EXPECT_EQ(second.maps[kDiffuseMap], first.maps[kDiffuseMap]);
    EXPECT_EQ(second.sizeIndex[kDiffuseMap], 1);

    // The same picture named for another kind shares the same pixels too.
    loadMap(*cache, second, kAlphaMap, textureDir.c_str(), "wood.bmp");
    EXPECT_EQ(second.maps[kAlphaMap], first.maps[kDiffuseMap]);
    EXPECT_EQ(cache->count, 6);
}

TEST_F(TextureCacheTest, DiffuseWithoutPictureBecomesAColourMap) {
    // A .gif is no picture here: the file is never opened, even though it holds a BMP.
    write("stone.gif", solidBmp(4, 0x112233));
    const struct {
        const char* name;
        float diffuse[3];
        const char* colourName;
        uint32_t colour;
    } cases[] = {
        {"", {0.0f, 0.5f, 1.0f}, "007fff", 0x007FFF},
        {"stone.gif", {1.0f, 0.5f, 0.0f}, "ff7f00", 0xFF7F00},
        {"", {-0.5f, 2.0f, 0.999f}, "00fffe", 0x00FFFE},
    };
    for (const auto& c : cases) {
        const int before = cache->count;
        MaterialMaps maps;
        loadDiffuseMap(*cache, maps, textureDir.c_str(), c.name, c.diffuse);
        ASSERT_EQ(cache->count, before + 1) << c.colourName;
        EXPECT_EQ(cache->names.back(), c.colourName);
        const Image& image = cache->images.back();
        EXPECT_EQ(image.width, 128);
        EXPECT_EQ(image.height, 128);
        EXPECT_EQ(maps.sizeIndex[kDiffuseMap], 6);
        EXPECT_EQ(maps.maps[kDiffuseMap], image.pixels.data());
        for (uint32_t p : image.pixels) ASSERT_EQ(p, c.colour) << c.colourName;
    }

    // A later material carrying the colour name finds the colour entry.
    MaterialMaps again;
    const float blue[3] = {0.0f, 0.5f, 1.0f};
    const int before = cache->count;
    loadDiffuseMap(*cache, again, textureDir.c_str(), "007fff", blue);
    EXPECT_EQ(cache->count, before);
    EXPECT_EQ(again.maps[kDiffuseMap], cache->images[5].pixels.data());
}

TEST_F(TextureCacheTest, LastMatchWinsAndLookupStopsAtUnprintables) {
    const float colour[3] = {0.0f, 0.5f, 1.0f};
    MaterialMaps a, b, c;
    loadDiffuseMap(*cache, a, textureDir.c_str(), "", colour);
    loadDiffuseMap(*cache, b, textureDir.c_str(), "", colour); // added again, unlooked-for
    ASSERT_EQ(cache->count, 7);
    EXPECT_NE(a.maps[kDiffuseMap], b.maps[kDiffuseMap]);
    loadDiffuseMap(*cache, c, textureDir.c_str(), "007fff", colour);
    EXPECT_EQ(c.maps[kDiffuseMap], b.maps[kDiffuseMap]);

    write("tile.bmp", solidBmp(8, 0x0A0B0C));
    MaterialMaps tile, tileCr;
    loadMap(*cache, tile, kNormalMap, textureDir.c_str(), "tile.bmp");
    loadMap(*cache, tileCr, kNormalMap, textureDir.c_str(), "tile.bmp\r");
    EXPECT_EQ(cache->count, 8);
    EXPECT_EQ(tileCr.maps[kNormalMap], tile.maps[kNormalMap]);
    EXPECT_EQ(tile.sizeIndex[kNormalMap], 2); // side 8
}

// File names in UTF-8 are names like any other: two that share only their first letters
// before an accented one are two entries, and an upper-case extension is still a picture.
TEST_F(TextureCacheTest, NamesBeyondAsciiAndUpperCaseExtensions) {
    const struct {
        const char* name;
        uint32_t colour;
    } files[] = {
        {"fa\xc3\xa7"
         "ade.bmp",
         0x0000AA},                    // façade.bmp
        {"fa\xc3\xa7o.bmp", 0x00BB00}, // faço.bmp
        {"WOOD.BMP", 0xCC0000},
        {"Bark.Bmp", 0x00DD00},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        write(f.name, solidBmp(4, f.colour));
        MaterialMaps maps;
        const float grey[3] = {0.5f, 0.5f, 0.5f};
        const int before = cache->count;
        loadDiffuseMap(*cache, maps, textureDir.c_str(), f.name, grey);
        EXPECT_EQ(cache->count, before + 1);
        EXPECT_EQ(cache->names.back(), f.name);
        // A 4 x 4 picture keeps its size, so its pixels are the file's: no resampling.
        EXPECT_EQ(maps.maps[kDiffuseMap][0], f.colour);
        EXPECT_EQ(maps.sizeIndex[kDiffuseMap], 1);
    }
}

// A map named by an absolute path is read from there, not from the texture directory.
TEST_F(TextureCacheTest, AbsoluteMapNamesKeepTheirFolder) {
    const std::string other = testutil::makeTempDir();
    testutil::writeFile(other + "/bark.bmp", solidBmp(4, 0x123456));
    MaterialMaps maps;
    loadDiffuseMap(*cache, maps, textureDir.c_str(), (other + "/bark.bmp").c_str(), nullptr);
    EXPECT_EQ(maps.maps[kDiffuseMap][0], 0x123456u);
    loadMap(*cache, maps, kNormalMap, textureDir.c_str(), (other + "\\bark.bmp").c_str());
    EXPECT_EQ(maps.maps[kNormalMap][0], 0x123456u);
}

TEST_F(TextureCacheTest, UnreadableFileIsTriedOnceAndCachedAsTheFallback) {
    MaterialMaps maps;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    loadMap(*cache, maps, kEnvironmentMap, textureDir.c_str(), "sky.tga");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "file: " + textureDir + "sky.tga does not exist\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qmvector: " + textureDir + "sky.tga: No such file or directory (drawn grey)\n");
    ASSERT_EQ(cache->count, 6);
    EXPECT_EQ(maps.sizeIndex[kEnvironmentMap], 5); // the grey 64 x 64 picture
    EXPECT_EQ(maps.maps[kEnvironmentMap][0], 0x808080u);

    MaterialMaps again;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    loadMap(*cache, again, kEnvironmentMap, textureDir.c_str(), "sky.tga");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // tried once, told once
    EXPECT_EQ(cache->count, 6);
    EXPECT_EQ(again.maps[kEnvironmentMap], maps.maps[kEnvironmentMap]);
}

TEST_F(TextureCacheTest, GrowsPastTheOldLimitsOfEntriesNamesAndPaths) {
    // A folder name long enough that folder + map name passes 256 characters.
    const std::string deep = textureDir + std::string(200, 'd') + "/";
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    // Two 40-character names that differ only after their 31st character.
    const std::string nameA = std::string(34, 'n') + "_a.bmp";
    const std::string nameB = std::string(34, 'n') + "_b.bmp";
    ASSERT_EQ(nameA.size(), 40u);
    testutil::writeFile(deep + nameA, solidBmp(4, 0x0000AA));
    testutil::writeFile(deep + nameB, solidBmp(4, 0x00BB00));
    MaterialMaps a, b;
    loadDiffuseMap(*cache, a, deep.c_str(), nameA.c_str(), nullptr);
    loadDiffuseMap(*cache, b, deep.c_str(), nameB.c_str(), nullptr);
    ASSERT_EQ(cache->count, 7);
    EXPECT_EQ(cache->names[5], nameA);
    EXPECT_EQ(a.maps[kDiffuseMap][0], 0x0000AAu);
    EXPECT_EQ(b.maps[kDiffuseMap][0], 0x00BB00u);

    // 300 colour maps more: the cache grows and earlier maps keep their pixels.
    for (int i = 0; i < 300; ++i) {
        const float colour[3] = {float(i % 256) / 255.0f, 0.0f, 1.0f};
        MaterialMaps maps;
        loadDiffuseMap(*cache, maps, deep.c_str(), "", colour);
    }
    EXPECT_EQ(cache->count, 307);
    EXPECT_EQ(cache->images.size(), 307u);
    EXPECT_EQ(a.maps[kDiffuseMap][15], 0x0000AAu);
    MaterialMaps again;
    loadDiffuseMap(*cache, again, "", nameB.c_str(), nullptr);
    EXPECT_EQ(again.maps[kDiffuseMap], b.maps[kDiffuseMap]);
    EXPECT_EQ(cache->count, 307);
}

// Two caches share nothing: a picture read into one is not found in the other, and each has
// built-in maps of its own, alike to the process's own in every texel.
TEST_F(TextureCacheTest, TwoCachesShareNothing) {
    write("one.bmp", solidBmp(4, 0x102030));
    TextureCache other;
    createTextureCache(other);
    MaterialMaps inFirst, inOther;
    loadDiffuseMap(*cache, inFirst, textureDir.c_str(), "one.bmp", nullptr);
    EXPECT_EQ(cache->count, 6);
    EXPECT_EQ(other.count, 5);
    write("one.bmp", solidBmp(4, 0x405060)); // the other cache reads the file anew
    loadDiffuseMap(other, inOther, textureDir.c_str(), "one.bmp", nullptr);
    EXPECT_EQ(inFirst.maps[kDiffuseMap][0], 0x102030u);
    EXPECT_EQ(inOther.maps[kDiffuseMap][0], 0x405060u);
    const MaterialMaps& process = builtinMaterialMaps();
    for (int k = 0; k < 5; ++k) {
        EXPECT_NE(other.builtin.maps[k], cache->builtin.maps[k]) << k;
        EXPECT_NE(process.maps[k], cache->builtin.maps[k]) << k;
        EXPECT_EQ(process.sizeIndex[k], cache->builtin.sizeIndex[k]) << k;
        const size_t count = cache->images[size_t(k)].pixels.size();
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(process.maps[k][i], cache->builtin.maps[k][i]) << k << " at " << i;
    }
}

TEST_F(TextureCacheTest, RecreatingKeepsEarlierPicturesAlive) {
    write("keep.bmp", solidBmp(4, 0x405060));
    MaterialMaps maps;
    loadDiffuseMap(*cache, maps, textureDir.c_str(), "keep.bmp", nullptr);
    ASSERT_EQ(cache->count, 6);
    TextureCache& fresh = createTextureCache(testTextures);
    EXPECT_EQ(fresh.count, 5);
    EXPECT_EQ(maps.maps[kDiffuseMap][0], 0x405060u);
}

} // namespace
