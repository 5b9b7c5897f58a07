// output_files.cpp: the outputs: links followed, regular files filled unnamed (or under a
// hidden name of this run's) and linked or renamed into place, streams written straight through.
#include "core/output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_io.h"

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The hidden names of this run's files start so, followed by a unique part.
std::string hiddenPrefix(const std::string& path) {
    return folderOf(path) + "/." + baseOf(path) + ".qmvector-render-" +
           std::to_string(static_cast<long>(getpid())) + "-";
}

// The unnamed file of fd given a hidden name beside path; "" with reason set when none can be.
std::string linkHidden(OutputRun& run, int fd, const std::string& path, std::string& reason) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char unique[32];
        std::snprintf(unique, sizeof unique, "%u-%08lx", run.serial++,
                      static_cast<unsigned long>(random()));
        const std::string hidden = hiddenPrefix(path) + unique;
        keepPath(run, hidden);
        if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return hidden;
        forgetPath(run, hidden);
        if (errno != EEXIST) break;
    }
    reason = std::strerror(errno);
    return "";
}

} // namespace

void keepPath(OutputRun& run, const std::string& path) {
    run.keptPaths.push_back(path);
}

void forgetPath(OutputRun& run, const std::string& path) {
    std::vector<std::string>& kept = run.keptPaths;
    for (size_t i = kept.size(); i-- > 0;) {
        if (kept[i] != path) continue;
        kept.erase(kept.begin() + static_cast<long>(i));
        return;
    }
}

void removeKeptPaths(OutputRun& run) {
    std::vector<std::string>& kept = run.keptPaths;
    for (size_t i = kept.size(); i-- > 0;) unlink(kept[i].c_str());
    kept.clear();
}

int placeOutput(const std::string& given, OutputFile& file, std::string& reason) {
    file.given = given;
    if (given == "-") {
        file.kind = kOutputStandard;
        file.path = given;
        return 1;
    }
    const std::string start = absolutePath(given);
    struct stat reached;
    const bool exists = stat(start.c_str(), &reached) == 0;
    if (!exists && errno == ELOOP) {
        reason = "is a loop of symbolic links";
        return 0;
    }
    if (exists && S_ISDIR(reached.st_mode)) {
        reason = "is a folder";
        return 0;
    }
    file.path = start;
    if (exists && !S_ISREG(reached.st_mode)) {
        if (S_ISCHR(reached.st_mode) || S_ISBLK(reached.st_mode) || S_ISFIFO(reached.st_mode)) {
            file.kind = kOutputStream;
            return 1;
        }
        reason = "is neither a file, a device nor a FIFO";
        return 0;
    }
    // A symbolic link is followed to the file it names, which is then the file written (or
    // made, for a link that names nothing yet).
    std::string path = start;
    for (int hop = 0; hop <= 40; ++hop) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            if (exists && (lstat(path.c_str(), &st) != 0 || st.st_dev != reached.st_dev ||
                           st.st_ino != reached.st_ino)) {
                // Reached only through a link of the system's own (/dev/stdout, /proc/self/fd):
                // there is no name to put a file under, so it is written into.
                file.kind = kOutputStream;
                return 1;
            }
            file.path = path;
            file.kind = kOutputFile;
            if (exists) {
                file.exists = true;
                file.mode = reached.st_mode & 07777;
                file.owner = reached.st_uid;
                file.group = reached.st_gid;
            }
            return 1;
        }
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) {
            reason =
                std::string("cannot be followed: ") + std::strerror(n < 0 ? errno : ENAMETOOLONG);
            return 0;
        }
        target.resize(static_cast<size_t>(n));
        path = !target.empty() && target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
    reason = "is a loop of symbolic links";
    return 0;
}

