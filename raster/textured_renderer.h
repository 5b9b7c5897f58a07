// textured_renderer.h: render mode 1, perspective-correct texture mapping with depth test.
#pragma once

#include "raster/render_context.h"

#include <cstdint>

#include "raster/face_inputs.h"

void drawTexturedFace(RenderContext& rc, const FaceInputs& face);
// Draws rows rowStart + 1 .. rowEnd of one half-triangle from the span state.
void fillTexturedSpans(RenderContext& rc, int rowStart, int rowEnd, const uint32_t* texels,
                       uint32_t* frameBuffer);
