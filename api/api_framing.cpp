// api_framing.cpp: the models laid out in a row and the camera placed as qmvector-render does,
// or the camera placed by hand.
#include <string>
#include <vector>

#include "api/api_world.h"
#include "assets/mesh_loader.h"
#include "assets/world.h"
#include "core/framing.h"
#include "core/limits.h"
#include "core/names.h"
#include "math/vecmath.h"
#include "platform/file_io.h"
#include "qmvector/qmvector.h"

namespace {

// A model's box after the turn, from the positions its file gives (before any scale).
int fileBox(QmvWorld& w, const std::string& path, float yawDegrees, Box& box) {
    // The texture folder in the viewer's form, '\' separators, as the load dispatch builds it.
    std::string folder = path.substr(0, path.rfind('/') + 1);
    toBackslashes(folder.data());
    Mesh mesh;
    TextureCache pictures; // kept only for this read: the world loads the model anew
    HeldMessages held;
    holdMessages(held);
    watchLibraryReads();
    const int read = readModelFile(mesh, pictures, path, folder.c_str());
    const std::string said = releaseMessages(held);
    if (!read) return failWith(w, "%s", said.empty() ? "a model cannot be read" : said.c_str());
    box = turnedBox(mesh, yawDegrees);
    return 1;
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
    const SceneLook defaults;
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
    World& world = w.view.world;
    setWorldFieldOfView(world, view);
    const std::vector<std::string> names = plainModelNames(models);
    HeldMessages held;
    holdMessages(held);
    watchLibraryReads();
    for (size_t i = 0; i < models.size(); ++i) {
        if (!addWorldMesh(world, models[i].c_str(), sceneValue(scale))) {
            const std::string said = releaseMessages(held);
            w.models.clear();
            return failWith(w, "%s", said.empty() ? "a model cannot be read" : said.c_str());
        }
        world.meshes[i].fileName = names[i];
    }
    releaseMessages(held);

    // One still frame, the front faces drawn, qmvector-render's light.
    const FramingSettings settings{
        w.width, w.height,  w.mode,
        pitch,   yaw,       zoom,
        view,    kCullBack, {defaults.light[0], defaults.light[1], defaults.light[2]},
        1,       1};
    float eye[3];
    frameModels(world, settings, eye);
    for (int i = 0; i < world.meshCount; ++i) world.meshes[i].animFrame = 0;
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
    if (!setWorldCamera(world->view.world, yaw, pitch, x, y, z))
        return failWith(*world, "the camera cannot be placed there");
    world->frameReady = 0;
    return 1;
}

} // extern "C"
