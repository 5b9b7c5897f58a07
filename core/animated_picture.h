// animated_picture.h: a series of frames' pictures as one animated picture that loops: WebP by
// libwebp's animation encoder (lossless), GIF with each frame's palette made by libimagequant.
// The frames are encoded as they come, so a long series is never held whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum AnimatedKind { kAnimatedWebp, kAnimatedGif };

// An animated picture being made. The encoder's own state is held by pointer, so that this
// header needs neither library's.
struct AnimatedPicture {
    int kind = kAnimatedWebp;
    int width = 0;
    int height = 0;
    float fps = 12.0f;
    int frames = 0;               // frames added so far
    void* webp = nullptr;         // WebPAnimEncoder
    void* gif = nullptr;          // GifFileType, writing into bytes
    std::string bytes;            // the GIF so far
    std::vector<uint8_t> rgba;    // one frame as the encoders take it
    std::vector<uint8_t> indices; // one frame in its palette's colours
};

// When frame k starts, in units of a second divided by unitsPerSecond (1000 for WebP's
// milliseconds, 100 for GIF's hundredths), rounded to the nearest unit: each frame's length
// is the step to the next one, so that the series keeps its rate over any length.
long frameStart(int k, float fps, int unitsPerSecond);

// Starts an animated picture of frames of width x height shown at fps frames a second,
// looping without end. 0 with reason when the encoder cannot start.
int startAnimatedPicture(AnimatedPicture& picture, int kind, int width, int height, float fps,
                         std::string& reason);
// Adds a frame: height rows of width 0x00RRGGBB pixels, stride pixels apart.
int addAnimatedFrame(AnimatedPicture& picture, const uint32_t* pixels, int stride,
                     std::string& reason);
// The whole file, once every frame is added; the encoder is let go either way.
int finishAnimatedPicture(AnimatedPicture& picture, std::string& out, std::string& reason);
// Lets the encoder go without a file; nothing when it holds none.
void dropAnimatedPicture(AnimatedPicture& picture);
