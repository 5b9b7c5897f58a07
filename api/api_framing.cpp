// api_framing.cpp: the models laid out in a row and the camera placed as qmvector-render does,
// or the camera placed by hand.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "anim/skeleton.h"
#include "anim/transform.h"
#include "api/api_names.h"
#include "api/api_world.h"
#include "assets/mesh_loader.h"
#include "assets/world.h"
#include "math/vecmath.h"
#include "qmvector/qmvector.h"
#include "render/render_framing.h"
#include "render/render_options.h"

namespace {

// The framed points take at most this share of the frame's width and height (times the zoom).
constexpr float kFill = 0.9f;

// A model's box after the turn, from the positions its file gives (before any scale).
int fileBox(QmvWorld& w, const std::string& path, float yawDegrees, Box& box) {
    // The texture folder in the viewer's form, '\' separators, as the load dispatch builds it.
    std::string folder = path.substr(0, path.rfind('/') + 1);
    toBackslashes(folder.data());
    Mesh mesh;
    TextureCache pictures; // kept only for this read: the world loads the model anew
    HeldMessages held;
    holdMessages(held);
    const int read = readModelFile(mesh, pictures, path, folder.c_str());
    const std::string said = releaseMessages(held);
    if (!read) return failWith(w, "%s", said.empty() ? "a model cannot be read" : said.c_str());
    const float angles[3] = {0, yawDegrees * kDegToRad, 0};
    Matrix34 turn;
    eulerToMatrix(angles, turn);
    box = emptyBox();
    for (const MeshVertex& v : mesh.vertices) {
        float p[3];
        rotateVector(v.position, turn, p);
        extendBox(box, p);
    }
    return 1;
}

// The model's box as it is turned, in its pose of frame 0; a mesh with joints also gets the box
// of its posed vertices as its bounds, so the frustum test sees where it really is.
Box posedBox(Mesh& mesh) {
    Matrix34 turn;
    eulerToMatrix(mesh.rotation, turn);
    Box turned = emptyBox(), own = emptyBox();
    if (mesh.jointCount != 0) poseSkeleton(mesh, 0.0f);
    for (const MeshVertex& v : mesh.vertices) {
        float p[3], q[3];
        if (mesh.jointCount != 0)
            skinPosition(mesh, v, p);
        else
            std::memcpy(p, v.position, sizeof p);
        extendBox(own, p);
        rotateVector(p, turn, q);
        extendBox(turned, q);
    }
    if (mesh.jointCount != 0 && !boxIsEmpty(own)) {
        std::memcpy(mesh.boundsMin, own.lo, sizeof own.lo);
        std::memcpy(mesh.boundsMax, own.hi, sizeof own.hi);
    }
    return turned;
}

// The points framing must hold (world axes): each vertex of a face the camera at eye draws
// (every face without eye), front faces only, and its shadow on the ground.
void addFramedPoints(World& world, const std::vector<Placement>& placed, const float* eye,
                     const float* towardsLight, float pitch, std::vector<float>& points) {
    std::vector<float> at, framePoints;
    std::vector<char> drawn;
    for (int i = 0; i < world.meshCount; ++i) {
        Mesh& m = world.meshes[i];
        Matrix34 turn;
        eulerToMatrix(m.rotation, turn);
        const float* offset = placed[i].position;
        if (m.jointCount != 0) poseSkeleton(m, 0.0f);
        at.assign(3 * m.vertices.size(), 0.0f);
        for (size_t v = 0; v < m.vertices.size(); ++v) {
            float p[3];
            if (m.jointCount != 0)
                skinPosition(m, m.vertices[v], p);
            else
                std::memcpy(p, m.vertices[v].position, sizeof p);
            rotateVector(p, turn, &at[3 * v]);
            for (int c = 0; c < 3; ++c) at[3 * v + c] += offset[c];
        }
        drawn.assign(m.vertices.size(), eye ? 0 : 1);
        for (const MeshFace& f : m.faces) {
            if (!eye) break;
            if (f.cornerCount < 3) continue;
            const float* a = &at[3 * f.vertexIndex[0]];
            const float* b = &at[3 * f.vertexIndex[1]];
            const float* c = &at[3 * f.vertexIndex[2]];
            const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                u[0] * w[1] - u[1] * w[0]};
            const float towards =
                n[0] * (eye[0] - a[0]) + n[1] * (eye[1] - a[1]) + n[2] * (eye[2] - a[2]);
            // Front faces turn counter-clockwise about the normal towards the camera.
            if (!(towards > 0)) continue;
            for (int corner = 0; corner < f.cornerCount; ++corner) drawn[f.vertexIndex[corner]] = 1;
        }
        framePoints.clear();
        for (size_t v = 0; v < m.vertices.size(); ++v)
            if (drawn[v]) addPointWithShadow(&at[3 * v], towardsLight, framePoints);
        addFramingExtremes(framePoints, pitch, points);
    }
}

} // namespace

