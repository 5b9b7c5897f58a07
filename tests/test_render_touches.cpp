// test_render_touches.cpp: qmvector-render touches no file but its inputs and its outputs: its
// $TMPDIR, its working folder and the models' folder are as they were, whether the run ends,
// is stopped or is killed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using testutil::readFile;
using testutil::shellWord;

const std::string kModels = std::string(QMV_SOURCE_DIR) + "/examples/demo/models";

// Every entry below a folder with what would show a change: its kind, size, mode and
// modification time.
std::map<std::string, std::string> listing(const std::string& dir) {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st;
        if (lstat(e.path().c_str(), &st) != 0) continue;
        std::ostringstream what;
        what << st.st_mode << " " << st.st_size << " " << st.st_mtim.tv_sec << "."
             << st.st_mtim.tv_nsec;
        entries[e.path().lexically_relative(dir).string()] = what.str();
    }
    return entries;
}

// A run's folders: work, the working folder (read-only for the run), tmp, its empty $TMPDIR,
// models, a copy of the house with its MTL file and maps, out, where the outputs go.
struct Folders {
    std::string base = testutil::makeTempDir();
    std::string work = base + "/work", tmp = base + "/tmp", models = base + "/models",
                out = base + "/out";
    Folders() {
        for (const std::string& d : {work, tmp, models, out}) fs::create_directory(d);
        for (const char* name : {"house.obj", "house.mtl", "brick.bmp", "shingles.jpg"})
            if (fs::exists(kModels + "/" + name))
                fs::copy_file(kModels + "/" + name, models + "/" + name);
        fs::copy_file(kModels + "/robot_arm.ms3d", models + "/robot_arm.ms3d");
        testutil::writeFile(work + "/notes.txt", "the user's own file");
        chmod(work.c_str(), 0555);
    }
    ~Folders() { chmod(work.c_str(), 0755); }
    // The command line of a run from work, with $TMPDIR set to tmp.
    std::string command(const std::string& args) const {
        return "cd " + shellWord(work) + " && TMPDIR=" + shellWord(tmp) + " " + args;
    }
};

TEST(RenderTouches, NothingButTheOutputs) {
    Folders f;
    const auto work = listing(f.work), tmp = listing(f.tmp), models = listing(f.models);
    const testutil::RunResult r = testutil::runRender(
        f.work, {"../models/house.obj", "-o", "../out/house.svg", "--png", "../out/house.png"},
        "TMPDIR=" + shellWord(f.tmp));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(f.work), work);
    EXPECT_EQ(listing(f.tmp), tmp);
    EXPECT_EQ(listing(f.models), models);
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(f.out)) made.push_back(e.path().filename());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"house.png", "house.svg"}));
}

// Stopped or killed in the middle of a long series: the earlier outputs keep their bytes, and
// nothing else is made or changed anywhere.
TEST(RenderTouches, StoppedOrKilledMidRunLeavesEverythingAsItWas) {
    for (const char* signal : {"TERM", "HUP", "KILL"}) {
        SCOPED_TRACE(signal);
        Folders f;
        testutil::writeFile(f.out + "/arm0000.svg", "earlier drawing");
        const auto work = listing(f.work), tmp = listing(f.tmp), models = listing(f.models),
                   out = listing(f.out);
        const std::string cmd =
            f.command(std::string("timeout -s ") + signal +
                      " 0.5 '" QMV_RENDER_BINARY
                      "' ../models/robot_arm.ms3d --frames 10000 -o ../out/arm.svg 2>/dev/null");
        const int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_NE(WEXITSTATUS(raw), 0); // cut short: timeout's 124, or 137 for KILL
        EXPECT_EQ(listing(f.work), work);
        EXPECT_EQ(listing(f.tmp), tmp);
        EXPECT_EQ(listing(f.models), models);
        EXPECT_EQ(listing(f.out), out);
        EXPECT_EQ(readFile(f.out + "/arm0000.svg"), "earlier drawing");
    }
}

// Where strace can follow the program: no call that makes, removes, renames or links a file
// names any path but an output's folder, and no chdir is made.
TEST(RenderTouches, TracedFileCallsChangeOnlyTheOutputs) {
    if (!testutil::haveTool("strace")) GTEST_SKIP() << "strace is not installed";
    Folders f;
    const std::string trace = f.base + "/trace.txt";
    // The sanitizers' leak check cannot run under a tracer. The outputs are named by absolute
    // paths, as the program then names them to the system.
    const std::string cmd = f.command(
        "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=%file -o " + shellWord(trace) +
        " '" QMV_RENDER_BINARY "' ../models/house.obj -o " + shellWord(f.out + "/house.svg") +
        " --png " + shellWord(f.out + "/house.png") + " >/dev/null 2>&1");
    if (testutil::exitStatus(cmd) != 0 || !fs::exists(trace))
        GTEST_SKIP() << "strace cannot follow programs here";
    const std::string calls = readFile(trace);
    ASSERT_NE(calls.find("house.obj"), std::string::npos);
    std::istringstream lines(calls);
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        // "PID CALL(ARGUMENTS) = RESULT"
        const size_t space = line.find(' '), open = line.find('(');
        if (space == std::string::npos || open == std::string::npos || open < space) continue;
        const std::string call = line.substr(space + 1, open - space - 1);
        const std::string args = line.substr(open + 1);
        const bool creates = args.find("O_CREAT") != std::string::npos ||
                             args.find("O_TMPFILE") != std::string::npos;
        const bool changes = creates || call == "mkdir" || call == "mkdirat" || call == "symlink" ||
                             call == "symlinkat" || call == "unlink" || call == "unlinkat" ||
                             call == "rename" || call == "renameat" || call == "renameat2" ||
                             call == "link" || call == "linkat" || call == "rmdir" ||
                             call == "chdir" || call == "truncate";
        if (!changes) continue;
        ++checked;
        EXPECT_NE(call, "chdir") << line;
        // Every quoted path of the call: the output folder or what lies in it, or a
        // descriptor's name under /proc (an unnamed output given its name).
        for (size_t q = args.find('"'); q != std::string::npos;) {
            const size_t end = args.find('"', q + 1);
            if (end == std::string::npos) break;
            const std::string path = args.substr(q + 1, end - q - 1);
            const bool fine = path.rfind(f.out, 0) == 0 || path.rfind("/proc/self/fd/", 0) == 0 ||
                              path == "/dev/null";
            EXPECT_TRUE(fine) << line;
            q = args.find('"', end + 1);
        }
    }
    EXPECT_GT(checked, 0); // the outputs themselves were seen being made
}

} // namespace
