// clip_shaded.cpp: corner shades from the world-space light, and the frustum clip of faces that
// carry them.
#include "raster/clip_shaded.h"

#include <cmath>
#include <cstddef>

#include "raster/clip_stage.h"

float cornerShade(RenderContext& rc, int k, int corner, const float* worldNormals) {
    const float* n = worldNormals + 12 * static_cast<size_t>(k) + 3 * static_cast<size_t>(corner);
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A normal of no length (or none a float can measure) faces no light.
    if (!(length > 0.0f)) return 0.0f;
    const float* light = rc.lightDirection;
    const float shade =
        ((n[0] / length) * light[0] + (n[1] / length) * light[1] + (n[2] / length) * light[2]) *
        255.0f;
    if (!(shade > 0.0f)) return 0.0f;
    return shade > 255.0f ? 255.0f : shade;
}

int clipShadedPolygon(RenderContext& rc, int k, int cornerCount, const float* viewVertices,
                      const float* worldNormals, const uint32_t* vertexIndex, const float* s,
                      const float* t, const float (*frustumPlanes)[4],
                      const ProjectedVertices& projected, const float* cornerShades) {
    for (int i = 0; i < cornerCount; ++i) {
        rc.clipShade[i] = cornerShades ? cornerShades[i] : cornerShade(rc, k, i, worldNormals);
        rc.clipU[i] = s[i];
        rc.clipV[i] = t[i];
    }
    // Taken as it is, the face's positions are not needed: its corners come projected.
    if (takeProjectedCorners(rc, cornerCount, vertexIndex, projected)) return cornerCount;
    gatherPositions(rc, cornerCount, viewVertices, vertexIndex);
    return clipToFrustum<kClipTexture | kClipShade>(rc, cornerCount, frustumPlanes);
}
