// clip_shadow.h: the shadow of a face: its corners projected along the light onto the mesh's
// shadow plane, then clipped to the frustum (the shadow pass and the SVG shadow renderer).
#pragma once

#include <cstdint>

// How far along the light the second point of each corner's projection line lies.
constexpr float kShadowLineLength = 120.0f;

// Projects the face onto the plane { q : planeNormal . q = planeDistance } along the view-space
// light direction and clips it; returns the vertex count (below 3: no shadow to draw). A light
// parallel to the plane casts no shadow.
int clipShadowPolygon(int cornerCount, const float* planeNormal, float planeDistance,
                      const float* viewVertices, const uint32_t* vertexIndex,
                      const float (*frustumPlanes)[4]);
