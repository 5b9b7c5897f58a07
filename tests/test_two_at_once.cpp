// Two viewer states drawn at the same time on two threads: each frame and each SVG export is
// byte for byte the one the same state gives when it is drawn alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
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
#include "exact/exact_export.h"
#include "svg/svg_writer.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"

namespace {

// What one frame leaves: its pixels and, where it exported, the document.
struct FrameBytes {
    std::vector<uint32_t> pixels;
    std::string svg;
};

// How a state is drawn: its meshes' mode, a turn of every mesh (so that the two states differ
// in more than the mode), whether the frame exports, and whether in the exact form.
struct Look {
    int mode;
    float turnDegrees;
    bool exports;
    bool exact = false;
};

// A fixed clock: the first frame starts each animation and every later one shows the same
// pose, so that a frame depends only on the state, never on how many frames came before.
constexpr double kClock = 5000.0;

FrameBytes drawOnce(ViewerState& s, const Look& look) {
    FrameBytes out;
    if (look.exports) {
        // Every frame takes the first free number, the previous file being removed.
        s.exportNumber = 0;
        if (openExport(s, false, false, false, look.exact) != 1) return out;
        if (look.exact)
            beginExactExport(s.view.exact, s.view.writer, s.view.render.records,
                             s.view.render.screenWidth, s.view.render.screenHeight,
                             s.view.world.backgroundRgb);
    }
    drawFrame(s.view, kClock);
    const std::string path = hostPath(exportPath(s.view.writer).c_str());
    finishExport(s.view.writer);
    out.pixels.assign(s.view.render.frameBuffer,
                      s.view.render.frameBuffer + s.view.render.pixelCount);
    if (look.exports) {
        out.svg = testutil::readFile(path);
        std::remove(path.c_str());
    }
    return out;
}

// A viewer state started on the demo scene of the working folder, its exports going to
// folder (the writer's scene name made absolute puts them there), drawn as look asks.
std::unique_ptr<ViewerState> startState(const std::string& folder, const Look& look) {
    std::unique_ptr<ViewerState> s(new ViewerState());
    if (startViewer(*s) != 1) return nullptr;
    initSvgWriter(s->view.writer, (folder + "/demo.txt").c_str());
    for (int i = 0; i < s->view.world.meshCount; ++i) {
        s->view.world.meshes[i].renderMode = look.mode;
        s->view.world.meshes[i].rotation[1] += look.turnDegrees * 0.017453292f;
    }
    return s;
}

TEST(TwoAtOnce, TwoStatesOnTwoThreadsGiveTheBytesEachGivesAlone) {
    SceneFolder folder;
    ASSERT_EQ(enterSceneFolder(folder, true), 1);
    const std::string& dir = folder.dir;
    const std::string exportsA = dir + "/a", exportsB = dir + "/b";
    std::filesystem::create_directory(exportsA);
    std::filesystem::create_directory(exportsB);

    // Pairs of looks: each pair drawn alone, then at once. Lit polygons with shadows and an
    // export beside face colours with another; the per-pixel lit texture beside the textured
    // mode, neither exporting; two exact exports, each cutting its faces and shadows on the
    // workers of the one pool.
    const Look pairs[][2] = {{{7, 0.0f, true}, {9, 35.0f, true}},
                             {{10, 0.0f, false}, {1, -50.0f, false}},
                             {{7, 20.0f, true, true}, {8, -35.0f, true, true}}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE("modes " + std::to_string(pair[0].mode) + " and " +
                     std::to_string(pair[1].mode));
        // A frame depends on the frames before it (faces of equal depth keep the order the
        // last sort left), so both runs start from fresh states and draw the same series.
        constexpr int kFrames = 4;
        FrameBytes aloneA[kFrames], aloneB[kFrames];
        {
            std::unique_ptr<ViewerState> a = startState(exportsA, pair[0]);
            std::unique_ptr<ViewerState> b = startState(exportsB, pair[1]);
            ASSERT_TRUE(a && b);
            for (int k = 0; k < kFrames; ++k) {
                aloneA[k] = drawOnce(*a, pair[0]);
                aloneB[k] = drawOnce(*b, pair[1]);
            }
        }
        ASSERT_EQ(aloneA[0].pixels.size(), 800u * 600u); // the demo's config.txt
        ASSERT_EQ(aloneB[0].pixels.size(), 800u * 600u);
        // The two looks really differ, so a state drawing into the other's memory shows.
        EXPECT_NE(aloneA[0].pixels, aloneB[0].pixels);
        if (pair[0].exports) {
            EXPECT_GT(aloneA[0].svg.size(), 1000u);
            EXPECT_GT(aloneB[0].svg.size(), 1000u);
            EXPECT_NE(aloneA[0].svg, aloneB[0].svg);
        }

        std::unique_ptr<ViewerState> a = startState(exportsA, pair[0]);
        std::unique_ptr<ViewerState> b = startState(exportsB, pair[1]);
        ASSERT_TRUE(a && b);
        FrameBytes atOnceA[kFrames], atOnceB[kFrames];
        std::thread first([&] {
            for (FrameBytes& f : atOnceA) f = drawOnce(*a, pair[0]);
        });
        std::thread second([&] {
            for (FrameBytes& f : atOnceB) f = drawOnce(*b, pair[1]);
        });
        first.join();
        second.join();
        for (int k = 0; k < kFrames; ++k) {
            EXPECT_TRUE(atOnceA[k].pixels == aloneA[k].pixels) << "first state, frame " << k;
            EXPECT_TRUE(atOnceB[k].pixels == aloneB[k].pixels) << "second state, frame " << k;
            EXPECT_EQ(atOnceA[k].svg, aloneA[k].svg) << "first state, frame " << k;
            EXPECT_EQ(atOnceB[k].svg, aloneB[k].svg) << "second state, frame " << k;
        }
    }
}

} // namespace
