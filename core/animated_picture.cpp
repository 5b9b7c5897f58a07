// animated_picture.cpp: the frames of a series encoded one by one into an animated WebP (its
// animation encoder, each frame lossless) or an animated GIF (a palette of each frame's own
// 256 colours chosen by libimagequant, a NETSCAPE2.0 loop).
#include "core/animated_picture.h"

#include <gif_lib.h>
#include <libimagequant.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cmath>
#include <cstring>

namespace {

// giflib hands the file to this as it is written.
int writeGifBytes(GifFileType* gif, const GifByteType* data, int length) {
    // UserData is the address startGif gave EGifOpen, so the AnimatedPicture must not be moved or
    // copied while its GIF is open.
    AnimatedPicture& p = *static_cast<AnimatedPicture*>(gif->UserData);
    p.bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    // giflib takes any count other than length as a failed write.
    return length;
}

// GifErrorString gives null for a code it does not know, which std::string could not take.
std::string gifError(int code) {
    const char* text = GifErrorString(code);
    return std::string("the GIF encoder failed: ") + (text ? text : "unknown error");
}

int startGif(AnimatedPicture& p, std::string& reason) {
    int error = 0;
    GifFileType* gif = EGifOpen(&p, writeGifBytes, &error);
    if (!gif) {
        reason = gifError(error);
        return 0;
    }
    // Stored before the first write: when a later step fails, startAnimatedPicture finds the
    // handle here and closes it through dropAnimatedPicture.
    p.gif = gif;
    // The extensions below and each frame's delay belong to GIF89a. The version goes out with the
    // screen descriptor, so it is chosen before that.
    EGifSetGifVersion(gif, true);
    // No global palette: each frame brings its own.
    if (EGifPutScreenDesc(gif, p.width, p.height, 8, 0, nullptr) == GIF_ERROR) {
        reason = gifError(gif->Error);
        return 0;
    }
    // The application extension that has browsers loop the picture without end (count 0).
    static const unsigned char netscape[] = "NETSCAPE2.0";
    // A sub-block of three bytes: its id 1, then the 16-bit loop count, low byte first.
    static const unsigned char loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, netscape) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif) == GIF_ERROR) {
        reason = gifError(gif->Error);
        return 0;
    }
    return 1;
}

