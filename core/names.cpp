// names.cpp: plain, unique mesh names for a row of models, the SVG's group ids.
#include "core/names.h"

#include <cstring>

#include "platform/file_io.h"

namespace {

// Longest plain stem: with ".ms3d" it still fits the 32 characters of an SVG group id.
constexpr size_t kMaxStem = 24;

// Tests bytes, not characters: each byte of a multi-byte UTF-8 letter fails all the ranges, so
// plainStem puts one '_' per byte.
bool isPlainByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

std::string plainStem(const std::string& stem) {
    std::string out;
    for (char c : stem) {
        if (out.size() == kMaxStem) break;
        out += isPlainByte(c) ? c : '_';
    }
    // A file named just ".obj" has an empty stem and becomes "model.obj".
    return out.empty() ? "model" : out;
}

bool stemInUse(const std::vector<std::string>& names, const std::string& stem) {
    // Extensions are left out of the comparison, so "house.obj" followed by "house.ms3d" gives
    // "house.obj" and "house-2.ms3d".
    for (const std::string& b : names)
        if (b.substr(0, b.rfind('.')) == stem) return true;
    return false;
}

} // namespace

std::string modelExtension(const std::string& path) {
    if (hasExtension(path, ".ms3d")) return ".ms3d";
    if (hasExtension(path, ".obj")) return ".obj";
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0: the whole path is the base.
    const std::string base = path.substr(path.rfind('/') + 1);
    const size_t dot = base.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
}

std::vector<std::string> plainModelNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& model : paths) {
        const std::string base = model.substr(model.rfind('/') + 1);
        const std::string stem = base.substr(0, base.rfind('.'));
        std::string plain = plainStem(stem);
        // Each try starts again from the original stem, cut to 20 bytes, so "-2" up to "-999"
        // keeps within kMaxStem.
        for (int n = 2; stemInUse(names, plain); ++n)
            plain = plainStem(stem).substr(0, kMaxStem - 4) + "-" + std::to_string(n);
        names.push_back(plain + modelExtension(model));
    }
    return names;
}

bool hasExtension(const std::string& name, const char* extension) {
    // The tail is as long as the extension, so containing it means equalling it; the size test
    // keeps the subtraction from wrapping.
    const size_t n = std::strlen(extension);
    return name.size() >= n && nameContains(name.substr(name.size() - n), extension);
}
