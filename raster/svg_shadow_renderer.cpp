// svg_shadow_renderer.cpp: render mode 17: the shadow polygons of a mesh for the SVG export,
// projected, clipped and facing-tested exactly as the shadow pass draws them.
#include "raster/svg_shadow_renderer.h"

#include "raster/clip_shadow.h"
#include "raster/svg_points.h"
#include "raster/triangle.h"
#include "svg/svg_writer.h"

void writeShadowFace(RenderContext& rc, const FaceInputs& face, const ShadowInputs& shadow) {
    const int n =
        clipShadowPolygon(rc, face.cornerCount, shadow.viewUp, shadow.shadowPlaneDistance,
                          face.viewVertices, face.vertexIndex, rc.frustumPlanes, shadow.projected);
    if (n < 3) return;
    rc.writer->pointCount = n;
    for (int i = 1; i <= n - 2; ++i) {
        TriangleCorner c[3];
        if (!projectFanTriangle(rc, i, c)) return;
        storeFanPoints(rc, i, c);
    }
    // The fill and stroke come from the shadow group; the writer's colour stays the group's.
    writePolygon(*rc.writer, 0, 0);
}
