// face_colour_pass.h: first pass of modes 4, 5, 8 and 9: the averaged colour of a face.
#pragma once

#include <cstdint>

void measureFaceColour(int k, int cornerCount, const float* viewVertices, const float* worldNormals,
                       const float* s, const float* t, const uint32_t* vertexIndex, int sizeClass,
                       const uint32_t* texels, uint32_t* frameBuffer, uint32_t& outColour,
                       int clampLight);
