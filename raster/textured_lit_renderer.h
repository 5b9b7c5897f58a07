// textured_lit_renderer.h: render mode 10: per-pixel lit textures.
#pragma once

#include <cstdint>

void renderTexturedLitFace(int k, int cornerCount, const float* viewVertices,
                           const float* worldNormals, const float* s, const float* t,
                           const uint32_t* vertexIndex, int sizeClass, const uint32_t* texels,
                           uint32_t* frameBuffer);