int reserveOutput(OutputRun& run, OutputFile& file, std::string& reason) {
    if (file.kind == kOutputStandard) return 1;
    if (file.kind == kOutputStream) {
        // Opened now, while the path still means what it meant to the user (/dev/stdout is
        // the run's standard output only until the viewer's is silenced); written into as it
        // is, never created or truncated: a device stays a device.
        file.fd = open(file.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (file.fd < 0) {
            reason = std::strerror(errno);
            return 0;
        }
        return 1;
    }
    const std::string folder = folderOf(file.path);
    // An unnamed file vanishes with the process however it ends; it needs /proc to be named.
    int fd = -1;
    if (access("/proc/self/fd", X_OK) == 0) {
        fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // Not offered by the file system, or no descriptor left to hold it open: a name.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL &&
            errno != EMFILE && errno != ENFILE) {
            reason = std::strerror(errno);
            return 0;
        }
        // Descriptors are kept for the viewer's own files and for the named ones.
        struct rlimit limit;
        if (fd >= 0 && getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            static_cast<rlim_t>(fd) + 64 > limit.rlim_cur) {
            close(fd);
            fd = -1;
        }
    }
    removeStaleOutputs(run, file.path);
    if (fd < 0) {
        std::string pattern = hiddenPrefix(file.path) + "XXXXXX";
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            reason = std::strerror(errno);
            return 0;
        }
        keepPath(run, pattern);
        file.temp = pattern;
        // The permissions a new file of the user's gets, not mkstemp's 0600.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    if (file.exists) {
        // The replaced file's owner where it can be kept (the group at least), then its mode,
        // which a change of owner could have cut.
        const bool owned = fchown(fd, file.owner, file.group) == 0 ||
                           fchown(fd, static_cast<uid_t>(-1), file.group) == 0;
        static_cast<void>(owned);
        fchmod(fd, file.mode);
    }
    // A named file is opened again when it is written: a long series holds no descriptor
    // for it meanwhile.
    if (file.temp.empty())
        file.fd = fd;
    else
        close(fd);
    return 1;
}

int writeAll(int fd, const std::string& bytes, std::string& reason) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = std::strerror(n < 0 ? errno : EIO);
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    return 1;
}

int writeOutput(OutputFile& file, const std::string& bytes, std::string& reason) {
    if (file.kind != kOutputFile) {
        file.stream = bytes;
        return 1;
    }
    if (file.temp.empty()) return writeAll(file.fd, bytes, reason);
    // The hidden file is this run's own: a link put in its place is not followed.
    const int fd = open(file.temp.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return 0;
    }
    const int ok = writeAll(fd, bytes, reason);
    if (close(fd) != 0 && ok && errno != EINTR) {
        reason = std::strerror(errno);
        return 0;
    }
    return ok;
}

int commitOutput(OutputRun& run, OutputFile& file, std::string& reason) {
    if (file.kind == kOutputStandard) return writeAll(run.standardOutputFd, file.stream, reason);
    if (file.kind == kOutputStream) {
        const int ok = writeAll(file.fd, file.stream, reason);
        const int closed = close(file.fd);
        file.fd = -1;
        if (closed != 0 && ok && errno != EINTR) {
            reason = std::strerror(errno);
            return 0;
        }
        return ok;
    }
    std::string named = file.temp;
    if (named.empty()) {
        const std::string proc = "/proc/self/fd/" + std::to_string(file.fd);
        if (!file.exists) {
            if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, file.path.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                discardOutput(run, file);
                return 1;
            }
            if (errno != EEXIST) {
                reason = std::strerror(errno);
                return 0;
            }
        }
        // A file to replace: named beside it for the moment of the rename.
        named = linkHidden(run, file.fd, file.path, reason);
        if (named.empty()) return 0;
    }
    if (std::rename(named.c_str(), file.path.c_str()) != 0) {
        reason = std::strerror(errno);
        return 0;
    }
    forgetPath(run, named);
    if (named == file.temp) file.temp.clear();
    discardOutput(run, file);
    return 1;
}

void discardOutput(OutputRun& run, OutputFile& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    if (!file.temp.empty()) {
        unlink(file.temp.c_str());
        forgetPath(run, file.temp);
        file.temp.clear();
    }
}

void removeStaleOutputs(OutputRun& run, const std::string& path) {
    // Each folder is looked through once a run: a long series has many outputs in one.
    const std::string folder = folderOf(path);
    for (const std::string& f : run.sweptFolders)
        if (f == folder) return;
    run.sweptFolders.push_back(folder);
    const std::string mark = ".qmvector-render-";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = readdir(dir)) {
        // ".NAME.qmvector-render-PID-XXXXXX", NAME any output's name.
        const std::string name = e->d_name;
        const size_t at = name.rfind(mark);
        if (name.size() < 2 || name[0] != '.' || at == std::string::npos || at < 2) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + at + mark.size(), &end, 10);
        if (pid <= 0 || *end != '-' || pid == static_cast<long>(getpid())) continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        // Only a plain file of the user's own: the run that made it is gone.
        struct stat st;
        const std::string stale = folder + "/" + name;
        if (lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
            unlink(stale.c_str());
    }
    closedir(dir);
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
