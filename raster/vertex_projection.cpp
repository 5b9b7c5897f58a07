// vertex_projection.cpp: one frustum test and one projection per vertex of the mesh being
// drawn; faces wholly inside the frustum take their corners from here.
#include "raster/vertex_projection.h"

#include "raster/render_context.h"

ProjectedVertices projectMeshVertices(const float* viewVertices, size_t count) {
    RenderContext& rc = renderContext;
    // Grows to the largest mesh once; nothing is allocated in later frames.
    if (rc.vertexInside.size() < count) {
        rc.vertexInside.resize(count);
        rc.vertexScreen.resize(3 * count);
    }
    const float(*planes)[4] = rc.frustumPlanes;
    uint8_t* inside = rc.vertexInside.data();
    float* screen = rc.vertexScreen.data();
    for (size_t i = 0; i < count; ++i) {
        const float x = viewVertices[3 * i], y = viewVertices[3 * i + 1],
                    z = viewVertices[3 * i + 2];
        // The distances of the near, far and side stages, each inside when not negative.
        bool in = planes[0][3] - z >= 0 && planes[1][3] + z >= 0;
        for (int p = 2; p < 6 && in; ++p)
            in = planes[p][3] - (planes[p][0] * x + planes[p][1] * y + planes[p][2] * z) >= 0;
        inside[i] = in ? 1 : 0;
        if (in) {
            projectToScreen(x, y, z, screen[3 * i], screen[3 * i + 1]);
            screen[3 * i + 2] = 1.0f / z;
        }
    }
    return ProjectedVertices{inside, screen};
}
