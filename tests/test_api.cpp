// test_api.cpp: the library's interface: load failures told, frames drawn into the caller's
// memory at its stride, the same frame and SVG bytes as the programs give of the same world.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "allocation_count.h"
#include "core/output_checks.h"
#include "picture.h"
#include "platform/report.h"
#include "qmvector/qmvector.h"
#include "test_util.h"

namespace {

const std::string kModels = QMV_SOURCE_DIR "/examples/demo/models";

struct WorldHandle {
    QmvWorld* world = qmvCreateWorld();
    ~WorldHandle() { qmvDestroyWorld(world); }
};

TEST(Api, LoadFailuresGiveZeroAndSayWhy) {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/notes.txt", "not a model\n");
    testutil::writeFile(dir + "/lines.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n");
    struct Case {
        std::string path;
        std::string said; // a part of the message
    } cases[] = {
        {dir + "/missing.obj", "missing.obj"},
        {dir + "/notes.txt", "not a model file name"},
        {dir + "/lines.obj", "holds no faces to draw"},
    };
    for (const Case& c : cases) {
        WorldHandle h;
        ASSERT_NE(h.world, nullptr);
        EXPECT_EQ(qmvLoadModel(h.world, c.path.c_str()), 0) << c.path;
        EXPECT_NE(std::string(qmvLastError(h.world)).find(c.said), std::string::npos)
            << c.path << ": " << qmvLastError(h.world);
        // Nothing was added: there is nothing to frame.
        EXPECT_EQ(qmvFrameModels(h.world, 20, 30, 1, 0), 0) << c.path;
    }
    WorldHandle h;
    EXPECT_EQ(qmvLoadScene(h.world, dir.c_str(), "absent.txt"), 0);
    EXPECT_NE(std::string(qmvLastError(h.world)).find("absent.txt"), std::string::npos);
    EXPECT_EQ(qmvLoadModel(h.world, nullptr), 0);
    EXPECT_EQ(qmvSetRenderMode(h.world, 11), 0);
    EXPECT_EQ(qmvSetFrameSize(h.world, 319, 240), 0);
}

TEST(Api, RenderLeavesTheStridePaddingUntouched) {
    WorldHandle h;
    ASSERT_TRUE(qmvSetFrameSize(h.world, 320, 240));
    ASSERT_TRUE(qmvLoadModel(h.world, (kModels + "/house.obj").c_str())) << qmvLastError(h.world);
    ASSERT_TRUE(qmvFrameModels(h.world, 20, 30, 1, 0)) << qmvLastError(h.world);
    const int stride = 333;
    const uint32_t fill = 0xA5C3E1F7u; // a high byte no drawn pixel has
    std::vector<uint32_t> pixels(static_cast<size_t>(stride) * 240 + 7, fill);
    ASSERT_TRUE(qmvRenderFrame(h.world, pixels.data(), 320, 240, stride)) << qmvLastError(h.world);
    int background = 0, drawn = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * stride + x];
            ASSERT_EQ(p >> 24, 0u) << x << "," << y;
            (p == 0xFFFFFFu ? background : drawn) += 1;
        }
        for (int x = 320; x < stride; ++x)
            ASSERT_EQ(pixels[static_cast<size_t>(y) * stride + x], fill) << x << "," << y;
    }
    for (size_t i = static_cast<size_t>(stride) * 240; i < pixels.size(); ++i)
        EXPECT_EQ(pixels[i], fill);
    // The house stands on white, filling much of the frame but not all of it.
    EXPECT_GT(drawn, 320 * 240 / 10);
    EXPECT_GT(background, 320 * 240 / 10);
    // A size or stride that does not fit is refused, and writes nothing.
    std::vector<uint32_t> small(320 * 240, fill);
    EXPECT_EQ(qmvRenderFrame(h.world, small.data(), 320, 200, 320), 0);
    EXPECT_EQ(qmvRenderFrame(h.world, small.data(), 320, 240, 319), 0);
    for (uint32_t p : small) ASSERT_EQ(p, fill);
}

