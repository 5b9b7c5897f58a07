// triangle.h: the fan triangles of a clipped polygon, projected and set up, and the walk down
// their two halves, shared by every renderer. The set-up sorts the corners by screen y, rejects
// triangles that cover no row or column, computes the attribute gradients and edge slopes and
// decides on which side the long edge lies; the walk sets up the left and right edges of each
// half and hands its rows to the renderer's own span function. Attributes are 1/z and, as the
// renderer asks for them, texture u and v divided by z and a shade divided by z.
#pragma once

#include <climits>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif
#include <utility>

#include "raster/render_context.h"
#include "raster/row_bands.h"

// Float to int toward zero; NaN and values beyond the int range give INT_MIN, as the x86
// conversion does, instead of undefined behaviour. On x86 that conversion is the one
// instruction; elsewhere the range is tested first.
inline int truncToInt(float v) {
#if defined(__SSE__) || defined(__x86_64__)
    return _mm_cvtt_ss2si(_mm_set_ss(v));
#else
    return (v > -2147483648.0f && v < 2147483648.0f) ? static_cast<int>(v) : INT_MIN;
#endif
}

// Which attributes besides 1/z a renderer interpolates; the others are neither set up nor
// stepped.
enum SpanAttributes : unsigned {
    kSpanDepthOnly = 0,
    kSpanTexture = 1, // u / z and v / z
    kSpanShade = 2,   // shade / z
};

struct TriangleCorner {
    float x, y;   // screen position, already shifted by 0.5
    float invZ;   // 1 / view-space z
    float uOverZ; // texture coordinates scaled to the texture, divided by z
    float vOverZ;
    float shade; // shade divided by z
};

// How the distance from a corner down to the first sampled row (and from a span's left edge
// to its first sampled column) is formed. Both are (row + 1) - y in exact arithmetic, but they
// round differently in single precision, and each renderer is defined with its own.
enum class Prestep {
    Fraction, // 1 - (y - row)
    Row,      // (row + 1) - y
};

inline float prestep(Prestep form, float y, int row) {
    const float r = static_cast<float>(row);
    return form == Prestep::Fraction ? 1.0f - (y - r) : (r + 1.0f) - y;
}

// Projects fan triangle (0, i, i + 1) of the clipped polygon in the render state and applies
// the facing test. When it passes, the corners hold their screen positions shifted by half a
// pixel and 1/z; false means the face is not drawn on.
inline bool projectFanTriangle(const RenderContext& rc, int i, TriangleCorner* c) {
    const int fan[3] = {0, i, i + 1};
    if (rc.clipProjected) {
        for (int j = 0; j < 3; ++j) {
            c[j].x = rc.clipScreenX[fan[j]];
            c[j].y = rc.clipScreenY[fan[j]];
            c[j].invZ = rc.clipInvZ[fan[j]];
        }
    } else {
        for (int j = 0; j < 3; ++j) {
            projectToScreen(rc, rc.clipX[fan[j]], rc.clipY[fan[j]], rc.clipZ[fan[j]], c[j].x,
                            c[j].y);
            c[j].invZ = 1.0f / rc.clipZ[fan[j]];
        }
    }
    if (!facingTest(rc, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y)) return false;
    for (int j = 0; j < 3; ++j) {
        c[j].x += 0.5f;
        c[j].y += 0.5f;
        c[j].uOverZ = c[j].vOverZ = c[j].shade = 0.0f;
    }
    return true;
}

// The texture attributes of fan triangle (0, i, i + 1)'s corners: the clipped texture
// coordinates scaled to the texture selected by selectTextureSize, divided by z; t runs
// upwards, rows downwards.
inline void setTextureAttributes(const RenderContext& rc, int i, TriangleCorner* c) {
    const int fan[3] = {0, i, i + 1};
    for (int j = 0; j < 3; ++j) {
        c[j].uOverZ = rc.clipU[fan[j]] * rc.texMaxCoord * c[j].invZ;
        c[j].vOverZ = (1.0f - rc.clipV[fan[j]]) * rc.texMaxCoord * c[j].invZ;
    }
}

// The corners' clipped shades divided by z.
inline void setShadeAttribute(const RenderContext& rc, int i, TriangleCorner* c) {
    const int fan[3] = {0, i, i + 1};
    for (int j = 0; j < 3; ++j) c[j].shade = rc.clipShade[fan[j]] * c[j].invZ;
}

// Both, for the renderers that light a texture.
inline void setTexturedShadedAttributes(const RenderContext& rc, int i, TriangleCorner* c) {
    setTextureAttributes(rc, i, c);
    setShadeAttribute(rc, i, c);
}

