// transform.cpp: the per-frame object transform (animation clock, model-view matrix, frustum
// rejection, skeleton pose, shadow plane), the geometry stage (skinning, view-space vertices,
// far-to-near face order, world-oriented corner normals) and the mesh transform controls.
#include "anim/transform.h"

#include <cstddef>
#include <cstdint>

#include "anim/face_order.h"
#include "anim/skeleton.h"
#include "raster/render_context.h"
#include "platform/parallel_passes.h"

namespace {

// The most chunks a pass is shared out in: one per worker, and the pool has at most 256.
constexpr int kMaxChunks = 256;

// Largest index a per-vertex loop may touch: the count, never past the arrays behind it.
size_t vertexLimit(const Mesh& mesh) {
    size_t n = mesh.vertexCount;
    if (n > mesh.vertices.size()) n = mesh.vertices.size();
    if (n > mesh.viewVertices.size() / 3) n = mesh.viewVertices.size() / 3;
    return n;
}

// Joints that really exist behind jointCount.
uint32_t jointLimit(const Mesh& mesh) {
    const size_t n = mesh.joints.size();
    return mesh.jointCount < n ? mesh.jointCount : static_cast<uint32_t>(n);
}

// The influences of a vertex, or null where the mesh keeps none for it (a mesh without joints).
const VertexInfluences* influencesOf(const Mesh& mesh, size_t vertex) {
    return vertex < mesh.influences.size() ? &mesh.influences[vertex] : nullptr;
}

// A vertex is skinned only when its first bone names a joint of the mesh.
bool isSkinned(const Mesh& mesh, const VertexInfluences* in) {
    if (!in) return false;
    const int32_t bone = in->bones[0];
    return bone >= 0 && static_cast<uint32_t>(bone) < jointLimit(mesh);
}

int influenceLimit(const VertexInfluences& in) {
    const int32_t n = in.count;
    return n < 0 ? 0 : (n > 4 ? 4 : n);
}

// View-space depth of a vertex; an index past the vertex list contributes the eye plane.
float viewDepth(const Mesh& mesh, uint32_t index, size_t vertexCount) {
    return index < vertexCount ? mesh.viewVertices[3 * static_cast<size_t>(index) + 2] : 0.0f;
}

} // namespace

void updateLightDirectionView(RenderContext& rc, const Matrix34& cameraMatrix) {
    rotateVector(rc.lightDirection, cameraMatrix, rc.lightDirectionView);
}

int countCornersInside(const float corners[8][3], const float* plane) {
    int inside = 0;
    for (int c = 0; c < 8; ++c) {
        const float* p = corners[c];
        const float dot = plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2];
        if (plane[3] - dot >= 0.0f) ++inside;
    }
    return inside;
}

bool isBoxOutsideFrustum(const RenderContext& rc, const float corners[8][3]) {
    for (int plane = 0; plane < 6; ++plane) {
        if (countCornersInside(corners, rc.frustumPlanes[plane]) < 1) return true;
    }
    return false;
}

