// test_animated_picture.cpp: a series as one animated WebP or GIF: the frames' times, the
// pictures read back by the formats' own readers (webpmux -info, libwebp's animation decoder,
// giflib) against the frames' own PNG pictures.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/animated_picture.h"
#include "exact_fixtures.h"
#include "picture.h"
#include "test_util.h"

namespace {

TEST(AnimatedPicture, FramesStartOnTheRoundedTimeOfTheirRate) {
    // At 12 frames a second frame k starts at k / 12 s: 0, 83.3, 166.7, 250 ms and 0, 8.3,
    // 16.7, 25 hundredths; each length is the step to the next, so 12 frames last 1000 ms and
    // 100 hundredths exactly. At 0.5 a second each frame lasts 2000 ms.
    struct Case {
        float fps;
        int units;
        std::vector<long> starts;
    };
    const Case cases[] = {
        {12, 1000, {0, 83, 167, 250}},
        {12, 100, {0, 8, 17, 25}},
        {0.5f, 1000, {0, 2000, 4000}},
        {30, 100, {0, 3, 7, 10}},
    };
    for (const Case& c : cases)
        for (size_t k = 0; k < c.starts.size(); ++k)
            EXPECT_EQ(frameStart(static_cast<int>(k), c.fps, c.units), c.starts[k])
                << c.fps << " a second, frame " << k;
    EXPECT_EQ(frameStart(12, 12, 1000), 1000);
    EXPECT_EQ(frameStart(12, 12, 100), 100);
}

// A GIF read back by giflib: its frames' pixels (0x00RRGGBB), each frame's delay, its size.
struct GifFrames {
    int width = 0, height = 0;
    std::vector<std::vector<uint32_t>> frames;
    std::vector<int> delays;
    bool loops = false;
};

GifFrames readGif(const std::string& path) {
    GifFrames out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return out;
    if (DGifSlurp(gif) == GIF_OK) {
        out.width = gif->SWidth;
        out.height = gif->SHeight;
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            const ColorMapObject* map =
                image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            std::vector<uint32_t> pixels;
            const int n = image.ImageDesc.Width * image.ImageDesc.Height;
            for (int p = 0; p < n && map; ++p) {
                const GifColorType c = map->Colors[image.RasterBits[p]];
                pixels.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
            }
            out.frames.push_back(pixels);
            GraphicsControlBlock control;
            out.delays.push_back(
                DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK ? control.DelayTime : -1);
        }
        // The loop extension stands before the first frame, where giflib keeps it with it.
        for (int i = 0; i < gif->ImageCount && i < 1; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            for (int e = 0; e < image.ExtensionBlockCount; ++e) {
                const ExtensionBlock& b = image.ExtensionBlocks[e];
                if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                    std::string(reinterpret_cast<char*>(b.Bytes), 11) == "NETSCAPE2.0")
                    out.loops = true;
            }
        }
    }
    DGifCloseFile(gif, &error);
    return out;
}

// A WebP's frames as libwebp's animation decoder composes them, 0x00RRGGBB, and each frame's
// end time in milliseconds.
struct WebpFrames {
    int width = 0, height = 0, loops = -1;
    std::vector<std::vector<uint32_t>> frames;
    std::vector<int> ends;
};

WebpFrames readWebp(const std::string& path) {
    WebpFrames out;
    const std::string bytes = testutil::readFile(path);
    WebPData data = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) return out;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    out.width = int(info.canvas_width);
    out.height = int(info.canvas_height);
    out.loops = int(info.loop_count);
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* rgba = nullptr;
        int end = 0;
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &end)) break;
        std::vector<uint32_t> pixels(size_t(out.width) * out.height);
        for (size_t p = 0; p < pixels.size(); ++p)
            pixels[p] =
                uint32_t(rgba[4 * p]) << 16 | uint32_t(rgba[4 * p + 1]) << 8 | rgba[4 * p + 2];
        out.frames.push_back(pixels);
        out.ends.push_back(end);
    }
    WebPAnimDecoderDelete(decoder);
    return out;
}

