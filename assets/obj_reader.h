// obj_reader.h: Wavefront OBJ with its MTL library (a subset), mirrored on x.
#pragma once

#include "assets/mesh.h"

// textureDir is where the MTL file is looked up. Returns 1 when read, 0 when the file
// cannot be opened.
int readObj(Mesh& mesh, const char* path, const char* textureDir);
