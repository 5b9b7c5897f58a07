// png_writer.h: a frame encoded as a PNG file's bytes in memory, the one encoder of shots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes pixels (width x height, channels 3 for RGB or 4 for RGBA, rows top down) with
// libpng's simplified writer at its default settings; 0 with reason set when libpng fails.
int encodePng(const unsigned char* pixels, int width, int height, int channels, std::string& bytes,
              std::string& reason);
// Encodes a frame (0x00RRGGBB, row 0 at the top; black where frame is null) as a 24-bit RGB
// PNG, through rows, storage kept for the next call; 0 with reason set.
int encodeFramePng(const uint32_t* frame, int width, int height, std::vector<unsigned char>& rows,
                   std::string& bytes, std::string& reason);
