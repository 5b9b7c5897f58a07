// vertex_projection.h: the vertices of the mesh being drawn, tested against the frustum and
// projected once for the pass rather than once for every face that shares them.
#pragma once

#include "raster/render_context.h"

#include <cstddef>

#include "raster/face_inputs.h"

// Fills the render context's vertex projection for count view-space vertices (3 floats each):
// whether each lies inside all six frustum planes by the clip stages' own distances, and for
// those the screen position and 1/z the renderers would compute from it.
ProjectedVertices projectMeshVertices(RenderContext& rc, const float* viewVertices, size_t count);

// The same for the shadows of the vertices on the plane { q : planeNormal . q =
// planeDistance }, cast along the view-space light: inside where the shadow point exists
// and lies inside the frustum, with that point's screen position and 1/z.
ProjectedVertices projectShadowVertices(RenderContext& rc, const float* viewVertices, size_t count,
                                        const float* planeNormal, float planeDistance);

// Both of the above in one pass over the vertices (for a mesh that casts a shadow): the
// vertices' projection is returned, their shadows' left in shadow.
ProjectedVertices projectMeshAndShadowVertices(RenderContext& rc, const float* viewVertices,
                                               size_t count, const float* planeNormal,
                                               float planeDistance, ProjectedVertices& shadow);

// The projection of count view-space vertices into inside and screen (3 floats each), four at
// once where the machine allows and fourAtOnce asks, else one by one: both give the same bits
// (exposed for the test that holds them to it).
void projectVertexRange(const RenderContext& rc, const float* viewVertices, size_t count,
                        uint8_t* inside, float* screen, bool fourAtOnce);
// The same for the vertices' shadows, as projectShadowVertices makes them.
void projectShadowVertexRange(const RenderContext& rc, const float* viewVertices, size_t count,
                              const float* planeNormal, float planeDistance, uint8_t* inside,
                              float* screen, bool fourAtOnce);
