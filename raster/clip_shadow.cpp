// clip_shadow.cpp: the parallel projection of a face along the light onto its shadow plane, and
// the frustum clip of the projected polygon.
#include "raster/clip_shadow.h"

#include <cmath>
#include <cstddef>

#include "raster/clip_stage.h"

int clipShadowPolygon(RenderContext& rc, int cornerCount, const float* planeNormal,
                      float planeDistance, const float* viewVertices, const uint32_t* vertexIndex,
                      const float (*frustumPlanes)[4], const ProjectedVertices& projected) {
    if (takeProjectedCorners(rc, cornerCount, vertexIndex, projected)) return cornerCount;
    for (int i = 0; i < cornerCount; ++i) {
        const float* p = viewVertices + 3 * static_cast<size_t>(vertexIndex[i]);
        float point[3];
        // A line parallel to the plane never meets it (and one nearly so meets it beyond
        // anything a float holds): the face casts no shadow.
        if (!shadowPoint(p, planeNormal, planeDistance, rc.lightDirectionView, point)) return 0;
        rc.clipX[i] = point[0];
        rc.clipY[i] = point[1];
        rc.clipZ[i] = point[2];
    }
    return clipToFrustum<kClipPositionOnly>(rc, cornerCount, frustumPlanes);
}

int clipAndProjectShadow(RenderContext& rc, int cornerCount, const float* planeNormal,
                         float planeDistance, const float* viewVertices,
                         const uint32_t* vertexIndex, const ProjectedVertices& projected,
                         float* corners) {
    const int n = clipShadowPolygon(rc, cornerCount, planeNormal, planeDistance, viewVertices,
                                    vertexIndex, rc.frustumPlanes, projected);
    for (int i = 0; i < n; ++i) {
        float* c = corners + 3 * i;
        if (rc.clipProjected) {
            c[0] = rc.clipScreenX[i];
            c[1] = rc.clipScreenY[i];
            c[2] = rc.clipInvZ[i];
        } else {
            // As projectFanTriangle projects a clipped corner.
            projectToScreen(rc, rc.clipX[i], rc.clipY[i], rc.clipZ[i], c[0], c[1]);
            c[2] = 1.0f / rc.clipZ[i];
        }
    }
    return n;
}
