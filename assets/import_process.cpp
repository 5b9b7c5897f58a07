// import_process.cpp: runs the importer in a child process under a time and a memory limit and
// hands the mesh, its embedded pictures, the files it read and its messages back through a
// pipe, so that a damaged file that crashes, hangs or swells the importer costs one line,
// never the program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "assets/assimp_reader.h"
#include "assets/texture_cache.h"
#include "platform/report.h"

namespace {

// The child's exit status when an allocation failed under its memory limit.
constexpr int kOutOfMemoryStatus = 3;
// How often the parent looks at the child's memory while it waits, in milliseconds.
constexpr int kWatchMilliseconds = 50;

// ---- the mesh as bytes -----------------------------------------------------------------

struct Writer {
    // Values go in as their raw memory, without tags or padding for alignment. That is enough
    // because reader and writer are the same program on either side of a fork, so type sizes and
    // byte order agree. Lists and texts carry a 64-bit count in front.
    std::string bytes;
    void raw(const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); }
    template <typename T> void value(const T& v) {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        raw(&v, sizeof v);
    }
    template <typename T> void list(const std::vector<T>& v) {
        static_assert(std::is_trivially_copyable<T>::value, "plain values only");
        value(uint64_t(v.size()));
        raw(v.data(), v.size() * sizeof(T));
    }
    void text(const std::string& s) {
        value(uint64_t(s.size()));
        raw(s.data(), s.size());
    }
};

// Every read is checked against what is left: a short or broken stream fails, never overruns.
struct Reader {
    const char* p;
    size_t left;
    bool ok = true;
    void raw(void* out, size_t n) {
        if (!ok || n > left) {
            ok = false;
            return;
        }
        if (n == 0) return; // an empty list has no storage to copy into
        std::memcpy(out, p, n);
        p += n;
        left -= n;
    }
    template <typename T> void value(T& v) { raw(&v, sizeof v); }
    uint64_t count(size_t each) {
        uint64_t n = 0;
        value(n);
        if (ok && each > 0 && n > left / each) ok = false;
        return ok ? n : 0;
    }
    template <typename T> void list(std::vector<T>& v) {
        const uint64_t n = count(sizeof(T));
        v.resize(size_t(n));
        raw(v.data(), size_t(n) * sizeof(T));
    }
    void text(std::string& s) {
        const uint64_t n = count(1);
        s.resize(size_t(n));
        raw(&s[0], size_t(n));
    }
};

// The stream has no field names, so readMaterial must take the same fields in the same order.
// Fields not written here keep their defaults in the parent.
void writeMaterial(Writer& w, const Material& m) {
    w.value(m.name);
    w.value(m.ambient);
    w.value(m.diffuse);
    w.value(m.specular);
    w.value(m.emissive);
    w.value(m.shininess);
    w.value(m.transparency);
    w.value(m.mode);
    w.text(m.diffuseMapName);
}

void readMaterial(Reader& r, Material& m) {
    r.value(m.name);
    r.value(m.ambient);
    r.value(m.diffuse);
    r.value(m.specular);
    r.value(m.emissive);
    r.value(m.shininess);
    r.value(m.transparency);
    r.value(m.mode);
    r.text(m.diffuseMapName);
    // The name arrives as a fixed block of bytes; ending it here keeps later string reads inside
    // the array.
    m.name[sizeof m.name - 1] = '\0';
}

void writeJoint(Writer& w, const Joint& j) {
    w.value(j.name);
    w.value(j.parentName);
    w.value(j.rotation);
    w.value(j.position);
    w.list(j.rotationKeys);
    w.list(j.translationKeys);
    w.list(j.rotationQuats);
}

void readJoint(Reader& r, Joint& j) {
    r.value(j.name);
    r.value(j.parentName);
    r.value(j.rotation);
    r.value(j.position);
    r.list(j.rotationKeys);
    r.list(j.translationKeys);
    r.list(j.rotationQuats);
    j.name[sizeof j.name - 1] = '\0';
    j.parentName[sizeof j.parentName - 1] = '\0';
    // The key counts are not sent but taken from the lists, so the two cannot come from different
    // sources.
    j.rotationKeyCount = static_cast<uint16_t>(j.rotationKeys.size());
    j.translationKeyCount = static_cast<uint16_t>(j.translationKeys.size());
}

