// mesh_loader.h: load dispatch: reader choice by file name, then the common post-load steps.
#pragma once

#include <cstdint>
#include <string>

#include "assets/load_options.h"
#include "assets/mesh.h"
#include "assets/scene.h"
#include "assets/texture_cache.h"

// Returns 1 on success, 0 on failure (the mesh then stays invisible; the reason is reported
// on standard error). name is relative to the working directory, or absolute; the mesh's
// maps come from textures, which must outlive it. A loaded mesh takes loadCount as its number
// and counts it up: the caller's count, so two worlds number their meshes alike. options are
// the world's (assets/load_options.h).
// The axes a model is read in: a scene file's, where OBJ and imported geometry is mirrored on
// x (the viewer's convention, which its scenes are made for), or the file's own (right-handed,
// y up, as glTF defines them and OBJ, STL and PLY files are made), as a model shown alone is.
enum ModelAxes { kSceneAxes, kFileAxes };
int loadMesh(Mesh& mesh, TextureCache& textures, const char* workingDir, const std::string& name,
             const SceneObject& sceneObject, uint32_t shadowColour, int32_t& loadCount,
             const LoadOptions& options = LoadOptions{}, ModelAxes axes = kSceneAxes);
// The reader the name picks, alone: OBJ, MS3D, or the importer of the other formats. The maps
// an OBJ or imported model names lie in textureDir. 1 when read; 0 also for a model none of
// whose vertices a frame can hold (all not finite, or past kMaxVertexCoordinate), said in
// one line.
int readModelFile(Mesh& mesh, TextureCache& textures, const std::string& name,
                  const char* textureDir, const LoadOptions& options = LoadOptions{},
                  ModelAxes axes = kSceneAxes);
// Mirrors a mesh as read on x: positions, normals, the skeleton's rest and keys, and each
// face's corners put in the opposite order, so that every face keeps its facing.
void mirrorMeshOnX(Mesh& mesh);
// An OBJ model's text held in memory, read as the OBJ reader reads a file of that text (no MTL
// file, no maps). 1 when read.
int readObjText(Mesh& mesh, const std::string& text);
// loadMesh of an OBJ model's text held in memory under the caller's name, in those axes.
int loadObjTextMesh(Mesh& mesh, TextureCache& textures, const std::string& name,
                    const std::string& objText, const SceneObject& sceneObject,
                    uint32_t shadowColour, int32_t& loadCount, ModelAxes axes = kSceneAxes);

// The largest vertex coordinate a frame can hold: lengths are taken as square roots of sums
// of three squares, which stay finite in single precision only while each coordinate is
// below sqrt(FLT_MAX / 3), about 1.06e19.
constexpr float kMaxVertexCoordinate = 1.0e19f;
