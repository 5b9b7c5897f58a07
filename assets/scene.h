// scene.h: the parsed scene file: camera origin, light, colours and up to 16 objects.
#pragma once

#include <cstdint>
#include <string>

constexpr int kMaxSceneObjects = 16;

struct SceneObject {
    float scale;
    float secondValue;
    float shadowPlaneOffset;
    float position[3]; // as written in the file (z not yet negated)
    float rotation[3]; // degrees
    std::string name;  // the mesh file as the m line writes it, whole
};

struct Scene {
    float ambcol[3];
    float shadowCol[3];
    int32_t atmos;
    float backCol[3];
    float lightCol[3];
    float lightPos[3];
    float origin[3];
    float fov;
    SceneObject objects[kMaxSceneObjects];
    int32_t objcount; // objects stored, at most kMaxSceneObjects
};

// One number field of a line as the reader takes it, p moving past it: a missing or malformed
// field gives 0 (a failure). Values that are not finite (nan, inf, overflow) are taken as 0:
// they must never reach the renderers as positions, scales or colours.
int scanSceneNumber(const char*& p, float& out);
// Never fails: a missing file gives a zero-filled scene.
Scene loadScene(const char* name);
// Returns the object count, 0 when the file cannot be opened. A file that cannot be used,
// and every line that gives nothing, is reported on standard error.
int readSceneFile(const char* path, Scene& scene);
// The diagnostic lines the reader gives, for a scene made in code: its values, then each
// object's, as a scene file holding them would be told.
void printSceneInfo(const Scene& scene);
