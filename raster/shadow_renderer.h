// shadow_renderer.h: the planar shadow of a face, darkening the frame (modes 6 to 10), and
// the same shadow as an SVG polygon (mode 17).
#pragma once

#include <cstdint>

void renderShadowFace(int k, int cornerCount, const float* viewVertices, const float* worldNormals,
                      const float* s, const float* t, const uint32_t* vertexIndex,
                      float shadowPlaneOffset, uint32_t shadowColour, const float* viewUp,
                      float shadowPlaneDistance, uint32_t* frameBuffer);
void writeShadowFace(int k, int cornerCount, const float* viewVertices, const float* worldNormals,
                     const float* s, const float* t, const uint32_t* vertexIndex,
                     float shadowPlaneOffset, uint32_t shadowColour, const float* viewUp,
                     float shadowPlaneDistance, uint32_t* frameBuffer);