std::string encode(int ok, const Mesh& mesh, const ImportResult& result) {
    Writer w;
    w.value(int32_t(ok));
    w.value(uint64_t(result.messages.size()));
    for (const std::string& m : result.messages) w.text(m);
    w.value(uint64_t(result.files.reads.size()));
    for (const ImportedFile& f : result.files.reads) {
        w.text(f.path);
        w.value(f.device);
        w.value(f.inode);
    }
    if (!ok) return w.bytes;
    w.list(mesh.vertices);
    w.list(mesh.faces);
    w.value(uint64_t(mesh.groups.size()));
    for (const MeshGroup& g : mesh.groups) {
        w.value(g.name);
        w.value(g.materialIndex);
        w.list(g.faceIndices);
    }
    w.value(uint64_t(mesh.materials.size()));
    for (const Material& m : mesh.materials) writeMaterial(w, m);
    w.value(uint64_t(mesh.joints.size()));
    for (const Joint& j : mesh.joints) writeJoint(w, j);
    w.value(mesh.totalFrames);
    w.value(uint64_t(result.pictures.size()));
    for (const auto& picture : result.pictures) {
        w.text(picture.first);
        w.value(picture.second.width);
        w.value(picture.second.height);
        w.list(picture.second.pixels);
    }
    return w.bytes;
}

// The child's answer back into the mesh and the result; 0 when the stream is not whole.
int decode(const std::string& bytes, int& ok, Mesh& mesh, ImportResult& result) {
    Reader r{bytes.data(), bytes.size()};
    int32_t read = 0;
    r.value(read);
    ok = read == 1;
    const uint64_t messages = r.count(8);
    for (uint64_t i = 0; i < messages && r.ok; ++i) {
        result.messages.emplace_back();
        r.text(result.messages.back());
    }
    const uint64_t reads = r.count(24);
    for (uint64_t i = 0; i < reads && r.ok; ++i) {
        result.files.reads.emplace_back();
        ImportedFile& f = result.files.reads.back();
        r.text(f.path);
        r.value(f.device);
        r.value(f.inode);
    }
    if (!ok) return r.ok;
    r.list(mesh.vertices);
    r.list(mesh.faces);
    mesh.groups.resize(size_t(r.count(sizeof(MeshGroup::name) + 9)));
    for (MeshGroup& g : mesh.groups) {
        r.value(g.name);
        r.value(g.materialIndex);
        r.list(g.faceIndices);
        g.name[sizeof g.name - 1] = '\0';
        g.faceCount = static_cast<uint32_t>(g.faceIndices.size());
    }
    mesh.materials.resize(size_t(r.count(sizeof(Material::name))));
    for (Material& m : mesh.materials) readMaterial(r, m);
    mesh.joints.resize(size_t(r.count(sizeof(Joint::name))));
    for (Joint& j : mesh.joints) readJoint(r, j);
    r.value(mesh.totalFrames);
    result.pictures.resize(size_t(r.count(16)));
    for (auto& picture : result.pictures) {
        r.text(picture.first);
        r.value(picture.second.width);
        r.value(picture.second.height);
        r.list(picture.second.pixels);
        if (picture.second.pixels.size() !=
            size_t(picture.second.width > 0 ? picture.second.width : 0) *
                size_t(picture.second.height > 0 ? picture.second.height : 0))
            r.ok = false;
    }
    return r.ok && r.left == 0;
}

// ---- the child -------------------------------------------------------------------------

int writeAll(int fd, const std::string& bytes) {
    // A pipe may accept only part of a large block, so the write resumes from the bytes already
    // taken.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        done += size_t(n);
    }
    return 1;
}

// The process's pages, from /proc (statm field 0 the address space, 1 the resident set), in
// bytes; 0 when it cannot be read.
uint64_t statmBytes(const char* file, int field) {
    FILE* f = std::fopen(file, "r");
    if (!f) return 0;
    unsigned long values[2] = {0, 0};
    const int got = std::fscanf(f, "%lu %lu", &values[0], &values[1]);
    std::fclose(f);
    return got == 2 ? uint64_t(values[field]) * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

uint64_t megabytes(uint32_t count) {
    return uint64_t(count) << 20;
}

// An allocation refused under the child's memory limit: the child ends with the status that
// tells the parent so (no exception leaves the importer half done).
[[noreturn]] void outOfMemory() {
    _exit(kOutOfMemoryStatus);
}

[[noreturn]] void runChild(int fd, const char* path, const char* textureDir, pid_t parent,
                           const LoadOptions& options) {
    // A child left behind (its parent killed) or past its time ends by itself.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
    signal(SIGALRM, SIG_DFL);
    alarm(static_cast<unsigned>(options.importSeconds) + 1);
    // Room above what the process already holds (a sanitizer's shadow alone is terabytes of
    // address space); the parent watches the resident size as well.
    const uint64_t room = statmBytes("/proc/self/statm", 0) + megabytes(options.importMegabytes);
    const rlimit limit{rlim_t(room), rlim_t(room)};
    setrlimit(RLIMIT_AS, &limit);
    std::set_new_handler(outOfMemory);
    // The importer's own words (its failed assertions among them) are not the program's: the
    // parent says one line for the file.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        close(quiet);
    }
    Mesh mesh;
    ImportResult result;
    const int ok = importModel(mesh, result, path, textureDir);
    const int written = writeAll(fd, encode(ok, mesh, result));
    // _exit: nothing of the parent's (its buffers, its exit handlers) runs twice.
    _exit(written ? 0 : 1);
}

// The monotonic clock does not jump when the system time is set, so a deadline stays valid.
double nowSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