struct TriangleSetup {
    TriangleCorner c[3]; // sorted by y, top first
    int row[3];          // truncated y of each corner
    float s01, s02, s12; // x per row along the edges (valid where the edge has height)
    bool longEdgeRight;  // the edge from the top to the bottom corner lies on the right
};

// Sorts and tests the triangle and writes the per-pixel and per-row steps of its attributes
// into the render context. Returns false when the triangle covers no row or column or is
// degenerate.
template <unsigned Attrs>
bool setupTriangle(RenderContext& rc, const TriangleCorner* in, TriangleSetup& t) {
    TriangleCorner* c = t.c;
    c[0] = in[0];
    c[1] = in[1];
    c[2] = in[2];
    if (c[0].y > c[1].y) std::swap(c[0], c[1]);
    if (c[0].y > c[2].y) std::swap(c[0], c[2]);
    if (c[1].y > c[2].y) std::swap(c[1], c[2]);

    for (int k = 0; k < 3; ++k) t.row[k] = truncToInt(c[k].y);
    if (t.row[0] == t.row[1] && t.row[1] == t.row[2]) return false;
    const int col0 = truncToInt(c[0].x), col1 = truncToInt(c[1].x), col2 = truncToInt(c[2].x);
    if (col0 == col1 && col1 == col2) return false;

    const float dx1 = c[1].x - c[0].x, dy1 = c[1].y - c[0].y;
    const float dx2 = c[2].x - c[0].x, dy2 = c[2].y - c[0].y;
    const float det = dx2 * dy1 - dx1 * dy2;
    if (det == 0.0f) return false;

    auto gradient = [&](float a0, float a1, float a2, float& stepX, float& stepY) {
        const float d1 = a1 - a0, d2 = a2 - a0;
        stepX = (d2 * dy1 - d1 * dy2) / det;
        stepY = (d1 * dx2 - d2 * dx1) / det;
    };
    gradient(c[0].invZ, c[1].invZ, c[2].invZ, rc.invZStepX, rc.invZStepY);
    if (Attrs & kSpanTexture) {
        gradient(c[0].uOverZ, c[1].uOverZ, c[2].uOverZ, rc.uOverZStepX, rc.uOverZStepY);
        gradient(c[0].vOverZ, c[1].vOverZ, c[2].vOverZ, rc.vOverZStepX, rc.vOverZStepY);
    }
    if (Attrs & kSpanShade)
        gradient(c[0].shade, c[1].shade, c[2].shade, rc.shadeStepX, rc.shadeStepY);

    t.s01 = t.s02 = t.s12 = 0.0f;
    if (c[1].y > c[0].y) t.s01 = dx1 / dy1;
    if (c[2].y > c[0].y) t.s02 = dx2 / dy2;
    if (c[2].y > c[1].y) t.s12 = (c[2].x - c[1].x) / (c[2].y - c[1].y);

    if (c[1].y == c[2].y)
        t.longEdgeRight = c[2].x > c[1].x;
    else if (c[0].y == c[1].y)
        t.longEdgeRight = c[0].x > c[1].x;
    else
        t.longEdgeRight = t.s02 > t.s01;
    return true;
}

namespace triangledetail {

// The left edge starts at corner k with the given slope, carrying every attribute.
template <unsigned Attrs>
void startLeftEdge(RenderContext& rc, const TriangleCorner& k, float slope, float pre) {
    rc.leftSlope = slope;
    rc.leftX = k.x + pre * slope;
    rc.leftInvZStep = slope * rc.invZStepX + rc.invZStepY;
    rc.leftInvZ = k.invZ + pre * rc.leftInvZStep;
    if (Attrs & kSpanTexture) {
        rc.leftUOverZStep = slope * rc.uOverZStepX + rc.uOverZStepY;
        rc.leftVOverZStep = slope * rc.vOverZStepX + rc.vOverZStepY;
        rc.leftUOverZ = k.uOverZ + pre * rc.leftUOverZStep;
        rc.leftVOverZ = k.vOverZ + pre * rc.leftVOverZStep;
    }
    if (Attrs & kSpanShade) {
        rc.leftShadeStep = slope * rc.shadeStepX + rc.shadeStepY;
        rc.leftShade = k.shade + pre * rc.leftShadeStep;
    }
}

inline void startRightEdge(RenderContext& rc, const TriangleCorner& k, float slope, float pre) {
    rc.rightSlope = slope;
    rc.rightX = k.x + pre * slope;
}

} // namespace triangledetail

