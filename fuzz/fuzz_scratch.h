// fuzz_scratch.h: what every fuzz target does alike: a scratch folder of its own for the
// input files, the readers' diagnostics sent away, writing an input as a file, the abort of
// a failed check, and the OBJ input form with its optional MTL part.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/file_io.h"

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
// where the readers write their diagnostics, to /dev/null. label starts every check message.
inline void startTarget(const char* name, const char* label) {
    std::string pattern = std::string("/tmp/qmv-fuzz-") + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    scratchDir() = pattern;
    checkLabel() = label;
    std::atexit(removeScratch);
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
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
