// clip_a.cpp: the frustum clip of faces that carry position and texture coordinates.
#include "raster/clip_a.h"

#include <cstddef>

#include "raster/clip_stage.h"

namespace {
constexpr unsigned kAttrsA = kClipTexture;
}

// nearD is minus the near distance, since the stage keeps corners with z <= nearD: at nearD = -4 a
// corner at z = -10 stays and one at z = -1 is cut off.
int clipNearA(int count, float nearD) {
    const float plane[4] = {0, 0, 1, nearD};
    return clipStage<kAttrsA, ClipPlane::Near, true>(count, plane);
}

// farD is the far distance with its sign kept, unlike nearD: corners with z >= -farD stay.
int clipFarA(int count, float farD) {
    const float plane[4] = {0, 0, -1, farD};
    return clipStage<kAttrsA, ClipPlane::Far>(count, plane);
}

int clipPlaneA(int count, const float* plane) {
    return clipStage<kAttrsA, ClipPlane::Side>(count, plane);
}

int clipPolygonA(int cornerCount, const float* viewVertices, const uint32_t* vertexIndex,
                 const float* s, const float* t, const float (*frustumPlanes)[4]) {
    RenderContext& rc = renderContext;
    for (int i = 0; i < cornerCount; ++i) {
        const float* v = viewVertices + 3 * static_cast<size_t>(vertexIndex[i]);
        rc.clipX[i] = v[0];
        rc.clipY[i] = v[1];
        rc.clipZ[i] = v[2];
        rc.clipU[i] = s[i];
        rc.clipV[i] = t[i];
    }
    // The true forms the near cut from z, as clipNearA does, so both give the same cut points.
    return clipToFrustum<kAttrsA, true>(cornerCount, frustumPlanes);
}
