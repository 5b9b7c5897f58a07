// test_vertex_projection.cpp: the vertex projection four at a time gives the very bits of the
// one-by-one form, on ordinary, random-bit, non-finite, huge, denormal and on-the-plane points,
// and the frustum test keeps a point that lies exactly on a plane.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "raster/render_context.h"
#include "raster/vertex_projection.h"

namespace {

constexpr float kHalfRoot2 = 0.70710678f;

// A 90-degree view along -z, near plane at z = -1 and far at z = -5000, as the viewer sets one
// up: near and far read only d, the side planes are (nx, ny, nz, d).
void setViewFrustum(RenderContext& rc) {
    const float planes[6][4] = {
        {0, 0, 0, -1.0f},
        {0, 0, 0, 5000.0f},
        {-kHalfRoot2, 0, kHalfRoot2, 0},
        {kHalfRoot2, 0, kHalfRoot2, 0},
        {0, -kHalfRoot2, kHalfRoot2, 0},
        {0, kHalfRoot2, kHalfRoot2, 0},
    };
    std::memcpy(rc.frustumPlanes, planes, sizeof planes);
    rc.screenWidth = 640;
    rc.screenHeight = 480;
    rc.projectionScale = 1.0f;
}

float fromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

struct Projection {
    std::vector<uint8_t> inside;
    std::vector<uint32_t> screen; // as bits, so that NaN compares by its bits too
};

// The shadows' plane and light when set, else the points themselves.
struct ShadowPlane {
    bool on = false;
    float normal[3] = {0, 1, 0};
    float distance = 0;
};

// Both forms over the same points, each from the same starting screen bits (a point outside
// keeps them).
void projectBoth(const RenderContext& rc, const std::vector<float>& points, Projection& one,
                 Projection& four, const ShadowPlane& shadow) {
    const size_t n = points.size() / 3;
    std::vector<float> screenOne(3 * n), screenFour(3 * n);
    for (size_t i = 0; i < 3 * n; ++i) screenOne[i] = screenFour[i] = fromBits(0x7fc00000u + i);
    one.inside.assign(n, 7);
    four.inside.assign(n, 7);
    if (shadow.on) {
        projectShadowVertexRange(rc, points.data(), n, shadow.normal, shadow.distance,
                                 one.inside.data(), screenOne.data(), false);
        projectShadowVertexRange(rc, points.data(), n, shadow.normal, shadow.distance,
                                 four.inside.data(), screenFour.data(), true);
    } else {
        projectVertexRange(rc, points.data(), n, one.inside.data(), screenOne.data(), false);
        projectVertexRange(rc, points.data(), n, four.inside.data(), screenFour.data(), true);
    }
    one.screen.resize(3 * n);
    four.screen.resize(3 * n);
    std::memcpy(one.screen.data(), screenOne.data(), 3 * n * sizeof(float));
    std::memcpy(four.screen.data(), screenFour.data(), 3 * n * sizeof(float));
}

void expectSameBits(const RenderContext& rc, const std::vector<float>& points, const char* what,
                    const ShadowPlane& shadow = ShadowPlane{}) {
    Projection one, four;
    projectBoth(rc, points, one, four, shadow);
    for (size_t i = 0; i < one.inside.size(); ++i) {
        ASSERT_EQ(one.inside[i], four.inside[i])
            << what << ": point " << i << " (" << points[3 * i] << ", " << points[3 * i + 1] << ", "
            << points[3 * i + 2] << ")";
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(one.screen[3 * i + c], four.screen[3 * i + c])
                << what << ": point " << i << ", screen value " << c;
    }
}

} // namespace

