// render_output_files.cpp: hidden files beside the outputs, filled and then renamed into place,
// each kept on the list of paths to remove until it has its name.
#include "app/render_output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/render_private_folder.h"
#include "platform/file_io.h"

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    // The working folder, with the separator makeWorkingDir puts after it in the viewer's form.
    std::string folder = makeWorkingDir();
    if (folder.empty()) return path;
    folder.back() = '/';
    return folder + path;
}

int reserveOutput(const std::string& given, OutputFile& file, std::string& reason) {
    file.given = given;
    file.path = absolutePath(given);
    struct stat st;
    if (stat(file.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        reason = std::strerror(EISDIR);
        return 0;
    }
    const size_t slash = file.path.rfind('/');
    std::string pattern = file.path.substr(0, slash + 1) + "." + file.path.substr(slash + 1) +
                          ".qmvector-render-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return 0;
    }
    keepPath(pattern, false);
    file.temp = pattern;
    // The file gets the permissions a new file of the user's gets, not mkstemp's 0600.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return 1;
}

int writeOutput(const OutputFile& file, const std::string& bytes, std::string& reason) {
    return writeWholeFile(file.temp, bytes, "wb", reason);
}

int writeWholeFile(const std::string& path, const std::string& bytes, const char* mode,
                   std::string& reason) {
    FILE* f = std::fopen(path.c_str(), mode);
    if (!f) {
        reason = std::strerror(errno);
        return 0;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int writeError = errno;
    const bool closed = std::fclose(f) == 0;
    if (written && closed) return 1;
    reason = std::strerror(written ? errno : writeError);
    return 0;
}

int commitOutput(OutputFile& file, std::string& reason) {
    if (std::rename(file.temp.c_str(), file.path.c_str()) != 0) {
        reason = std::strerror(errno);
        return 0;
    }
    forgetPath(file.temp);
    file.temp.clear();
    return 1;
}

int readWholeFile(const std::string& path, std::string& bytes, std::string& reason) {
    bytes.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        reason = std::strerror(errno);
        return 0;
    }
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, got);
    const bool failed = std::ferror(f) != 0;
    const int readError = errno;
    std::fclose(f);
    if (failed) reason = std::strerror(readError);
    return failed ? 0 : 1;
}
