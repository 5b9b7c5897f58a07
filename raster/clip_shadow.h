// clip_shadow.h: the shadow of a face: its corners projected along the light onto the mesh's
// shadow plane, then clipped to the frustum (the shadow pass and the SVG shadow renderer).
#pragma once

#include "raster/render_context.h"

#include <cmath>
#include <cstdint>

#include "raster/face_inputs.h"

// How far along the light the second point of each corner's projection line lies.
constexpr float kShadowLineLength = 120.0f;

// Where the line through p along the light direction meets the plane { q : n . q = d }, into
// out. False when it never does within a float's reach (the light parallel to the plane):
// then the point casts no shadow.
inline bool shadowPoint(const float* p, const float* n, float d, const float* light, float* out) {
    // A second point on the line through p along the light, away from it.
    const float q[3] = {p[0] - kShadowLineLength * light[0], p[1] - kShadowLineLength * light[1],
                        p[2] - kShadowLineLength * light[2]};
    const float ep = d - (n[0] * p[0] + n[1] * p[1] + n[2] * p[2]);
    const float eq = d - (n[0] * q[0] + n[1] * q[1] + n[2] * q[2]);
    if (ep == eq) return false;
    const float t = ep / (ep - eq);
    out[0] = p[0] + t * (q[0] - p[0]);
    out[1] = p[1] + t * (q[1] - p[1]);
    out[2] = p[2] + t * (q[2] - p[2]);
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

// Projects the face onto the plane { q : planeNormal . q = planeDistance } along the view-space
// light direction and clips it; returns the vertex count (below 3: no shadow to draw). A light
// parallel to the plane casts no shadow. With the pass's projection of the vertices' shadows
// (projectShadowVertices), a shadow wholly inside the frustum keeps its corners' projections.
int clipShadowPolygon(RenderContext& rc, int cornerCount, const float* planeNormal,
                      float planeDistance, const float* viewVertices, const uint32_t* vertexIndex,
                      const float (*frustumPlanes)[4], const ProjectedVertices& projected = {});

// The shadow clipped as clipShadowPolygon clips it, then its corners projected as the fan's
// triangles project them: screen x, y and 1/z, three floats a corner, into corners (room for
// kMaxClippedVertices). Returns the corner count, as clipShadowPolygon does. Drawn by
// renderClippedShadowFace, the shadow gives the bits it gives when clipped there.
int clipAndProjectShadow(RenderContext& rc, int cornerCount, const float* planeNormal,
                         float planeDistance, const float* viewVertices,
                         const uint32_t* vertexIndex, const ProjectedVertices& projected,
                         float* corners);
