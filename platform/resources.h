// resources.h: the bitmaps built into the program, turned into Images.
#pragma once

#include "platform/image.h"

enum ResourceId {
    kResGlyphSheet = 101,
    kResEnvironmentMap = 102,
    kResLogo = 103,
    kResLogoMask = 104,
    kResIcon = 1, // the window icon, "GM_MAIN"
};

// A new Image from a built-in bitmap, or nullptr when there is no such resource.
Image* loadResourceImage(int resourceNumber);
// Fills image; leaves it untouched and returns 0 when there is no such resource.
int loadResourceImageInto(Image& image, int resourceNumber);
