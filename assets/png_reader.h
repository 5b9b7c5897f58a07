// png_reader.h: PNG pictures, from a file's bytes, through libpng.
#pragma once

#include <cstddef>
#include <string>

#include "assets/image.h"

// Whether bytes begin with the PNG signature.
bool hasPngSignature(const unsigned char* bytes, size_t size);
// Decodes a whole PNG file held in memory into image (bottom row first, 0xAARRGGBB); 0 with
// reason saying why when it cannot.
int decodePng(const unsigned char* bytes, size_t size, Image& image, std::string& reason);
