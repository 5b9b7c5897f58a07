// test_thread_counts.cpp: frames and exports drawn on any number of row-band workers are the
// very bytes one worker draws: the reference scene in every mode, and qmvector-render's exact
// and painter forms of modes 6 to 9, under QMV_THREADS of 1, 2, 3, 7 and 16 (3 and 7 leave
// bands unevenly shared among the workers; 16 gives some workers no more than a few bands of a
// small frame).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/viewer.h"
#include "platform/file_io.h"
#include "platform/script_layer.h"
#include "platform/window.h"
#include "platform/worker_pool.h"
#include "raster/render_mode.h"
#include "raster/row_bands.h"
#include "exact/exact_export.h"
#include "svg/svg_writer.h"
#include "test_util.h"
#include "tests/ms3d_builder.h"
#include "tests/viewer_fixture.h"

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

// Every part of a pass runs exactly once, on the pool's workers or, beyond the most the pool
// has, in turn on the calling thread.
TEST(RowBands, EveryPartOfAPassRunsOnce) {
    for (int count : {1, 2, 15, kMostWorkers, kMostWorkers + 44}) {
        std::vector<int> runs(static_cast<size_t>(count), 0);
        runOnWorkers(
            count, [](void* context, int w) { (*static_cast<std::vector<int>*>(context))[w] += 1; },
            &runs);
        for (int w = 0; w < count; ++w) EXPECT_EQ(runs[w], 1) << count << " parts, part " << w;
    }
}

