// vertex_projection.cpp: one frustum test and one projection per vertex of the mesh being
// drawn; faces wholly inside the frustum take their corners from here.
#include "raster/vertex_projection.h"

#include <cfloat>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/clip_shadow.h"
#include "raster/clip_stage.h"
#include "raster/render_context.h"
#include "platform/parallel_passes.h"

namespace {

// The frustum planes and the projection's constants, held in a copy of their own: the stores
// of a pass could otherwise alias them. The distances are the clip stages' own, the projection that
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

#if defined(__SSE2__)
// Four points at once, by the very operations of project in the same order (single-precision
// products, sums, differences and true divisions, each rounded as its scalar form is): the
// same inside flags and the same screen bits. As there, a point outside keeps the screen
// position it had.
// Lanes not set in `valid` are outside whatever their point.
void projectFour(const PointProjection& pr, const __m128 x, const __m128 y, const __m128 z,
                 __m128 valid, uint8_t* inside, float* screen) {
    const __m128 zero = _mm_setzero_ps();
    __m128 in = _mm_and_ps(valid, _mm_cmpge_ps(_mm_sub_ps(_mm_set1_ps(pr.planes[0][3]), z), zero));
    in = _mm_and_ps(in, _mm_cmpge_ps(_mm_add_ps(_mm_set1_ps(pr.planes[1][3]), z), zero));
    for (int p = 2; p < 6; ++p) {
        const float* q = pr.planes[p];
        const __m128 dot = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(q[0]), x), _mm_mul_ps(_mm_set1_ps(q[1]), y)),
            _mm_mul_ps(_mm_set1_ps(q[2]), z));
        in = _mm_and_ps(in, _mm_cmpge_ps(_mm_sub_ps(_mm_set1_ps(q[3]), dot), zero));
    }
    const int mask = _mm_movemask_ps(in);
    for (int lane = 0; lane < 4; ++lane) inside[lane] = static_cast<uint8_t>((mask >> lane) & 1);
    if (mask == 0) return;
    const __m128 one = _mm_set1_ps(1.0f), w2 = _mm_set1_ps(pr.w2);
    const __m128 scaled = _mm_mul_ps(_mm_set1_ps(pr.scale), z);
    alignas(16) float sx[4], sy[4], iz[4];
    _mm_store_ps(sx, _mm_mul_ps(w2, _mm_sub_ps(one, _mm_div_ps(x, scaled))));
    _mm_store_ps(sy, _mm_add_ps(_mm_set1_ps(pr.h2), _mm_mul_ps(w2, _mm_div_ps(y, scaled))));
    _mm_store_ps(iz, _mm_div_ps(one, z));
    for (int lane = 0; lane < 4; ++lane) {
        if (!((mask >> lane) & 1)) continue;
        float* out = screen + 3 * lane;
        out[0] = sx[lane];
        out[1] = sy[lane];
        out[2] = iz[lane];
    }
}
#endif

// Vertices first .. end - 1 of a view-space array (3 floats each) into inside and screen,
// four at a time where the machine has SSE2 and the rest one by one.
void projectRange(const PointProjection& pr, const float* view, size_t first, size_t end,
                  uint8_t* inside, float* screen, bool wide) {
    size_t i = first;
#if defined(__SSE2__)
    for (; wide && i + 4 <= end; i += 4) {
        const float* v = view + 3 * i;
        projectFour(pr, _mm_setr_ps(v[0], v[3], v[6], v[9]), _mm_setr_ps(v[1], v[4], v[7], v[10]),
                    _mm_setr_ps(v[2], v[5], v[8], v[11]), _mm_castsi128_ps(_mm_set1_epi32(-1)),
                    inside + i, screen + 3 * i);
    }
#else
    (void)wide;
#endif
    for (; i < end; ++i) {
        const float* v = view + 3 * i;
        inside[i] = pr.project(v[0], v[1], v[2], screen + 3 * i);
    }
}

