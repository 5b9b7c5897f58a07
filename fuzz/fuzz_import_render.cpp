// fuzz_import_render.cpp: libFuzzer target of an imported model's whole road: the load
// dispatch through the importer (glTF, STL, PLY, 3DS, COLLADA, FBX, OFF, DirectX, or a name
// without extension, told by content), then the frame loop's drawing of the mesh in every
// render mode 1 to 10 (modes 6 to 9 with their SVG shadow pass, 17) on a 320 x 240 frame with
// an SVG export open, one animated frame per mode. The input's first byte picks the file's
// extension (its value modulo the table's length); the rest is the file.
#include <cstdint>
#include <string>

#include "assets/assimp_reader.h"
#include "fuzz_render_road.h"
#include "fuzz_scratch.h"

namespace {

const char* const kExtensions[] = {".gltf", ".glb", ".stl", ".ply", ".3ds",
                                   ".dae",  ".fbx", ".off", ".x",   ""};

// Writes the model into the scratch folder under the extension its first byte picks; returns
// its path.
std::string writeModel(const uint8_t* data, size_t size) {
    if (size < 1) return std::string();
    const size_t pick = data[0] % (sizeof kExtensions / sizeof kExtensions[0]);
    const std::string path = fuzz::scratchDir() + "/model" + kExtensions[pick];
    return fuzz::writeInput(path, data + 1, size - 1) ? path : std::string();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startTarget("import", "import");
    fuzzroad::startRoad();
    // In this process, so that the fuzzer sees the importer's coverage and its crashes.
    fuzzroad::gState.world.load.importIsolated = false;
    fuzzroad::gState.world.load.importSeconds = 10;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = writeModel(data, size);
    if (!path.empty()) fuzzroad::renderEveryMode(path);
    return 0;
}
