// vertex_projection.cpp: one frustum test and one projection per vertex of the mesh being
// drawn; faces wholly inside the frustum take their corners from here.
#include "raster/vertex_projection.h"

#include <vector>

#include "raster/clip_shadow.h"
#include "raster/clip_stage.h"
#include "raster/render_context.h"

namespace {

// The frustum planes and the projection's constants, held in locals: the stores of a pass
// could otherwise alias them. The distances are the clip stages' own, the projection that
// of projectToScreen.
struct PointProjection {
    float planes[6][4];
    float w2, h2, scale;

    explicit PointProjection(const RenderContext& rc) {
        for (int p = 0; p < 6; ++p)
            for (int c = 0; c < 4; ++c) planes[p][c] = rc.frustumPlanes[p][c];
        w2 = static_cast<float>(rc.screenWidth >> 1);
        h2 = static_cast<float>(rc.screenHeight >> 1);
        scale = rc.projectionScale;
    }

    // Inside every plane by the distances of the near, far and side stages (not negative),
    // and then its screen position and 1/z.
    uint8_t project(float x, float y, float z, float* screen) const {
        const bool in = planeDistance<ClipPlane::Near>(planes[0], x, y, z) >= 0 &&
                        planeDistance<ClipPlane::Far>(planes[1], x, y, z) >= 0 &&
                        planeDistance<ClipPlane::Side>(planes[2], x, y, z) >= 0 &&
                        planeDistance<ClipPlane::Side>(planes[3], x, y, z) >= 0 &&
                        planeDistance<ClipPlane::Side>(planes[4], x, y, z) >= 0 &&
                        planeDistance<ClipPlane::Side>(planes[5], x, y, z) >= 0;
        if (!in) return 0;
        projectPoint(w2, h2, scale, x, y, z, screen[0], screen[1]);
        screen[2] = 1.0f / z;
        return 1;
    }
};

// Grows a pass's storage to the largest mesh once; nothing is allocated in later frames.
void reserve(std::vector<uint8_t>& inside, std::vector<float>& screen, size_t count) {
    if (inside.size() < count) {
        inside.resize(count);
        screen.resize(3 * count);
    }
}

} // namespace

ProjectedVertices projectMeshVertices(RenderContext& rc, const float* viewVertices, size_t count) {
    reserve(rc.vertexInside, rc.vertexScreen, count);
    const PointProjection projection(rc);
    uint8_t* inside = rc.vertexInside.data();
    float* screen = rc.vertexScreen.data();
    for (size_t i = 0; i < count; ++i) {
        const float* v = viewVertices + 3 * i;
        inside[i] = projection.project(v[0], v[1], v[2], screen + 3 * i);
    }
    return ProjectedVertices{inside, screen};
}

ProjectedVertices projectShadowVertices(RenderContext& rc, const float* viewVertices, size_t count,
                                        const float* planeNormal, float planeDistance) {
    reserve(rc.shadowVertexInside, rc.shadowVertexScreen, count);
    const PointProjection projection(rc);
    const float light[3] = {rc.lightDirectionView[0], rc.lightDirectionView[1],
                            rc.lightDirectionView[2]};
    const float normal[3] = {planeNormal[0], planeNormal[1], planeNormal[2]};
    uint8_t* inside = rc.shadowVertexInside.data();
    float* screen = rc.shadowVertexScreen.data();
    for (size_t i = 0; i < count; ++i) {
        float point[3];
        inside[i] = shadowPoint(viewVertices + 3 * i, normal, planeDistance, light, point)
                        ? projection.project(point[0], point[1], point[2], screen + 3 * i)
                        : 0;
    }
    return ProjectedVertices{inside, screen};
}