// The shadows of vertices first .. end - 1 on the plane { q : normal . q = distance }, cast
// along light, into inside and screen: shadowPoint's operations in its order, four vertices at
// a time where the machine has SSE2, then projected as above.
void projectShadowRange(const PointProjection& pr, const float* view, size_t first, size_t end,
                        const float* normal, float distance, const float* light, uint8_t* inside,
                        float* screen, bool wide) {
    size_t i = first;
#if defined(__SSE2__)
    // The steps along the light, as shadowPoint makes them for every vertex.
    const __m128 step[3] = {_mm_set1_ps(kShadowLineLength * light[0]),
                            _mm_set1_ps(kShadowLineLength * light[1]),
                            _mm_set1_ps(kShadowLineLength * light[2])};
    const __m128 n[3] = {_mm_set1_ps(normal[0]), _mm_set1_ps(normal[1]), _mm_set1_ps(normal[2])};
    const __m128 d = _mm_set1_ps(distance);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 largest = _mm_set1_ps(FLT_MAX);
    for (; wide && i + 4 <= end; i += 4) {
        const float* v = view + 3 * i;
        const __m128 p[3] = {_mm_setr_ps(v[0], v[3], v[6], v[9]),
                             _mm_setr_ps(v[1], v[4], v[7], v[10]),
                             _mm_setr_ps(v[2], v[5], v[8], v[11])};
        __m128 q[3];
        for (int c = 0; c < 3; ++c) q[c] = _mm_sub_ps(p[c], step[c]);
        const __m128 ep =
            _mm_sub_ps(d, _mm_add_ps(_mm_add_ps(_mm_mul_ps(n[0], p[0]), _mm_mul_ps(n[1], p[1])),
                                     _mm_mul_ps(n[2], p[2])));
        const __m128 eq =
            _mm_sub_ps(d, _mm_add_ps(_mm_add_ps(_mm_mul_ps(n[0], q[0]), _mm_mul_ps(n[1], q[1])),
                                     _mm_mul_ps(n[2], q[2])));
        __m128 valid = _mm_cmpneq_ps(ep, eq);
        const __m128 t = _mm_div_ps(ep, _mm_sub_ps(ep, eq));
        __m128 out[3];
        for (int c = 0; c < 3; ++c) {
            out[c] = _mm_add_ps(p[c], _mm_mul_ps(t, _mm_sub_ps(q[c], p[c])));
            valid = _mm_and_ps(valid, _mm_cmple_ps(_mm_and_ps(out[c], magnitude), largest));
        }
        projectFour(pr, out[0], out[1], out[2], valid, inside + i, screen + 3 * i);
    }
#else
    (void)wide;
#endif
    for (; i < end; ++i) {
        float point[3];
        inside[i] = shadowPoint(view + 3 * i, normal, distance, light, point)
                        ? pr.project(point[0], point[1], point[2], screen + 3 * i)
                        : 0;
    }
}

// Grows a pass's storage to the largest mesh once; nothing is allocated in later frames.
void reserve(std::vector<uint8_t>& inside, std::vector<float>& screen, size_t count) {
    if (inside.size() < count) {
        inside.resize(count);
        screen.resize(3 * count);
    }
}

// One pass's inputs and outputs; a chunk of vertices reads and writes only its own.
struct ProjectionPass {
    PointProjection projection;
    const float* viewVertices;
    uint8_t* inside;
    float* screen;
    float light[3], normal[3], planeDistance;
};

// Each chunk takes its own copy of the pass, so that its stores cannot alias the constants.
void projectChunk(void* context, int, size_t first, size_t end) {
    const ProjectionPass pass = *static_cast<const ProjectionPass*>(context);
    projectRange(pass.projection, pass.viewVertices, first, end, pass.inside, pass.screen, true);
}

