// shadow_renderer.cpp: the shadow pass: each face projected along the light onto its mesh's
// shadow plane and rasterised with a depth test, darkening what lies under it.
#include "raster/shadow_renderer.h"

#include "raster/clip_shadow.h"
#include "raster/face_record.h"
#include "raster/triangle.h"

namespace {

constexpr unsigned kAttrs = kSpanDepthOnly;

void shadowSpans(int r, int rEnd, uint32_t shadowColour, uint32_t* frameBuffer) {
    const RenderContext& rc = renderContext;
    if (!enterFrameRows<kAttrs>(r, rEnd)) return;
    const int width = rc.screenWidth;
    float* depth = rc.depthBuffer;
    const float diz = rc.invZStepX;
    for (; r < rEnd; ++r) {
        const int line = r + 1;
        int a, b;
        spanColumns(width - 1, a, b);
        float iz = rc.leftInvZ + prestep(Prestep::Row, rc.leftX, a) * diz;
        for (int p = line * width + a, end = line * width + b; p < end; ++p) {
            const float z = 1.0f / iz;
            // The shadow stores its own depth, so an overlapping shadow triangle of the same
            // plane finds the pixel already darkened and passes it by.
            if (z > depth[p] + kShadowDepthMargin) {
                depth[p] = z;
                frameBuffer[p] = shadowedPixel(frameBuffer[p], shadowColour);
            }
            iz += diz;
        }
        advanceEdges<kAttrs>();
    }
}

} // namespace

void renderShadowFace(const FaceInputs& face, const ShadowInputs& shadow) {
    const RenderContext& rc = renderContext;
    const int n =
        clipShadowPolygon(face.cornerCount, shadow.viewUp, shadow.shadowPlaneDistance,
                          face.viewVertices, face.vertexIndex, rc.frustumPlanes, shadow.projected);
    if (n < 3) return;
    // Every face casts a shadow; which of its triangles are drawn is the facing test's.
    drawFan<kAttrs>(
        n, [](int, TriangleCorner*) {},
        [&](int, const TriangleSetup& setup) {
            walkTriangle<kAttrs>(setup, Prestep::Row, [&](int first, int last) {
                shadowSpans(first, last, shadow.shadowColour, face.frameBuffer);
            });
            recordDrawnTriangle(setup.c, shadow.shadowColour, face.k, kRecordShadow);
        });
}
