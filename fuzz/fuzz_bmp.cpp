// fuzz_bmp.cpp: libFuzzer target of the BMP texture path: the signature check, the BMP
// decoder and the power-of-two resampling, as a material's map is loaded.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "assets/image.h"
#include "assets/image_readers.h"
#include "fuzz_scratch.h"

namespace {

// Every loaded texture is a square of a side the renderers' size classes address (2 to
// 4096, a power of two), or the 64 x 64 fallback, with all its pixels.
void checkTexture(const Image& image) {
    const int side = image.width;
    fuzz::require(side == image.height, "not square");
    fuzz::require(side >= 2 && side <= 4096 && (side & (side - 1)) == 0, "side not a power of two");
    fuzz::require(image.pixels.size() == size_t(side) * size_t(side), "pixel count");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startTarget("bmp", "bmp texture");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratchDir() + "/texture.bmp";
    if (!fuzz::writeInput(path, data, size)) return 0;
    Image image;
    loadImageFile(image, path.c_str());
    checkTexture(image);
    return 0;
}