void projectShadowChunk(void* context, int, size_t first, size_t end) {
    const ProjectionPass pass = *static_cast<const ProjectionPass*>(context);
    projectShadowRange(pass.projection, pass.viewVertices, first, end, pass.normal,
                       pass.planeDistance, pass.light, pass.inside, pass.screen, true);
}

// The pass of the mesh's own vertices, into the render state's storage grown to count.
ProjectionPass meshPass(RenderContext& rc, const float* viewVertices, size_t count) {
    reserve(rc.vertexInside, rc.vertexScreen, count);
    return ProjectionPass{PointProjection(rc),
                          viewVertices,
                          rc.vertexInside.data(),
                          rc.vertexScreen.data(),
                          {},
                          {},
                          0.0f};
}

// The pass of the vertices' shadows on the plane, likewise.
ProjectionPass shadowPass(RenderContext& rc, const float* viewVertices, size_t count,
                          const float* planeNormal, float planeDistance) {
    reserve(rc.shadowVertexInside, rc.shadowVertexScreen, count);
    return ProjectionPass{
        PointProjection(rc),
        viewVertices,
        rc.shadowVertexInside.data(),
        rc.shadowVertexScreen.data(),
        {rc.lightDirectionView[0], rc.lightDirectionView[1], rc.lightDirectionView[2]},
        {planeNormal[0], planeNormal[1], planeNormal[2]},
        planeDistance};
}

} // namespace

ProjectedVertices projectMeshVertices(RenderContext& rc, const float* viewVertices, size_t count) {
    ProjectionPass pass = meshPass(rc, viewVertices, count);
    runChunks(count, chunksFor(count), &projectChunk, &pass);
    return ProjectedVertices{pass.inside, pass.screen};
}

ProjectedVertices projectShadowVertices(RenderContext& rc, const float* viewVertices, size_t count,
                                        const float* planeNormal, float planeDistance) {
    ProjectionPass pass = shadowPass(rc, viewVertices, count, planeNormal, planeDistance);
    runChunks(count, chunksFor(count), &projectShadowChunk, &pass);
    return ProjectedVertices{pass.inside, pass.screen};
}

namespace {

// Both projections of a chunk of vertices, in one pass over them.
struct BothPasses {
    ProjectionPass* mesh;
    ProjectionPass* shadow;
};

void projectBothChunk(void* context, int chunk, size_t first, size_t end) {
    const BothPasses& both = *static_cast<const BothPasses*>(context);
    projectChunk(both.mesh, chunk, first, end);
    projectShadowChunk(both.shadow, chunk, first, end);
}

} // namespace

ProjectedVertices projectMeshAndShadowVertices(RenderContext& rc, const float* viewVertices,
                                               size_t count, const float* planeNormal,
                                               float planeDistance, ProjectedVertices& shadow) {
    ProjectionPass mesh = meshPass(rc, viewVertices, count);
    ProjectionPass shadows = shadowPass(rc, viewVertices, count, planeNormal, planeDistance);
    BothPasses both{&mesh, &shadows};
    runChunks(count, chunksFor(count), &projectBothChunk, &both);
    shadow = ProjectedVertices{shadows.inside, shadows.screen};
    return ProjectedVertices{mesh.inside, mesh.screen};
}

void projectVertexRange(const RenderContext& rc, const float* viewVertices, size_t count,
                        uint8_t* inside, float* screen, bool fourAtOnce) {
    projectRange(PointProjection(rc), viewVertices, 0, count, inside, screen, fourAtOnce);
}

void projectShadowVertexRange(const RenderContext& rc, const float* viewVertices, size_t count,
                              const float* planeNormal, float planeDistance, uint8_t* inside,
                              float* screen, bool fourAtOnce) {
    const float light[3] = {rc.lightDirectionView[0], rc.lightDirectionView[1],
                            rc.lightDirectionView[2]};
    projectShadowRange(PointProjection(rc), viewVertices, 0, count, planeNormal, planeDistance,
                       light, inside, screen, fourAtOnce);
}
