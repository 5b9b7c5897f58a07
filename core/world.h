// world.h: what a frame shows, as one value: the scene, its meshes, the camera, the light and
// background values and the textures, loaded from a scene file or built in code.
#pragma once

#include <cstdint>
#include <string>

#include "assets/load_options.h"
#include "assets/mesh.h"
#include "assets/scene.h"
#include "assets/texture_cache.h"
#include "core/mesh_loader.h"
#include "math/camera.h"

struct World {
    Scene scene; // the scene file's values: light, colours, field of view, the objects
    Mesh meshes[kMaxMeshes];
    int32_t meshLoaded[kMaxMeshes]; // 1 where the mesh was read and is drawn
    int32_t meshCount;
    int32_t meshesNumbered; // meshes loaded so far, the number the next one gets
    Camera camera;
    int32_t backgroundRgb[3]; // the background's bytes, from scene.backCol
    TextureCache textures;    // the maps of the meshes, this world's alone
    LoadOptions load;         // how its models are loaded: set by whoever builds the world
};

// Empties the world: a zero scene, no meshes, a fresh texture cache, the camera at the origin.
// The load options stay as they were set.
void resetWorld(World& world);

// Reads the scene file sceneFileName, which lies in folder (the folder that holds config.txt;
// empty for the working directory), then loads each object's mesh, a
// relative mesh name also lying in folder. The camera starts at the scene's origin. A missing
// file gives an empty scene, as the viewer has it. 0 when the camera cannot be placed.
int loadWorldScene(World& world, const char* folder, const char* sceneFileName);

// Adds the model at path (absolute, or relative to the working directory, as a command-line
// tool takes it) with its vertices scaled by scale, in the axes given (a scene file's, or the
// file's own, as a model shown alone is read), standing at the origin unturned; its
// index is the mesh count before the call. 1 when read; 0 (told on standard error) when it
// cannot be read, or the world holds kMaxMeshes already, and no mesh is added. axes are those
// the model is read in; with objText the model is that OBJ text held in memory, path only its
// name.
int addWorldMesh(World& world, const char* path, float scale, ModelAxes axes = kSceneAxes,
                 const std::string* objText = nullptr);
// Takes back the last mesh added: its record, its scene object and its number. 0 when the
// world holds none.
int dropLastWorldMesh(World& world);
// The scene's object of the mesh records each placement, as a scene file would give it.
// Places mesh index at x, y, z (the mesh's axes: a scene file's z negated). 0 for no such
// mesh.
int placeWorldMesh(World& world, int index, float x, float y, float z);
// Turns mesh index to the angles about x, y and z, in degrees. 0 for no such mesh.
int turnWorldMesh(World& world, int index, float xDegrees, float yDegrees, float zDegrees);
// Sets the render mode of mesh index (1 to 10). 0 for no such mesh or mode.
int setWorldMeshMode(World& world, int index, int mode);
// Sets how far below the mesh its shadow plane lies. 0 for no such mesh.
int setWorldShadowPlane(World& world, int index, float offset);

// Places the camera at x, y, z (scene axes: z as a scene file writes it), turned by yaw and
// pitch in degrees.
int setWorldCamera(World& world, float yawDegrees, float pitchDegrees, float x, float y, float z);
// The light: the direction towards it (scene axes), its colour and the ambient colour, each
// channel from 0 to 1.
int setWorldLight(World& world, const float direction[3], const float colour[3],
                  const float ambient[3]);
// The background and the shadow colour, 0xRRGGBB, stored as a scene file would give them.
int setWorldColours(World& world, uint32_t background, uint32_t shadow);
// The field of view in degrees.
int setWorldFieldOfView(World& world, float degrees);

// A colour byte as the scene file writes it for the viewer ("%.6f" of half a step above
// byte / 255) and its reader reads it back, so that the viewer's truncation gives the byte.
float sceneChannel(uint32_t byte);
// A value as the scene file writes it ("%.9g") and reads it back: the same float, a value
// that is not finite taken as 0.
float sceneValue(float value);
// The opaque 0xAARRGGBB colour of a scene colour.
uint32_t sceneColour(const float rgb[3]);
