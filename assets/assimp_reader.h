// assimp_reader.h: every model format other than OBJ and MS3D, through the assimp importer.
#pragma once

#include <string>

#include "assets/mesh.h"

// Animation keys become frame numbers at this rate, the default playback rate, so that an
// animation plays at its own speed until the rate is changed.
constexpr float kAssimpFramesPerSecond = 12.0f;

// Whether the importer takes a file of this name: one of its extensions, in any case, or no
// extension at all (the importer then tells the format by the content).
bool isAssimpModelName(const std::string& name);
// Reads the model at path (the maps it names lie in textureDir). Returns 1 when read; 0 with
// the importer's reason said in one line.
int readAssimp(Mesh& mesh, const char* path, const char* textureDir);
