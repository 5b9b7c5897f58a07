// fuzz_ms3d.cpp: libFuzzer target of the MilkShape 3D reader; every input is read as a model.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "assets/mesh.h"
#include "assets/ms3d_reader.h"
#include "fuzz_scratch.h"

namespace {

// What the load dispatch, the skeleton and the renderers take for granted of a model the
// reader returns.
void checkMesh(const Mesh& m) {
    fuzz::require(m.isMs3d == 1, "not marked as MilkShape");
    // The stored counts are compared with the list sizes first, because the loops below index by
    // these counts: with faceCount equal to faces.size(), m.faces[i] stays inside the list.
    fuzz::require(m.vertexCount == m.vertices.size(), "vertex count");
    fuzz::require(m.faceCount == m.faces.size(), "face count");
    fuzz::require(m.groupCount == m.groups.size(), "group count");
    fuzz::require(m.materialCount == m.materials.size(), "material count");
    fuzz::require(m.jointCount == m.joints.size(), "joint count");
    // A NaN rate fails here too, as every ordered comparison with NaN is false.
    fuzz::require(m.animFps >= 1.0f, "frame rate below 1");
    fuzz::requireFrameArrays(m);
    for (uint32_t i = 0; i < m.faceCount; ++i) {
        const MeshFace& f = m.faces[i];
        fuzz::require(f.cornerCount == 3, "corner count");
        for (int c = 0; c < 3; ++c)
            fuzz::require(f.vertexIndex[c] < m.vertexCount, "vertex index past the list");
        // -1 is the one negative index accepted. The sign is tested before the cast, since -1 as
        // uint32_t is 4294967295 and would fail the upper bound. With two materials, -1, 0 and 1
        // pass; -2 and 2 do not.
        fuzz::require(
            f.materialIndex >= -1 &&
                (f.materialIndex < 0 || static_cast<uint32_t>(f.materialIndex) < m.materialCount),
            "material index past the list");
    }
    for (const MeshGroup& g : m.groups) {
        fuzz::require(fuzz::terminated(g.name, sizeof g.name), "group name not terminated");
        fuzz::require(g.faceCount == g.faceIndices.size(), "group face count");
        // Groups refer to faces by index, so each entry must lie below the face count matched
        // above.
        for (uint32_t face : g.faceIndices)
            fuzz::require(face < m.faceCount, "group face past list");
    }
    fuzz::requireTerminatedMaterialNames(m);
    for (const Joint& j : m.joints) {
        fuzz::require(j.rotationKeys.size() == j.rotationKeyCount, "rotation key count");
        fuzz::require(j.translationKeys.size() == j.translationKeyCount, "translation key count");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startTarget("ms3d", "ms3d reader");
    return 0;
}

// A file the reader turns down is an ordinary outcome; checkMesh judges only a mesh it reports as
// read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratchDir() + "/model.ms3d";
    if (!fuzz::writeInput(path, data, size)) return 0;
    // Made anew for each input, so no geometry carries over from an earlier run.
    Mesh mesh;
    if (readMs3d(mesh, path.c_str())) checkMesh(mesh);
    return 0;
}
