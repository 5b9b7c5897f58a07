// textured_renderer.h: render mode 1, perspective-correct texture mapping with depth test.
#pragma once

#include <cstdint>

void drawTexturedFace(int k, int cornerCount, const float* viewVertices, const float* worldNormals,
                      const float* s, const float* t, const uint32_t* vertexIndex, int sizeClass,
                      const uint32_t* texels, uint32_t* frameBuffer);
void fillTexturedSpans(int rowStart, int rowEnd, const uint32_t* texels, uint32_t* frameBuffer);
