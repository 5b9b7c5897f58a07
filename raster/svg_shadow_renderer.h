// svg_shadow_renderer.h: render mode 17: the shadow of a face written to the SVG export as a
// polygon that takes its fill from the shadow group.
#pragma once

#include "raster/render_context.h"

#include "raster/face_inputs.h"

// Writes the polygon of exactly the shadow triangles the shadow pass would draw; nothing is
// drawn into the frame.
void writeShadowFace(RenderContext& rc, const FaceInputs& face, const ShadowInputs& shadow);