// Walks the upper half (rows row0 .. row1) and the lower half (row1 .. row2), calling
// span(firstRow, lastRow) for each half that has rows; the span covers rows firstRow + 1 to
// lastRow. The long edge carries on across both halves with the values the first call left in
// the span state.
template <unsigned Attrs, class Span>
void walkTriangle(RenderContext& rc, const TriangleSetup& t, Prestep form, Span&& span) {
    using namespace triangledetail;
    const TriangleCorner* c = t.c;
    const float pre0 = prestep(form, c[0].y, t.row[0]);
    const float pre1 = prestep(form, c[1].y, t.row[1]);
    if (!t.longEdgeRight) {
        startLeftEdge<Attrs>(rc, c[0], t.s02, pre0);
        if (t.row[0] < t.row[1]) {
            startRightEdge(rc, c[0], t.s01, pre0);
            span(t.row[0], t.row[1]);
        }
        if (t.row[1] < t.row[2]) {
            startRightEdge(rc, c[1], t.s12, pre1);
            span(t.row[1], t.row[2]);
        }
    } else {
        startRightEdge(rc, c[0], t.s02, pre0);
        if (t.row[0] < t.row[1]) {
            startLeftEdge<Attrs>(rc, c[0], t.s01, pre0);
            span(t.row[0], t.row[1]);
        }
        if (t.row[1] < t.row[2]) {
            startLeftEdge<Attrs>(rc, c[1], t.s12, pre1);
            span(t.row[1], t.row[2]);
        }
    }
}

// The fan triangles (0, i, i + 1) of a clipped polygon of n corners, each projected and
// facing-tested, given its attributes by corners(i, c), set up and handed to
// draw(i, setup). A triangle that fails the facing test ends the fan: the face turns away
// and nothing more of it is drawn; then false is returned. Degenerate triangles are passed
// over.
template <unsigned Attrs, class Corners, class Draw>
bool drawFan(RenderContext& rc, int n, Corners&& corners, Draw&& draw) {
    for (int i = 1; i <= n - 2; ++i) {
        TriangleCorner c[3];
        if (!projectFanTriangle(rc, i, c)) return false;
        corners(i, c);
        TriangleSetup setup;
        if (!setupTriangle<Attrs>(rc, c, setup)) continue;
        draw(i, setup);
    }
    return true;
}

// Advances both edges and the left-edge attributes the renderer interpolates by one row.
template <unsigned Attrs> void advanceEdges(RenderContext& rc) {
    rc.leftX += rc.leftSlope;
    rc.rightX += rc.rightSlope;
    rc.leftInvZ += rc.leftInvZStep;
    if (Attrs & kSpanTexture) {
        rc.leftUOverZ += rc.leftUOverZStep;
        rc.leftVOverZ += rc.leftVOverZStep;
    }
    if (Attrs & kSpanShade) rc.leftShade += rc.leftShadeStep;
}

// Limits a half's rows r + 1 .. rEnd to the frame's lines. Rows above the frame are stepped
// over one at a time (the attributes must reach the first visible line exactly as the walk
// would carry them), until r is -1, so that line 0 is the first drawn; rows below the last
// line are not visited. This is the whole effect of the span functions' per-pixel index test
// too: a pixel index leaves the frame exactly on the lines above 0 and below the last. A half
// reaching implausibly far above the frame can only come from degenerate coordinates and is
// not drawn; returns false then.
constexpr int kMaxRowsSkipped = 1 << 20;
template <unsigned Attrs> bool enterFrameRows(RenderContext& rc, int& r, int& rEnd) {
    if (rEnd >= rc.screenHeight) rEnd = rc.screenHeight - 1;
    if (r < -1 && static_cast<long long>(-1) - r > kMaxRowsSkipped) return false;
    while (r < -1 && r < rEnd) {
        advanceEdges<Attrs>(rc);
        ++r;
    }
    return true;
}

// The columns of one line: a = trunc(leftX), b = trunc(rightX), each held to 0 .. limit.
inline void spanColumns(const RenderContext& rc, int limit, int& a, int& b) {
    a = truncToInt(rc.leftX);
    b = truncToInt(rc.rightX);
    a = a <= 0 ? 0 : (a >= limit ? limit : a);
    b = b <= 0 ? 0 : (b >= limit ? limit : b);
}

// Whether this render state draws frame line `line`: one of its own row bands. The lines of
// the others are stepped over with the same edge steps, so the edges reach every line with
// the values a single state drawing them all would carry.
inline bool drawsLine(const RenderContext& rc, int line) {
    return ownsLine(rc.rowBand, rc.rowBands, line);
}

// A span loop's line that another state draws: its edges are stepped as a drawn line's are,
// and true tells the loop to go on to the next line.
template <unsigned Attrs> inline bool skipsLine(RenderContext& rc, int line) {
    if (drawsLine(rc, line)) return false;
    advanceEdges<Attrs>(rc);
    return true;
}
