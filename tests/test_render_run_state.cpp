// test_render_run_state.cpp: each run of qmvector-render keeps its own record of the files it
// read, the hidden names it made and the folders it swept: one run's record is never another's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/output_checks.h"
#include "core/output_files.h"
#include "platform/file_io.h"
#include "test_util.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Opens path as every reader does, so that the hook sees it.
void readThroughTheCore(const std::string& path) {
    OpenProblem problem;
    FILE* f = openInputFile(path.c_str(), problem);
    ASSERT_NE(f, nullptr) << path << ": " << problem.reason;
    std::fclose(f);
}

// Whether an output at path would write over a file of inputs.
bool isInput(const InputFiles& inputs, const std::string& path) {
    OutputFile out;
    std::string why, input;
    EXPECT_EQ(placeOutput(path, out, why), 1) << why;
    return outputIsInput(inputs, out, input) == 1 && input == path;
}

// A process id that is certainly gone: a child that has ended and been reaped.
long goneProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<long>(child);
}

} // namespace

TEST(RenderRunState, AReadGoesOnlyToTheListRecordingAtThatMoment) {
    const std::string dir = testutil::makeTempDir();
    const std::string first = dir + "/first.obj", second = dir + "/second.obj",
                      after = dir + "/after.obj";
    for (const std::string& f : {first, second, after}) testutil::writeFile(f, "v 0 0 0\n");
    InputFiles a, b;
    recordInputs(a);
    readThroughTheCore(first);
    recordInputs(b);
    readThroughTheCore(second);
    stopInputs();
    readThroughTheCore(after);

    EXPECT_TRUE(isInput(a, first));
    EXPECT_FALSE(isInput(a, second));
    EXPECT_FALSE(isInput(b, first));
    EXPECT_TRUE(isInput(b, second));
    // Read once no list was recording: no run's input.
    EXPECT_FALSE(isInput(a, after));
    EXPECT_FALSE(isInput(b, after));
    EXPECT_EQ(a.files.size(), 1u);
    EXPECT_EQ(b.files.size(), 1u);
}

TEST(RenderRunState, EachRunRemovesOnlyTheHiddenNamesItKept) {
    const std::string dir = testutil::makeTempDir();
    const std::string mine = dir + "/.a.svg.qmvector-render-1-x",
                      theirs = dir + "/.b.svg.qmvector-render-1-y",
                      renamed = dir + "/.c.svg.qmvector-render-1-z";
    for (const std::string& f : {mine, theirs, renamed}) testutil::writeFile(f, "<svg/>");
    OutputRun one, other;
    keepPath(one, mine);
    keepPath(other, theirs);
    keepPath(other, renamed);
    forgetPath(other, renamed); // put in place: no longer the run's to remove

    removeKeptPaths(one);
    EXPECT_FALSE(exists(mine));
    EXPECT_TRUE(exists(theirs));
    removeKeptPaths(other);
    EXPECT_FALSE(exists(theirs));
    EXPECT_TRUE(exists(renamed));
    EXPECT_TRUE(one.keptPaths.empty());
    EXPECT_TRUE(other.keptPaths.empty());
}

TEST(RenderRunState, AFolderIsSweptOnceARunAndAgainByTheNextRun) {
    const std::string dir = testutil::makeTempDir();
    const std::string output = dir + "/out.svg";
    const std::string stale =
        dir + "/.out.svg.qmvector-render-" + std::to_string(goneProcess()) + "-abcdef";
    OutputRun one, next;

    testutil::writeFile(stale, "left by a run killed outright");
    removeStaleOutputs(one, output);
    EXPECT_FALSE(exists(stale));

    // Left again while the first run goes on: that run has looked through the folder already.
    testutil::writeFile(stale, "left by a run killed outright");
    removeStaleOutputs(one, output);
    EXPECT_TRUE(exists(stale));
    removeStaleOutputs(next, output);
    EXPECT_FALSE(exists(stale));
}
