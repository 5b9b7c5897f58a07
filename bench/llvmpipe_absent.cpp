// llvmpipe_absent.cpp: the llvmpipe side where the build found no OSMesa: there is no context,
// so the benchmarks beside llvmpipe are not registered.
#include "bench/llvmpipe.h"

int startLlvmpipe() {
    return 0;
}

int llvmpipeThreads() {
    return 0;
}

const char* llvmpipeRenderer() {
    return "";
}

void drawLlvmpipeFrame(int, WorldView&, int, double) {}

void clearLlvmpipeFrame(WorldView&) {}

const uint32_t* llvmpipePixels() {
    return nullptr;
}

size_t llvmpipePixelCount() {
    return 0;
}