// Expects p.rgba filled by addAnimatedFrame. The frame is quantized and its palette built before
// anything is written, so a failure there adds no bytes to the GIF.
int addGifFrame(AnimatedPicture& p, std::string& reason) {
    GifFileType* gif = static_cast<GifFileType*>(p.gif);
    liq_attr* attr = liq_attr_create();
    // libimagequant reads the pixels in place, so p.rgba must stay unchanged until the image is
    // destroyed.
    liq_image* image =
        attr ? liq_image_create_rgba(attr, p.rgba.data(), p.width, p.height, 0) : nullptr;
    liq_result* result = nullptr;
    int ok = image && liq_image_quantize(image, attr, &result) == LIQ_OK;
    // One byte a pixel. The cast comes before the product because 65535 x 65535 does not fit an
    // int.
    p.indices.resize(static_cast<size_t>(p.width) * p.height);
    if (ok)
        ok = liq_write_remapped_image(result, image, p.indices.data(), p.indices.size()) == LIQ_OK;
    ColorMapObject* map = nullptr;
    if (ok) {
        // Taken after the remapping, which may still refine the palette's colours.
        const liq_palette* palette = liq_get_palette(result);
        GifColorType colours[256] = {};
        for (unsigned i = 0; i < palette->count && i < 256; ++i)
            colours[i] =
                GifColorType{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
        // giflib wants a power of two as the colour count, so the table has 256 entries whatever
        // the palette's count; entries beyond it stay black and no index uses them.
        map = GifMakeMapObject(256, colours);
        ok = map != nullptr;
    }
    // The palette belongs to the result, so its colours had to be copied into the map before this.
    if (result) liq_result_destroy(result);
    if (image) liq_image_destroy(image);
    if (attr) liq_attr_destroy(attr);
    if (!ok) {
        GifFreeMapObject(map);
        reason = "the frame's palette could not be made";
        return 0;
    }
    // Each frame covers the whole picture and stays until the next replaces it.
    GraphicsControlBlock control;
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    // p.frames is still this frame's index, as addAnimatedFrame counts it afterwards. At 12 frames
    // a second the starts are 0, 8, 17 and 25 hundredths, so the delays run 8, 9, 8 and three
    // frames take exactly a quarter of a second.
    control.DelayTime =
        static_cast<int>(frameStart(p.frames + 1, p.fps, 100) - frameStart(p.frames, p.fps, 100));
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    // A graphics control block applies to the image that follows it, so it is written before the
    // image descriptor.
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
             GIF_ERROR &&
         EGifPutImageDesc(gif, 0, 0, p.width, p.height, false, map) != GIF_ERROR;
    for (int y = 0; ok && y < p.height; ++y)
        ok = EGifPutLine(gif, &p.indices[static_cast<size_t>(y) * p.width], p.width) != GIF_ERROR;
    // The map is this function's own and is freed whether or not the lines were written.
    GifFreeMapObject(map);
    if (!ok) reason = gifError(gif->Error);
    return ok;
}

int addWebpFrame(AnimatedPicture& p, std::string& reason) {
    WebPConfig config;
    WebPPicture picture;
    // These set-up calls return 0 when the library's interface version differs from the header's.
    // The preset's level 1 is near the fast end of its 0 to 9.
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, 1) ||
        !WebPPictureInit(&picture)) {
        reason = "the WebP encoder is not the one this program was built with";
        return 0;
    }
    // Set before the import, so that the pixels are kept as ARGB; the YUV form would lose colour
    // before the lossless encoder saw them.
    picture.use_argb = 1;
    picture.width = p.width;
    picture.height = p.height;
    int ok = WebPPictureImportRGBA(&picture, p.rgba.data(), 4 * p.width);
    // The encoder takes the time a frame starts, not its length: 0, 83, 167 milliseconds at 12
    // frames a second. Each length follows from the next time given.
    if (ok)
        ok = WebPAnimEncoderAdd(static_cast<WebPAnimEncoder*>(p.webp), &picture,
                                static_cast<int>(frameStart(p.frames, p.fps, 1000)), &config);
    if (!ok) {
        // A failed import never reaches the encoder, which then has no message of its own; the
        // fallback text stands for that case.
        const char* why = WebPAnimEncoderGetError(static_cast<WebPAnimEncoder*>(p.webp));
        reason = std::string("the WebP encoder failed: ") + (why && *why ? why : "out of memory");
    }
    WebPPictureFree(&picture);
    return ok;
}

} // namespace

// Each start is computed from zero, so rounding errors do not add up. Halves round away from zero:
// at 8 frames a second in hundredths, frame 1 starts at 12.5, taken as 13, and frame 2 at 25.
long frameStart(int k, float fps, int unitsPerSecond) {
    return std::lround(double(k) * unitsPerSecond / double(fps));
}

int startAnimatedPicture(AnimatedPicture& p, int kind, int width, int height, float fps,
                         std::string& reason) {
    // An encoder left from an earlier picture is let go first, so the same object can be started
    // again.
    dropAnimatedPicture(p);
    p.kind = kind;
    p.width = width;
    p.height = height;
    p.fps = fps;
    p.frames = 0;
    p.bytes.clear();
    // Written as a negation so that a NaN rate is refused too.
    if (width <= 0 || height <= 0 || !(fps > 0)) {
        reason = "an animated picture needs a size and a rate";
        return 0;
    }
    if (kind == kAnimatedGif) {
        // GIF's sides are 16-bit.
        if (width > 65535 || height > 65535) {
            reason = "a GIF is at most 65535 pixels a side";
            return 0;
        }
        if (!startGif(p, reason)) {
            // The GIF may already be open with part of its header written.
            dropAnimatedPicture(p);
            return 0;
        }
        return 1;
    }
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) {
        reason = "the WebP encoder is not the one this program was built with";
        return 0;
    }
    options.anim_params.loop_count = 0; // without end
    options.anim_params.bgcolor = 0xffffffff;
    p.webp = WebPAnimEncoderNew(width, height, &options);
    if (!p.webp) {
        reason = "the WebP encoder cannot start";
        return 0;
    }
    return 1;
}

