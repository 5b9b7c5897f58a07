// test_util.h: small fixtures shared by the tests: temporary folders, files, and runs of
// qmvector-script in a folder of the test's own.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testutil {

inline std::vector<std::string>& madeDirs() {
    static std::vector<std::string> dirs;
    return dirs;
}

inline void removeMadeDirs() {
    std::error_code ignored;
    for (const std::string& d : madeDirs()) std::filesystem::remove_all(d, ignored);
}

// A new empty folder under the system's temporary folder, removed when the test program
// ends (also when a test ends it, as the viewer's own quit paths do not run here).
inline std::string makeTempDir() {
    char pattern[] = "/tmp/qmvector-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) return std::string();
    if (madeDirs().empty()) std::atexit(removeMadeDirs);
    madeDirs().push_back(dir);
    return dir;
}

// A new empty folder inside a new temporary folder of its own, for a test that runs
// qmvector-render there and wants nothing else in the folder's parent.
inline std::string makeWorkDir() {
    const std::string dir = makeTempDir();
    if (dir.empty()) return dir;
    std::error_code ignored;
    std::filesystem::create_directory(dir + "/work", ignored);
    return dir + "/work";
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

struct RunResult {
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs a shell command: its exit status, or -1 when it did not exit normally.
inline int exitStatus(const std::string& cmd) {
    const int raw = std::system(cmd.c_str());
    return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Whether a program of this name is on the PATH.
inline bool haveTool(const std::string& name) {
    return exitStatus("command -v " + name + " > /dev/null 2>&1") == 0;
}

// Runs a shell command whose standard output and error go to the files outPath and errPath.
inline RunResult runCommand(const std::string& cmd, const std::string& outPath,
                            const std::string& errPath) {
    RunResult r;
    r.status = exitStatus(cmd);
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
}

// Runs qmvector-script in dir with the script text written to dir/script.txt.
inline RunResult runScript(const std::string& dir, const std::string& script) {
    writeFile(dir + "/script.txt", script);
    const std::string cmd =
        "cd '" + dir + "' && '" QMV_SCRIPT_BINARY "' script.txt > stdout.txt 2> stderr.txt";
    return runCommand(cmd, dir + "/stdout.txt", dir + "/stderr.txt");
}

// A word of a shell command, quoted whole.
inline std::string shellWord(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs qmvector-render in dir with these arguments, its output kept beside dir so that dir
// holds only what the program writes; env is put before the command (for example
// "TMPDIR=/some/folder").
inline RunResult runRender(const std::string& dir, const std::vector<std::string>& args,
                           const std::string& env = "") {
    // The output is kept in a folder of the call's own: tests run at the same time, and a
    // folder's parent (/tmp for makeTempDir's) is shared by them.
    const std::string kept = makeTempDir();
    const std::string out = kept + "/render-stdout.txt", err = kept + "/render-stderr.txt";
    std::string cmd = "cd " + shellWord(dir) + " && " + env + " '" QMV_RENDER_BINARY "'";
    for (const std::string& a : args) cmd += " " + shellWord(a);
    cmd += " > " + shellWord(out) + " 2> " + shellWord(err);
    return runCommand(cmd, out, err);
}

// The folder of real files from public test suites, or "" when it is not there.
inline std::string testdataDir() {
    const std::string dir = QMV_TESTDATA_DIR;
    return fileExists(dir + "/MANIFEST.txt") ? dir : std::string();
}

} // namespace testutil
