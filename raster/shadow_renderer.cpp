// shadow_renderer.cpp: the shadow pass: each face projected along the light onto its mesh's
// shadow plane and rasterised with a depth test, darkening what lies under it.
#include "raster/shadow_renderer.h"

#include <algorithm>
#include <cstdint>

#include "raster/clip_shadow.h"
#include "raster/face_record.h"
#include "raster/triangle.h"

namespace {

constexpr unsigned kAttrs = kSpanDepthOnly;

void shadowSpans(RenderContext& rc, int r, int rEnd, uint32_t shadowColour, uint32_t mark,
                 uint32_t* markPixels, uint32_t* frameBuffer) {
    if (!enterFrameRows<kAttrs>(rc, r, rEnd)) return;
    const int width = rc.screenWidth;
    float* depth = rc.depthBuffer;
    uint32_t* marks = mark == 0 ? nullptr : (markPixels ? markPixels : rc.shadowMarks.data());
    const float diz = rc.invZStepX;
    for (; r < rEnd; ++r) {
        const int line = r + 1;
        if (skipsLine<kAttrs>(rc, line)) continue;
        int a, b;
        spanColumns(rc, width - 1, a, b);
        float iz = rc.leftInvZ + prestep(Prestep::Row, rc.leftX, a) * diz;
        for (int p = line * width + a, end = line * width + b; p < end; ++p) {
            const float z = 1.0f / iz;
            // The shadow stores its own depth, so an overlapping shadow triangle of the same
            // plane finds the pixel already darkened and passes it by; the plane's mark makes
            // sure of it where the two triangles' interpolated depths differ by more than the
            // margin.
            if (z > depth[p] + kShadowDepthMargin && (!marks || marks[p] != mark)) {
                depth[p] = z;
                if (marks) marks[p] = mark;
                frameBuffer[p] = shadowedPixel(rc, frameBuffer[p], shadowColour);
            }
            iz += diz;
        }
        advanceEdges<kAttrs>(rc);
    }
}

} // namespace

namespace {

// The fan of the clipped shadow in the render state's clip arrays.
void drawShadowFan(RenderContext& rc, int n, const FaceInputs& face, const ShadowInputs& shadow) {
    if (n < 3) return;
    // Every face casts a shadow; which of its triangles are drawn is the facing test's.
    drawFan<kAttrs>(
        rc, n, [](int, TriangleCorner*) {},
        [&](int, const TriangleSetup& setup) {
            walkTriangle<kAttrs>(rc, setup, Prestep::Row, [&](int first, int last) {
                shadowSpans(rc, first, last, shadow.shadowColour, shadow.mark, shadow.marks,
                            face.frameBuffer);
            });
            recordDrawnTriangle(rc, setup.c, shadow.shadowColour, face.k, kRecordShadow);
        });
}

} // namespace

void renderShadowFace(RenderContext& rc, const FaceInputs& face, const ShadowInputs& shadow) {
    const int n =
        clipShadowPolygon(rc, face.cornerCount, shadow.viewUp, shadow.shadowPlaneDistance,
                          face.viewVertices, face.vertexIndex, rc.frustumPlanes, shadow.projected);
    drawShadowFan(rc, n, face, shadow);
}

void renderClippedShadowFace(RenderContext& rc, const FaceInputs& face, const ShadowInputs& shadow,
                             const float* corners, int n) {
    for (int i = 0; i < n; ++i) {
        rc.clipScreenX[i] = corners[3 * i];
        rc.clipScreenY[i] = corners[3 * i + 1];
        rc.clipInvZ[i] = corners[3 * i + 2];
    }
    rc.clipProjected = true;
    drawShadowFan(rc, n, face, shadow);
}

uint32_t shadowPlaneMark(RenderContext& rc, const float* viewUp, float planeDistance) {
    const size_t pixels = static_cast<size_t>(rc.pixelCount);
    if (rc.shadowMarks.size() != pixels) {
        rc.shadowMarks.assign(pixels, 0);
        rc.lastShadowMark = 0;
        rc.shadowPlaneCount = 0;
    }
    for (int i = 0; i < rc.shadowPlaneCount; ++i) {
        const float* q = rc.shadowPlanes[i];
        if (q[0] == viewUp[0] && q[1] == viewUp[1] && q[2] == viewUp[2] && q[3] == planeDistance)
            return rc.shadowPlaneMarks[i];
    }
    // Marks are never reused while the buffer may hold them; after the last one it starts
    // afresh.
    if (rc.lastShadowMark == UINT32_MAX) {
        std::fill(rc.shadowMarks.begin(), rc.shadowMarks.end(), 0u);
        rc.lastShadowMark = 0;
    }
    const uint32_t mark = ++rc.lastShadowMark;
    if (rc.shadowPlaneCount < 16) {
        float* q = rc.shadowPlanes[rc.shadowPlaneCount];
        q[0] = viewUp[0];
        q[1] = viewUp[1];
        q[2] = viewUp[2];
        q[3] = planeDistance;
        rc.shadowPlaneMarks[rc.shadowPlaneCount++] = mark;
    }
    return mark;
}
