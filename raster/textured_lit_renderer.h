// textured_lit_renderer.h: render mode 10: per-pixel lit textures.
#pragma once

#include "raster/render_context.h"

#include "raster/face_inputs.h"

// Draws the face texel by texel, each texel scaled by the light of its pixel; nothing goes to
// the SVG file.
void renderTexturedLitFace(RenderContext& rc, const FaceInputs& face);