void transformMesh(RenderContext& rc, Mesh& mesh, const Camera& camera, double nowMs) {
    // Animation clock: the first call only starts it; an overshoot past the last frame
    // restarts the loop at frame 0 rather than wrapping the remainder.
    if (mesh.lastAnimTime == 0.0) mesh.lastAnimTime = nowMs;
    mesh.animFrame =
        static_cast<float>(mesh.animFrame + (nowMs - mesh.lastAnimTime) * mesh.animFps * 0.001);
    mesh.lastAnimTime = nowMs;
    // Written as "not at or before the last frame" so that a frame gone NaN restarts too.
    if (!(mesh.animFrame <= static_cast<float>(mesh.totalFrames))) mesh.animFrame = 0.0f;

    eulerToMatrix(mesh.rotation, mesh.rotationMatrix);

    const Matrix34& cam = camera.cameraMatrix;
    multiplyMatrix(cam, mesh.rotationMatrix, mesh.viewMatrix);
    const float offset[3] = {mesh.position[0] - cam.m[3], mesh.position[1] - cam.m[7],
                             mesh.position[2] - cam.m[11]};
    rotateVector(offset, cam, mesh.viewPosition);
    mesh.viewMatrix.m[3] = mesh.viewPosition[0];
    mesh.viewMatrix.m[7] = mesh.viewPosition[1];
    mesh.viewMatrix.m[11] = mesh.viewPosition[2];

    mesh.onScreen = 1;

    const float* lo = mesh.boundsMin;
    const float* hi = mesh.boundsMax;
    const float box[8][3] = {{lo[0], lo[1], lo[2]}, {lo[0], hi[1], lo[2]}, {hi[0], lo[1], lo[2]},
                             {hi[0], hi[1], lo[2]}, {lo[0], lo[1], hi[2]}, {lo[0], hi[1], hi[2]},
                             {hi[0], lo[1], hi[2]}, {hi[0], hi[1], hi[2]}};
    for (int c = 0; c < 8; ++c) transformPoint(box[c], mesh.viewMatrix, mesh.viewCorners[c]);

    if (isBoxOutsideFrustum(rc, mesh.viewCorners)) {
        if (mesh.meshIndex >= 0 && mesh.meshIndex < kReportedHiddenMeshes)
            rc.hiddenMeshBits |= 15u << (4 * mesh.meshIndex);
        mesh.onScreen = 0;
        return;
    }

    mesh.onScreen = 1;
    poseSkeleton(mesh, mesh.animFrame);

    const float up[3] = {0.0f, 1.0f, 0.0f};
    rotateVector(up, cam, mesh.viewUp);
    const float* u = mesh.viewUp;
    const float* t = mesh.viewPosition;
    // The world plane y = position.y + shadowPlaneOffset, written in view space.
    mesh.shadowPlaneDistance = mesh.shadowPlaneOffset * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) +
                               (u[0] * t[0] + u[1] * t[1] + u[2] * t[2]);
}

namespace {

// The skinned position of vertex i, widening bounds (min x, max x, min y, max y, min z, max z)
// to hold it. Each vertex is skinned alone, so a chunk of them may be skinned anywhere, with
// bounds of its own.
void skinInto(const Mesh& mesh, size_t i, float* out, float* b) {
    const MeshVertex& v = mesh.vertices[i];
    const VertexInfluences* in = influencesOf(mesh, i);
    if (!isSkinned(mesh, in)) {
        out[0] = v.position[0];
        out[1] = v.position[1];
        out[2] = v.position[2];
        return;
    }
    const uint32_t joints = jointLimit(mesh);
    float sum[3] = {0.0f, 0.0f, 0.0f};
    const int n = influenceLimit(*in);
    for (int k = 0; k < n; ++k) {
        const int32_t bone = in->bones[k];
        if (bone < 0 || static_cast<uint32_t>(bone) >= joints) continue;
        const Joint& joint = mesh.joints[static_cast<size_t>(bone)];
        float local[3], posed[3];
        inverseTransformPoint(v.position, joint.bindMatrix, local);
        transformPoint(local, joint.poseMatrix, posed);
        const float w = in->weights[k];
        sum[0] += posed[0] * w;
        sum[1] += posed[1] * w;
        sum[2] += posed[2] * w;
    }
    if (sum[0] < b[0]) b[0] = sum[0];
    if (sum[0] > b[1]) b[1] = sum[0];
    if (sum[1] < b[2]) b[2] = sum[1];
    if (sum[1] > b[3]) b[3] = sum[1];
    if (sum[2] < b[4]) b[4] = sum[2];
    if (sum[2] > b[5]) b[5] = sum[2];
    out[0] = sum[0];
    out[1] = sum[1];
    out[2] = sum[2];
}

} // namespace

void skinPosition(Mesh& mesh, size_t vertex, float* out) {
    if (vertex >= mesh.vertices.size()) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    skinInto(mesh, vertex, out, mesh.animBounds);
}

void skinNormal(const Mesh& mesh, size_t vertex, const float* n, float* out) {
    const VertexInfluences* in = influencesOf(mesh, vertex);
    if (!isSkinned(mesh, in)) {
        out[0] = n[0];
        out[1] = n[1];
        out[2] = n[2];
        return;
    }
    const uint32_t joints = jointLimit(mesh);
    float sum[3] = {0.0f, 0.0f, 0.0f};
    const int count = influenceLimit(*in);
    for (int k = 0; k < count; ++k) {
        const int32_t bone = in->bones[k];
        if (bone < 0 || static_cast<uint32_t>(bone) >= joints) continue;
        const Joint& joint = mesh.joints[static_cast<size_t>(bone)];
        float local[3], posed[3];
        rotateVectorInverse(n, joint.bindMatrix, local);
        rotateVector(local, joint.poseMatrix, posed);
        const float w = in->weights[k];
        sum[0] += w * posed[0];
        sum[1] += w * posed[1];
        sum[2] += w * posed[2];
    }
    out[0] = sum[0];
    out[1] = sum[1];
    out[2] = sum[2];
}

