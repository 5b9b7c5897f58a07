// clip_stage.h: the Sutherland-Hodgman pass against one plane, written once for all three
// clipping families. A family differs only in the attributes it carries and in how its
// near stage computes the cut; the polygon lives in the render context's clip arrays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/face_inputs.h"
#include "raster/render_context.h"

// Attributes carried besides x, y and z.
enum ClipAttributes : unsigned {
    kClipPositionOnly = 0,
    kClipTexture = 1, // clipU, clipV
    kClipShade = 2,   // clipShade
};

enum class ClipPlane { Near, Far, Side };

// How far a point lies inside a stage's plane (negative: outside). For Near and Far only
// plane[3] counts (see clipStage); for Side the plane is (nx, ny, nz, d).
template <ClipPlane Kind>
inline float planeDistance(const float* plane, float x, float y, float z) {
    if (Kind == ClipPlane::Near) return plane[3] - z;
    if (Kind == ClipPlane::Far) return plane[3] + z;
    return plane[3] - (plane[0] * x + plane[1] * y + plane[2] * z);
}

// A convex face of up to four corners leaves at most ten vertices; a non-convex one could
// leave more, so every stage stops appending at this bound, which is also what the SVG
// writer's point arrays hold.
constexpr int kMaxClippedVertices = 12;

namespace clipdetail {

template <unsigned Attrs> struct WorkPolygon {
    float x[kClipCapacity], y[kClipCapacity], z[kClipCapacity];
    float u[kClipCapacity], v[kClipCapacity], shade[kClipCapacity];
};

template <unsigned Attrs>
inline void appendVertex(WorkPolygon<Attrs>& w, int o, const RenderContext& rc, int i) {
    w.x[o] = rc.clipX[i];
    w.y[o] = rc.clipY[i];
    w.z[o] = rc.clipZ[i];
    if (Attrs & kClipTexture) {
        w.u[o] = rc.clipU[i];
        w.v[o] = rc.clipV[i];
    }
    if (Attrs & kClipShade) w.shade[o] = rc.clipShade[i];
}

template <unsigned Attrs>
inline void appendCut(WorkPolygon<Attrs>& w, int o, const RenderContext& rc, int i, int j,
                      float t) {
    w.x[o] = rc.clipX[i] + t * (rc.clipX[j] - rc.clipX[i]);
    w.y[o] = rc.clipY[i] + t * (rc.clipY[j] - rc.clipY[i]);
    w.z[o] = rc.clipZ[i] + t * (rc.clipZ[j] - rc.clipZ[i]);
    if (Attrs & kClipTexture) {
        w.u[o] = rc.clipU[i] + t * (rc.clipU[j] - rc.clipU[i]);
        w.v[o] = rc.clipV[i] + t * (rc.clipV[j] - rc.clipV[i]);
    }
    if (Attrs & kClipShade) w.shade[o] = rc.clipShade[i] + t * (rc.clipShade[j] - rc.clipShade[i]);
}

} // namespace clipdetail

// One pass against one plane. For Near and Far, plane[3] is the d of that plane (minus the
// near distance, resp. the far distance); for Side, plane is (nx, ny, nz, d). Near and far
// first answer the cases where the polygon lies wholly on one side. With cutFromZ the near
// cut is (a - zi) / (zj - zi) instead of di / (di - dj).
template <unsigned Attrs, ClipPlane Kind, bool CutFromZ = false>
int clipStage(RenderContext& rc, int count, const float* plane) {
    const float d = plane[3];
    if (Kind == ClipPlane::Near || Kind == ClipPlane::Far) {
        bool allOut = true, allIn = true;
        for (int i = 0; i < count; ++i) {
            const float z = rc.clipZ[i];
            if (Kind == ClipPlane::Near) {
                allOut = allOut && z > d;
                allIn = allIn && z < d;
            } else {
                allOut = allOut && z < -d;
                allIn = allIn && z > -d;
            }
        }
        if (allOut) return 0;
        if (allIn) return count;
    }

    float dist[kClipCapacity];
    bool allInside = true;
    for (int i = 0; i < count; ++i) {
        dist[i] = planeDistance<Kind>(plane, rc.clipX[i], rc.clipY[i], rc.clipZ[i]);
        allInside = allInside && dist[i] >= 0;
    }
    // With every vertex inside, the pass below would append each in order and cut nothing:
    // the polygon as it is. Most faces of a mesh in view take this way through every plane.
    if (allInside) return count;

    clipdetail::WorkPolygon<Attrs> work;
    int out = 0;
    for (int i = 0; i < count && out < kMaxClippedVertices; ++i) {
        const int j = i + 1 < count ? i + 1 : 0;
        const bool inI = dist[i] >= 0, inJ = dist[j] >= 0;
        if (inI) clipdetail::appendVertex(work, out++, rc, i);
        if (inI != inJ && out < kMaxClippedVertices) {
            const float t = CutFromZ ? (d - rc.clipZ[i]) / (rc.clipZ[j] - rc.clipZ[i])
                                     : dist[i] / (dist[i] - dist[j]);
            clipdetail::appendCut(work, out++, rc, i, j, t);
        }
    }

    for (int i = 0; i < out; ++i) {
        rc.clipX[i] = work.x[i];
        rc.clipY[i] = work.y[i];
        rc.clipZ[i] = work.z[i];
        if (Attrs & kClipTexture) {
            rc.clipU[i] = work.u[i];
            rc.clipV[i] = work.v[i];
        }
        if (Attrs & kClipShade) rc.clipShade[i] = work.shade[i];
    }
    return out;
}

// The gathered polygon against the six frustum planes in their order (near, far, left,
// right, bottom, top), stopping as soon as two vertices or fewer are left.
template <unsigned Attrs, bool NearCutFromZ = false>
int clipToFrustum(RenderContext& rc, int count, const float (*planes)[4]) {
    count = clipStage<Attrs, ClipPlane::Near, NearCutFromZ>(rc, count, planes[0]);
    if (count <= 2) return count;
    count = clipStage<Attrs, ClipPlane::Far>(rc, count, planes[1]);
    for (int p = 2; p < 6 && count > 2; ++p)
        count = clipStage<Attrs, ClipPlane::Side>(rc, count, planes[p]);
    return count;
}

// The view-space positions of the face's corners into the clip arrays.
inline void gatherPositions(RenderContext& rc, int cornerCount, const float* viewVertices,
                            const uint32_t* vertexIndex) {
    for (int i = 0; i < cornerCount; ++i) {
        const float* v = viewVertices + 3 * static_cast<size_t>(vertexIndex[i]);
        rc.clipX[i] = v[0];
        rc.clipY[i] = v[1];
        rc.clipZ[i] = v[2];
    }
}

// A face whose corners all lie inside every frustum plane comes through the six stages as it
// is (every stage appends each vertex in order and cuts nothing), so it is not run through
// them: its corners' projections are taken from the mesh pass instead, and its positions are
// not needed. Returns whether that is so.
inline bool takeProjectedCorners(RenderContext& rc, int cornerCount, const uint32_t* vertexIndex,
                                 const ProjectedVertices& projected) {
    rc.clipProjected = false;
    if (!projected.inside) return false;
    for (int i = 0; i < cornerCount; ++i)
        if (!projected.inside[vertexIndex[i]]) return false;
    for (int i = 0; i < cornerCount; ++i) {
        const float* p = projected.screen + 3 * static_cast<size_t>(vertexIndex[i]);
        rc.clipScreenX[i] = p[0];
        rc.clipScreenY[i] = p[1];
        rc.clipInvZ[i] = p[2];
    }
    rc.clipProjected = true;
    return true;
}
