// overlay.h: what is drawn over the picture: logo, frame rate, status lines, help.
#pragma once

#include <cstdint>

#include "assets/image.h"
#include "raster/render_context.h"

struct ViewerState;

// Everything drawn over the finished picture, once per frame, in its fixed order; lowers the
// status flags whose lines have run their time.
void drawOverlay(ViewerState& s, uint32_t* frame);
// The key list while F1 is held; it starts below the start-up hint while that is shown.
void drawHelpScreen(const RenderContext& rc, uint32_t* frame, int startupShown);
// The mask's lowest byte becomes the image's alpha byte.
void mergeAlpha(Image& image, const Image& mask);
int drawImageBlended(const Image& image, int width, int height, int x, int y, uint32_t* frame);
