// textured_lit_renderer.cpp: render mode 10: texture and diffuse light both interpolated with
// perspective correction, each pixel its texel in the light of that pixel.
#include "raster/textured_lit_renderer.h"

#include "raster/clip_shaded.h"
#include "raster/face_record.h"
#include "raster/pixel_light.h"
#include "raster/triangle.h"

namespace {

// Clips a face, splits it into a fan and fills the rows with depth-tested texels scaled by each
// pixel's light. The set-up leaves gradients and left-edge values in rc, and texturedLitSpans
// reads them and steps them down line by line, so the triangles of one rc must be drawn in turn.
constexpr unsigned kAttrs = kSpanTexture | kSpanShade;

void texturedLitSpans(RenderContext& rc, int r, int rEnd, const uint32_t* texels,
                      uint32_t* frameBuffer) {
    if (!enterFrameRows<kAttrs>(rc, r, rEnd)) return;
    const int width = rc.screenWidth;
    float* depth = rc.depthBuffer;
    const int mask = rc.texMask, shift = rc.texShift;
    const float diz = rc.invZStepX, duz = rc.uOverZStepX, dvz = rc.vOverZStepX, dsz = rc.shadeStepX;
    for (; r < rEnd; ++r) {
        const int line = r + 1;
        // skipsLine has already stepped the edges here; advancing again would shear the rest of
        // the half.
        if (skipsLine<kAttrs>(rc, line)) continue;
        int a, b;
        spanColumns(rc, width - 1, a, b);
        // With leftX 10.25, a is 10 and px is 0.75, so column 10 takes the values at x = 11.
        const float px = prestep(Prestep::Row, rc.leftX, a);
        float iz = rc.leftInvZ + px * diz;
        float uz = rc.leftUOverZ + px * duz;
        float vz = rc.leftVOverZ + px * dvz;
        float sz = rc.leftShade + px * dsz;
        for (int p = line * width + a, end = line * width + b; p < end; ++p) {
            const float z = 1.0f / iz;
            const int shade = truncToInt(z * sz);
            // Larger z wins, and a tie keeps the pixel drawn first.
            if (z > depth[p]) {
                depth[p] = z;
                // The masks wrap coordinates into the texture: with mask 255, -1 becomes 255, and
                // the INT_MIN that truncToInt gives for NaN becomes 0.
                const uint32_t texel =
                    texels[((truncToInt(z * vz) & mask) << shift) + (truncToInt(z * uz) & mask)];
                // Written byte by byte: the pixel's top byte keeps what it held.
                uint32_t pixel = frameBuffer[p] & 0xFF000000u;
                for (int ch = 0; ch < 3; ++ch) {
                    const int s = 16 - 8 * ch;
                    int64_t light = pixelLight(rc, ch, shade);
                    // The cap keeps the product within a byte: 255 * 255 >> 8 is 254, so full
                    // light darkens a white texel by one.
                    if (light > 255) light = 255;
                    const int64_t texelChannel = (texel >> s) & 0xFF;
                    pixel |= channelByte((light * texelChannel) >> 8) << s;
                }
                frameBuffer[p] = pixel;
            }
            iz += diz;
            uz += duz;
            vz += dvz;
            sz += dsz;
        }
        advanceEdges<kAttrs>(rc);
    }
}

} // namespace

void renderTexturedLitFace(RenderContext& rc, const FaceInputs& face) {
    const int n = clipShadedPolygon(rc, face.k, face.cornerCount, face.viewVertices,
                                    face.worldNormals, face.vertexIndex, face.s, face.t,
                                    rc.frustumPlanes, face.projected, face.cornerShades);
    if (n < 3) return;
    // Must come before drawFan, whose corner callback scales the texture coordinates by the
    // selected size.
    selectTextureSize(rc, face.sizeClass);
    drawFan<kAttrs>(
        rc, n, [&](int i, TriangleCorner* c) { setTexturedShadedAttributes(rc, i, c); },
        [&](int, const TriangleSetup& setup) {
            walkTriangle<kAttrs>(rc, setup, Prestep::Row, [&](int first, int last) {
                texturedLitSpans(rc, first, last, face.texels, face.frameBuffer);
            });
            recordDrawnTriangle(rc, setup.c, rc.records.textureColour, face.k);
        });
}