int addAnimatedFrame(AnimatedPicture& p, const uint32_t* pixels, int stride, std::string& reason) {
    if (!p.webp && !p.gif) {
        reason = "no animated picture was started";
        return 0;
    }
    // The size is the same for each frame of a picture, so the buffer is allocated once and then
    // reused.
    p.rgba.resize(static_cast<size_t>(p.width) * p.height * 4);
    uint8_t* out = p.rgba.data();
    for (int y = 0; y < p.height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < p.width; ++x, out += 4) {
            // The bytes are laid out as R, G, B, A whatever the machine's byte order: 0x00336699
            // becomes 51, 102, 153, 255. The pixel's top byte is ignored and the frame is opaque.
            out[0] = static_cast<uint8_t>(row[x] >> 16);
            out[1] = static_cast<uint8_t>(row[x] >> 8);
            out[2] = static_cast<uint8_t>(row[x]);
            out[3] = 255;
        }
    }
    const int ok = p.kind == kAnimatedGif ? addGifFrame(p, reason) : addWebpFrame(p, reason);
    // A failed frame is not counted, so the next one added takes its index and start time.
    if (ok) ++p.frames;
    return ok;
}

int finishAnimatedPicture(AnimatedPicture& p, std::string& out, std::string& reason) {
    out.clear();
    int ok = 1;
    if (p.kind == kAnimatedGif && p.gif) {
        int error = 0;
        ok = EGifCloseFile(static_cast<GifFileType*>(p.gif), &error) != GIF_ERROR;
        // The close has written the GIF's trailer into p.bytes and released the handle; clearing
        // the pointer keeps dropAnimatedPicture from closing it again.
        p.gif = nullptr;
        if (!ok) reason = gifError(error);
        if (ok) out.swap(p.bytes);
    } else if (p.webp) {
        WebPAnimEncoder* encoder = static_cast<WebPAnimEncoder*>(p.webp);
        WebPData data;
        // Makes the WebPDataClear below harmless when nothing was assembled.
        WebPDataInit(&data);
        // The last frame lasts until the loop's end.
        ok = WebPAnimEncoderAdd(encoder, nullptr,
                                static_cast<int>(frameStart(p.frames, p.fps, 1000)), nullptr) &&
             WebPAnimEncoderAssemble(encoder, &data);
        if (ok)
            out.assign(reinterpret_cast<const char*>(data.bytes), data.size);
        else
            reason = std::string("the WebP encoder failed: ") + WebPAnimEncoderGetError(encoder);
        WebPDataClear(&data);
    } else {
        reason = "no animated picture was started";
        ok = 0;
    }
    // Comes last because the WebP error text belongs to the encoder. A finished GIF has already
    // been swapped into out.
    dropAnimatedPicture(p);
    return ok;
}

void dropAnimatedPicture(AnimatedPicture& p) {
    if (p.webp) WebPAnimEncoderDelete(static_cast<WebPAnimEncoder*>(p.webp));
    p.webp = nullptr;
    if (p.gif) {
        int error = 0;
        EGifCloseFile(static_cast<GifFileType*>(p.gif), &error);
    }
    p.gif = nullptr;
    // Cleared after the close, which itself still writes into bytes. The rgba and indices buffers
    // keep their memory for a later picture.
    p.bytes.clear();
}
