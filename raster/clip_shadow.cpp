// clip_shadow.cpp: the parallel projection of a face along the light onto its shadow plane, and
// the frustum clip of the projected polygon.
#include "raster/clip_shadow.h"

#include <cmath>
#include <cstddef>

#include "raster/clip_stage.h"

int clipShadowPolygon(int cornerCount, const float* planeNormal, float planeDistance,
                      const float* viewVertices, const uint32_t* vertexIndex,
                      const float (*frustumPlanes)[4]) {
    RenderContext& rc = renderContext;
    rc.clipProjected = false; // the shadow's corners are points of its own
    const float* n = planeNormal;
    const float* light = rc.lightDirectionView;
    for (int i = 0; i < cornerCount; ++i) {
        const float* p = viewVertices + 3 * static_cast<size_t>(vertexIndex[i]);
        // A second point on the line through the corner along the light, away from it.
        const float q[3] = {p[0] - kShadowLineLength * light[0],
                            p[1] - kShadowLineLength * light[1],
                            p[2] - kShadowLineLength * light[2]};
        const float ep = planeDistance - (n[0] * p[0] + n[1] * p[1] + n[2] * p[2]);
        const float eq = planeDistance - (n[0] * q[0] + n[1] * q[1] + n[2] * q[2]);
        // A line parallel to the plane never meets it (and one nearly so meets it beyond
        // anything a float holds): the face casts no shadow.
        if (ep == eq) return 0;
        const float t = ep / (ep - eq);
        rc.clipX[i] = p[0] + t * (q[0] - p[0]);
        rc.clipY[i] = p[1] + t * (q[1] - p[1]);
        rc.clipZ[i] = p[2] + t * (q[2] - p[2]);
        if (!std::isfinite(rc.clipX[i]) || !std::isfinite(rc.clipY[i]) ||
            !std::isfinite(rc.clipZ[i]))
            return 0;
    }
    return clipToFrustum<kClipPositionOnly>(cornerCount, frustumPlanes);
}
