// test_full_disk.cpp: every export path on a full disk (a small tmpfs): the viewer's 'v', the
// writer in-process with the overlay's warning, a script's shot and qmvector-render's files
// each leave no partial file and say so in one line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/overlay.h"
#include "app/viewer.h"
#include "platform/report.h"
#include "raster/render_context.h"
#include "screen_guard.h"
#include "svg/svg_writer.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"
#include "text/font.h"

namespace {

namespace fs = std::filesystem;
using testutil::shellWord;

const std::string kModels = std::string(QMV_SOURCE_DIR) + "/examples/demo/models";
const std::string kNoSpace = std::strerror(ENOSPC);

// A tmpfs of 64 KiB mounted in a folder of the test's own, unmounted when the guard goes; a
// test skips where mounting is not permitted.
struct SmallDisk {
    std::string base = testutil::makeTempDir();
    std::string dir = base + "/disk";
    bool mounted = false;
    SmallDisk() {
        fs::create_directory(dir);
        mounted = testutil::exitStatus("mount -t tmpfs -o size=64k tmpfs " + shellWord(dir) +
                                       " 2>/dev/null") == 0;
    }
    ~SmallDisk() {
        if (mounted) testutil::exitStatus("umount " + shellWord(dir));
    }
    // Fills the disk with one file, then gives back the last `room` bytes of it (a multiple
    // of the 4 KiB page the disk counts in).
    void fill(off_t room) const {
        const int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        off_t size = 0;
        for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) size += n;
        ASSERT_EQ(errno, ENOSPC);
        ASSERT_GE(size, room);
        ASSERT_EQ(ftruncate(fd, size - room), 0);
        close(fd);
    }
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename());
        return names;
    }
};

#define NEED_MOUNT(disk)                                                                           \
    if (!(disk).mounted) GTEST_SKIP() << "a tmpfs cannot be mounted here"

const char kBoxObj[] = "v -30 0 -30\nv 30 0 -30\nv 30 0 30\nv -30 0 30\n"
                       "v -30 60 -30\nv 30 60 -30\nv 30 60 30\nv -30 60 30\n"
                       "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 4 3 7 8\nf 1 4 8 5\nf 2 6 7 3\n";
const char kScene[] = "o 0 70 -220\nf 60\nc -200 300 150\nl 1 1 1\na 0.3 0.3 0.3\n"
                      "b 0.6 0.7 0.9\nk 0.2 0.2 0.2\ng mesh\nm box.obj 1 1\nv 0 0 0\nv 0 30 0\n";
// The full stop once, then frames enough for the key timer to pass half a second.
const char kNextMode[] = "press PERIOD\nframes 1\nrelease PERIOD\nframes 30\n";
const char kExport[] = "press V\nframes 1\nrelease V\nframes 30\n";

TEST(FullDisk, TheViewersExportIsRemovedSaidAndItsNumberSpent) {
    SmallDisk disk;
    NEED_MOUNT(disk);
    // The viewer's working folder is the full disk; its files are there before it fills.
    testutil::writeFile(disk.dir + "/config.txt", "scene.txt 320 240\n");
    testutil::writeFile(disk.dir + "/scene.txt", kScene);
    testutil::writeFile(disk.dir + "/box.obj", kBoxObj);
    std::string script = "frames 30\n";
    for (int i = 0; i < 6; ++i) script += kNextMode; // mode 1 -> 7
    script += std::string(kExport) + kExport;
    testutil::writeFile(disk.dir + "/script.txt", script);
    disk.fill(0);
    const std::string out = disk.base + "/out.txt", err = disk.base + "/err.txt";
    const testutil::RunResult r = testutil::runCommand(
        "cd " + shellWord(disk.dir) + " && '" QMV_SCRIPT_BINARY "' script.txt > " + shellWord(out) +
            " 2> " + shellWord(err),
        out, err);
    EXPECT_EQ(r.status, 0);
    // One line for each export, the second numbered after the first.
    EXPECT_EQ(r.err, "qmvector: " + disk.dir + "/scene0000.svg: " + kNoSpace +
                         " (export not written)\n"
                         "qmvector: " +
                         disk.dir + "/scene0001.svg: " + kNoSpace + " (export not written)\n");
    EXPECT_EQ(disk.files(), (std::set<std::string>{"box.obj", "config.txt", "filler", "scene.txt",
                                                   "script.txt"}));
}

