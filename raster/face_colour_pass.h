// face_colour_pass.h: first pass of modes 4, 5, 8 and 9: the averaged colour of a face.
#pragma once

#include "raster/render_context.h"

#include <cstdint>

#include "raster/face_inputs.h"

// The average texture colour under the face times the average light over it, as 0x00RRGGBB
// into outColour; outColour is left as it is when the face is clipped away or turns away.
// clampLight non-zero caps the averaged light at 255. Nothing is drawn.
void measureFaceColour(RenderContext& rc, const FaceInputs& face, uint32_t& outColour,
                       int clampLight);
// The average texture colour under the face, unlit, as 0x00RRGGBB: what the exact SVG form
// gives a face of mode 1. Left as it is when the face is clipped away or turns away.
void measureFaceTexture(RenderContext& rc, const FaceInputs& face, uint32_t& outColour);