TEST(RowBands, FacesGoToTheWorkersOfTheirBands) {
    // With four workers band b is worker b % 4's: bands 3-5 are workers 3, 0 and 1; a second
    // range adds only the workers the first did not reach; four bands in a range reach all.
    struct Case {
        int bands, first, last, otherFirst, otherLast;
        bool some;                // false: every worker
        std::vector<int> reached; // in the order they are told
    };
    const Case cases[] = {
        {4, 3, 5, 1, 0, true, {3, 0, 1}},
        {4, 2, 2, 1, 3, true, {2, 1, 3}},
        {4, 1, 0, 6, 6, true, {2}},
        {4, 0, 3, 1, 0, false, {}},
        {4, 0, 0, 5, 8, false, {}},
        {4, 1, 0, 1, 0, true, {}},
        {1, 0, 0, 1, 0, false, {}},
        {1, 1, 0, 1, 0, true, {}},
        {16, 20, 22, 21, 23, true, {4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        std::vector<int> told;
        const bool some = bandWorkersOf(c.bands, c.first, c.last, c.otherFirst, c.otherLast,
                                        [&](int w) { told.push_back(w); });
        EXPECT_EQ(some, c.some) << c.bands << " workers, bands " << c.first << "-" << c.last
                                << " and " << c.otherFirst << "-" << c.otherLast;
        EXPECT_EQ(told, c.reached) << c.bands << " workers, bands " << c.first << "-" << c.last
                                   << " and " << c.otherFirst << "-" << c.otherLast;
    }
    // Each worker is told at most once, and exactly the workers whose bands the walk draws
    // (ownsAnyLine over either range) are reached.
    for (int bands : kThreadCounts)
        for (int first = 0; first < 20; ++first)
            for (int last = first - 1; last < 20; ++last)
                for (int other = 0; other < 20; other += 3)
                    for (int otherLast = other - 1; otherLast < other + 5; ++otherLast) {
                        std::vector<int> times(static_cast<size_t>(bands), 0);
                        const bool some = bandWorkersOf(bands, first, last, other, otherLast,
                                                        [&](int w) { ++times[w]; });
                        for (int w = 0; w < bands; ++w) {
                            const bool owns =
                                (last >= first && ownsAnyLine(w, bands, first << kRowBandShift,
                                                              last << kRowBandShift)) ||
                                (otherLast >= other && ownsAnyLine(w, bands, other << kRowBandShift,
                                                                   otherLast << kRowBandShift));
                            if (some) {
                                ASSERT_EQ(times[w], owns ? 1 : 0)
                                    << bands << " workers, worker " << w << ", bands " << first
                                    << "-" << last << " and " << other << "-" << otherLast;
                            } else {
                                ASSERT_TRUE(owns) << bands << " workers, worker " << w;
                                ASSERT_EQ(times[w], 0);
                            }
                        }
                    }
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

// A QMV_THREADS that is not a count from 1 up draws on every core and says so, once, on
// standard error; a count, an empty value or qmvector-render's -j (which wins) says nothing.
TEST(ThreadCounts, AValueThatIsNotACountIsToldOnce) {
    const unsigned hardware = std::thread::hardware_concurrency();
    const int cores = hardware == 0 ? 1 : (hardware > 256 ? 256 : static_cast<int>(hardware));
    struct Case {
        const char* value;
        bool withJobs, told;
    };
    const Case cases[] = {{"abc", false, true}, {"0", false, true},  {"-3", false, true},
                          {"4x", false, true},  {"2", false, false}, {"", false, false},
                          {"abc", true, false}};
    for (const Case& c : cases) {
        const std::string root = testutil::makeTempDir();
        const std::string work = root + "/work";
        std::filesystem::create_directory(work);
        std::vector<std::string> args = {kModels + "/house.obj", "-s", "320x240", "--png",
                                         "out.png"};
        if (c.withJobs) args.insert(args.end(), {"-j", "2"});
        const testutil::RunResult r =
            testutil::runRender(work, args, "QMV_THREADS=" + testutil::shellWord(c.value));
        ASSERT_EQ(r.status, 0) << c.value << ": " << r.err;
        const std::string line = std::string("qmvector: QMV_THREADS=") + c.value +
                                 " is not a count of threads from 1 up; using every core (" +
                                 std::to_string(cores) + ")\n";
        EXPECT_EQ(r.err, c.told ? line : std::string()) << "QMV_THREADS=" << c.value;
    }
    // Sixty frames of the viewer: still one line.
    const std::string dir = testutil::makeTempDir();
    std::filesystem::copy(QMV_SOURCE_DIR "/examples/demo", dir,
                          std::filesystem::copy_options::recursive);
    testutil::writeFile(dir + "/config.txt", "demo.txt 320 240\n");
    testutil::writeFile(dir + "/script.txt", "frames 60\n");
    const testutil::RunResult r = testutil::runCommand(
        "cd " + testutil::shellWord(dir) +
            " && QMV_THREADS=none '" QMV_SCRIPT_BINARY "' script.txt > stdout.txt 2> stderr.txt",
        dir + "/stdout.txt", dir + "/stderr.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "qmvector: QMV_THREADS=none is not a count of threads from 1 up; using "
                     "every core (" +
                         std::to_string(cores) + ")\n");
}

// The demo scene's frames drawn in this process, every mesh in one mode, the worker count
// changed between runs: the workers' states share the frame, depth and shadow-mark buffers,
// which is what the ThreadSanitizer build (scripts/tsan-check) runs this test for.
TEST(RowBandFrames, EveryModeInThisProcessIsTheSameOnEveryCount) {
    SceneFolder folder;
    ASSERT_EQ(enterSceneFolder(folder, true), 1);

    // A fixed clock and fresh states: every run draws the same series of frames.
    constexpr double kClock = 5000.0;
    constexpr int kFrames = 2;
    auto draw = [&](int mode, int threads) {
        setRowBandWorkers(threads);
        std::vector<std::vector<uint32_t>> frames;
        std::unique_ptr<ViewerState> s(new ViewerState());
        if (startViewer(*s) != 1) return frames;
        for (int i = 0; i < s->view.world.meshCount; ++i) s->view.world.meshes[i].renderMode = mode;
        for (int k = 0; k < kFrames; ++k) {
            drawFrame(s->view, kClock);
            frames.emplace_back(s->view.render.frameBuffer,
                                s->view.render.frameBuffer + s->view.render.pixelCount);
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
}

// A torus of rings x sides quads, each two triangles, around the model x axis, with smooth
// normals and texture coordinates: 250 x 100 gives 50 000 faces and 25 000 vertices.
std::string torusObj(int rings, int sides, double major, double minor) {
    const double pi = 3.14159265358979323846;
    std::string text;
    char line[160];
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const double a = 2 * pi * i / rings, b = 2 * pi * j / sides;
            const double reach = major + minor * std::cos(b);
            std::snprintf(line, sizeof line, "v %.5f %.5f %.5f\nvn %.5f %.5f %.5f\nvt %.4f %.4f\n",
                          minor * std::sin(b), reach * std::cos(a), reach * std::sin(a),
                          std::sin(b), std::cos(b) * std::cos(a), std::cos(b) * std::sin(a),
                          4.0 * i / rings, 2.0 * j / sides);
            text += line;
        }
    auto corner = [&](int i, int j) {
        const int v = (i % rings) * sides + (j % sides) + 1;
        std::snprintf(line, sizeof line, " %d/%d/%d", v, v, v);
        text += line;
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            text += "f";
            corner(i, j);
            corner(i + 1, j);
            corner(i + 1, j + 1);
            text += "\nf";
            corner(i, j);
            corner(i + 1, j + 1);
            corner(i, j + 1);
            text += "\n";
        }
    return text;
}

// What one frame leaves: the picture, and each mesh's view-space vertices, drawing order and
// box (which a skinned mesh's frustum test reads the next frame), as bits.
struct FrameBits {
    std::vector<uint32_t> pixels;
    std::vector<std::vector<uint32_t>> meshBits;
    std::string svg; // of an export frame
};

std::vector<uint32_t> bitsOf(const float* values, size_t count) {
    std::vector<uint32_t> bits(count);
    if (count) std::memcpy(bits.data(), values, count * sizeof(float));
    return bits;
}

FrameBits frameBitsOf(const ViewerState& s) {
    FrameBits f;
    f.pixels.assign(s.view.render.frameBuffer,
                    s.view.render.frameBuffer + s.view.render.pixelCount);
    for (int i = 0; i < s.view.world.meshCount; ++i) {
        const Mesh& mesh = s.view.world.meshes[i];
        f.meshBits.push_back(bitsOf(mesh.viewVertices.data(), mesh.viewVertices.size()));
        f.meshBits.emplace_back(mesh.faceOrder.begin(), mesh.faceOrder.end());
        f.meshBits.push_back(bitsOf(mesh.boundsMin, 3));
        f.meshBits.push_back(bitsOf(mesh.boundsMax, 3));
    }
    return f;
}

// A 50 000-face torus and a skinned, swaying tube of 36 000 faces and 18 090 vertices: both
// big enough for the per-vertex and per-face work before the drawing to be shared out in
// chunks, which the reference scene is too small for. Each frame of every mode on 3 and 16
// workers must give the bits one worker gives, in the picture and in the geometry. Also run
// under ThreadSanitizer (scripts/tsan-check).
TEST(RowBandFrames, LargeAndSkinnedMeshesAreTheSameOnEveryCount) {
    SceneFolder folder;
    ASSERT_EQ(enterSceneFolder(folder, false), 1);
    const std::string& dir = folder.dir;
    std::filesystem::create_directory(dir + "/models");
    testutil::writeFile(dir + "/models/torus.obj", torusObj(250, 100, 40, 15));
    testutil::writeFile(dir + "/models/tube.ms3d",
                        ms3dtest::build(ms3dtest::tubeModel(200, 90, 45, 200, true, "")));
    testutil::writeFile(dir + "/big.txt",
                        "o 0 0 0\nf 90\nc 300 400 -500\nl 1 1 1\na 0.3 0.3 0.3\n"
                        "b 0.1 0.12 0.16\nk 0.3 0.3 0.3\n"
                        "g mesh\nm models/torus.obj 1 -70\nv -40 20 190\nv 0 60 20\n"
                        "g mesh\nm models/tube.ms3d 1 0\nv 60 -100 300\nv 0 0 0\n");
    testutil::writeFile(dir + "/config.txt", "big.txt 320 240\n");

    // A clock that moves a quarter second a frame: the tube bends, its faces change order.
    constexpr int kFrames = 3;
    auto draw = [&](int mode, int threads) {
        setRowBandWorkers(threads);
        std::vector<FrameBits> frames;
        std::unique_ptr<ViewerState> s(new ViewerState());
        if (startViewer(*s) != 1 || s->view.world.meshCount != 2) return frames;
        for (int i = 0; i < s->view.world.meshCount; ++i) s->view.world.meshes[i].renderMode = mode;
        for (int k = 0; k < kFrames; ++k) {
            drawFrame(s->view, 5000.0 + 250.0 * k);
            frames.push_back(frameBitsOf(*s));
        }
        // Then, in the modes that write one, a frame with the painter export open (its
        // polygons of many thousand faces are written in parts on the workers), and in two of
        // them one with the exact form's (its face records collected in parts).
        const auto exportFrame = [&](bool exact) {
            initSvgWriter(s->view.writer, (dir + "/big.txt").c_str());
            s->exportNumber = 0;
            if (openExport(*s, false, false, false, exact) != 1) return false;
            if (exact)
                beginExactExport(s->view.exact, s->view.writer, s->view.render.records,
                                 s->view.render.screenWidth, s->view.render.screenHeight,
                                 s->view.world.backgroundRgb);
            drawFrame(s->view, 5000.0 + 250.0 * static_cast<double>(frames.size()));
            const std::string path = hostPath(exportPath(s->view.writer).c_str());
            finishExport(s->view.writer);
            frames.push_back(frameBitsOf(*s));
            frames.back().svg = testutil::readFile(path);
            std::remove(path.c_str());
            return true;
        };
        if (modeWritesSvg(mode) && !exportFrame(false)) return frames;
        if ((mode == 7 || mode == 9) && !exportFrame(true)) return frames;
        return frames;
    };
    for (int mode = 1; mode <= 10; ++mode) {
        const std::vector<FrameBits> one = draw(mode, 1);
        const size_t exports = (modeWritesSvg(mode) ? 1 : 0) + (mode == 7 || mode == 9 ? 1 : 0);
        ASSERT_EQ(one.size(), kFrames + exports) << "mode " << mode;
        // Thousands of polygons or visible pieces (the torus alone shows some 20 000 faces).
        for (size_t k = kFrames; k < one.size(); ++k) {
            EXPECT_GT(one[k].svg.size(), 200000u) << "mode " << mode << ", frame " << k;
        }
        // The tube's skeleton moves it between frames.
        EXPECT_FALSE(one[0].meshBits[4] == one[1].meshBits[4]) << "mode " << mode;
        for (int threads : {3, 16}) {
            const std::vector<FrameBits> many = draw(mode, threads);
            ASSERT_EQ(many.size(), one.size());
            for (size_t k = 0; k < one.size(); ++k) {
                EXPECT_TRUE(many[k].pixels == one[k].pixels)
                    << "mode " << mode << ", " << threads << " threads, frame " << k;
                EXPECT_TRUE(many[k].meshBits == one[k].meshBits)
                    << "geometry, mode " << mode << ", " << threads << " threads, frame " << k;
                EXPECT_TRUE(many[k].svg == one[k].svg)
                    << "export, mode " << mode << ", " << threads << " threads, frame " << k;
            }
        }
    }
}

// A 50 000-face torus under two low lights: one from the right, in front, whose shadow runs
// toward the camera and off the frame's left side, and behind the camera's near plane; one
// from behind the camera, whose shadow runs away to the horizon, where the far plane cuts it.
// Many of its faces' shadows are slivers that cover no row. The shadows the frame cuts are
// clipped once before the bands, and each band draws only the shadows of its lines: every
// count must draw the bits one worker draws. One worker passes over a shadow of no rows
// without clipping it, but not in an exact export frame, which records a shadow's triangles
// wherever they lie: so that frame's pixels, drawn at the same clock, are the plain frame's.
TEST(RowBandFrames, ShadowsCutByTheFrameAreTheSameOnEveryCount) {
    SceneFolder folder;
    ASSERT_EQ(enterSceneFolder(folder, false), 1);
    const std::string& dir = folder.dir;
    std::filesystem::create_directory(dir + "/models");
    testutil::writeFile(dir + "/models/torus.obj", torusObj(250, 100, 40, 15));

    struct Frames {
        std::vector<std::vector<uint32_t>> pixels; // two plain frames, then the export frame
        std::string svg;
        // Of the last plain frame drawn in bands: shadows clipped before the bands and those the
        // clip left nothing of; and shadows (whole in the frustum) that cover no row.
        int clippedOnce = 0, cutAway = 0, noRows = 0;
    };
    auto draw = [&](int mode, int threads) {
        setRowBandWorkers(threads);
        Frames out;
        std::unique_ptr<ViewerState> s(new ViewerState());
        if (startViewer(*s) != 1 || s->view.world.meshCount != 1) return out;
        Mesh& mesh = s->view.world.meshes[0];
        mesh.renderMode = mode;
        for (int k = 0; k < 2; ++k) {
            drawFrame(s->view, 5000.0);
            out.pixels.emplace_back(s->view.render.frameBuffer,
                                    s->view.render.frameBuffer + s->view.render.pixelCount);
        }
        if (threads > 1) {
            const std::vector<FaceBands>& reach = s->view.render.bandPass.faceBands;
            for (size_t k = 0; k < mesh.faceOrder.size() && k < reach.size(); ++k) {
                const FaceBands& r = reach[k];
                if (!r.shadowFacing) continue;
                out.clippedOnce += r.shadowAt >= 0;
                out.cutAway += r.shadowAt >= 0 && r.shadowCorners < 3;
            }
        }
        // Shadows wholly in the frustum whose corners all lie in one row (a corner at y in row
        // trunc(y + 0.5)), from the pass's projection of the vertices' shadows.
        const uint8_t* inside = s->view.render.shadowVertexInside.data();
        const float* screen = s->view.render.shadowVertexScreen.data();
        for (size_t k = 0; k < mesh.faces.size(); ++k) {
            const MeshFace& f = mesh.faces[k];
            bool oneRow = true;
            for (int c = 0; c < f.cornerCount && oneRow; ++c)
                oneRow = inside[f.vertexIndex[c]] &&
                         std::trunc(screen[3 * f.vertexIndex[c] + 1] + 0.5f) ==
                             std::trunc(screen[3 * f.vertexIndex[0] + 1] + 0.5f);
            out.noRows += oneRow;
        }
        initSvgWriter(s->view.writer, (dir + "/low.txt").c_str());
        s->exportNumber = 0;
        if (openExport(*s, false, false, false) != 1) return out;
        beginExactExport(s->view.exact, s->view.writer, s->view.render.records,
                         s->view.render.screenWidth, s->view.render.screenHeight,
                         s->view.world.backgroundRgb);
        drawFrame(s->view, 5000.0);
        out.pixels.emplace_back(s->view.render.frameBuffer,
                                s->view.render.frameBuffer + s->view.render.pixelCount);
        const std::string path = hostPath(exportPath(s->view.writer).c_str());
        finishExport(s->view.writer);
        out.svg = testutil::readFile(path);
        std::remove(path.c_str());
        return out;
    };
    struct Light {
        const char* position;
        bool offTheLeft; // the shadow crosses the frame's left side
    };
    const Light lights[] = {{"300 100 -200", true}, {"0 8 -300", false}};
    for (const Light& light : lights) {
        testutil::writeFile(dir + "/low.txt",
                            std::string("o 0 0 0\nf 90\nc ") + light.position +
                                "\nl 1 1 1\na 0.3 0.3 0.3\nb 0.1 0.12 0.16\nk 0.3 0.3 0.3\n"
                                "g mesh\nm models/torus.obj 1 -70\nv -20 0 120\nv 0 60 20\n");
        testutil::writeFile(dir + "/config.txt", "low.txt 320 240\n");
        for (int mode : {7, 10}) {
            const std::string what =
                std::string("light ") + light.position + ", mode " + std::to_string(mode);
            const Frames one = draw(mode, 1);
            ASSERT_EQ(one.pixels.size(), 3u) << what;
            EXPECT_TRUE(one.pixels[2] == one.pixels[1]) << what << ": the export frame";
            ASSERT_GT(one.svg.size(), 10000u) << what;
            if (light.offTheLeft) {
                // The shadow's darker lines in the frame's first column (the corner pixel is
                // the background).
                int darkened = 0;
                for (int y = 0; y < 240; ++y)
                    darkened += one.pixels[1][static_cast<size_t>(y) * 320] != one.pixels[1][0];
                EXPECT_GT(darkened, 5) << what;
            }
            for (int threads : kThreadCounts) {
                if (threads == 1) continue;
                const Frames many = draw(mode, threads);
                ASSERT_EQ(many.pixels.size(), one.pixels.size()) << what;
                for (size_t k = 0; k < one.pixels.size(); ++k)
                    EXPECT_TRUE(many.pixels[k] == one.pixels[k])
                        << what << ", " << threads << " threads, frame " << k;
                EXPECT_TRUE(many.svg == one.svg) << what << ", " << threads << " threads";
                // What the scene is for: thousands of shadows the frame cuts, some of them cut
                // away whole and some drawn in part, and shadows of no rows.
                EXPECT_GT(many.clippedOnce - many.cutAway, 100) << what << ", " << threads;
                EXPECT_GT(many.cutAway, 1000) << what << ", " << threads;
                EXPECT_GT(many.noRows, 1000) << what << ", " << threads;
            }
        }
    }
}

} // namespace

namespace {

// The demo scene's exact export ('e') drawn in this process, its hidden-surface pass and its
// shadow cells shared out to the workers: every count writes the document one worker writes.
// Modes with and without shadows, turned so that faces of several meshes cross.
TEST(RowBandFrames, DemoExactExportIsTheSameOnEveryCount) {
    SceneFolder folder;
    ASSERT_EQ(enterSceneFolder(folder, true), 1);
    const std::string& dir = folder.dir;

    constexpr double kClock = 5000.0;
    auto exportOnce = [&](int mode, int threads) {
        setRowBandWorkers(threads);
        std::string svg;
        std::unique_ptr<ViewerState> s(new ViewerState());
        if (startViewer(*s) != 1) return svg;
        initSvgWriter(s->view.writer, (dir + "/exact.txt").c_str());
        for (int i = 0; i < s->view.world.meshCount; ++i) {
            s->view.world.meshes[i].renderMode = mode;
            s->view.world.meshes[i].rotation[1] += 0.4f * static_cast<float>(i);
        }
        // The first frame sorts the faces from their loading order; the second is exported.
        drawFrame(s->view, kClock);
        s->exportNumber = 0;
        if (openExport(*s, false, false, false, true) != 1) return svg;
        beginExactExport(s->view.exact, s->view.writer, s->view.render.records,
                         s->view.render.screenWidth, s->view.render.screenHeight,
                         s->view.world.backgroundRgb);
        drawFrame(s->view, kClock);
        const std::string path = hostPath(exportPath(s->view.writer).c_str());
        finishExport(s->view.writer);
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
}

} // namespace
