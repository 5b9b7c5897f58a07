// api_framing.cpp: the models laid out in a row and the camera placed as qmvector-render does,
// over the series asked for, or the camera placed by hand; the animation frame shown.
#include <string>
#include <vector>

#include "anim/transform.h"
#include "api/api_world.h"
#include "assets/scene.h"
#include "core/framing.h"
#include "core/names.h"
#include "core/world.h"
#include "math/vecmath.h"
#include "qmvector/qmvector.h"

namespace {

// A model's box after the turn, from the positions its file gives (before any scale), as
// turnedBox takes them from the mesh read.
Box positionsBox(const std::vector<float>& positions, const float angles[3]) {
    Mesh mesh;
    mesh.vertices.resize(positions.size() / 3);
    for (size_t v = 0; v < mesh.vertices.size(); ++v)
        for (int c = 0; c < 3; ++c) mesh.vertices[v].position[c] = positions[3 * v + c];
    return turnedBox(mesh, angles);
}

// The scale that brings the row of the models turned by yaw (after their own turn and up
// axis) to the framing's size.
void measureRow(const QmvWorld& w, float yaw, float& scale, float& extent) {
    float angles[3];
    modelTurn(w.up, w.turn, yaw, angles);
    std::vector<Box> boxes(w.models.size());
    for (size_t i = 0; i < w.models.size(); ++i)
        boxes[i] = positionsBox(w.models[i].positions, angles);
    std::vector<Placement> placed;
    layOutRow(boxes, placed);
    extent = rowExtent(boxes, placed);
    scale = rowScale(extent);
}

// The settings the last framing took, for turning its models again.
FramingSettings lastFraming(const QmvWorld& w) {
    return FramingSettings{w.width,    w.height, w.mode,    w.pitch,  w.yaw,   w.zoom,
                           w.look.fov, w.cull,   {0, 0, 0}, w.frames, w.every, w.turns};
}

} // namespace

