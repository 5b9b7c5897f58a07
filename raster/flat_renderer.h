// flat_renderer.h: second pass of modes 4, 5, 8 and 9: the face in one colour, and its
// SVG polygon.
#pragma once

#include <cstdint>

void drawFlatFace(int k, int cornerCount, const float* viewVertices, const float* worldNormals,
                  const float* s, const float* t, const uint32_t* vertexIndex, int sizeClass,
                  uint32_t colour, uint32_t* frameBuffer);