TEST(Api, ASteadyRenderLoopAllocatesNothing) {
    WorldHandle h;
    ASSERT_TRUE(qmvSetFrameSize(h.world, 320, 240));
    ASSERT_TRUE(qmvLoadModel(h.world, (kModels + "/tree.obj").c_str()));
    ASSERT_TRUE(qmvFrameModels(h.world, 20, 30, 1, 0));
    std::vector<uint32_t> pixels(320 * 240);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(qmvRenderFrame(h.world, pixels.data(), 320, 240, 320));
    if (!startCountingAllocations()) GTEST_SKIP() << "allocations cannot be counted here";
    int drawn = 1;
    for (int i = 0; i < 5; ++i) drawn &= qmvRenderFrame(h.world, pixels.data(), 320, 240, 320);
    const AllocationCount count = stopCountingAllocations();
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(count.allocations, 0u)
        << "the first of " << count.bytes << " bytes: " << count.firstSize;
}

// Every pixel of the frame drawn into memory, from row firstRow down, against a PNG the
// programs wrote.
void expectSameFrame(QmvWorld* world, const std::string& png, int width, int height,
                     int firstRow = 0) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    ASSERT_TRUE(qmvRenderFrame(world, pixels.data(), width, height, width)) << qmvLastError(world);
    const testpicture::Picture shot = testpicture::readPicture(png);
    ASSERT_EQ(shot.width, width) << png;
    ASSERT_EQ(shot.height, height) << png;
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = firstRow; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[static_cast<size_t>(y) * width + x] != shot.at(x, y) && differing++ == 0)
                firstX = x, firstY = y;
    EXPECT_EQ(differing, 0) << png << ": first difference at " << firstX << "," << firstY;
}

TEST(Api, FramedModelsGiveQmvectorRendersFrameAndDrawings) {
    const std::string dir = testutil::makeTempDir();
    const std::string model = kModels + "/house.obj", tree = kModels + "/tree.obj";
    const testutil::RunResult r = testutil::runRender(
        dir, {model,     tree,  model,       "-m",    "3",         "--pitch", "35",
              "--yaw",   "-50", "--zoom",    "0.8",   "--fov",     "55",      "-s",
              "400x300", "-o",  "exact.svg", "--png", "frame.png", "--aa",    "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(testutil::runRender(dir, {model, tree, model, "-m", "3", "--pitch", "35", "--yaw",
                                        "-50", "--zoom", "0.8", "--fov", "55", "-s", "400x300",
                                        "--painter", "-o", "painter.svg"})
                  .status,
              0);
    WorldHandle h;
    ASSERT_TRUE(qmvSetFrameSize(h.world, 400, 300));
    ASSERT_TRUE(qmvLoadModel(h.world, model.c_str()));
    ASSERT_TRUE(qmvLoadModel(h.world, tree.c_str()));
    // The same file twice: its second group gets a name of its own, as in qmvector-render.
    ASSERT_TRUE(qmvLoadModel(h.world, model.c_str()));
    ASSERT_TRUE(qmvSetRenderMode(h.world, 3));
    ASSERT_TRUE(qmvFrameModels(h.world, 35, -50, 0.8f, 55)) << qmvLastError(h.world);
    expectSameFrame(h.world, dir + "/frame.png", 400, 300);
    const std::string out = testutil::makeTempDir();
    ASSERT_TRUE(qmvWriteSvg(h.world, (out + "/exact.svg").c_str(), QMV_SVG_EXACT))
        << qmvLastError(h.world);
    ASSERT_TRUE(qmvWriteSvg(h.world, (out + "/painter.svg").c_str(), QMV_SVG_PAINTER))
        << qmvLastError(h.world);
    EXPECT_TRUE(testutil::readFile(out + "/exact.svg") == testutil::readFile(dir + "/exact.svg"));
    EXPECT_TRUE(testutil::readFile(out + "/painter.svg") ==
                testutil::readFile(dir + "/painter.svg"));
    // The two forms differ: the exact one holds only what the frame shows.
    EXPECT_NE(testutil::readFile(out + "/exact.svg"), testutil::readFile(out + "/painter.svg"));
}

