// screen_guard.h: a test's own screen size in the render context, with the size it had
// before put back when the guard goes.
#pragma once

#include <cstdint>

#include "raster/render_context.h"
#include "tests/viewer_fixture.h"

struct ScreenGuard {
    int32_t width = testContext.screenWidth;
    int32_t height = testContext.screenHeight;
    int32_t pixelCount = testContext.pixelCount;

    ~ScreenGuard() {
        testContext.screenWidth = width;
        testContext.screenHeight = height;
        testContext.pixelCount = pixelCount;
    }
    static void use(int w, int h) {
        testContext.screenWidth = w;
        testContext.screenHeight = h;
        testContext.pixelCount = w * h;
    }
};
