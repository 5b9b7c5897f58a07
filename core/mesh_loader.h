// mesh_loader.h: load dispatch: reader choice by file name, then the common post-load steps.
#pragma once

#include <cstdint>
#include <string>

#include "assets/mesh.h"
#include "assets/scene.h"
#include "assets/texture_cache.h"

// Returns 1 on success, 0 on failure (the mesh then stays invisible; the reason is reported
// on standard error). name is relative to the working directory, or absolute; the mesh's
// maps come from textures, which must outlive it. A loaded mesh takes loadCount as its number
// and counts it up: the caller's count, so two worlds number their meshes alike.
int loadMesh(Mesh& mesh, TextureCache& textures, const char* workingDir, const std::string& name,
             const SceneObject& sceneObject, uint32_t shadowColour, int32_t& loadCount);
// The reader the name picks, alone: OBJ, MS3D, or the importer of the other formats. The maps
// an OBJ or imported model names lie in textureDir. 1 when read.
int readModelFile(Mesh& mesh, TextureCache& textures, const std::string& name,
                  const char* textureDir);
// An OBJ model's text held in memory, read as the OBJ reader reads a file of that text (no MTL
// file, no maps). 1 when read.
int readObjText(Mesh& mesh, const std::string& text);
// loadMesh of an OBJ model's text held in memory under the caller's name.
int loadObjTextMesh(Mesh& mesh, TextureCache& textures, const std::string& name,
                    const std::string& objText, const SceneObject& sceneObject,
                    uint32_t shadowColour, int32_t& loadCount);