testpicture::Picture asPicture(const std::vector<uint32_t>& pixels, int width, int height) {
    testpicture::Picture p;
    p.width = width;
    p.height = height;
    for (uint32_t v : pixels) {
        p.rgb.push_back(static_cast<unsigned char>(v >> 16));
        p.rgb.push_back(static_cast<unsigned char>(v >> 8));
        p.rgb.push_back(static_cast<unsigned char>(v));
    }
    return p;
}

TEST(AnimatedPicture, RenderWritesOneLoopingWebpAndGifOfTheSeries) {
    // A turntable of 6 steps of the crate at 12 frames a second, as a WebP, a GIF and the
    // numbered PNG pictures of the same frames (a cube turned by 60 degrees is seen anew).
    const std::string dir = testutil::makeTempDir();
    const std::string crate = QMV_SOURCE_DIR "/examples/demo/models/crate.obj";
    const std::vector<std::string> common = {crate, "--turntable", "6", "-s", "320x240"};
    for (const char* out : {"turn.webp", "turn.gif"}) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"-o", out});
        const testutil::RunResult r = testutil::runRender(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::vector<std::string> pngs = common;
    pngs.insert(pngs.end(), {"--png", "turn.png"});
    ASSERT_EQ(testutil::runRender(dir, pngs).status, 0);
    std::vector<testpicture::Picture> own;
    for (int k = 0; k < 6; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/turn%04d.png", k);
        own.push_back(testpicture::readPicture(dir + name));
        ASSERT_EQ(own.back().width, 320);
    }
    // Only the three files asked for and the four pictures: no numbered drawings.
    EXPECT_FALSE(testutil::fileExists(dir + "/turn.webp0000.svg"));
    EXPECT_FALSE(testutil::fileExists(dir + "/turn.gif0000.svg"));

    // The WebP: 6 frames of 320 x 240, looping without end, each 83 or 84 ms (the steps
    // 0, 83, 167, 250, 333, 417, 500 of k / 12 s); lossless, so each frame is its PNG exactly.
    if (testutil::haveTool("webpmux")) {
        const testutil::RunResult info =
            testutil::runCommand("webpmux -info '" + dir + "/turn.webp' > '" + dir + "/info.txt'",
                                 dir + "/info.txt", "/dev/null");
        EXPECT_NE(info.out.find("Canvas size: 320 x 240"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Number of frames: 6"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Loop Count : 0"), std::string::npos) << info.out;
    }
    const WebpFrames webp = readWebp(dir + "/turn.webp");
    ASSERT_EQ(webp.frames.size(), 6u);
    EXPECT_EQ(webp.width, 320);
    EXPECT_EQ(webp.height, 240);
    EXPECT_EQ(webp.loops, 0);
    EXPECT_EQ(webp.ends, (std::vector<int>{83, 167, 250, 333, 417, 500}));
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(exactfixture::agreement(asPicture(webp.frames[k], 320, 240), own[k]), 1.0)
            << "WebP frame " << k;

    // The GIF: 6 frames, delays 8, 9, 8, 8, 9, 8 hundredths (the steps of 0, 8, 17, 25, 33,
    // 42, 50), the loop extension; each frame in 256 colours of its own, close to its PNG.
    const GifFrames gif = readGif(dir + "/turn.gif");
    ASSERT_EQ(gif.frames.size(), 6u);
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 240);
    EXPECT_TRUE(gif.loops);
    EXPECT_EQ(gif.delays, (std::vector<int>{8, 9, 8, 8, 9, 8}));
    for (int k = 0; k < 6; ++k) {
        ASSERT_EQ(gif.frames[k].size(), 320u * 240u);
        const double a = exactfixture::agreement(asPicture(gif.frames[k], 320, 240), own[k]);
        EXPECT_GE(a, 0.999) << "GIF frame " << k;
        // The frames differ: the turn is seen.
        if (k > 0) {
            EXPECT_LT(exactfixture::agreement(asPicture(gif.frames[k], 320, 240), own[0]), 0.98);
        }
    }
}

} // namespace
