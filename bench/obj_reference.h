// obj_reference.h: another OBJ reader beside the viewer's, for the bench's reading times:
// Debian's tinyobjloader (obj_reference_tinyobj.cpp), or a stand-in where the build found none
// (obj_reference_absent.cpp), and the benchmark beside it is then left out.
#pragma once

// Whether the reference reader is built in.
bool haveReferenceObjReader();
// The name it goes by in the benchmarks.
const char* referenceObjReaderName();
// Reads the OBJ file at path and its material library (beside it) with the reference reader:
// the triangles its shapes hold, or -1 when it could not read the file.
long referenceObjRead(const char* path);
