// test_api.cpp: the library's interface: load failures told, frames drawn into the caller's
// memory at its stride, the same frame and SVG bytes as the programs give of the same world.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

namespace {

// The extent of the pixels of a frame that are not the background (white): x0, y0, x1, y1.
struct Extent {
    int lo[2] = {1 << 30, 1 << 30};
    int hi[2] = {-1, -1};
};
Extent drawnExtent(const std::vector<uint32_t>& pixels, int width, int height) {
    Extent e;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if ((pixels[size_t(y) * width + x] & 0xffffff) == 0xffffff) continue;
            const int p[2] = {x, y};
            for (int a = 0; a < 2; ++a) {
                e.lo[a] = std::min(e.lo[a], p[a]);
                e.hi[a] = std::max(e.hi[a], p[a]);
            }
        }
    return e;
}

} // namespace

TEST(Api, TurntableTurnsEachModelAboutItsMiddleAndKeepsEveryTurnInTheFrame) {
    // A bar 40 long, 4 high and 2 deep whose middle lies at x = 120, far from the file's
    // origin, and a cube beside it. Turned about the up axis through its middle, the bar at
    // turn 2 of 4 (180 degrees) covers what it covered at turn 0; at turn 1 (90 degrees) it is
    // seen end-on from the yaw 0 view and much narrower. Turned about the origin instead it
    // would swing 240 units across. No turn may touch the frame's edge.
    const std::string dir = testutil::makeTempDir();
    std::string bar;
    for (int c = 0; c < 8; ++c)
        bar += "v " + std::to_string(c & 1 ? 140 : 100) + " " + std::to_string(c & 2 ? 4 : 0) +
               " " + std::to_string(c & 4 ? 1 : -1) + "\n";
    // The six sides, each turning counter-clockwise seen from outside.
    bar += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    testutil::writeFile(dir + "/bar.obj", bar);
    const int width = 400, height = 300;
    WorldHandle h;
    ASSERT_TRUE(qmvSetFrameSize(h.world, width, height));
    ASSERT_TRUE(qmvSetTurntable(h.world, 4));
    ASSERT_TRUE(qmvLoadModel(h.world, (dir + "/bar.obj").c_str())) << qmvLastError(h.world);
    ASSERT_TRUE(qmvFrameModels(h.world, 20, 0, 1, 0)) << qmvLastError(h.world);
    std::vector<uint32_t> pixels(size_t(width) * height);
    Extent turns[4];
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(qmvSetAnimationFrame(h.world, k));
        ASSERT_TRUE(qmvRenderFrame(h.world, pixels.data(), width, height, width));
        turns[k] = drawnExtent(pixels, width, height);
        SCOPED_TRACE("turn " + std::to_string(k));
        EXPECT_GT(turns[k].lo[0], 0);
        EXPECT_GT(turns[k].lo[1], 0);
        EXPECT_LT(turns[k].hi[0], width - 1);
        EXPECT_LT(turns[k].hi[1], height - 1);
    }
    // The whole turn's framing leaves the broadside bar at least 90 % of the frame wide less
    // what its shadow takes; the end-on bar is far narrower, and the half turn is the same
    // place to a pixel or two (its own shading differs, not its outline's middle).
    const int wide = turns[0].hi[0] - turns[0].lo[0], narrow = turns[1].hi[0] - turns[1].lo[0];
    EXPECT_LT(narrow * 3, wide);
    EXPECT_NEAR((turns[0].lo[0] + turns[0].hi[0]) * 0.5, (turns[2].lo[0] + turns[2].hi[0]) * 0.5,
                8.0);
    EXPECT_NEAR((turns[1].lo[0] + turns[1].hi[0]) * 0.5, (turns[3].lo[0] + turns[3].hi[0]) * 0.5,
                8.0);
    // The turn repeats after a whole turn.
    ASSERT_TRUE(qmvSetAnimationFrame(h.world, 5));
    ASSERT_TRUE(qmvRenderFrame(h.world, pixels.data(), width, height, width));
    const Extent again = drawnExtent(pixels, width, height);
    EXPECT_EQ(again.lo[0], turns[1].lo[0]);
    EXPECT_EQ(again.hi[0], turns[1].hi[0]);
    EXPECT_FALSE(qmvSetTurntable(h.world, 0));
    EXPECT_FALSE(qmvSetTurntable(h.world, QMV_MAX_FRAMES + 1));
}

