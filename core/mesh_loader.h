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
int loadMesh(Mesh& mesh, TextureCache& textures, const char* workingDir, const std::string& name,
             const SceneObject& sceneObject, uint32_t shadowColour, int32_t& loadCount,
             const LoadOptions& options = LoadOptions{});
// The reader the name picks, alone: OBJ, MS3D, or the importer of the other formats. The maps
// an OBJ or imported model names lie in textureDir. 1 when read; 0 also for a model none of
// whose vertices a frame can hold (all not finite, or past kMaxVertexCoordinate), said in
// one line.
int readModelFile(Mesh& mesh, TextureCache& textures, const std::string& name,
                  const char* textureDir, const LoadOptions& options = LoadOptions{});
// An OBJ model's text held in memory, read as the OBJ reader reads a file of that text (no MTL
// file, no maps). 1 when read.
int readObjText(Mesh& mesh, const std::string& text);
// loadMesh of an OBJ model's text held in memory under the caller's name.
int loadObjTextMesh(Mesh& mesh, TextureCache& textures, const std::string& name,
                    const std::string& objText, const SceneObject& sceneObject,
                    uint32_t shadowColour, int32_t& loadCount);

// The largest vertex coordinate a frame can hold: lengths are taken as square roots of sums
// of three squares, which stay finite in single precision only while each coordinate is
// below sqrt(FLT_MAX / 3), about 1.06e19.
constexpr float kMaxVertexCoordinate = 1.0e19f;
