// pixel_light.h: the light one pixel receives from its interpolated diffuse shade, and the
// limiting of computed colour channels, shared by the lit renderers and the face colour pass.
#pragma once

#include <climits>
#include <cstdint>

#include "raster/render_context.h"

// Interpolated shades lie within the corners' 0 .. 255 apart from rounding at a triangle's
// border; only a degenerate triangle reaches this bound, which keeps every product and sum
// of the light arithmetic inside 64 bits (the light colour has no lower bound of its own).
constexpr int kShadeBound = 1 << 16;

inline int boundShade(int shade) {
    return shade < -kShadeBound ? -kShadeBound : (shade > kShadeBound ? kShadeBound : shade);
}

// ((lightColour * shade) >> 8) + ambient in channel ch (0 red, 1 green, 2 blue); the shift
// is arithmetic.
inline int64_t pixelLight(const RenderContext& rc, int ch, int shade) {
    return ((static_cast<int64_t>(rc.lightColour[ch]) * boundShade(shade)) >> 8) +
           rc.ambientColour[ch];
}

// A computed channel brought into a byte: above 255 it is 255, and below 0 (a light darker
// than none, from a negative light colour) it is 0 rather than wrapping into the other
// channels.
inline uint32_t channelByte(int64_t value) {
    return value < 0 ? 0u : (value > 255 ? 255u : static_cast<uint32_t>(value));
}

// sum / count toward zero (count >= 1). Sums of a face or triangle of ordinary size fit 32
// bits, and a 32-bit division is several times quicker than a 64-bit one; the quotient is
// the same.
inline int64_t averageOf(int64_t sum, int64_t count) {
    if (sum >= INT32_MIN && sum <= INT32_MAX && count <= INT32_MAX)
        return static_cast<int32_t>(sum) / static_cast<int32_t>(count);
    return sum / count;
}
