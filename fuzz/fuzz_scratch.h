// fuzz_scratch.h: what every fuzz target does alike: a scratch folder of its own for the
// input files, the readers' diagnostics sent away, writing an input as a file, the abort of
// a failed check, and the OBJ input form with its optional MTL part.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "assets/image.h"
#include "assets/mesh.h"
#include "platform/file_io.h"
#include "platform/report.h"

namespace fuzz {

// An OBJ input may carry its MTL library after a line of its own.
constexpr char kMtlMarker[] = "#==mtl==\n";

inline std::string& scratchDir() {
    static std::string dir;
    return dir;
}

inline const char*& checkLabel() {
    static const char* label = "fuzz";
    return label;
}

inline void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchDir(), ignored);
}

// Makes /tmp/qmv-fuzz-NAME-XXXXXX (removed at a normal exit) and sends standard output,
// where the readers write their diagnostics, and their messages about refused files to
// /dev/null. label starts every check message.
inline void startTarget(const char* name, const char* label) {
    std::string pattern = std::string("/tmp/qmv-fuzz-") + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    scratchDir() = pattern;
    checkLabel() = label;
    std::atexit(removeScratch);
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    FILE* messages = std::fopen("/dev/null", "w");
    if (!messages) std::abort();
    setReportStream(messages);
}

inline int writeInput(const std::string& path, const void* data, size_t size) {
    FILE* f = openFile(path.c_str(), "wb");
    if (!f) return 0;
    const size_t put = size ? std::fwrite(data, 1, size, f) : 0;
    return std::fclose(f) == 0 && put == size;
}

// A check of what later stages take for granted; a failure is reported as a crash.
inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "%s: %s\n", checkLabel(), what);
    std::abort();
}

// Whether a fixed-size text field holds its terminator.
inline bool terminated(const char* text, size_t size) {
    return strnlen(text, size) < size;
}

// Every fixed-size name of every material of a mesh is text the later stages may read as
// such (the map names are strings of their own length).
inline void requireTerminatedMaterialNames(const Mesh& m) {
    for (const Material& mat : m.materials)
        require(terminated(mat.name, sizeof mat.name), "material name not terminated");
}

// The per-frame arrays a reader allocates for the later stages: sized to the lists, and the
// drawing order starting as 0, 1, 2, ...
inline void requireFrameArrays(const Mesh& m) {
    require(m.viewVertices.size() == 3 * size_t{m.vertexCount}, "view vertices");
    // World normals are sized by the geometry stage that asks for them, not by a reader.
    require(m.worldNormals.empty(), "world normals");
    require(m.faceDepth.size() == m.faceCount && m.faceOrder.size() == m.faceCount, "face order");
    for (uint32_t i = 0; i < m.faceCount && i < m.faceOrder.size(); ++i)
        require(m.faceOrder[i] == static_cast<int32_t>(i), "face order not 0, 1, 2, ...");
}

// What the renderers take for granted of a mesh the load dispatch accepted: faces of three or
// four corners on vertices of the list, and for every material a diffuse map of a size class
// the texture addressing covers.
inline void requireDrawableMesh(const Mesh& m) {
    requireFrameArrays(m);
    require(m.faceCount == m.faces.size() && m.vertexCount == m.vertices.size(), "counts");
    for (const MeshFace& f : m.faces) {
        require(f.cornerCount == 3 || f.cornerCount == 4, "corner count");
        for (int c = 0; c < f.cornerCount; ++c)
            require(f.vertexIndex[c] < m.vertexCount, "vertex index past the list");
    }
    require(m.materialMaps.size() == m.materials.size(), "one set of maps per material");
    for (const MaterialMaps& maps : m.materialMaps)
        for (int kind = 0; kind < kMapKinds; ++kind) {
            require(maps.maps[kind] != nullptr, "map missing");
            require(maps.sizeIndex[kind] >= 0 && maps.sizeIndex[kind] <= 11, "size class");
        }
}

// Every loaded texture is a square of a side the renderers' size classes address (2 to
// 4096, a power of two), or the 64 x 64 fallback, with all its pixels.
inline void requireRenderableTexture(const Image& image) {
    const int side = image.width;
    require(side == image.height, "not square");
    require(side >= 2 && side <= 4096 && (side & (side - 1)) == 0, "side not a power of two");
    require(image.pixels.size() == size_t(side) * size_t(side), "pixel count");
}

// Writes the OBJ part of input to objPath and its MTL part (after the marker line) to every
// path of mtlPaths, removing them when the input has none. 0 when a file cannot be written.
inline int writeObjAndMtl(const std::string& input, const std::string& objPath,
                          std::initializer_list<std::string> mtlPaths) {
    const size_t marker = input.find(kMtlMarker);
    const std::string obj = input.substr(0, marker);
    if (!writeInput(objPath, obj.data(), obj.size())) return 0;
    for (const std::string& mtlPath : mtlPaths) {
        if (marker == std::string::npos) {
            std::remove(mtlPath.c_str());
        } else {
            const size_t from = marker + sizeof kMtlMarker - 1;
            if (!writeInput(mtlPath, input.data() + from, input.size() - from)) return 0;
        }
    }
    return 1;
}

} // namespace fuzz
