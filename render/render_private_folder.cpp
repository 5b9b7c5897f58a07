// render_private_folder.cpp: the private folder, the links under which the viewer core reads the
// user's models, the names messages give them, and the removal of every path made.
#include "render/render_private_folder.h"

#include <dirent.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/render_output_files.h"

namespace {

struct KeptPath {
    std::string path;
    bool isFolder;
};

struct LinkedModel {
    std::string prefix; // the private folder's "m0/", whole
    ModelName name;
};

// The paths made and the models linked, for the whole run.
struct PrivateState {
    std::string folder;
    std::vector<KeptPath> kept;
    std::vector<LinkedModel> models;
};

PrivateState state;

// Longest plain stem: with ".ms3d" it still fits the 32 characters of an SVG group id.
constexpr size_t kMaxStem = 24;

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
    return out.empty() ? "model" : out;
}

bool stemInUse(const std::string& stem) {
    for (const LinkedModel& m : state.models) {
        const std::string& b = m.name.linkBase;
        if (b.substr(0, b.rfind('.')) == stem) return true;
    }
    return false;
}

int makeLink(const std::string& target, const std::string& link, std::string& reason) {
    keepPath(link, false);
    if (symlink(target.c_str(), link.c_str()) == 0) return 1;
    reason = std::string("cannot link ") + link + ": " + std::strerror(errno);
    return 0;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

// The private folders of earlier runs whose process is gone (killed outright, with no chance
// to remove what it made): folders of the user's own, named as this program names them.
void removeStaleFolders(const std::string& base) {
    const std::string prefix = "qmvector-render-";
    DIR* dir = opendir(base.c_str());
    if (!dir) return;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || *end != '-' || pid == static_cast<long>(getpid())) continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string stale = base + "/" + name;
        struct stat st;
        if (lstat(stale.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
            continue;
        // Links are removed as links, and nothing on another file system is entered.
        nftw(stale.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    }
    closedir(dir);
}

} // namespace

int makePrivateFolder(std::string& folder, std::string& reason) {
    // The viewer turns every '\' of a path into '/', and the scene file's names end at a
    // blank, so the folder's path must hold neither.
    const char* tmp = std::getenv("TMPDIR");
    const bool usable = tmp && tmp[0] == '/' && !std::strpbrk(tmp, "\\ \t\n\r\v\f");
    std::string base = usable ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    removeStaleFolders(base);
    std::string pattern =
        base + "/qmvector-render-" + std::to_string(static_cast<long>(getpid())) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        reason = base + ": " + std::strerror(errno);
        return 0;
    }
    folder = pattern;
    state.folder = folder;
    keepPath(folder, true);
    return 1;
}

int linkModel(const std::string& folder, int index, const std::string& givenPath,
              const std::string& extension, ModelName& name, std::string& reason) {
    const size_t slash = givenPath.rfind('/');
    name.givenFolder = slash == std::string::npos ? std::string() : givenPath.substr(0, slash + 1);
    name.givenBase = slash == std::string::npos ? givenPath : givenPath.substr(slash + 1);
    const size_t dot = name.givenBase.rfind('.');
    const std::string stem = name.givenBase.substr(0, dot);
    std::string linkStem = plainStem(stem);
    for (int n = 2; stemInUse(linkStem); ++n)
        linkStem = plainStem(stem).substr(0, kMaxStem - 4) + "-" + std::to_string(n);
    name.linkBase = linkStem + extension;

    const std::string file = absolutePath(givenPath);
    const std::string realFolder = file.substr(0, file.rfind('/') + 1);
    const std::string linkFolder = folder + "/m" + std::to_string(index);
    const std::string prefix = linkFolder + "/";
    name.sceneName = prefix + name.linkBase;
    state.models.push_back(LinkedModel{prefix, name});

    if (name.linkBase == name.givenBase) return makeLink(realFolder, linkFolder, reason);

    // A folder of links stands for the model's folder, with the model under its plain name.
    keepPath(linkFolder, true);
    if (mkdir(linkFolder.c_str(), 0700) != 0) {
        reason = "cannot make " + linkFolder + ": " + std::strerror(errno);
        return 0;
    }
    if (DIR* dir = opendir(realFolder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string entryName = entry->d_name;
            if (entryName == "." || entryName == ".." || entryName == name.linkBase) continue;
            if (!makeLink(realFolder + entryName, linkFolder + "/" + entryName, reason)) {
                closedir(dir);
                return 0;
            }
        }
        closedir(dir);
    }
    return makeLink(file, linkFolder + "/" + name.linkBase, reason);
}

std::string userPathOf(const std::string& hostPath) {
    for (const LinkedModel& m : state.models) {
        if (hostPath.compare(0, m.prefix.size(), m.prefix) != 0) continue;
        const std::string rest = hostPath.substr(m.prefix.size());
        return m.name.givenFolder + (rest == m.name.linkBase ? m.name.givenBase : rest);
    }
    return hostPath;
}

int writePrivateFile(const std::string& path, const std::string& text, std::string& reason) {
    keepPath(path, false);
    if (writeWholeFile(path, text, "wbx", reason)) return 1;
    reason = path + ": " + reason;
    return 0;
}

void keepPath(const std::string& path, bool isFolder) {
    state.kept.push_back(KeptPath{path, isFolder});
}

void forgetPath(const std::string& path) {
    for (size_t i = state.kept.size(); i-- > 0;) {
        if (state.kept[i].path != path) continue;
        state.kept.erase(state.kept.begin() + static_cast<long>(i));
        return;
    }
}

void removeKeptPaths() {
    for (size_t i = state.kept.size(); i-- > 0;) {
        const KeptPath& k = state.kept[i];
        if (k.isFolder)
            rmdir(k.path.c_str());
        else
            unlink(k.path.c_str());
    }
    state.kept.clear();
}
