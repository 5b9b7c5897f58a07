// obj_reference_tinyobj.cpp: tinyobjloader (Debian's libtinyobjloader-dev) as the reference
// OBJ reader: LoadObj with triangulation, as it is usually called, materials read from the
// model's folder.
#include "bench/obj_reference.h"

#include <tiny_obj_loader.h>

#include <string>
#include <vector>

bool haveReferenceObjReader() {
    return true;
}

const char* referenceObjReaderName() {
    return "tinyobjloader";
}

long referenceObjRead(const char* path) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warnings, errors;
    const std::string file = path;
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : file.substr(0, slash + 1);
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warnings, &errors, path, folder.c_str(),
                          true))
        return -1;
    long triangles = 0;
    for (const tinyobj::shape_t& s : shapes)
        triangles += static_cast<long>(s.mesh.num_face_vertices.size());
    return triangles;
}