enum Answer { kAnswered, kOutOfTime, kOutOfMemory };

// Reads the child's whole answer until it closes the pipe, the time is up or the child's
// resident memory passes memoryCap bytes.
Answer readAnswer(int fd, pid_t child, double deadline, uint64_t memoryCap, std::string& bytes) {
    char buffer[65536];
    const std::string statm = "/proc/" + std::to_string(long(child)) + "/statm";
    // A long answer comes in many pieces: the memory is looked at every kWatchMilliseconds,
    // not at each piece.
    double nextWatch = 0;
    for (;;) {
        const double now = nowSeconds();
        const double left = deadline - now;
        if (left <= 0) return kOutOfTime;
        if (now >= nextWatch) {
            if (statmBytes(statm.c_str(), 1) > memoryCap) return kOutOfMemory;
            nextWatch = now + kWatchMilliseconds * 1e-3;
        }
        pollfd p{fd, POLLIN, 0};
        const int wait =
            left * 1000 < kWatchMilliseconds ? int(left * 1000) + 1 : kWatchMilliseconds;
        const int ready = poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue; // the deadline is checked again
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return kAnswered; // the end (or a broken pipe: the status tells)
        bytes.append(buffer, size_t(n));
    }
}

void say(const char* path, const ImportResult& result) {
    for (const std::string& m : result.messages) reportFile(path, "%s", m.c_str());
}

// Puts the answer's pictures in the cache and fills the record's counts and per-frame arrays.
int finish(Mesh& mesh, TextureCache& textures, ImportResult& result, const char* path, int ok) {
    // Messages are reported before the result is looked at, since a failed import explains itself
    // through them.
    say(path, result);
    if (!ok) return 0;
    // The cache is filled here, in the parent, because changes made to it in a child would be lost
    // with that process. It also has to happen before loadMesh asks the cache for the material
    // maps.
    for (auto& picture : result.pictures)
        addPictureMap(textures, picture.first.c_str(), picture.second);
    mesh.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    mesh.faceCount = static_cast<uint32_t>(mesh.faces.size());
    mesh.groupCount = static_cast<uint32_t>(mesh.groups.size());
    mesh.materialCount = static_cast<uint32_t>(mesh.materials.size());
    mesh.jointCount = static_cast<uint32_t>(mesh.joints.size());
    mesh.isMs3d = 0;
    mesh.currentTime = 0;
    mesh.animFps = kAssimpFramesPerSecond;
    // Comes after the counts, which give these arrays their sizes.
    sizeFrameArrays(mesh);
    return 1;
}

} // namespace

int readAssimp(Mesh& mesh, TextureCache& textures, const char* path, const char* textureDir,
               const LoadOptions& given) {
    LoadOptions options = given;
    if (options.importSeconds < 1) options.importSeconds = 1;
    if (options.importMegabytes < 1) options.importMegabytes = 1;
    ImportResult result;
    if (!options.importIsolated) {
        // Read in this process: its files reached the recorder as they were opened.
        const int ok = importModel(mesh, result, path, textureDir);
        return finish(mesh, textures, result, path, ok);
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        reportFile(path, "cannot start the importer: %s", std::strerror(errno));
        return 0;
    }
    std::fflush(nullptr); // nothing buffered is written twice by the child
    // The child starts with the parent's pages; what it may add is measured from there.
    const uint64_t memoryCap =
        statmBytes("/proc/self/statm", 1) + megabytes(options.importMegabytes);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        reportFile(path, "cannot start the importer: %s", std::strerror(errno));
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    if (child == 0) {
        close(fds[0]);
        runChild(fds[1], path, textureDir, parent, options);
    }
    close(fds[1]);
    std::string bytes;
    const Answer answer =
        readAnswer(fds[0], child, nowSeconds() + options.importSeconds, memoryCap, bytes);
    close(fds[0]);
    if (answer != kAnswered) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (answer == kOutOfTime) {
        reportFile(path, "the importer took more than %d seconds and was stopped: a damaged file?",
                   options.importSeconds);
        return 0;
    }
    if (answer == kOutOfMemory ||
        (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryStatus)) {
        reportFile(path,
                   "the importer needed more than %u MiB of memory and was stopped: a damaged "
                   "file?",
                   unsigned(options.importMegabytes));
        return 0;
    }
    if (WIFSIGNALED(status)) {
        reportFile(path, "the importer stopped on this file (%s): a damaged file?",
                   strsignal(WTERMSIG(status)));
        return 0;
    }
    int ok = 0;
    mesh.vertices.clear();
    mesh.faces.clear();
    mesh.groups.clear();
    mesh.materials.clear();
    mesh.joints.clear();
    mesh.totalFrames = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !decode(bytes, ok, mesh, result)) {
        reportFile(path, "the importer gave no whole answer for this file");
        return 0;
    }
    recordImportedFiles(result.files);
    return finish(mesh, textures, result, path, ok);
}
