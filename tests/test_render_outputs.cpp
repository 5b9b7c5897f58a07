// test_render_outputs.cpp: what qmvector-render does with each kind of output path: a link, a
// FIFO, a device, standard output, a file with its own mode, a folder, the files it reads and
// a name of another format; and that a run killed outright leaves nothing behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using testutil::readFile;

const std::string kModels = std::string(QMV_SOURCE_DIR) + "/examples/demo/models";

// A run's folders: work, the working folder, holding only what a case puts there and what
// the program writes; tmp, the program's $TMPDIR; model, a copy of the house with its MTL
// file and textures, so that a fault cannot reach the demo.
struct Dirs {
    std::string base = testutil::makeTempDir();
    std::string work = base + "/work";
    std::string tmp = base + "/tmp";
    std::string model = base + "/model";
    Dirs() {
        fs::create_directory(work);
        fs::create_directory(tmp);
        fs::create_directory(model);
        for (const char* f : {"house.obj", "house.mtl", "brick.bmp", "shingles.jpg"})
            fs::copy_file(kModels + "/" + f, model + "/" + f);
    }
    testutil::RunResult run(const std::vector<std::string>& args) const {
        return testutil::runRender(work, args, "TMPDIR=" + testutil::shellWord(tmp));
    }
    // Every name in the working folder, hidden ones included.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(work)) names.insert(e.path().filename());
        return names;
    }
    bool modelsIntact() const {
        for (const char* f : {"house.obj", "house.mtl", "brick.bmp", "shingles.jpg"})
            if (readFile(model + "/" + f) != readFile(kModels + "/" + f)) return false;
        return true;
    }
};