namespace {

void faceDepthsOf(void* context, int, size_t first, size_t end) {
    Mesh& mesh = *static_cast<Mesh*>(context);
    const size_t vertices = vertexLimit(mesh);
    for (size_t f = first; f < end; ++f) {
        const uint32_t* idx = mesh.faces[f].vertexIndex;
        const float z0 = viewDepth(mesh, idx[0], vertices);
        const float z1 = viewDepth(mesh, idx[1], vertices);
        const float z2 = viewDepth(mesh, idx[2], vertices);
        mesh.faceDepth[f] = (z0 + z1 + z2) / 3.0f;
    }
}

// A chunk of the vertices into view space, skinned first where the mesh has joints; a skinned
// chunk widens its own bounds.
struct VertexPass {
    Mesh* mesh;
    bool skinned;
    float (*bounds)[6];
};

void viewVerticesOf(void* context, int chunk, size_t first, size_t end) {
    const VertexPass& pass = *static_cast<const VertexPass*>(context);
    Mesh& mesh = *pass.mesh;
    float* view = mesh.viewVertices.data();
    if (pass.skinned) {
        float* b = pass.bounds[chunk];
        for (size_t i = first; i < end; ++i) {
            float p[3];
            skinInto(mesh, i, p, b);
            transformPoint(p, mesh.viewMatrix, view + 3 * i);
        }
    } else {
        for (size_t i = first; i < end; ++i)
            transformPoint(mesh.vertices[i].position, mesh.viewMatrix, view + 3 * i);
    }
}

void worldNormalsChunk(void* context, int, size_t first, size_t end) {
    Mesh& mesh = *static_cast<Mesh*>(context);
    for (size_t k = first; k < end; ++k) computeWorldNormals(mesh, k);
}

} // namespace

void computeFaceDepths(Mesh& mesh) {
    const size_t faces = faceLimit(mesh);
    runChunks(faces, chunksFor(faces), &faceDepthsOf, &mesh);
}

void prepareMeshGeometry(Mesh& mesh, FaceOrderScratch& scratch, bool withNormals) {
    const bool animated = mesh.jointCount != 0;
    // Without joints no vertex is skinned: positions and normals are taken as they are.
    const bool skinned = meshIsSkinned(mesh);
    float* b = mesh.animBounds;
    if (animated) {
        b[0] = 1e8f;
        b[1] = -1e8f;
        b[2] = 1e8f;
        b[3] = -1e8f;
        b[4] = 1e8f;
        b[5] = -1e8f;
    }

    const size_t vertices = vertexLimit(mesh);
    int chunks = chunksFor(vertices);
    if (chunks > kMaxChunks) chunks = kMaxChunks;
    // Each chunk's bounds start where the mesh's do and are taken in chunk order with the same
    // strict comparisons, so the bounds are those of one walk over every vertex in turn (of
    // equal values, such as 0 and -0, the first met).
    float bounds[kMaxChunks][6];
    for (int c = 0; c < (skinned ? chunks : 0); ++c)
        for (int e = 0; e < 6; ++e) bounds[c][e] = b[e];
    VertexPass pass{&mesh, skinned, bounds};
    runChunks(vertices, chunks, &viewVerticesOf, &pass);
    for (int c = 0; c < (skinned ? chunks : 0); ++c) {
        const float* cb = bounds[c];
        for (int e = 0; e < 6; e += 2) {
            if (cb[e] < b[e]) b[e] = cb[e];
            if (cb[e + 1] > b[e + 1]) b[e + 1] = cb[e + 1];
        }
    }

    if (animated) {
        mesh.boundsMin[0] = b[0];
        mesh.boundsMin[1] = b[2];
        mesh.boundsMin[2] = b[4];
        mesh.boundsMax[0] = b[1];
        mesh.boundsMax[1] = b[3];
        mesh.boundsMax[2] = b[5];
    }

    const size_t faces = faceLimit(mesh);
    computeFaceDepths(mesh);
    orderFaces(mesh, scratch, faces);

    if (!withNormals) return;
    // Sized at the first stage that asks for them, once.
    if (mesh.worldNormals.size() < 12 * faces) mesh.worldNormals.assign(12 * faces, 0.0f);
    runChunks(faces, chunksFor(faces), &worldNormalsChunk, &mesh);
}

