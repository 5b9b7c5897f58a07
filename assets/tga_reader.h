// tga_reader.h: Truevision TGA pictures, from a file's bytes.
#pragma once

#include <cstddef>
#include <string>

#include "assets/image.h"

// Decodes a TGA file held in memory (true colour, 24 or 32 bits, uncompressed or run-length
// encoded) into image (bottom row first, 0xAARRGGBB); 0 with reason saying why when it cannot.
int decodeTga(const unsigned char* bytes, size_t size, Image& image, std::string& reason);
