// Hostile and faulty input, each case under a limit of time and memory set here: closed
// standard descriptors, files that would make a decoder or the importer run without bound,
// geometry no frame can hold, look-alikes of the outputs' hidden names, signals during a
// write. Each case ends in seconds with its one line or its drawing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "bounded_run.h"
#include "platform/standard_descriptors.h"
#include "test_util.h"

namespace {

// Whether fd is open on /dev/null.
bool onDevNull(int fd) {
    struct stat st, null;
    return fstat(fd, &st) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) &&
           st.st_rdev == null.st_rdev;
}

TEST(HostileInputs, ClosedStandardDescriptorsAreOpenedOnDevNull) {
    // Each subset of the three closed: the next file opened must never take 0, 1 or 2, and
    // the closed ones must be /dev/null afterwards.
    for (int closed = 1; closed < 8; ++closed) {
        const boundedrun::Outcome o = boundedrun::run(
            [closed] {
                for (int fd = 0; fd <= 2; ++fd)
                    if (closed & (1 << fd)) close(fd);
                if (ensureStandardDescriptors() != 1) return 1;
                for (int fd = 0; fd <= 2; ++fd)
                    if ((closed & (1 << fd)) && !onDevNull(fd)) return 2;
                const int next = open("/proc/self/stat", O_RDONLY);
                return next > 2 ? 0 : 3;
            },
            10, 256);
        EXPECT_TRUE(o.exited) << "closed set " << closed;
        EXPECT_EQ(o.code, 0) << "closed set " << closed;
    }
}

TEST(HostileInputs, ScriptRunWithStandardErrorClosedKeepsItsMessagesOutOfTheShot) {
    // No config.txt: the viewer says so on standard error at start-up, then the shot is
    // written. With standard error closed the message goes nowhere and the shot stays a PNG.
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/script.txt", "frames 1\nshot shot.png\n");
    const boundedrun::Outcome o = boundedrun::runCommand(
        "cd '" + dir + "' && exec '" QMV_SCRIPT_BINARY "' script.txt > /dev/null 2>&- <&-", 60,
        1024);
    ASSERT_TRUE(o.exited);
    EXPECT_EQ(o.code, 0);
    const std::string png = testutil::readFile(dir + "/shot.png");
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.find("qmvector"), std::string::npos);
}

} // namespace
