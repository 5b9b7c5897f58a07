// file_io.cpp: turns the viewer's `\`-separated paths into host paths where files are opened.
#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

void hostPathInto(const char* path, std::string& out) {
    out.assign(path ? path : "");
    for (char& c : out)
        if (c == '\\') c = '/';
}

std::string hostPath(const char* path) {
    std::string host;
    hostPathInto(path, host);
    return host;
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    // The working folder, with the separator makeWorkingDir puts after it in the viewer's form.
    std::string folder = makeWorkingDir();
    if (folder.empty()) return path;
    folder.back() = '/';
    return folder + path;
}

namespace {

bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool samePlace(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return sameEntry(sa, sb);
    const std::string pa = absolutePath(a), pb = absolutePath(b);
    const size_t ca = pa.rfind('/'), cb = pb.rfind('/');
    if (pa.compare(ca + 1, std::string::npos, pb, cb + 1, std::string::npos) != 0) return false;
    const std::string fa = pa.substr(0, ca + 1), fb = pb.substr(0, cb + 1);
    if (stat(fa.c_str(), &sa) == 0 && stat(fb.c_str(), &sb) == 0) return sameEntry(sa, sb);
    return fa == fb;
}

void toBackslashes(char* text) {
    for (; *text; ++text)
        if (*text == '/') *text = '\\';
}

FILE* openFile(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return std::fopen(hostPath(path).c_str(), mode);
}

namespace {
// The one hook of the process: every reader opens its files through openInputFile.
void (*inputRecorder)(void* user, const std::string& hostPath, const struct stat& st) = nullptr;
void* inputRecorderUser = nullptr;
} // namespace

void setInputRecorder(void (*record)(void* user, const std::string& hostPath,
                                     const struct stat& st),
                      void* user) {
    inputRecorder = record;
    inputRecorderUser = user;
}

FILE* openInputFile(const char* path, OpenProblem& problem) {
    problem = OpenProblem{};
    if (!path) {
        problem.notOpened = 1;
        problem.reason = std::strerror(ENOENT);
        return nullptr;
    }
    // Opened without waiting, so that a pipe is seen for what it is before anything reads.
    const int fd = open(hostPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem.notOpened = 1;
        problem.reason = std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        problem.reason = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        problem.reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        close(fd);
        return nullptr;
    }
    if (inputRecorder) inputRecorder(inputRecorderUser, hostPath(path), st);
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        problem.reason = std::strerror(errno);
        close(fd);
    }
    return file;
}

std::string caseOnlyMatchNote(const char* path) {
    const std::string host = hostPath(path);
    const size_t slash = host.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : host.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
    std::string found;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return found;
    while (const dirent* e = readdir(dir)) {
        if (base != e->d_name && strcasecmp(base.c_str(), e->d_name) == 0) {
            found = std::string(", but ") + e->d_name + " differs only in case";
            break;
        }
    }
    closedir(dir);
    return found;
}

bool isAbsolutePath(const std::string& path) {
    return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

std::string pathInFolder(const char* folder, const std::string& name) {
    std::string path = folder && !isAbsolutePath(name) ? folder : "";
    path += name;
    return path;
}

bool nameContains(const std::string& name, const char* part) {
    const size_t n = std::strlen(part);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t at = 0; at + n <= name.size(); ++at) {
        size_t k = 0;
        while (k < n && lower(name[at + k]) == lower(part[k])) ++k;
        if (k == n) return true;
    }
    return false;
}

int workingDirInto(std::string& out) {
    // The directory is read into storage that grows until it fits and is kept, one for each
    // thread that asks; give up on any other error or on an absurd length rather than loop
    // forever.
    thread_local std::vector<char> buffer(256);
    const size_t kLimit = size_t(1) << 20;
    out.clear();
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() >= kLimit) return 0;
        buffer.resize(2 * buffer.size());
    }
    out.append(buffer.data());
    out.push_back('\\');
    return 1;
}

std::string makeWorkingDir() {
    std::string dir;
    workingDirInto(dir);
    return dir;
}

int createNewFile(const char* path) {
    // Kept from one export to the next, one for each thread that writes.
    thread_local std::string host;
    hostPathInto(path, host);
    return ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
