// fuzz_mesh_render.cpp: libFuzzer target of a mesh's whole road: the load dispatch (OBJ with
// its MTL, or MilkShape), then the frame loop's drawing of the mesh in every render mode 1 to
// 10 (modes 6 to 9 with their SVG shadow pass, 17) on a 320 x 240 frame with an SVG export
// open, one animated frame per mode, so that damaged geometry reaches every renderer and the
// writer. An input that begins with "MS3D000000" is a MilkShape model; any other is an
// OBJ file, optionally followed by the line "#==mtl==" and its MTL library.
#include <cstdint>
#include <string>

#include "fuzz_render_road.h"
#include "fuzz_scratch.h"

namespace {

// Writes the model (and the OBJ's library) into the scratch folder; returns its path.
std::string writeModel(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.compare(0, 10, "MS3D000000") == 0) {
        const std::string path = fuzz::scratchDir() + "/model.ms3d";
        return fuzz::writeInput(path, input.data(), input.size()) ? path : std::string();
    }
    const std::string path = fuzz::scratchDir() + "/model.obj";
    if (!fuzz::writeObjAndMtl(input, path, {fuzz::scratchDir() + "/model.mtl"}))
        return std::string();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startTarget("render", "render");
    fuzzroad::startRoad();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = writeModel(data, size);
    if (!path.empty()) fuzzroad::renderEveryMode(path);
    return 0;
}
