// colour.h: a colour component of a file (nominally 0..1) as a channel byte.
#pragma once

// Times 255, truncated toward zero, limited to 0..255; NaN gives 0. The comparisons come
// before the conversion, so no value can overflow it.
inline int colourChannel(float component) {
    const float scaled = component * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<int>(scaled);
}
