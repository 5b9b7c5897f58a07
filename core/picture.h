// picture.h: qmvector-render's PNG with a transparent background, from the frame and
// its depth buffer.
#pragma once

#include <cstdint>
#include <string>

// The depth every pixel is cleared to at the start of a frame: nothing was drawn there.
constexpr float kClearedDepth = -100000.0f;

// Encodes the frame (0x00RRGGBB, row 0 at the top) as an RGBA PNG in bytes: a pixel where no
// surface was drawn and that still has the background colour is fully transparent; every
// other pixel, the shadows cast on the ground among them, is opaque as drawn. 0 when libpng
// fails.
// Encodes a picture (0x00RRGGBB) with its coverage as alpha (0 to 255 a pixel) as an RGBA PNG;
// a colour drawn over only part of a pixel is its samples' mean with the background, taken out
// again so that the picture laid on any background gives the drawing. 0 when libpng fails.
int coveragePng(const uint32_t* picture, const unsigned char* coverage, int width, int height,
                uint32_t background, std::string& bytes);
int transparentPng(const uint32_t* frame, const float* depth, int width, int height,
                   uint32_t background, std::string& bytes);
