// render_context.cpp: a render state's buffers and per-frame clearing, and the shadow
// operations every renderer shares.
#include "raster/render_context.h"

#include <cstring>
#include <cwchar>
#include <utility>

#include "raster/pixel_light.h"
#include "platform/parallel_passes.h"
#include "svg/svg_writer.h"

void allocateFrameBuffer(RenderContext& rc, FrameTarget& target, int width, int height) {
    rc.screenWidth = width;
    rc.screenHeight = height;
    rc.pixelCount = width * height;
    target.width = width;
    target.height = height;
    target.frame.assign(static_cast<size_t>(rc.pixelCount), 0u);
    rc.frameBuffer = target.frame.data();
}

void allocateDepthBuffer(RenderContext& rc, FrameTarget& target) {
    target.depth.assign(static_cast<size_t>(rc.pixelCount), -100000.0f);
    rc.depthBuffer = target.depth.data();
}

namespace {

// Fills count 32-bit words with one value through the C library's wide-character fill, whose
// stores are as wide as the machine allows (wchar_t is a 32-bit word here).
void fillWords(void* words, uint32_t value, int start, int end) {
    static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wchar_t must be a 32-bit word");
    if (start >= end) return;
    wchar_t w;
    std::memcpy(&w, &value, sizeof w);
    std::wmemset(static_cast<wchar_t*>(words) + start, w, static_cast<size_t>(end - start));
}

} // namespace

void clearFrame(uint32_t* pixels, int r, int g, int b, int start, int end) {
    const uint32_t colour = static_cast<uint32_t>((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF));
    fillWords(pixels, colour, start, end);
}

void clearDepth(RenderContext& rc, float value, int start, int end) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    fillWords(rc.depthBuffer, bits, start, end);
    // A cleared depth buffer begins a frame: its shadow planes take new marks.
    rc.shadowPlaneCount = 0;
}

namespace {

struct ClearPass {
    uint32_t* frame;
    float* depth;
    uint32_t colour, depthBits;
};

void clearChunk(void* context, int, size_t first, size_t end) {
    const ClearPass& pass = *static_cast<const ClearPass*>(context);
    fillWords(pass.frame, pass.colour, static_cast<int>(first), static_cast<int>(end));
    fillWords(pass.depth, pass.depthBits, static_cast<int>(first), static_cast<int>(end));
}

} // namespace

void clearBuffers(RenderContext& rc, int r, int g, int b, float depth) {
    ClearPass pass{rc.frameBuffer, rc.depthBuffer,
                   static_cast<uint32_t>((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF)), 0};
    std::memcpy(&pass.depthBits, &depth, sizeof pass.depthBits);
    const size_t pixels = rc.pixelCount > 0 ? static_cast<size_t>(rc.pixelCount) : 0;
    // The two buffers of a 1920 x 1080 frame are 16 MB, a millisecond and more of one core's
    // stores.
    runChunks(pixels, chunksFor(pixels), &clearChunk, &pass);
    rc.shadowPlaneCount = 0;
}

uint32_t shadowedPixelIn(const int32_t* ambientColour, uint32_t pixel, uint32_t shadowColour) {
    uint32_t out = 0xFF000000u;
    for (int ch = 0; ch < 3; ++ch) {
        const int s = 16 - 8 * ch;
        const int64_t factor = static_cast<int64_t>((shadowColour >> s) & 0xFF) + ambientColour[ch];
        // A bright shadow over a bright surface can pass 255: it brightens, up to white.
        out |= channelByte((factor * ((pixel >> s) & 0xFF)) >> 8) << s;
    }
    return out;
}

uint32_t shadowedPixel(const RenderContext& rc, uint32_t pixel, uint32_t shadowColour) {
    return shadowedPixelIn(rc.ambientColour, pixel, shadowColour);
}

void setShadowFill(RenderContext& rc, uint32_t shadowColour) {
    const int* b = rc.backgroundColour;
    const uint32_t background =
        static_cast<uint32_t>((b[0] & 0xFF) << 16 | (b[1] & 0xFF) << 8 | (b[2] & 0xFF));
    rc.writer->colour = shadowedPixel(rc, background, shadowColour);
}

void prepareBandStates(RenderContext& rc, int bands) {
    if (rc.bandPass.bandStates.size() < static_cast<size_t>(bands)) {
        rc.bandPass.bandStates.resize(static_cast<size_t>(bands));
        rc.bandPass.bandWriters.resize(static_cast<size_t>(bands));
    }
    // The state's own storage is set aside while it is copied, so that each worker's copy
    // takes its settings and pointers and none of its buffers.
    std::vector<uint32_t> marks = std::move(rc.shadowMarks);
    std::vector<uint8_t> inside = std::move(rc.vertexInside);
    std::vector<float> screen = std::move(rc.vertexScreen);
    std::vector<uint8_t> shadowInside = std::move(rc.shadowVertexInside);
    std::vector<float> shadowScreen = std::move(rc.shadowVertexScreen);
    FaceOrderScratch faceOrder = std::move(rc.faceOrder);
    BandPassStorage bandPass = std::move(rc.bandPass);
    std::vector<FaceRecord> records = std::move(rc.records.records);
    for (int b = 0; b < bands; ++b) {
        RenderContext& state = bandPass.bandStates[static_cast<size_t>(b)];
        SvgWriter& writer = bandPass.bandWriters[static_cast<size_t>(b)];
        state = rc;
        writer.exportState = 0;
        writer.frontFaces = rc.writer->frontFaces;
        writer.twoSided = rc.writer->twoSided;
        // No worker touches the frame's writer or its face records: an export is written, and
        // the records collected, in parts the workers are given.
        state.writer = &writer;
        state.records.collecting = 0;
    }
    rc.shadowMarks = std::move(marks);
    rc.vertexInside = std::move(inside);
    rc.vertexScreen = std::move(screen);
    rc.shadowVertexInside = std::move(shadowInside);
    rc.shadowVertexScreen = std::move(shadowScreen);
    rc.faceOrder = std::move(faceOrder);
    rc.bandPass = std::move(bandPass);
    rc.records.records = std::move(records);
}
