// triangle.h: triangle set-up and the walk down its two halves, shared by every renderer.
// The set-up sorts the corners by screen y, rejects triangles that cover no row or column,
// computes the attribute gradients and edge slopes and decides on which side the long edge
// lies; the walk sets up the left and right edges of each half and hands its rows to the
// renderer's own span function. Attributes are 1/z and three values divided by z (texture
// u, texture v, shade); a renderer that needs fewer leaves the others at 0.
#pragma once

#include <climits>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif
#include <utility>

#include "raster/render_context.h"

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

struct TriangleCorner {
    float x, y;   // screen position, already shifted by 0.5
    float invZ;   // 1 / view-space z
    float uOverZ; // attribute slots; their meaning is the renderer's
    float vOverZ;
    float shade;
};

// How the distance from a corner down to the first sampled row is formed. Both are
// (row + 1) - y in exact arithmetic, but they round differently in single precision, and
// each renderer family is defined with its own.
enum class Prestep {
    Fraction, // 1 - (y - row)
    Row,      // (row + 1) - y
};

struct TriangleSetup {
    TriangleCorner c[3]; // sorted by y, top first
    int row[3];          // truncated y of each corner
    float s01, s02, s12; // x per row along the edges (valid where the edge has height)
    bool longEdgeRight;  // the edge from the top to the bottom corner lies on the right
};

// Sorts and tests the triangle and writes the per-pixel and per-row steps into the render
// context. Returns false when the triangle covers no row or column or is degenerate.
inline bool setupTriangle(const TriangleCorner* in, TriangleSetup& t) {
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

    RenderContext& rc = renderContext;
    auto gradient = [&](float a0, float a1, float a2, float& stepX, float& stepY) {
        const float d1 = a1 - a0, d2 = a2 - a0;
        stepX = (d2 * dy1 - d1 * dy2) / det;
        stepY = (d1 * dx2 - d2 * dx1) / det;
    };
    gradient(c[0].invZ, c[1].invZ, c[2].invZ, rc.invZStepX, rc.invZStepY);
    gradient(c[0].uOverZ, c[1].uOverZ, c[2].uOverZ, rc.uOverZStepX, rc.uOverZStepY);
    gradient(c[0].vOverZ, c[1].vOverZ, c[2].vOverZ, rc.vOverZStepX, rc.vOverZStepY);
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

inline float prestep(Prestep form, float y, int row) {
    const float r = static_cast<float>(row);
    return form == Prestep::Fraction ? 1.0f - (y - r) : (r + 1.0f) - y;
}

// The left edge starts at corner k with the given slope, carrying every attribute.
inline void startLeftEdge(const TriangleCorner& k, float slope, float pre) {
    RenderContext& rc = renderContext;
    rc.leftSlope = slope;
    rc.leftInvZStep = slope * rc.invZStepX + rc.invZStepY;
    rc.leftUOverZStep = slope * rc.uOverZStepX + rc.uOverZStepY;
    rc.leftVOverZStep = slope * rc.vOverZStepX + rc.vOverZStepY;
    rc.leftShadeStep = slope * rc.shadeStepX + rc.shadeStepY;
    rc.leftX = k.x + pre * slope;
    rc.leftInvZ = k.invZ + pre * rc.leftInvZStep;
    rc.leftUOverZ = k.uOverZ + pre * rc.leftUOverZStep;
    rc.leftVOverZ = k.vOverZ + pre * rc.leftVOverZStep;
    rc.leftShade = k.shade + pre * rc.leftShadeStep;
}

inline void startRightEdge(const TriangleCorner& k, float slope, float pre) {
    RenderContext& rc = renderContext;
    rc.rightSlope = slope;
    rc.rightX = k.x + pre * slope;
}

} // namespace triangledetail

// Walks the upper half (rows row0 .. row1) and the lower half (row1 .. row2), calling
// span(firstRow, lastRow) for each half that has rows. The long edge carries on across
// both halves with the values the first call left in the span state.
template <class Span> void walkTriangle(const TriangleSetup& t, Prestep form, Span&& span) {
    using namespace triangledetail;
    const TriangleCorner* c = t.c;
    const float pre0 = prestep(form, c[0].y, t.row[0]);
    const float pre1 = prestep(form, c[1].y, t.row[1]);
    if (!t.longEdgeRight) {
        startLeftEdge(c[0], t.s02, pre0);
        if (t.row[0] < t.row[1]) {
            startRightEdge(c[0], t.s01, pre0);
            span(t.row[0], t.row[1]);
        }
        if (t.row[1] < t.row[2]) {
            startRightEdge(c[1], t.s12, pre1);
            span(t.row[1], t.row[2]);
        }
    } else {
        startRightEdge(c[0], t.s02, pre0);
        if (t.row[0] < t.row[1]) {
            startLeftEdge(c[0], t.s01, pre0);
            span(t.row[0], t.row[1]);
        }
        if (t.row[1] < t.row[2]) {
            startLeftEdge(c[1], t.s12, pre1);
            span(t.row[1], t.row[2]);
        }
    }
}

// Advances both edges and every left-edge attribute by one row.
inline void advanceEdges() {
    RenderContext& rc = renderContext;
    rc.leftX += rc.leftSlope;
    rc.rightX += rc.rightSlope;
    rc.leftInvZ += rc.leftInvZStep;
    rc.leftUOverZ += rc.leftUOverZStep;
    rc.leftVOverZ += rc.leftVOverZStep;
    rc.leftShade += rc.leftShadeStep;
}

// Rows above the frame are stepped over one at a time (the attributes must reach the
// first visible row exactly as the walk would carry them), down to row -1. A triangle
// reaching implausibly far above the frame can only come from degenerate coordinates and is
// not drawn; returns false then.
constexpr int kMaxRowsSkipped = 1 << 20;
inline bool skipRowsAbove(int& r, int rEnd) {
    if (r < -1 && static_cast<long long>(-1) - r > kMaxRowsSkipped) return false;
    while (r < -1 && r < rEnd) {
        advanceEdges();
        ++r;
    }
    return true;
}