TEST(VertexProjection, FourAtOnceGivesTheBitsOfOneByOne) {
    RenderContext rc;
    setViewFrustum(rc);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float specials[] = {0.0f,   -0.0f,    1.0f,     -1.0f,    inf,       -inf,     nan,
                              1e-40f, -1e-40f,  FLT_MIN,  -FLT_MIN, FLT_MAX,   -FLT_MAX, 1e30f,
                              -1e30f, -5000.0f, -4999.9f, -1.0f,    -0.99999f, 3e-39f,   -7e-45f};
    // Every special in every coordinate: 21^3 points (a count that is not a multiple of four,
    // so the last ones go one by one).
    std::vector<float> grid;
    for (float x : specials)
        for (float y : specials)
            for (float z : specials) grid.insert(grid.end(), {x, y, z});
    expectSameBits(rc, grid, "specials");

    // Points in and around the frustum, and points of random bits (NaN payloads, denormals,
    // infinities and huge values among them).
    uint32_t seed = 4242;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    std::vector<float> around, random;
    for (int i = 0; i < 20000; ++i) {
        const float z = -static_cast<float>(next() % 6000000) / 1000.0f;
        const float spread = 1.2f * (z < 0 ? -z : 1.0f);
        auto coordinate = [&] {
            return spread * (static_cast<float>(next() % 2000001) / 1000000.0f - 1.0f);
        };
        around.insert(around.end(), {coordinate(), coordinate(), z});
        random.insert(random.end(), {fromBits(next()), fromBits(next()), fromBits(next())});
    }
    expectSameBits(rc, around, "around the frustum");
    expectSameBits(rc, random, "random bits");

    // Points exactly on a plane: x = -z lies on the right plane, y = z on the bottom one and
    // y = -z on the top one, z = -1 on the near plane and z = -5000 on the far one; and a step
    // of one ulp either side.
    std::vector<float> onPlanes;
    for (int i = 1; i <= 4001; ++i) {
        const float z = -static_cast<float>(i) * 1.25f;
        const float up = std::nextafter(-z, inf), down = std::nextafter(-z, -inf);
        onPlanes.insert(onPlanes.end(), {-z, 0, z, up, 0, z, down, 0, z, 0, z, z, 0, -z, z});
    }
    for (float z : {-1.0f, -5000.0f})
        for (float step : {std::nextafter(z, inf), z, std::nextafter(z, -inf)})
            onPlanes.insert(onPlanes.end(), {0.0f, 0.0f, step});
    expectSameBits(rc, onPlanes, "on the planes");

    // A frustum of random planes, so that no coefficient is zero.
    for (int p = 2; p < 6; ++p)
        for (int c = 0; c < 4; ++c)
            rc.frustumPlanes[p][c] = static_cast<float>(next() % 2001) / 1000.0f - 1.0f;
    rc.projectionScale = 1.7320508f;
    rc.screenWidth = 1919;
    rc.screenHeight = 1079;
    expectSameBits(rc, around, "random planes");
    expectSameBits(rc, random, "random planes, random bits");
    // Points solved onto one random plane, the others letting every point through, and stepped
    // a few ulps along z either side: which side they fall on depends on every rounding of the
    // distance, in its order.
    for (int p = 2; p < 6; ++p) {
        RenderContext one = rc;
        for (int o = 0; o < 6; ++o) {
            if (o == p) continue;
            const float open[4] = {0, 0, 0, o < 2 ? 1e30f : 1.0f};
            std::memcpy(one.frustumPlanes[o], open, sizeof open);
        }
        const float* q = one.frustumPlanes[p];
        if (q[2] == 0.0f) continue;
        std::vector<float> onPlane;
        for (int i = 0; i < 4000; ++i) {
            const float x = static_cast<float>(next() % 200001) / 1000.0f - 100.0f;
            const float y = static_cast<float>(next() % 200001) / 1000.0f - 100.0f;
            float z = (q[3] - q[0] * x - q[1] * y) / q[2];
            for (int step = 0; step < static_cast<int>(next() % 4); ++step)
                z = std::nextafter(z, (next() & 1) ? inf : -inf);
            onPlane.insert(onPlane.end(), {x, y, z});
        }
        expectSameBits(one, onPlane, "points on a random plane");
    }
}

TEST(VertexProjection, PointsOnAPlaneAreInsideAndOneStepBeyondAreNot) {
    // The distance to a plane must be 0 or more: 0 on the near plane (d - z = -1 - (-1)), on the
    // far one (d + z = 5000 - 5000) and on the right one (x = -z gives 0 - (h x + h z) = 0
    // exactly), negative one float step beyond.
    RenderContext rc;
    setViewFrustum(rc);
    const float inf = std::numeric_limits<float>::infinity();
    const float points[] = {
        0, 0, -1.0f, 0, 0, std::nextafter(-1.0f, inf), 0, 0, -5000.0f, 0, 0,
        std::nextafter(-5000.0f, -inf), 10.0f, 0, -10.0f, std::nextafter(10.0f, inf), 0, -10.0f,
        // The screen of (0, 0, -2): w2 (1 - 0) = 320, h2 + w2 * (0 / -2) = 240, 1/z = -0.5.
        0, 0, -2.0f};
    const uint8_t expected[] = {1, 0, 1, 0, 1, 0, 1};
    for (bool four : {false, true}) {
        uint8_t inside[8] = {};
        float screen[24] = {};
        projectVertexRange(rc, points, 7, inside, screen, four);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(inside[i], expected[i]) << "point " << i << ", " << four;
        EXPECT_EQ(screen[18], 320.0f);
        EXPECT_EQ(screen[19], 240.0f);
        EXPECT_EQ(screen[20], -0.5f);
    }
}

TEST(VertexProjection, ShadowsFourAtOnceGiveTheBitsOfOneByOne) {
    RenderContext rc;
    setViewFrustum(rc);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    std::vector<float> around, random, specials;
    for (int i = 0; i < 20000; ++i) {
        const float z = -static_cast<float>(next() % 600000) / 100.0f;
        auto coordinate = [&] {
            return (z < 0 ? -z : 1.0f) * (static_cast<float>(next() % 2001) / 1000.0f - 1.0f);
        };
        around.insert(around.end(), {coordinate(), coordinate(), z});
        random.insert(random.end(), {fromBits(next()), fromBits(next()), fromBits(next())});
    }
    const float values[] = {0.0f, -0.0f, 1.0f, -100.0f, inf, -inf, nan, 1e-40f, FLT_MAX, -1e30f};
    for (float x : values)
        for (float y : values)
            for (float z : values) specials.insert(specials.end(), {x, y, z});
    // The light: down and away, along the plane (no shadow point: its two distances are equal),
    // and of huge and denormal lengths; the plane: the world's floor seen from above, tilted.
    struct Case {
        float light[3];
        float normal[3];
        float distance;
    };
    const Case cases[] = {
        {{-0.3f, -0.9f, -0.2f}, {0.0f, 0.98f, 0.2f}, -40.0f},
        {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, -40.0f},
        {{0.5f, -0.5f, 0.7f}, {0.3f, 0.9f, -0.3f}, 12.5f},
        {{1e30f, -1e30f, 0.0f}, {0.0f, 1.0f, 0.0f}, -1.0f},
        {{1e-40f, -1e-39f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        std::memcpy(rc.lightDirectionView, c.light, sizeof c.light);
        ShadowPlane shadow;
        shadow.on = true;
        std::memcpy(shadow.normal, c.normal, sizeof c.normal);
        shadow.distance = c.distance;
        expectSameBits(rc, around, "shadows around the frustum", shadow);
        expectSameBits(rc, random, "shadows of random bits", shadow);
        expectSameBits(rc, specials, "shadows of specials", shadow);
    }
}