TEST(Api, TheLibrarysAnimatedFilesAreThoseOfTheCommandLine) {
    // A turntable of 3 steps of the crate, joined into one SVG and one GIF by the library,
    // byte for byte what qmvector-render --turntable 3 writes of it.
    const std::string dir = testutil::makeTempDir();
    const std::string crate = kModels + "/crate.obj";
    for (const char* out : {"cli.svg", "cli.gif"}) {
        std::vector<std::string> args = {crate, "--turntable", "3", "-s", "320x240", "-o", out};
        if (out[4] == 's') args.push_back("--animate");
        const testutil::RunResult r = testutil::runRender(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    WorldHandle h;
    ASSERT_TRUE(qmvSetFrameSize(h.world, 320, 240));
    // qmvector-render's pictures of a 320 x 240 frame take 4 x 4 samples a pixel, as its PNGs.
    ASSERT_TRUE(qmvSetAntialias(h.world, 4));
    ASSERT_TRUE(qmvSetTurntable(h.world, 3));
    ASSERT_TRUE(qmvLoadModel(h.world, crate.c_str()));
    ASSERT_TRUE(qmvFrameModels(h.world, 20, 30, 1, 0)) << qmvLastError(h.world);
    QmvOutputs* outputs = qmvCreateOutputs();
    ASSERT_NE(outputs, nullptr);
    const int svg = qmvAddOutput(outputs, (dir + "/lib.svg").c_str(), QMV_OUTPUT_SVG);
    const int gif = qmvAddOutput(outputs, (dir + "/lib.gif").c_str(), QMV_OUTPUT_GIF);
    // A picture output refuses the wrong kind of name, and a drawing the picture's calls.
    EXPECT_LT(qmvAddOutput(outputs, (dir + "/x.svg").c_str(), QMV_OUTPUT_WEBP), 0);
    ASSERT_GE(svg, 0);
    ASSERT_GE(gif, 0);
    ASSERT_TRUE(qmvReserveOutputs(outputs));
    EXPECT_FALSE(qmvAddAnimationPicture(h.world, outputs, svg, 12));
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(qmvSetAnimationFrame(h.world, k));
        ASSERT_TRUE(qmvAddAnimationFrame(h.world, QMV_SVG_EXACT, 0, nullptr))
            << qmvLastError(h.world);
        ASSERT_TRUE(qmvAddAnimationPicture(h.world, outputs, gif, 12)) << qmvOutputsError(outputs);
    }
    int64_t frames = 0, file = 0;
    ASSERT_TRUE(qmvWriteAnimationOutput(h.world, outputs, svg, 12, &frames, &file))
        << qmvOutputsError(outputs);
    // Three frames of the crate alone: 3 drawings of 875 bytes or so.
    EXPECT_GT(frames, 2000);
    // The picture keeps the rate it was started with.
    EXPECT_TRUE(qmvWriteAnimationOutput(h.world, outputs, gif, 12, nullptr, nullptr))
        << qmvOutputsError(outputs);
    ASSERT_TRUE(qmvCommitOutputs(outputs)) << qmvOutputsError(outputs);
    qmvDestroyOutputs(outputs);
    EXPECT_TRUE(testutil::readFile(dir + "/lib.svg") == testutil::readFile(dir + "/cli.svg"));
    EXPECT_TRUE(testutil::readFile(dir + "/lib.gif") == testutil::readFile(dir + "/cli.gif"));
    EXPECT_EQ(static_cast<size_t>(file), testutil::readFile(dir + "/lib.svg").size());
}

namespace {

// A unit cube standing on y = 0, its faces as quads counter-clockwise seen from outside, and
// the same numbers as an OBJ file writes them: a mesh of arrays is the mesh of that file.
const float kCubePositions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
const int32_t kCubeQuads[] = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4,
                              2, 3, 7, 6, 1, 2, 6, 5, 0, 4, 7, 3};
const char kCubeObj[] = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                        "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                        "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 3 4 8 7\nf 2 3 7 6\nf 1 5 8 4\n";

std::string drawingOf(QmvWorld* world, const std::string& path, int form) {
    EXPECT_TRUE(qmvWriteSvg(world, path.c_str(), form)) << qmvLastError(world);
    return testutil::readFile(path);
}

} // namespace

