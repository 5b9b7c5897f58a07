// clip_textured.cpp: the frustum clip of faces that carry position and texture coordinates.
#include "raster/clip_textured.h"

#include <cstddef>

#include "raster/clip_stage.h"

int clipTexturedPolygon(int cornerCount, const float* viewVertices, const uint32_t* vertexIndex,
                        const float* s, const float* t, const float (*frustumPlanes)[4],
                        const ProjectedVertices& projected) {
    RenderContext& rc = renderContext;
    for (int i = 0; i < cornerCount; ++i) {
        const float* v = viewVertices + 3 * static_cast<size_t>(vertexIndex[i]);
        rc.clipX[i] = v[0];
        rc.clipY[i] = v[1];
        rc.clipZ[i] = v[2];
        rc.clipU[i] = s[i];
        rc.clipV[i] = t[i];
    }
    if (takeProjectedCorners(cornerCount, vertexIndex, projected)) return cornerCount;
    // This family's near cut is formed from z alone.
    return clipToFrustum<kClipTexture, true>(cornerCount, frustumPlanes);
}
