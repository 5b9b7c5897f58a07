// image_readers.h: BMP and JFIF JPEG decoding, the decoder choice for every texture file,
// power-of-two resampling, solid pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "assets/image.h"

// The scans a progressive JPEG decode reads before it stops: each is a pass over the whole
// picture, and an encoder's progression has about a dozen (libjpeg's simple progression ten).
constexpr int kMaxJpegScans = 100;

int isImageFile(const char* path);
// Fills image from the file, resampled to a square power-of-two side, or with the grey
// 64 x 64 fallback. Never fails.
void loadImageFile(Image& image, const char* path);
int readBmp(Image& image, const char* path);
// A PNG (png true) or TGA file; on failure the reason is said in one line and image is the
// grey fallback. No resampling.
int readPngOrTga(Image& image, const char* path, bool png);
// A picture held in memory (a model's embedded texture), its kind known by its first bytes:
// PNG, JPEG, BMP, else TGA. No resampling; 0 with reason when it cannot be decoded.
int decodeImageBytes(const unsigned char* bytes, size_t size, Image& image, std::string& reason);
// Resamples to the square power-of-two side of the texture side table.
void resampleToSide(Image& image);
int readJpeg(Image& image, const char* path);
void makeSolidImage(Image& image, int width, int height, int red, int green, int blue);
void resampleImage(Image& image, int newWidth, int newHeight);
// Texture side table: size index of a length (side = 2 << index).
int textureSizeIndex(int length);