size_t faceLimit(const Mesh& mesh) {
    size_t n = mesh.faceCount;
    if (n > mesh.faces.size()) n = mesh.faces.size();
    if (n > mesh.faceDepth.size()) n = mesh.faceDepth.size();
    if (n > mesh.faceOrder.size()) n = mesh.faceOrder.size();
    return n;
}

bool meshIsSkinned(const Mesh& mesh) {
    return jointLimit(mesh) != 0;
}

void reorderFaces(Mesh& mesh, FaceOrderScratch& scratch) {
    orderFaces(mesh, scratch, faceLimit(mesh));
}

void computeWorldNormals(Mesh& mesh, size_t k) {
    const size_t faces = faceLimit(mesh);
    if (k >= faces) return;
    const size_t index = static_cast<size_t>(mesh.faceOrder[k]);
    if (index >= faces) return;
    const MeshFace& f = mesh.faces[index];
    computeWorldNormals(mesh, k, f.vertexIndex, f.normals, f.cornerCount < 4 ? f.cornerCount : 4);
}

void computeWorldNormals(Mesh& mesh, size_t k, const uint32_t* vertexIndex,
                         const float (*cornerNormals)[3], int corners) {
    if (k >= faceLimit(mesh) || k >= mesh.worldNormals.size() / 12) return;
    worldNormalsOf(mesh, vertexIndex, cornerNormals, corners, mesh.worldNormals.data() + 12 * k);
}

void worldNormalsOf(const Mesh& mesh, const uint32_t* vertexIndex, const float (*cornerNormals)[3],
                    int corners, float* normals) {
    const size_t vertices = vertexLimit(mesh);
    const bool skinned = meshIsSkinned(mesh);
    for (int j = 0; j < corners; ++j) {
        const uint32_t vi = vertexIndex[j];
        float n[3];
        if (skinned && vi < vertices) {
            skinNormal(mesh, vi, cornerNormals[j], n);
        } else {
            n[0] = cornerNormals[j][0];
            n[1] = cornerNormals[j][1];
            n[2] = cornerNormals[j][2];
        }
        rotateVector(n, mesh.rotationMatrix, normals + 3 * static_cast<size_t>(j));
    }
}

void setMeshPosition(Mesh& mesh, float x, float y, float z) {
    mesh.position[0] = x;
    mesh.position[1] = y;
    mesh.position[2] = z;
}

void setMeshRotationDegrees(Mesh& mesh, float a, float b, float c) {
    mesh.rotation[0] = a * kDegToRad;
    mesh.rotation[1] = b * kDegToRad;
    mesh.rotation[2] = c * kDegToRad;
}

float getMeshPosition(const Mesh& mesh, int axis) {
    return axis >= 0 && axis < 3 ? mesh.position[axis] : 0.0f;
}

float getMeshRotationDegrees(const Mesh& mesh, int axis) {
    return axis >= 0 && axis < 3 ? mesh.rotation[axis] * kRadToDeg : 0.0f;
}

void rotateMeshDegrees(Mesh& mesh, int axis, float degrees) {
    if (axis >= 0 && axis < 3) mesh.rotation[axis] += degrees * kDegToRad;
}

void moveMesh(Mesh& mesh, int axis, float distance) {
    if (axis >= 0 && axis < 3) mesh.position[axis] += distance;
}

void setRenderMode(Mesh& mesh, int mode) {
    mesh.renderMode = mode;
}

int getRenderMode(const Mesh& mesh) {
    return mesh.renderMode;
}

void setAnimFps(Mesh& mesh, float fps) {
    mesh.animFps = fps;
}

int getFaceCount(const Mesh& mesh) {
    return static_cast<int>(mesh.faceCount);
}
