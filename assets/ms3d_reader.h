// ms3d_reader.h: MilkShape 3D model files, version 4, with the optional trailing blocks.
#pragma once

#include "assets/mesh.h"

// Returns 1 when read; 0 when the file cannot be opened, is not "MS3D000000" version 4,
// or does not hold its own lists.
int readMs3d(Mesh& mesh, const char* path);
