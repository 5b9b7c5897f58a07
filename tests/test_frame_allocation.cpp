// No heap allocation per frame: the viewer started on a copy of the demo scene (its animated
// MS3D arm included) runs frames of every render mode through the frame loop's own steps,
// with every allocation of the process counted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "allocation_count.h"
#include "app/viewer.h"
#include "platform/script_layer.h"
#include "platform/window.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"

namespace {

// Keeps the allocator's work out of the optimiser's reach.
void* volatile sink = nullptr;

struct AllocationForm {
    const char* name;
    void (*allocateOnce)();
};

TEST(AllocationCount, SeesEveryForm) {
    // One allocation each, whoever owns malloc in this build.
    const AllocationForm forms[] = {
        {"new", [] { delete static_cast<int*>(sink = new int(1)); }},
        {"new[]", [] { delete[] static_cast<int*>(sink = new int[3]); }},
        {"nothrow new", [] { delete static_cast<int*>(sink = new (std::nothrow) int(1)); }},
        {"aligned new",
         [] {
             struct alignas(64) Line {
                 char bytes[64];
             };
             delete static_cast<Line*>(sink = new Line());
         }},
        {"malloc", [] { std::free(sink = std::malloc(24)); }},
        {"calloc", [] { std::free(sink = std::calloc(3, 8)); }},
        {"realloc", [] { std::free(sink = std::realloc(nullptr, 40)); }},
        {"aligned_alloc", [] { std::free(sink = std::aligned_alloc(64, 128)); }},
        {"posix_memalign",
         [] {
             void* p = nullptr;
             if (posix_memalign(&p, 64, 128) == 0) std::free(sink = p);
         }},
    };
    for (const AllocationForm& form : forms) {
        ASSERT_EQ(startCountingAllocations(), 1);
        form.allocateOnce();
        const AllocationCount count = stopCountingAllocations();
        EXPECT_EQ(count.allocations, 1u) << form.name;
    }
}

// One row per way of running frames: every render mode, and the modes that export with an
// export in every frame.
struct FrameCase {
    int mode;
    bool withExport;
};

constexpr int kWarmUpFrames = 2;
constexpr int kCountedFrames = 100;

void runFrames(const FrameCase& row, int frames) {
    for (int i = 0; i < frames; ++i) {
        if (row.withExport) {
            // V acts again once the key timer has passed its gate.
            testViewer.keyTimer = 1.0f;
            scriptPressKey('V');
        }
        runFrame(testViewer);
        if (row.withExport) scriptReleaseKey('V');
    }
}

TEST(FrameAllocation, NoneAfterTheFirstFrames) {
    const std::string dir = testutil::makeTempDir();
    ASSERT_FALSE(dir.empty());
    std::filesystem::copy(QMV_SOURCE_DIR "/examples/demo", dir,
                          std::filesystem::copy_options::recursive);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    Script script;
    std::string error;
    ASSERT_EQ(parseScript("frames.txt", "frames 1000000\n", script, error), 1) << error;
    installScript(script);
    ASSERT_EQ(startViewer(testViewer), 1);
    ASSERT_EQ(testViewer.view.world.meshCount, 5);
    int withJoints = 0;
    for (int i = 0; i < testViewer.view.world.meshCount; ++i) {
        ASSERT_EQ(testViewer.view.world.meshLoaded[i], 1) << i;
        if (testViewer.view.world.meshes[i].jointCount > 0) ++withJoints;
    }
    ASSERT_EQ(withJoints, 1); // the robot arm: posed and skinned every frame

    const FrameCase rows[] = {{1, false}, {2, false}, {3, false}, {4, false}, {5, false},
                              {6, false}, {7, false}, {8, false}, {9, false}, {10, false},
                              {6, true},  {7, true},  {8, true},  {9, true}};
    auto exportsWritten = [&dir]() {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            n += entry.path().extension() == ".svg";
        return n;
    };
    for (const FrameCase& row : rows) {
        const int exportsBefore = exportsWritten();
        for (int i = 0; i < testViewer.view.world.meshCount; ++i)
            testViewer.view.world.meshes[i].renderMode = row.mode;
        runFrames(row, kWarmUpFrames);
        ASSERT_EQ(startCountingAllocations(), 1);
        runFrames(row, kCountedFrames);
        const AllocationCount count = stopCountingAllocations();
        EXPECT_EQ(count.allocations, 0u)
            << "mode " << row.mode << (row.withExport ? " with an export" : "") << ": "
            << count.allocations << " allocations (" << count.bytes << " bytes, the first "
            << count.firstSize << ") in " << kCountedFrames << " frames";
        // Every frame of an export row wrote its own file.
        EXPECT_EQ(exportsWritten() - exportsBefore,
                  row.withExport ? kWarmUpFrames + kCountedFrames : 0)
            << "mode " << row.mode;
    }
}

} // namespace
