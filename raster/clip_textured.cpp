// clip_textured.cpp: the frustum clip of faces that carry position and texture coordinates.
#include "raster/clip_textured.h"

#include <cstddef>

#include "raster/clip_stage.h"

int clipTexturedPolygon(RenderContext& rc, int cornerCount, const float* viewVertices,
                        const uint32_t* vertexIndex, const float* s, const float* t,
                        const float (*frustumPlanes)[4], const ProjectedVertices& projected) {
    for (int i = 0; i < cornerCount; ++i) {
        rc.clipU[i] = s[i];
        rc.clipV[i] = t[i];
    }
    // Taken as it is, the face's positions are not needed: its corners come projected.
    if (takeProjectedCorners(rc, cornerCount, vertexIndex, projected)) return cornerCount;
    gatherPositions(rc, cornerCount, viewVertices, vertexIndex);
    // This family's near cut is formed from z alone.
    return clipToFrustum<kClipTexture, true>(rc, cornerCount, frustumPlanes);
}
