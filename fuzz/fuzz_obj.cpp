// fuzz_obj.cpp: libFuzzer target of the OBJ and MTL reader. An input is an OBJ file, then
// optionally the line "#==mtl==" and the MTL library, written as model.mtl and none.mtl.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "assets/mesh.h"
#include "assets/obj_reader.h"
#include "fuzz_scratch.h"

namespace {

// What the transform stage and the renderers take for granted of a mesh the reader returns.
void checkMesh(const Mesh& m) {
    fuzz::require(m.vertexCount == m.vertices.size(), "vertex count");
    fuzz::require(m.faceCount == m.faces.size(), "face count");
    fuzz::require(m.groupCount == m.groups.size(), "group count");
    fuzz::require(m.materialCount == m.materials.size() && m.materialCount >= 1, "material count");
    fuzz::require(m.jointCount == 0 && m.joints.empty() && m.isMs3d == 0, "OBJ with joints");
    fuzz::requireFrameArrays(m);
    for (uint32_t i = 0; i < m.faceCount; ++i) {
        const MeshFace& f = m.faces[i];
        fuzz::require(f.cornerCount == 3 || f.cornerCount == 4, "corner count");
        for (int c = 0; c < f.cornerCount; ++c)
            fuzz::require(f.vertexIndex[c] < m.vertexCount, "vertex index past the list");
        fuzz::require(f.materialIndex >= 0 &&
                          static_cast<uint32_t>(f.materialIndex) < m.materialCount,
                      "material index past the list");
        fuzz::require(f.groupIndex < (m.groupCount > 0 ? m.groupCount : 1), "group index");
    }
    for (const MeshGroup& g : m.groups) {
        fuzz::require(fuzz::terminated(g.name, sizeof g.name), "group name not terminated");
        fuzz::require(g.faceCount == g.faceIndices.size(), "group face count");
        for (uint32_t face : g.faceIndices)
            fuzz::require(face < m.faceCount, "group face past list");
        fuzz::require(
            g.materialIndex >= -1 &&
                (g.materialIndex < 0 || static_cast<uint32_t>(g.materialIndex) < m.materialCount),
            "group material");
    }
    fuzz::requireTerminatedMaterialNames(m);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startTarget("obj", "obj reader");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string objPath = fuzz::scratchDir() + "/model.obj";
    // The library is found by its mtllib name or, without one, as none.mtl.
    if (!fuzz::writeObjAndMtl(
            input, objPath, {fuzz::scratchDir() + "/model.mtl", fuzz::scratchDir() + "/none.mtl"}))
        return 0;

    Mesh mesh;
    if (readObj(mesh, objPath.c_str(), (fuzz::scratchDir() + "/").c_str())) checkMesh(mesh);
    return 0;
}
