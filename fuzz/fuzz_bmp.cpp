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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startTarget("bmp", "bmp texture");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratchDir() + "/texture.bmp";
    if (!fuzz::writeInput(path, data, size)) return 0;
    Image image;
    loadImageFile(image, path.c_str());
    fuzz::requireRenderableTexture(image);
    return 0;
}
