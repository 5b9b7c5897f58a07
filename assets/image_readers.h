// image_readers.h: BMP and JFIF JPEG decoding, power-of-two resampling, solid pictures.
#pragma once

#include <cstdint>

#include "assets/image.h"

int isImageFile(const char* path);
// Fills image from the file, resampled to a square power-of-two side, or with the grey
// 64 x 64 fallback. Never fails.
void loadImageFile(Image& image, const char* path);
int readBmp(Image& image, const char* path);
int readJpeg(Image& image, const char* path);
void makeSolidImage(Image& image, int width, int height, int red, int green, int blue);
void resampleImage(Image& image, int newWidth, int newHeight);
// Texture side table: size index of a length (side = 2 << index).
int textureSizeIndex(int length);