TEST(Api, SceneGivesTheViewersFrame) {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/scene.txt", "o 0 60 -300\nf 50\nc 300 600 -100\nl 1 1 1\n"
                                            "a 0.3 0.3 0.3\nb 0.5 0.6 0.7\nk 0.2 0.2 0.2\n"
                                            "g mesh\nm " +
                                                kModels +
                                                "/house.obj 1 7\n"
                                                "v 0 0 0\nv 0 -20 0\n");
    testutil::writeFile(dir + "/config.txt", "scene.txt 320 240\n");
    // 150 frames of 20 ms: the start-up logo has gone (after 2.5 s); only the frame-rate line
    // of the overlay is left, in the rows at the top (its descenders reach row 15).
    const testutil::RunResult r = testutil::runScript(dir, "frames 150\nshot shot.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    WorldHandle h;
    ASSERT_TRUE(qmvSetFrameSize(h.world, 320, 240));
    ASSERT_TRUE(qmvLoadScene(h.world, dir.c_str(), "scene.txt")) << qmvLastError(h.world);
    expectSameFrame(h.world, dir + "/shot.png", 320, 240, 16);
    // The camera placed elsewhere shows another frame; placed back where the scene's o line
    // puts it (scene axes, yaw and pitch 0), the scene's own frame again.
    std::vector<uint32_t> elsewhere(320 * 240), back(320 * 240);
    ASSERT_TRUE(qmvPlaceCamera(h.world, 40, 90, -260, 10, -15));
    ASSERT_TRUE(qmvRenderFrame(h.world, elsewhere.data(), 320, 240, 320));
    ASSERT_TRUE(qmvPlaceCamera(h.world, 0, 60, -300, 0, 0));
    ASSERT_TRUE(qmvRenderFrame(h.world, back.data(), 320, 240, 320));
    const testpicture::Picture shot = testpicture::readPicture(dir + "/shot.png");
    int moved = 0, same = 1;
    for (int y = 16; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            moved += elsewhere[y * 320 + x] != shot.at(x, y);
            same &= back[y * 320 + x] == shot.at(x, y);
        }
    EXPECT_GT(moved, 1000);
    EXPECT_EQ(same, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(qmvPlaceCamera(h.world, nan, 0, 0, 0, 0), 0);
}

TEST(Api, SvgGoesOnlyWhereItMay) {
    const std::string dir = testutil::makeTempDir();
    const std::string model = dir + "/house.obj";
    for (const char* name : {"house.obj", "house.mtl", "brick.bmp", "shingles.jpg"})
        testutil::writeFile(dir + "/" + name, testutil::readFile(kModels + "/" + name));
    WorldHandle h;
    ASSERT_TRUE(qmvSetFrameSize(h.world, 320, 240));
    ASSERT_TRUE(qmvLoadModel(h.world, model.c_str()));
    ASSERT_TRUE(qmvFrameModels(h.world, 20, 30, 1, 0));
    // A world made later does not make the first one forget what it read.
    WorldHandle later;
    const std::string before = testutil::readFile(model);
    struct Case {
        std::string path;
        std::string said;
    } refused[] = {
        {model, "which the world reads"},
        {dir + "/house.mtl", "which the world reads"},
        {dir, "folder"},
        {dir + "/picture.png", "an SVG drawing would be written there"},
        {"/dev/null", "not a regular file"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(qmvWriteSvg(h.world, c.path.c_str(), QMV_SVG_EXACT), 0) << c.path;
        EXPECT_NE(std::string(qmvLastError(h.world)).find(c.said), std::string::npos)
            << c.path << ": " << qmvLastError(h.world);
    }
    EXPECT_TRUE(testutil::readFile(model) == before);
    EXPECT_FALSE(testutil::fileExists(dir + "/picture.png"));
    EXPECT_EQ(qmvWriteSvg(h.world, (dir + "/x.svg").c_str(), 2), 0);
    // An existing drawing is replaced whole.
    testutil::writeFile(dir + "/old.svg", std::string(100000, 'x'));
    ASSERT_TRUE(qmvWriteSvg(h.world, (dir + "/old.svg").c_str(), QMV_SVG_EXACT));
    const std::string svg = testutil::readFile(dir + "/old.svg");
    EXPECT_EQ(svg.find('x' + std::string(20, 'x')), std::string::npos);
    EXPECT_EQ(svg.rfind("</svg>"), svg.size() - 6);
}

// A run of qmvector-render in the same process hooks the reads to its own list; the world's
// reads made after that still go to the library's, so its model stays safe.
TEST(Api, AnotherListRecordingDoesNotTakeTheWorldsReads) {
    const std::string dir = testutil::makeTempDir();
    const std::string model = dir + "/house.obj";
    for (const char* name : {"house.obj", "house.mtl", "brick.bmp", "shingles.jpg"})
        testutil::writeFile(dir + "/" + name, testutil::readFile(kModels + "/" + name));
    WorldHandle h;
    InputFiles other;
    recordInputs(other);
    ASSERT_TRUE(qmvLoadModel(h.world, model.c_str()));
    ASSERT_TRUE(qmvFrameModels(h.world, 20, 30, 1, 0));
    stopInputs();
    EXPECT_TRUE(other.files.empty());
    for (const std::string& read : {model, dir + "/house.mtl"}) {
        EXPECT_EQ(qmvWriteSvg(h.world, read.c_str(), QMV_SVG_EXACT), 0) << read;
        EXPECT_NE(std::string(qmvLastError(h.world)).find("which the world reads"),
                  std::string::npos)
            << read << ": " << qmvLastError(h.world);
    }
}

} // namespace

namespace {

// Everything written on file descriptor 1 while body runs.
template <typename Body> std::string standardOutputOf(const std::string& dir, Body body) {
    const std::string path = dir + "/stdout.txt";
    std::fflush(stdout);
    const int saved = dup(1);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (saved < 0 || file < 0) return "(standard output could not be redirected)";
    dup2(file, 1);
    close(file);
    body();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    return testutil::readFile(path);
}

} // namespace

TEST(Api, TheHostsStandardOutputStaysItsOwn) {
    // The demo scene makes the viewer write its "Scene info:" lines and the JPEG textures'
    // notes on standard output; through the library none of them reaches the host's.
    const std::string demo = QMV_SOURCE_DIR "/examples/demo";
    const std::string dir = testutil::makeTempDir();
    const std::string out = standardOutputOf(dir, [&] {
        WorldHandle h;
        ASSERT_TRUE(qmvSetFrameSize(h.world, 320, 240));
        ASSERT_TRUE(qmvLoadScene(h.world, demo.c_str(), "demo.txt")) << qmvLastError(h.world);
        std::vector<uint32_t> pixels(320 * 240);
        EXPECT_TRUE(qmvRenderFrame(h.world, pixels.data(), 320, 240, 320));
        EXPECT_TRUE(qmvLoadModel(h.world, (kModels + "/crate.obj").c_str()));
        EXPECT_TRUE(qmvLoadModel(h.world, (demo + "/no-such-model.obj").c_str()) == 0);
        EXPECT_TRUE(qmvFrameModels(h.world, 20, 30, 1, 0)) << qmvLastError(h.world);
        EXPECT_TRUE(qmvWriteSvg(h.world, (dir + "/crate.svg").c_str(), QMV_SVG_EXACT))
            << qmvLastError(h.world);
    });
    EXPECT_EQ(out, "");

    // The same scene read by the viewer's own program says its lines, and once the library's
    // call is over the diagnostics flow again.
    const std::string copy = testutil::makeTempDir();
    ASSERT_EQ(std::system(("cp -R '" + demo + "/.' '" + copy + "'").c_str()), 0);
    const testutil::RunResult r = testutil::runScript(copy, "frames 1\n");
    EXPECT_NE(r.out.find("Scene info: object count"), std::string::npos) << r.out;
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    ASSERT_NE(stream, nullptr);
    setDiagnosticStream(stream);
    diagnostic("Scene info: fov %f\n", 60.0);
    setDiagnosticStream(nullptr);
    std::fclose(stream);
    EXPECT_EQ(std::string(text, size), "Scene info: fov 60.000000\n");
    std::free(text);
}
