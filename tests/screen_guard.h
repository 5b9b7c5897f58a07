// screen_guard.h: a test's own screen size in the render context, with the size it had
// before put back when the guard goes.
#pragma once

#include <cstdint>

#include "raster/render_context.h"

struct ScreenGuard {
    int32_t width = renderContext.screenWidth;
    int32_t height = renderContext.screenHeight;
    int32_t pixelCount = renderContext.pixelCount;

    ~ScreenGuard() {
        renderContext.screenWidth = width;
        renderContext.screenHeight = height;
        renderContext.pixelCount = pixelCount;
    }
    static void use(int w, int h) {
        renderContext.screenWidth = w;
        renderContext.screenHeight = h;
        renderContext.pixelCount = w * h;
    }
};