// A whole SVG document, as the writer begins and ends one.
bool wholeSvg(const std::string& text) {
    const std::string end = "</svg>";
    return text.rfind("<svg version=\"1.1\"", 0) == 0 && text.size() > end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool wholePng(const std::string& bytes) {
    return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0 && bytes.size() > 8 &&
           bytes.find("IEND") != std::string::npos;
}

mode_t modeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(RenderOutputs, EachKindOfTargetIsWrittenOrRefusedAsItIs) {
    const std::string usage = "\nusage: qmvector-render ";
    struct Case {
        const char* what;
        std::function<void(const Dirs&)> setUp;
        std::vector<std::string> args; // MODEL stands for the house, M/ for its folder
        int status;
        std::string says; // part of standard error ("" for none at all)
        std::set<std::string> files;
        std::function<void(const Dirs&, const testutil::RunResult&)> check;
    };
    const Case cases[] = {
        {"a link is followed to its file, and stays a link",
         [](const Dirs& d) {
             testutil::writeFile(d.work + "/target.svg", "earlier drawing");
             fs::create_symlink("target.svg", d.work + "/link.svg");
         },
         {"MODEL", "-o", "link.svg"},
         0,
         "",
         {"link.svg", "target.svg"},
         [](const Dirs& d, const testutil::RunResult&) {
             EXPECT_TRUE(S_ISLNK(modeOf(d.work + "/link.svg")));
             EXPECT_EQ(fs::read_symlink(d.work + "/link.svg"), "target.svg");
             EXPECT_TRUE(wholeSvg(readFile(d.work + "/target.svg")));
         }},
        {"a link to nothing yet makes the file it names",
         [](const Dirs& d) { fs::create_symlink("new.svg", d.work + "/link.svg"); },
         {"MODEL", "-o", "link.svg"},
         0,
         "",
         {"link.svg", "new.svg"},
         [](const Dirs& d, const testutil::RunResult&) {
             EXPECT_TRUE(S_ISLNK(modeOf(d.work + "/link.svg")));
             EXPECT_TRUE(wholeSvg(readFile(d.work + "/new.svg")));
         }},
        {"a replaced file keeps its mode, and its owner where it can",
         [](const Dirs& d) {
             testutil::writeFile(d.work + "/out.svg", "earlier drawing");
             chmod((d.work + "/out.svg").c_str(), 0640);
             if (geteuid() == 0) {
                 EXPECT_EQ(chown((d.work + "/out.svg").c_str(), 1234, 2345), 0);
             }
         },
         {"MODEL", "-o", "out.svg", "--png", "out.png"},
         0,
         "",
         {"out.png", "out.svg"},
         [](const Dirs& d, const testutil::RunResult&) {
             struct stat st;
             ASSERT_EQ(stat((d.work + "/out.svg").c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 07777, 0640u);
             if (geteuid() == 0) {
                 EXPECT_EQ(st.st_uid, 1234u);
                 EXPECT_EQ(st.st_gid, 2345u);
             }
             EXPECT_TRUE(wholeSvg(readFile(d.work + "/out.svg")));
             EXPECT_TRUE(wholePng(readFile(d.work + "/out.png")));
         }},
        {"standard output gets the drawing, and no file is made",
         nullptr,
         {"MODEL", "-o", "-"},
         0,
         "",
         {},
         [](const Dirs&, const testutil::RunResult& r) { EXPECT_TRUE(wholeSvg(r.out)); }},
        {"with --verbose the viewer's own lines keep off the drawing",
         nullptr,
         {"MODEL", "-o", "-", "--verbose"},
         0,
         "qmvector-render: scale ",
         {},
         [](const Dirs&, const testutil::RunResult& r) {
             EXPECT_TRUE(wholeSvg(r.out));
             EXPECT_NE(r.err.find("\nScene info: "), std::string::npos) << r.err;
         }},
        {"the picture alone to standard output",
         nullptr,
         {"MODEL", "-m", "10", "--png", "-"},
         0,
         "",
         {},
         [](const Dirs&, const testutil::RunResult& r) { EXPECT_TRUE(wholePng(r.out)); }},
        {"a folder is refused",
         [](const Dirs& d) { fs::create_directory(d.work + "/sub"); },
         {"MODEL", "-o", "sub"},
         2,
         "qmvector-render: the output sub is a folder: give sub/ to write the drawing into it" +
             usage,
         {"sub"},
         [](const Dirs& d, const testutil::RunResult&) {
             EXPECT_TRUE(fs::is_empty(d.work + "/sub"));
         }},
        {"the model reached through a link",
         [](const Dirs& d) { fs::create_symlink(d.model + "/house.obj", d.work + "/h.svg"); },
         {"MODEL", "-o", "h.svg"},
         2,
         "qmvector-render: the output h.svg is the model M/house.obj" + usage,
         {"h.svg"},
         nullptr},
        {"the MTL file reached through a link",
         [](const Dirs& d) { fs::create_symlink(d.model + "/house.mtl", d.work + "/m.svg"); },
         {"MODEL", "-o", "m.svg"},
         2,
         "qmvector-render: the output m.svg is M/house.mtl, which the run reads" + usage,
         {"m.svg"},
         nullptr},
        {"the MTL file under a second name (a hard link)",
         [](const Dirs& d) {
             ASSERT_EQ(link((d.model + "/house.mtl").c_str(), (d.work + "/copy.svg").c_str()), 0);
         },
         {"MODEL", "-o", "copy.svg"},
         2,
         "qmvector-render: the output copy.svg is M/house.mtl, which the run reads" + usage,
         {"copy.svg"},
         nullptr},
        {"the texture as the picture",
         [](const Dirs& d) { fs::create_symlink(d.model + "/brick.bmp", d.work + "/t.png"); },
         {"MODEL", "-o", "a.svg", "--png", "t.png"},
         2,
         "qmvector-render: the output t.png is M/brick.bmp, which the run reads" + usage,
         {"t.png"},
         nullptr},
        {"the MTL file by its own name",
         nullptr,
         {"MODEL", "-o", "M/house.mtl"},
         2,
         "qmvector-render: the output M/house.mtl names an MTL material library, but an SVG "
         "drawing would be written there" +
             usage,
         {},
         nullptr},
        {"a drawing named as a picture",
         nullptr,
         {"MODEL", "-o", "x.PNG"},
         2,
         "qmvector-render: the output x.PNG names a PNG picture, but an SVG drawing would be "
         "written there: give --png x.PNG to write the picture" +
             usage,
         {},
         nullptr},
        {"a picture named as a drawing",
         nullptr,
         {"MODEL", "-o", "a.svg", "--png", "x.svg"},
         2,
         "qmvector-render: the output x.svg names an SVG drawing, but a PNG picture would be "
         "written there: give -o x.svg to write the drawing" +
             usage,
         {},
         nullptr},
        {"a series to standard output",
         nullptr,
         {"MODEL", "--frames", "2", "-o", "-"},
         2,
         "qmvector-render: a series of frames cannot go to standard output: give -o FILE" + usage,
         {},
         nullptr},
        {"a name of no known format is the user's choice",
         nullptr,
         {"MODEL", "-o", "drawing.out"},
         0,
         "",
         {"drawing.out"},
         [](const Dirs& d, const testutil::RunResult&) {
             EXPECT_TRUE(wholeSvg(readFile(d.work + "/drawing.out")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dirs d;
        if (c.setUp) c.setUp(d);
        std::vector<std::string> args;
        for (std::string a : c.args) {
            if (a == "MODEL") a = d.model + "/house.obj";
            if (a.rfind("M/", 0) == 0) a = d.model + a.substr(1);
            args.push_back(a);
        }
        std::string says = c.says;
        for (size_t at = says.find("M/"); at != std::string::npos; at = says.find("M/", at))
            says.replace(at, 1, d.model), at += d.model.size();
        const testutil::RunResult r = d.run(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (says.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_EQ(r.err.rfind(says, 0), 0u) << r.err;
        if (c.status != 0) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(d.files(), c.files);
        EXPECT_TRUE(fs::is_empty(d.tmp));
        EXPECT_TRUE(d.modelsIntact());
        if (c.check) c.check(d, r);
    }
}

TEST(RenderOutputs, AFifoIsWrittenIntoAndStaysAFifo) {
    Dirs d;
    const std::string fifo = d.work + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = readFile(fifo); });
    const testutil::RunResult r = d.run({d.model + "/house.obj", "-o", "pipe"});
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(wholeSvg(got));
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
    EXPECT_EQ(d.files(), (std::set<std::string>{"pipe"}));
    EXPECT_TRUE(fs::is_empty(d.tmp));
}

TEST(RenderOutputs, ADeviceIsWrittenIntoAndStaysADevice) {
    if (geteuid() != 0) GTEST_SKIP() << "a device node needs root";
    Dirs d;
    // A node of the null device (1, 3), in the test's own folder.
    const std::string node = d.work + "/null";
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{d.model + "/house.obj", "-o", "null"},
          std::vector<std::string>{d.model + "/house.obj", "-o", "a.svg", "--png", "null"}}) {
        const testutil::RunResult r = d.run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        struct stat st;
        ASSERT_EQ(lstat(node.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
        fs::remove(d.work + "/a.svg");
        EXPECT_EQ(d.files(), (std::set<std::string>{"null"}));
    }
    // Neither the system's own standard output link nor its null device is replaced.
    const testutil::RunResult out = d.run({d.model + "/house.obj", "-o", "/dev/stdout"});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_TRUE(wholeSvg(out.out));
    EXPECT_TRUE(S_ISLNK(modeOf("/dev/stdout")));
    EXPECT_TRUE(S_ISCHR(modeOf("/dev/null")));
}

TEST(RenderOutputs, ASeriesBeyondTheDescriptorsAtHandIsWrittenWhole) {
    // 100 descriptors for 160 outputs: the first ones are unnamed files held open, the rest
    // hidden files of this run's, and every one ends in place under its own name.
    Dirs d;
    const std::string cmd = "cd " + testutil::shellWord(d.work) +
                            " && ulimit -n 100 && TMPDIR=" + testutil::shellWord(d.tmp) +
                            " '" QMV_RENDER_BINARY "' " +
                            testutil::shellWord(kModels + "/robot_arm.ms3d") +
                            " --frames 80 -s 320x240 -o arm.svg --png arm.png";
    ASSERT_EQ(testutil::exitStatus(cmd), 0);
    std::set<std::string> expected;
    for (int k = 0; k < 80; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "arm%04d", k);
        expected.insert(std::string(name) + ".svg");
        expected.insert(std::string(name) + ".png");
        EXPECT_TRUE(wholeSvg(readFile(d.work + "/" + name + ".svg"))) << name;
        EXPECT_TRUE(wholePng(readFile(d.work + "/" + name + ".png"))) << name;
    }
    EXPECT_EQ(d.files(), expected);
    EXPECT_TRUE(fs::is_empty(d.tmp));
}

// A process id that no process has: a child's, once it has been waited for.
pid_t deadProcessId() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST(RenderOutputs, KilledOutrightLeavesNothingTheNextRunCannotClear) {
    Dirs d;
    const std::string cmd =
        "cd " + testutil::shellWord(d.work) + " && TMPDIR=" + testutil::shellWord(d.tmp) +
        " timeout -s KILL 1 '" QMV_RENDER_BINARY "' " +
        testutil::shellWord(kModels + "/robot_arm.ms3d") + " --frames 4000 -o arm.svg 2>/dev/null";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    ASSERT_EQ(WEXITSTATUS(raw), 128 + SIGKILL); // killed in the middle of the series
    // The outputs were unnamed files (a series this long still finds a descriptor for each):
    // none of them, hidden or not, is left.
    EXPECT_TRUE(d.files().empty());

    // The killed process may take a moment to be gone: its folder names it.
    for (const auto& e : fs::directory_iterator(d.tmp)) {
        const pid_t pid = std::atoi(e.path().filename().string().c_str() + 16);
        for (int i = 0; i < 500 && pid > 0 && kill(pid, 0) == 0; ++i) usleep(10000);
    }

    // Hidden files of the fallback naming: one of a run that is gone, one of a run that is
    // still alive (this test's own process).
    const std::string gone = ".house.svg.qmvector-render-" + std::to_string(deadProcessId());
    const std::string alive = ".house.svg.qmvector-render-" + std::to_string(getpid());
    testutil::writeFile(d.work + "/" + gone + "-abc123", "cut");
    // Of a series of another name, left by the same run.
    testutil::writeFile(d.work + "/.arm0007.svg.qmvector-render-" +
                            std::to_string(deadProcessId()) + "-Xy9z01",
                        "cut");
    testutil::writeFile(d.work + "/" + alive + "-abc123", "being written");
    const testutil::RunResult next = d.run({d.model + "/house.obj", "-o", "house.svg"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(d.files(), (std::set<std::string>{alive + "-abc123", "house.svg"}));
    // Nothing of the killed run is left under $TMPDIR.
    EXPECT_TRUE(fs::is_empty(d.tmp));
}

} // namespace
