// clip_shaded.h: the frustum clip of a face carrying a diffuse shade per corner besides its
// position and texture coordinates (the lit renderers and the face colour pass).
#pragma once

#include "raster/render_context.h"

#include <cstdint>

#include "raster/face_inputs.h"

// The diffuse shade 0 .. 255 of one corner of the face drawn at position k, from its
// world-oriented normal and the world-space light direction.
float cornerShade(RenderContext& rc, int k, int corner, const float* worldNormals);

// Gathers the face with its corner shades (cornerShades when the caller has made them with
// cornerShade already) into the clip arrays and clips it to the frustum;
// returns the vertex count (below 3: nothing to draw). With the pass's vertex projection, a
// face wholly inside the frustum keeps its corners' projections.
int clipShadedPolygon(RenderContext& rc, int k, int cornerCount, const float* viewVertices,
                      const float* worldNormals, const uint32_t* vertexIndex, const float* s,
                      const float* t, const float (*frustumPlanes)[4],
                      const ProjectedVertices& projected = {}, const float* cornerShades = nullptr);
