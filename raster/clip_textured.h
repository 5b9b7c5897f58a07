// clip_textured.h: the frustum clip of a face carrying position and texture coordinates (the
// textured renderer and the flat-colour second pass).
#pragma once

#include "raster/render_context.h"

#include <cstdint>

#include "raster/face_inputs.h"

// Gathers the face into the clip arrays and clips it to the frustum; returns the vertex
// count (below 3: nothing to draw). With the pass's vertex projection, a face wholly inside
// the frustum keeps its corners' projections (see takeProjectedCorners).
int clipTexturedPolygon(RenderContext& rc, int cornerCount, const float* viewVertices,
                        const uint32_t* vertexIndex, const float* s, const float* t,
                        const float (*frustumPlanes)[4], const ProjectedVertices& projected = {});
