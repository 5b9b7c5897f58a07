// world.cpp: a world loaded from a scene file in a given folder, or built in code one mesh and
// one setting at a time.
#include "core/world.h"

#include <cstdio>

#include "anim/transform.h"
#include "core/mesh_loader.h"
#include "math/colour.h"
#include "platform/file_io.h"
#include "platform/report.h"
#include "raster/render_mode.h"

namespace {

// A name relative to folder. Where folder is the working directory itself the name is kept as
// written: it reaches the same file, and every message then names it as the user wrote it.
std::string inFolder(const char* folder, const char* name, const std::string& workingDir) {
    if (!folder || folder[0] == '\0') return name;
    std::string dir = folder;
    if (dir.back() != '/' && dir.back() != '\\') dir += '\\';
    if (dir == workingDir) return name;
    return pathInFolder(dir.c_str(), name);
}

bool isMesh(const World& world, int index) {
    return index >= 0 && index < world.meshCount && world.meshLoaded[index] != 0;
}

void takeBackground(World& world) {
    for (int k = 0; k < 3; ++k) world.backgroundRgb[k] = colourChannel(world.scene.backCol[k]);
}

} // namespace

namespace {

// The number a scene file's text gives, read as its reader reads it.
float asSceneReads(const char* text) {
    float value = 0.0f;
    scanSceneNumber(text, value);
    return value;
}

} // namespace

float sceneValue(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return asSceneReads(text);
}

float sceneChannel(uint32_t byte) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", ((byte & 255u) + 0.5) / 255.0);
    return asSceneReads(text);
}

uint32_t sceneColour(const float rgb[3]) {
    return 0xFF000000u | colourChannel(rgb[0]) << 16 | colourChannel(rgb[1]) << 8 |
           colourChannel(rgb[2]);
}

void resetWorld(World& world) {
    world.scene = Scene{};
    for (int i = 0; i < kMaxMeshes; ++i) {
        world.meshes[i] = Mesh{};
        world.meshLoaded[i] = 0;
    }
    world.meshCount = 0;
    world.meshesNumbered = 0;
    initCamera(world.camera, 0, 0, 0, 0, 0, 0);
    takeBackground(world);
    createTextureCache(world.textures);
}

int loadWorldScene(World& world, const char* folder, const char* sceneFileName) {
    const std::string workingDir = makeWorkingDir();
    const std::string scenePath = inFolder(folder, sceneFileName, workingDir);
    world.scene = loadScene(scenePath.c_str());
    const Scene& scene = world.scene;
    if (!initCamera(world.camera, 0, 0, 0, scene.origin[0], scene.origin[1], scene.origin[2]))
        return 0;
    const uint32_t shadowColour = sceneColour(scene.shadowCol);
    for (int i = 0; i < scene.objcount && world.meshCount < kMaxMeshes; ++i) {
        const SceneObject& object = scene.objects[i];
        if (object.name.empty())
            reportFile(scenePath.c_str(), "object[%d] names no mesh file (not drawn)", i);
        const std::string name =
            object.name.empty() ? object.name : inFolder(folder, object.name.c_str(), workingDir);
        world.meshLoaded[world.meshCount] =
            loadMesh(world.meshes[world.meshCount], world.textures, workingDir.c_str(), name,
                     object, shadowColour, world.meshesNumbered, world.load);
        world.meshCount += 1;
    }
    takeBackground(world);
    return 1;
}

int addWorldMesh(World& world, const char* path, float scale, ModelAxes axes,
                 const std::string* objText) {
    if (!path || world.meshCount >= kMaxMeshes) return 0;
    SceneObject object{};
    object.scale = scale;
    const int i = world.meshCount;
    world.meshes[i] = Mesh{};
    // No folder: a relative path, its MTL file and its maps are found from the working
    // directory, and every message names them as the caller wrote them.
    const uint32_t shadow = sceneColour(world.scene.shadowCol);
    const int loaded = objText ? loadObjTextMesh(world.meshes[i], world.textures, path, *objText,
                                                 object, shadow, world.meshesNumbered, axes)
                               : loadMesh(world.meshes[i], world.textures, "", path, object, shadow,
                                          world.meshesNumbered, world.load, axes);
    if (!loaded) {
        world.meshes[i] = Mesh{};
        return 0;
    }
    world.meshLoaded[i] = 1;
    world.meshCount = i + 1;
    // The scene keeps the object as a scene file would have written it: R puts it back there.
    object.name = path;
    world.scene.objects[i] = object;
    world.scene.objcount = i + 1;
    return 1;
}

int dropLastWorldMesh(World& world) {
    if (world.meshCount <= 0) return 0;
    const int i = world.meshCount - 1;
    world.meshes[i] = Mesh{};
    world.meshLoaded[i] = 0;
    world.meshCount = i;
    world.scene.objects[i] = SceneObject{};
    world.scene.objcount = i;
    // The next mesh takes the number the dropped one had, as in a world that never held it.
    if (world.meshesNumbered > 0) world.meshesNumbered -= 1;
    return 1;
}

int placeWorldMesh(World& world, int index, float x, float y, float z) {
    if (!isMesh(world, index)) return 0;
    setMeshPosition(world.meshes[index], x, y, z);
    float* at = world.scene.objects[index].position;
    at[0] = x;
    at[1] = y;
    at[2] = -z;
    return 1;
}

int turnWorldMesh(World& world, int index, float xDegrees, float yDegrees, float zDegrees) {
    if (!isMesh(world, index)) return 0;
    setMeshRotationDegrees(world.meshes[index], xDegrees, yDegrees, zDegrees);
    float* turn = world.scene.objects[index].rotation;
    turn[0] = xDegrees;
    turn[1] = yDegrees;
    turn[2] = zDegrees;
    return 1;
}

int setWorldMeshMode(World& world, int index, int mode) {
    if (!isMesh(world, index) || mode < kFirstKeyMode || mode > kLastKeyMode) return 0;
    setRenderMode(world.meshes[index], mode);
    return 1;
}

int setWorldShadowPlane(World& world, int index, float offset) {
    if (!isMesh(world, index)) return 0;
    world.meshes[index].shadowPlaneOffset = offset;
    world.scene.objects[index].shadowPlaneOffset = offset;
    return 1;
}

int setWorldCamera(World& world, float yawDegrees, float pitchDegrees, float x, float y, float z) {
    return initCamera(world.camera, yawDegrees, pitchDegrees, 0, x, y, z);
}

int setWorldLight(World& world, const float direction[3], const float colour[3],
                  const float ambient[3]) {
    for (int k = 0; k < 3; ++k) {
        world.scene.lightPos[k] = sceneValue(direction[k]);
        world.scene.lightCol[k] = sceneValue(colour[k]);
        world.scene.ambcol[k] = sceneValue(ambient[k]);
    }
    return 1;
}

int setWorldColours(World& world, uint32_t background, uint32_t shadow) {
    for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        world.scene.backCol[k] = sceneChannel(background >> shift);
        world.scene.shadowCol[k] = sceneChannel(shadow >> shift);
    }
    takeBackground(world);
    const uint32_t shadowColour = sceneColour(world.scene.shadowCol);
    for (int i = 0; i < world.meshCount; ++i) world.meshes[i].shadowColour = shadowColour;
    return 1;
}

int setWorldFieldOfView(World& world, float degrees) {
    world.scene.fov = sceneValue(degrees);
    return 1;
}