TEST(FullDisk, TheWritersFailureBecomesTheOverlaysWarning) {
    SmallDisk disk;
    NEED_MOUNT(disk);
    disk.fill(0);
    ScreenGuard screen;
    const std::string savedScene = testWriter.sceneName;
    // An absolute scene name puts the export beside it, on the full disk.
    initSvgWriter(testWriter, (disk.dir + "/scene.txt").c_str());
    char* text = nullptr;
    size_t size = 0;
    FILE* messages = open_memstream(&text, &size);
    setReportStream(messages);
    ASSERT_EQ(openExportFile(testWriter), 1); // a new name takes no room, only its content does
    testWriter.exportState = 1;
    writeSvgHeader(testWriter, 320, 240);
    writeSvgFooter(testWriter);
    closeExportFile(testWriter);
    setReportStream(nullptr);
    std::fclose(messages);
    const std::string said(text, size);
    std::free(text);
    EXPECT_EQ(said,
              "qmvector: " + disk.dir + "/scene0000.svg: " + kNoSpace + " (export not written)\n");
    EXPECT_EQ(disk.files(), (std::set<std::string>{"filler"}));
    ASSERT_NE(exportFailure(testWriter), nullptr);
    EXPECT_EQ(std::string(exportFailure(testWriter)), kNoSpace);

    // The export line of number 0 gives way to the warning, in the same place.
    ASSERT_EQ(loadFont("font4.bmp"), 1);
    ScreenGuard::use(640, 480);
    resetViewerState(testViewer);
    testViewer.logo = Image{};
    testViewer.view.world.meshCount = 0;
    testContext.hiddenMeshBits = 0;
    testWriter.sceneName = "scene.txt";
    testViewer.exportNumber = 1;
    testViewer.status.showExportLine = 1;
    std::vector<uint32_t> drawn(640 * 480, 0), expected(640 * 480, 0);
    testViewer.statusText[0] = '\0';
    drawOverlay(testViewer, drawn.data());
    const std::string warning = "WARNING: scene0000.svg not written: " + kNoSpace;
    drawText(testContext, warning.c_str(), 0, 14, 100, 0x6E6E6E, kAlignCentre, expected.data());
    EXPECT_TRUE(drawn == expected);

    // A whole export afterwards is told as before.
    testWriter.sceneName = savedScene;
    initSvgWriter(testWriter, savedScene.c_str());
}

TEST(FullDisk, AShotThatFailsLeavesNoPicture) {
    SmallDisk disk;
    NEED_MOUNT(disk);
    disk.fill(0);
    const std::string work = disk.base + "/work";
    fs::create_directory(work);
    testutil::writeFile(work + "/config.txt", "scene.txt 320 240\n");
    testutil::writeFile(work + "/scene.txt", kScene);
    testutil::writeFile(work + "/box.obj", kBoxObj);
    const testutil::RunResult r =
        testutil::runScript(work, "frames 2\nshot " + disk.dir + "/shot.png\nframes 1\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "script.txt:2: cannot write the shot file '" + disk.dir +
                         "/shot.png': " + kNoSpace + "\n");
    EXPECT_EQ(disk.files(), (std::set<std::string>{"filler"}));
}

TEST(FullDisk, TheRenderProgramLeavesNoFileOfAnyOutput) {
    SmallDisk disk;
    NEED_MOUNT(disk);
    const std::string work = disk.base + "/work", tmp = disk.base + "/tmp";
    fs::create_directory(work);
    fs::create_directory(tmp);
    const std::string house = kModels + "/house.obj";
    struct Case {
        const char* what;
        off_t room;                    // bytes left on the disk
        std::vector<std::string> args; // D/ stands for the disk
        std::string says;              // the whole of standard error, D/ as above
    };
    const Case cases[] = {
        {"the drawing",
         0,
         {house, "-o", "D/out.svg"},
         "qmvector-render: D/out.svg: " + kNoSpace + "\n"},
        {"the picture, the drawing being elsewhere",
         0,
         {house, "-o", "out.svg", "--png", "D/out.png"},
         "qmvector-render: D/out.png: " + kNoSpace + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(disk.dir + "/filler");
        disk.fill(c.room);
        std::vector<std::string> args;
        for (std::string a : c.args) {
            if (a.rfind("D/", 0) == 0) a = disk.dir + a.substr(1);
            args.push_back(a);
        }
        std::string says = c.says;
        for (size_t at = says.find("D/"); at != std::string::npos; at = says.find("D/", at))
            says.replace(at, 1, disk.dir), at += disk.dir.size();
        const testutil::RunResult r = testutil::runRender(work, args, "TMPDIR=" + shellWord(tmp));
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, says);
        EXPECT_EQ(disk.files(), (std::set<std::string>{"filler"}));
        EXPECT_TRUE(fs::is_empty(work));
        EXPECT_TRUE(fs::is_empty(tmp));
    }
    // The drawing is made in memory: a full disk under $TMPDIR does not concern the run.
    fs::remove(disk.dir + "/filler");
    disk.fill(0);
    const testutil::RunResult r =
        testutil::runRender(work, {house, "-o", "out.svg"}, "TMPDIR=" + shellWord(disk.dir));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(disk.files(), (std::set<std::string>{"filler"}));
    EXPECT_TRUE(fs::exists(work + "/out.svg"));
}

} // namespace
