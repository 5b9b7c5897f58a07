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