extern "C" {

int qmvFrameModels(QmvWorld* handle, float pitch, float yaw, float zoom, float fov) {
    if (!handle) return 0;
    QmvWorld& w = *handle;
    if (w.models.empty()) return failWith(w, "no models to frame: load one first");
    if (!(pitch >= -kMaxPitch && pitch <= kMaxPitch))
        return failWith(w, "pitch %g is outside -%g to %g", pitch, kMaxPitch, kMaxPitch);
    if (!(zoom >= kMinZoom && zoom <= kMaxZoom))
        return failWith(w, "zoom %g is outside %g to %g", zoom, kMinZoom, kMaxZoom);
    if (fov != 0 && !(fov >= kMinFovDegrees && fov <= kMaxFovDegrees))
        return failWith(w, "field of view %g is outside %g to %g degrees", fov, kMinFovDegrees,
                        kMaxFovDegrees);
    // The scene's field of view is the tangent form of the f line; 0 keeps qmvector-render's.
    const RenderOptions defaults;
    const float view = fov == 0 ? defaults.fov : fovFromDegrees(fov);
    if (!(yaw >= -1e6f && yaw <= 1e6f)) return failWith(w, "yaw %g is not a usable angle", yaw);

    // The files' own extent decides the scale that brings the row to kRowSize.
    std::vector<Box> boxes(w.models.size());
    for (size_t i = 0; i < w.models.size(); ++i)
        if (!fileBox(w, w.models[i], yaw, boxes[i])) return 0;
    std::vector<Placement> placed;
    layOutRow(boxes, placed);
    const float scale = rowScale(rowExtent(boxes, placed));

    // The world anew, every model read at that scale.
    const std::vector<std::string> models = w.models;
    resetToRenderDefaults(w);
    World& world = w.viewer.world;
    setWorldFieldOfView(world, view);
    const std::vector<std::string> names = plainModelNames(models);
    HeldMessages held;
    holdMessages(held);
    for (size_t i = 0; i < models.size(); ++i) {
        if (!addWorldMesh(world, models[i].c_str(), sceneValue(scale))) {
            const std::string said = releaseMessages(held);
            w.models.clear();
            return failWith(w, "%s", said.empty() ? "a model cannot be read" : said.c_str());
        }
        world.meshes[i].fileName = names[i];
    }
    releaseMessages(held);

    boxes.clear();
    for (int i = 0; i < world.meshCount; ++i) {
        Mesh& m = world.meshes[i];
        setRenderMode(m, w.mode);
        setAnimFps(m, 0); // the frame shown is set, not played
        setMeshRotationDegrees(m, 0, yaw, 0);
        m.animFrame = 0;
        boxes.push_back(posedBox(m));
    }
    placed.clear();
    layOutRow(boxes, placed);
    for (int i = 0; i < world.meshCount; ++i) {
        const float* p = placed[i].position;
        setMeshPosition(world.meshes[i], p[0], p[1], p[2]);
        world.meshes[i].shadowPlaneOffset = placed[i].shadowPlaneOffset;
    }
    // The vertices and their shadows, not the boxes, are framed; only faces the camera draws
    // count, which the camera's place decides: a first fit takes every face, a second the faces
    // drawn from where the first put the camera.
    const ViewShape shape{w.width, w.height, view, pitch, kFill * zoom};
    std::vector<float> points;
    float eye[3] = {0, 0, 0};
    addFramedPoints(world, placed, nullptr, defaults.light, pitch, points);
    fitCamera(points, shape, eye);
    points.clear();
    addFramedPoints(world, placed, eye, defaults.light, pitch, points);
    fitCamera(points, shape, eye);
    initCamera(world.camera, 0, -pitch, 0, eye[0], eye[1], -eye[2]);
    w.models = models;
    w.facingAll = 1;
    w.frameReady = 0;
    return 1;
}

int qmvPlaceCamera(QmvWorld* world, float x, float y, float z, float yaw, float pitch) {
    if (!world) return 0;
    const float values[5] = {x, y, z, yaw, pitch};
    for (float v : values)
        if (!(v >= -1e30f && v <= 1e30f))
            return failWith(*world, "the camera's values must be finite");
    if (!setWorldCamera(world->viewer.world, yaw, pitch, x, y, z))
        return failWith(*world, "the camera cannot be placed there");
    world->frameReady = 0;
    return 1;
}

} // extern "C"