TEST(Api, AMeshOfArraysIsTheMeshOfItsObjFile) {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/cube.obj", kCubeObj);
    WorldHandle file, arrays;
    for (QmvWorld* w : {file.world, arrays.world}) ASSERT_TRUE(qmvSetFrameSize(w, 320, 240));
    ASSERT_TRUE(qmvLoadModel(file.world, (dir + "/cube.obj").c_str()));
    ASSERT_TRUE(qmvAddMesh(arrays.world, "cube.obj", kCubePositions, 8, kCubeQuads, 6, 4, nullptr))
        << qmvLastError(arrays.world);
    for (int form : {QMV_SVG_EXACT, QMV_SVG_PAINTER}) {
        const std::string a = drawingOf(file.world, dir + "/a.svg", form);
        const std::string b = drawingOf(arrays.world, dir + "/b.svg", form);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "form " << form;
    }
    // What cannot be a mesh is refused, each with its reason, and nothing is added.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[] = {0, 0, 0, nan, 0, 0, 1, 1, 0};
    const int32_t triangle[] = {0, 1, 2}, beyond[] = {0, 1, 3};
    struct Case {
        const float* positions;
        const int32_t* faces;
        int corners;
        const char* said;
    } refused[] = {
        {bad, triangle, 3, "vertex 1 is not a finite position"},
        {kCubePositions, beyond, 3, "face 0 names vertex 3 of 3"},
        {kCubePositions, triangle, 5, "faces of 5 corners"},
    };
    for (const Case& c : refused) {
        WorldHandle h;
        EXPECT_EQ(qmvAddMesh(h.world, "t.obj", c.positions, 3, c.faces, 1, c.corners, nullptr), 0);
        EXPECT_NE(std::string(qmvLastError(h.world)).find(c.said), std::string::npos)
            << qmvLastError(h.world);
        EXPECT_EQ(qmvFrameModels(h.world, 20, 30, 1, 0), 0);
    }
}

TEST(Api, AnExactDrawingTellsItsProgress) {
    WorldHandle h;
    ASSERT_TRUE(qmvSetFrameSize(h.world, 320, 240));
    ASSERT_TRUE(qmvLoadModel(h.world, (kModels + "/house.obj").c_str()));
    std::vector<double> shares;
    ASSERT_TRUE(qmvSetProgressHandler(
        h.world,
        [](void* user, double done) { static_cast<std::vector<double>*>(user)->push_back(done); },
        &shares));
    size_t size = 0;
    ASSERT_NE(qmvSvgText(h.world, QMV_SVG_EXACT, 0, &size), nullptr) << qmvLastError(h.world);
    // Rising from above 0 to exactly 1 at the end of the work.
    ASSERT_FALSE(shares.empty());
    for (size_t i = 1; i < shares.size(); ++i) EXPECT_GE(shares[i], shares[i - 1]);
    EXPECT_GT(shares.front(), 0.0);
    EXPECT_EQ(shares.back(), 1.0);
    // The painter form has no such work to tell.
    shares.clear();
    ASSERT_NE(qmvSvgText(h.world, QMV_SVG_PAINTER, 0, &size), nullptr);
    EXPECT_TRUE(shares.empty());
}
