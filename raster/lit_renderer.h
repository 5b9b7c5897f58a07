// lit_renderer.h: render modes 2, 3, 6 and 7: lit flat-coloured polygons, also written to
// the SVG export.
#pragma once

#include <cstdint>

void renderLitFace(int k, int cornerCount, const float* viewVertices, const float* worldNormals,
                   const float* s, const float* t, const uint32_t* vertexIndex, int sizeClass,
                   const uint32_t* texels, uint32_t* frameBuffer, int clampLight);
