// overlay.h: what is drawn over the picture: logo, frame rate, status lines, help.
#pragma once

#include <cstdint>

#include "assets/image.h"

void drawOverlay(uint32_t* frame);
// The mask's lowest byte becomes the image's alpha byte.
void mergeAlpha(Image& image, const Image& mask);
int drawImageBlended(const Image& image, int width, int height, int x, int y, uint32_t* frame);
