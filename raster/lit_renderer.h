// lit_renderer.h: render modes 2, 3, 6 and 7: lit flat-coloured polygons, also written to
// the SVG export.
#pragma once

#include "raster/render_context.h"

#include "raster/face_inputs.h"

// Each fan triangle of the clipped face is filled with its centre texel scaled by the light
// averaged over its pixels; clampLight non-zero caps that average at 255 first.
void renderLitFace(RenderContext& rc, const FaceInputs& face, int clampLight);
