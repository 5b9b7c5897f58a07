// shadow_renderer.h: the planar shadow of a face, darkening the frame (modes 6 to 10).
#pragma once

#include "raster/render_context.h"

#include "raster/face_inputs.h"

// Depth by which a shadow must lie nearer than what it darkens: a shadow in the very surface
// it falls on, or a second shadow at the same place, leaves the pixel as it is.
constexpr float kShadowDepthMargin = 0.0001f;

// Darkens the frame where the face's shadow on the mesh's shadow plane is the nearest
// surface; face.sizeClass and face.texels are not used.
void renderShadowFace(RenderContext& rc, const FaceInputs& face, const ShadowInputs& shadow);

// The same for a shadow already clipped and projected by clipAndProjectShadow: its n corners,
// three floats each.
void renderClippedShadowFace(RenderContext& rc, const FaceInputs& face, const ShadowInputs& shadow,
                             const float* corners, int n);

// The mark of the shadow plane { q : viewUp . q = planeDistance } in the frame being drawn:
// the same for every mesh whose shadows fall on that plane, until the depth buffer is cleared.
uint32_t shadowPlaneMark(RenderContext& rc, const float* viewUp, float planeDistance);
