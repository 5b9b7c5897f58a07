// image.cpp: the words of a picture size the decoders refuse.
#include "assets/image.h"

#include "platform/report.h"

std::string imageSizeRefusal(int64_t width, int64_t height) {
    return "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels: at most " + countText(kMaxImageSide) + " per side and " +
           countText(kMaxImagePixels) + " pixels are read";
}
