// textured_renderer.cpp: render mode 1: each pixel takes the texel under it, with
// perspective-correct texture coordinates and a depth test; nothing goes to the SVG file.
#include "raster/textured_renderer.h"

#include "raster/clip_a.h"
#include "raster/triangle.h"

void fillTexturedSpans(int r, int rEnd, const uint32_t* texels, uint32_t* frameBuffer) {
    RenderContext& rc = renderContext;
    const int width = rc.screenWidth;
    if (rEnd >= rc.screenHeight) rEnd = rc.screenHeight - 1;
    if (!skipRowsAbove(r, rEnd)) return;
    float* depth = rc.depthBuffer;
    const int mask = rc.texMask, shift = rc.texShift;
    for (; r < rEnd; ++r) {
        const int line = r + 1;
        int a = truncToInt(rc.leftX), b = truncToInt(rc.rightX);
        a = a <= 0 ? 0 : (a >= width ? width : a);
        b = b <= 0 ? 0 : (b >= width ? width : b);
        int p = line * width + a;
        if (p <= rc.pixelCount - 1 && p >= 0) {
            // The values used for pixel x are those at x + 1 on the edge's line.
            const float g = 1.0f - (rc.leftX - static_cast<float>(a));
            // Steps held in locals: the depth stores could otherwise alias them.
            const float dw = rc.invZStepX, du = rc.uOverZStepX, dv = rc.vOverZStepX;
            float w = rc.leftInvZ + g * dw;
            float u = rc.leftUOverZ + g * du;
            float v = rc.leftVOverZ + g * dv;
            for (int x = a; x < b; ++x, ++p) {
                const float z = 1.0f / w;
                if (z > depth[p]) {
                    depth[p] = z;
                    frameBuffer[p] =
                        texels[((truncToInt(v * z) & mask) << shift) + (truncToInt(u * z) & mask)];
                }
                w += dw;
                u += du;
                v += dv;
            }
        }
        advanceEdges();
    }
}

void drawTexturedFace(int, int cornerCount, const float* viewVertices, const float*, const float* s,
                      const float* t, const uint32_t* vertexIndex, int sizeClass,
                      const uint32_t* texels, uint32_t* frameBuffer) {
    RenderContext& rc = renderContext;
    const int n = clipPolygonA(cornerCount, viewVertices, vertexIndex, s, t, rc.frustumPlanes);
    if (n < 3) return;
    for (int i = 1; i <= n - 2; ++i) {
        const int fan[3] = {0, i, i + 1};
        TriangleCorner c[3];
        for (int j = 0; j < 3; ++j)
            projectToScreen(rc.clipX[fan[j]], rc.clipY[fan[j]], rc.clipZ[fan[j]], c[j].x, c[j].y);
        // The rest of the fan faces the same way; a face that fails here is not drawn on.
        if (!facingTest(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y)) return;
        selectTextureSize(sizeClass);
        for (int j = 0; j < 3; ++j) {
            const int v = fan[j];
            c[j].x += 0.5f;
            c[j].y += 0.5f;
            c[j].invZ = 1.0f / rc.clipZ[v];
            c[j].uOverZ = rc.texMaxCoord * rc.clipU[v] * c[j].invZ;
            c[j].vOverZ = (1.0f - rc.clipV[v]) * rc.texMaxCoord * c[j].invZ;
            c[j].shade = 0.0f;
        }
        TriangleSetup setup;
        if (!setupTriangle(c, setup)) continue;
        walkTriangle(setup, Prestep::Fraction, [&](int first, int last) {
            fillTexturedSpans(first, last, texels, frameBuffer);
        });
    }
}