extern "C" {

int qmvMeasureRow(const QmvWorld* world, float yaw, float* scale, float* rowExtent) {
    if (!world || !scale || !rowExtent || world->models.empty()) return 0;
    if (!(yaw >= -1e6f && yaw <= 1e6f)) return 0;
    measureRow(*world, yaw, *scale, *rowExtent);
    return 1;
}

int qmvFrameModels(QmvWorld* handle, float pitch, float yaw, float zoom, float fov) {
    if (!handle) return 0;
    QmvWorld& w = *handle;
    if (w.models.empty()) return failWith(w, "no models to frame: load one first");
    if (!(pitch >= -QMV_MAX_PITCH && pitch <= QMV_MAX_PITCH))
        return failWith(w, "pitch %g is outside -%g to %g", pitch, QMV_MAX_PITCH, QMV_MAX_PITCH);
    if (!(zoom >= QMV_MIN_ZOOM && zoom <= QMV_MAX_ZOOM))
        return failWith(w, "zoom %g is outside %g to %g", zoom, QMV_MIN_ZOOM, QMV_MAX_ZOOM);
    if (fov != 0 && !(fov >= QMV_MIN_FOV && fov <= QMV_MAX_FOV))
        return failWith(w, "field of view %g is outside %g to %g degrees", fov, QMV_MIN_FOV,
                        QMV_MAX_FOV);
    if (!(yaw >= -1e6f && yaw <= 1e6f)) return failWith(w, "yaw %g is not a usable angle", yaw);
    watchLibraryReads();
    // The scene's field of view is the tangent form of the f line; 0 keeps qmvector-render's.
    w.look.fov = fov == 0 ? SceneLook{}.fov : fovFromDegrees(fov);

    // The files' own extent decides the scale that brings the row to kRowSize.
    measureRow(w, yaw, w.scale, w.rowExtent);

    // The world anew, every model read at that scale; each that cannot be is told.
    resetToRenderDefaults(w);
    World& world = w.view.world;
    std::vector<std::string> paths;
    for (const RowModel& m : w.models) paths.push_back(m.path);
    const std::vector<std::string> names = plainModelNames(paths);
    HeldMessages held;
    holdMessages(held, w);
    int all = 1;
    for (size_t i = 0; i < paths.size(); ++i) {
        const int index = world.meshCount;
        const std::string& text = w.models[i].objText;
        if (!addWorldMesh(world, paths[i].c_str(), sceneValue(w.scale), kFileAxes,
                          text.empty() ? nullptr : &text)) {
            all = 0;
            continue;
        }
        world.meshes[index].fileName = names[i];
    }
    printSceneInfo(world.scene);
    const std::string said = releaseMessages(held);
    if (!all) {
        resetToRenderDefaults(w);
        return failWithMessages(w, said, "a model cannot be read");
    }

    // One still frame, the faces the cull leaves drawn, the row's light, the whole series in
    // view.
    FramingSettings settings{
        w.width,    w.height, w.mode,
        pitch,      yaw,      zoom,
        w.look.fov, w.cull,   {w.look.light[0], w.look.light[1], w.look.light[2]},
        w.frames,   w.every};
    settings.turns = w.turns;
    settings.up = w.up;
    for (int k = 0; k < 3; ++k) settings.turn[k] = w.turn[k];
    frameModels(world, settings, w.eye, &w.turnPivots);
    for (int i = 0; i < world.meshCount; ++i) world.meshes[i].animFrame = 0;
    w.pitch = pitch;
    w.yaw = yaw;
    w.zoom = zoom;
    w.fovDegrees = fov;
    w.facingAll = 1;
    w.view.facingForEveryMesh = 1;
    w.framed = 1;
    settingsChanged(w);
    return 1;
}

int qmvGetFraming(const QmvWorld* world, QmvFraming* framing) {
    if (!world || !framing) return 0;
    if (!world->framed) return 0;
    for (int k = 0; k < 3; ++k) framing->eye[k] = world->eye[k];
    framing->scale = world->scale;
    framing->rowExtent = world->rowExtent;
    framing->fov = world->look.fov;
    return 1;
}

int qmvPlaceCamera(QmvWorld* world, float x, float y, float z, float yaw, float pitch) {
    if (!world) return 0;
    const float values[5] = {x, y, z, yaw, pitch};
    for (float v : values)
        if (!(v >= -1e30f && v <= 1e30f))
            return failWith(*world, "the camera's values must be finite");
    // Unframed models are framed first, so that the camera placed stays where it is put.
    if (!prepareFrame(*world)) return 0;
    if (!setWorldCamera(world->view.world, yaw, pitch, x, y, z))
        return failWith(*world, "the camera cannot be placed there");
    settingsChanged(*world);
    return 1;
}

int qmvSetAnimationFrame(QmvWorld* world, int index) {
    if (!world) return 0;
    if (index < 0 || index >= QMV_MAX_FRAMES * 100)
        return failWith(*world, "animation frame %d is outside 0 to %d", index,
                        QMV_MAX_FRAMES * 100 - 1);
    if (!prepareFrame(*world)) return 0;
    World& w = world->view.world;
    if (world->framed && world->turns > 1)
        turnModels(w, lastFraming(*world), world->turnPivots, index);
    // A turntable without a series turns the first animation frame.
    const int shown = world->turns > 1 && world->frames == 1 ? 0 : index;
    for (int i = 0; i < w.meshCount; ++i)
        w.meshes[i].animFrame =
            static_cast<float>(exportFrame(shown, world->every, w.meshes[i].totalFrames));
    world->frameDrawn = 0;
    return 1;
}

int qmvSetTurntable(QmvWorld* world, int steps) {
    if (!world) return 0;
    if (steps < 1 || steps > QMV_MAX_FRAMES)
        return failWith(*world, "a turntable of %d steps is outside 1 to %d", steps,
                        QMV_MAX_FRAMES);
    world->turns = steps;
    world->framed = 0;
    settingsChanged(*world);
    return 1;
}

int qmvFaceCount(const QmvWorld* world, int index) {
    if (!world || index < 0 || index >= world->view.world.meshCount) return 0;
    return getFaceCount(world->view.world.meshes[index]);
}

int qmvAnimationLength(const QmvWorld* world, int index) {
    if (!world || index < 0 || index >= world->view.world.meshCount) return 0;
    const Mesh& m = world->view.world.meshes[index];
    return m.jointCount == 0 || m.totalFrames <= 1 ? 0 : m.totalFrames;
}

} // extern "C"
