// test_thread_counts.cpp: frames and exports drawn on any number of row-band workers are the
// very bytes one worker draws: the reference scene in every mode, and qmvector-render's exact
// and painter forms of modes 6 to 9, under QMV_THREADS of 1, 2, 3, 7 and 16 (3 and 7 leave
// bands unevenly shared among the workers; 16 gives some workers no more than a few bands of a
// small frame).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/viewer.h"
#include "platform/file_io.h"
#include "platform/script_layer.h"
#include "platform/window.h"
#include "raster/row_bands.h"
#include "svg/exact_export.h"
#include "svg/svg_writer.h"
#include "test_util.h"

namespace {

const std::string kReference = QMV_SOURCE_DIR "/tests/reference";
const std::string kModels = QMV_SOURCE_DIR "/examples/demo/models";
const int kThreadCounts[] = {1, 2, 3, 7, 16};

TEST(RowBands, LinesGoToTheirBandsWorkers) {
    // Bands of eight lines dealt out in turn: with three workers lines 0-7 are worker 0's,
    // 8-15 worker 1's, 16-23 worker 2's and 24-31 worker 0's again.
    struct Case {
        int band, bands, line;
        bool owns;
    };
    const Case cases[] = {
        {0, 1, 0, true},     {0, 1, 479, true},  {0, 3, 0, true},      {0, 3, 7, true},
        {1, 3, 7, false},    {1, 3, 8, true},    {1, 3, 15, true},     {2, 3, 16, true},
        {2, 3, 23, true},    {0, 3, 24, true},   {2, 3, 24, false},    {15, 16, 120, true},
        {15, 16, 127, true}, {0, 16, 128, true}, {15, 16, 128, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ownsLine(c.band, c.bands, c.line), c.owns)
            << "worker " << c.band << " of " << c.bands << ", line " << c.line;
    // Every line has exactly one owner.
    for (int bands : kThreadCounts)
        for (int line = 0; line < 64; ++line) {
            int owners = 0;
            for (int band = 0; band < bands; ++band) owners += ownsLine(band, bands, line);
            EXPECT_EQ(owners, 1) << bands << " workers, line " << line;
        }
}

TEST(RowBands, LineRangesMeetTheirWorkersBands) {
    // With three workers the bands of lines 0-7, 8-15, 16-23 are workers 0, 1 and 2's; a range
    // of lines is a worker's when one of its bands meets it (lines 30-34 are in the bands of
    // workers 0 and 1).
    struct Case {
        int band, bands, first, last;
        bool owns;
    };
    const Case cases[] = {
        {0, 3, 0, 7, true},  {1, 3, 0, 7, false},  {1, 3, 7, 8, true},    {2, 3, 0, 15, false},
        {2, 3, 0, 16, true}, {0, 3, 8, 23, false}, {0, 3, 8, 24, true},   {2, 3, 30, 34, false},
        {0, 3, 5, 2, false}, {0, 1, 5, 2, true},   {5, 16, 40, 47, true}, {6, 16, 40, 47, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ownsAnyLine(c.band, c.bands, c.first, c.last), c.owns)
            << "worker " << c.band << " of " << c.bands << ", lines " << c.first << "-" << c.last;
    // Three or more bands' worth of lines reach every one of three workers.
    for (int band = 0; band < 3; ++band) EXPECT_TRUE(ownsAnyLine(band, 3, 3, 3 + 24 - 1));
}

// Runs qmvector-script in dir on the reference script with QMV_THREADS=threads.
testutil::RunResult runReferenceScript(const std::string& dir, int threads) {
    testutil::writeFile(dir + "/script.txt", testutil::readFile(kReference + "/demo-modes.txt"));
    const std::string cmd = "cd " + testutil::shellWord(dir) +
                            " && QMV_THREADS=" + std::to_string(threads) +
                            " '" QMV_SCRIPT_BINARY "' script.txt > stdout.txt 2> stderr.txt";
    return testutil::runCommand(cmd, dir + "/stdout.txt", dir + "/stderr.txt");
}

TEST(ThreadCounts, ReferenceScenesAreTheSameBytesOnEveryCount) {
    for (int threads : kThreadCounts) {
        const std::string dir = testutil::makeTempDir();
        std::filesystem::copy(QMV_SOURCE_DIR "/examples/demo", dir,
                              std::filesystem::copy_options::recursive);
        testutil::writeFile(dir + "/config.txt", "demo.txt 400 300\n");
        const testutil::RunResult r = runReferenceScript(dir, threads);
        ASSERT_EQ(r.status, 0) << threads << " threads: " << r.err;
        for (int mode = 1; mode <= 10; ++mode) {
            char name[16];
            std::snprintf(name, sizeof name, "mode%02d", mode);
            // The PNG files themselves: the same pixels written the same way.
            EXPECT_TRUE(testutil::readFile(dir + "/" + name + ".png") ==
                        testutil::readFile(kReference + "/" + name + ".png"))
                << name << ".png differs with " << threads << " threads";
            if (mode >= 6 && mode <= 9) {
                char svg[24];
                std::snprintf(svg, sizeof svg, "demo%04d.svg", mode - 6);
                const std::string written = testutil::readFile(dir + "/" + svg);
                ASSERT_FALSE(written.empty()) << svg << " with " << threads << " threads";
                EXPECT_TRUE(written == testutil::readFile(kReference + "/" + name + ".svg"))
                    << name << ".svg differs from " << svg << " with " << threads << " threads";
            }
        }
    }
}

TEST(ThreadCounts, RenderExportsAreTheSameBytesOnEveryCount) {
    // The exact form has no checked-in reference: one worker's run is the measure.
    for (const bool painter : {false, true})
        for (int mode = 6; mode <= 9; ++mode) {
            std::string firstSvg, firstPng;
            for (int threads : kThreadCounts) {
                const std::string root = testutil::makeTempDir();
                const std::string work = root + "/work";
                std::filesystem::create_directory(work);
                std::vector<std::string> args = {kModels + "/house.obj",
                                                 kModels + "/robot_arm.ms3d",
                                                 "-m",
                                                 std::to_string(mode),
                                                 "-s",
                                                 "320x240",
                                                 "-o",
                                                 "out.svg",
                                                 "--png",
                                                 "out.png"};
                if (painter) args.push_back("--painter");
                // The odd counts above one are given with -j, which wins over QMV_THREADS.
                std::string env = "TMPDIR=" + testutil::shellWord(root) + " QMV_THREADS=";
                if (threads > 1 && threads % 2 == 1) {
                    args.push_back("-j");
                    args.push_back(std::to_string(threads));
                    env += "1";
                } else {
                    env += std::to_string(threads);
                }
                const testutil::RunResult r = testutil::runRender(work, args, env);
                const std::string what = std::string(painter ? "painter" : "exact") + " mode " +
                                         std::to_string(mode) + ", " + std::to_string(threads) +
                                         " threads";
                ASSERT_EQ(r.status, 0) << what << ": " << r.err;
                const std::string svg = testutil::readFile(work + "/out.svg");
                const std::string png = testutil::readFile(work + "/out.png");
                ASSERT_FALSE(svg.empty()) << what;
                ASSERT_FALSE(png.empty()) << what;
                if (threads == 1) {
                    firstSvg = svg;
                    firstPng = png;
                    continue;
                }
                EXPECT_TRUE(svg == firstSvg) << what << ": the SVG differs from one thread's";
                EXPECT_TRUE(png == firstPng) << what << ": the PNG differs from one thread's";
            }
        }
}

// The demo scene's frames drawn in this process, every mesh in one mode, the worker count
// changed between runs: the workers' states share the frame, depth and shadow-mark buffers,
// which is what the ThreadSanitizer build (scripts/tsan-check) runs this test for.
TEST(RowBandFrames, EveryModeInThisProcessIsTheSameOnEveryCount) {
    const std::string dir = testutil::makeTempDir();
    ASSERT_FALSE(dir.empty());
    std::filesystem::copy(QMV_SOURCE_DIR "/examples/demo", dir,
                          std::filesystem::copy_options::recursive);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    Script script;
    std::string error;
    ASSERT_EQ(parseScript("frames.txt", "frames 1000000\n", script, error), 1) << error;
    installScript(script);
    const int workersBefore = rowBandWorkers();

    // A fixed clock and fresh states: every run draws the same series of frames.
    constexpr double kClock = 5000.0;
    constexpr int kFrames = 2;
    auto draw = [&](int mode, int threads) {
        setRowBandWorkers(threads);
        std::vector<std::vector<uint32_t>> frames;
        std::unique_ptr<ViewerState> s(new ViewerState());
        if (startViewer(*s) != 1) return frames;
        for (int i = 0; i < s->world.meshCount; ++i) s->world.meshes[i].renderMode = mode;
        for (int k = 0; k < kFrames; ++k) {
            drawFrame(*s, kClock);
            frames.emplace_back(s->render.frameBuffer,
                                s->render.frameBuffer + s->render.pixelCount);
        }
        return frames;
    };
    for (int mode = 1; mode <= 10; ++mode) {
        const std::vector<std::vector<uint32_t>> one = draw(mode, 1);
        ASSERT_EQ(one.size(), static_cast<size_t>(kFrames)) << "mode " << mode;
        for (int threads : {3, 16}) {
            const std::vector<std::vector<uint32_t>> many = draw(mode, threads);
            ASSERT_EQ(many.size(), one.size());
            for (int k = 0; k < kFrames; ++k)
                EXPECT_TRUE(many[k] == one[k])
                    << "mode " << mode << ", " << threads << " threads, frame " << k;
        }
    }
    setRowBandWorkers(workersBefore);
    setQuitHook(nullptr, nullptr);
    setStatsHook(nullptr, nullptr);
    ASSERT_EQ(chdir(previous), 0);
}

} // namespace

namespace {

// The demo scene's exact export ('e') drawn in this process, its hidden-surface pass and its
// shadow cells shared out to the workers: every count writes the document one worker writes.
// Modes with and without shadows, turned so that faces of several meshes cross.
TEST(RowBandFrames, DemoExactExportIsTheSameOnEveryCount) {
    const std::string dir = testutil::makeTempDir();
    ASSERT_FALSE(dir.empty());
    std::filesystem::copy(QMV_SOURCE_DIR "/examples/demo", dir,
                          std::filesystem::copy_options::recursive);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    Script script;
    std::string error;
    ASSERT_EQ(parseScript("frames.txt", "frames 1000000\n", script, error), 1) << error;
    installScript(script);
    const int workersBefore = rowBandWorkers();

    constexpr double kClock = 5000.0;
    auto exportOnce = [&](int mode, int threads) {
        setRowBandWorkers(threads);
        std::string svg;
        std::unique_ptr<ViewerState> s(new ViewerState());
        if (startViewer(*s) != 1) return svg;
        initSvgWriter(s->writer, (dir + "/exact.txt").c_str());
        for (int i = 0; i < s->world.meshCount; ++i) {
            s->world.meshes[i].renderMode = mode;
            s->world.meshes[i].rotation[1] += 0.4f * static_cast<float>(i);
        }
        // The first frame sorts the faces from their loading order; the second is exported.
        drawFrame(*s, kClock);
        s->exportNumber = 0;
        if (openExport(*s, false, false, false) != 1) return svg;
        beginExactExport(s->exact, s->writer, s->render.records, s->render.screenWidth,
                         s->render.screenHeight, s->world.backgroundRgb);
        drawFrame(*s, kClock);
        const std::string path = hostPath(exportPath(s->writer).c_str());
        finishExport(s->writer);
        svg = testutil::readFile(path);
        std::remove(path.c_str());
        return svg;
    };
    for (int mode : {7, 3, 9}) {
        const std::string one = exportOnce(mode, 1);
        // A frame of the five meshes with their shadows: far more than a background.
        ASSERT_GT(one.size(), 10000u) << "mode " << mode;
        for (int threads : kThreadCounts) {
            if (threads == 1) continue;
            EXPECT_TRUE(exportOnce(mode, threads) == one)
                << "mode " << mode << ", " << threads << " threads";
        }
    }
    setRowBandWorkers(workersBefore);
    setQuitHook(nullptr, nullptr);
    setStatsHook(nullptr, nullptr);
    ASSERT_EQ(chdir(previous), 0);
}

} // namespace
