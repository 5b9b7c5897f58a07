// file_io.cpp: turns the viewer's `\`-separated paths into host paths where files are opened.
#include "platform/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

std::string hostPath(const char* path) {
    std::string host = path ? path : "";
    for (char& c : host)
        if (c == '\\') c = '/';
    return host;
}

FILE* openFile(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return std::fopen(hostPath(path).c_str(), mode);
}

std::string makeWorkingDir() {
    // Grow the buffer until the whole directory fits; give up on any other error or
    // on an absurd length rather than loop forever.
    const size_t kLimit = size_t(1) << 20;
    for (size_t size = 256; size <= kLimit; size *= 2) {
        std::vector<char> buffer(size);
        if (getcwd(buffer.data(), buffer.size())) return std::string(buffer.data()) + '\\';
        if (errno != ERANGE) break;
    }
    return std::string();
}
