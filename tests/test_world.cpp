// test_world.cpp: a world built in code, or loaded from a folder that is not the working
// directory, draws the frame the viewer draws from the demo's scene file; two worlds share
// nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/viewer.h"
#include "core/world.h"
#include "platform/script_layer.h"
#include "platform/window.h"
#include "test_util.h"

namespace {

// A fixed clock, so that the animated arm shows one pose in every state.
constexpr double kClock = 5000.0;
const std::string kDemo = QMV_SOURCE_DIR "/examples/demo";

// Runs in dir, going back to the previous working directory when it ends.
class InFolder {
  public:
    explicit InFolder(const std::string& dir) {
        ok = getcwd(previous, sizeof previous) != nullptr && chdir(dir.c_str()) == 0;
    }
    ~InFolder() {
        if (ok) {
            EXPECT_EQ(chdir(previous), 0);
        }
    }
    bool ok;

  private:
    char previous[4096];
};

std::vector<uint32_t> drawn(WorldView& s) {
    drawFrame(s, kClock);
    return std::vector<uint32_t>(s.render.frameBuffer, s.render.frameBuffer + s.render.pixelCount);
}

// The demo as the viewer starts it from examples/demo/config.txt ("demo.txt 800 600").
std::vector<uint32_t> viewerFrame() {
    InFolder in(kDemo);
    EXPECT_TRUE(in.ok);
    Script script;
    std::string error;
    EXPECT_EQ(parseScript("frames.txt", "frames 1000000\n", script, error), 1) << error;
    installScript(script);
    std::unique_ptr<ViewerState> s(new ViewerState());
    EXPECT_EQ(startViewer(*s), 1);
    std::vector<uint32_t> frame = drawn(s->view);
    setQuitHook(nullptr, nullptr);
    setStatsHook(nullptr, nullptr);
    return frame;
}

std::unique_ptr<WorldView> freshState() {
    std::unique_ptr<WorldView> s(new WorldView());
    resetWorldView(*s);
    resetWorld(s->world);
    return s;
}

TEST(World, BuiltInCodeDrawsTheDemoScenesFrame) {
    const std::vector<uint32_t> expected = viewerFrame();
    ASSERT_EQ(expected.size(), 800u * 600u);

    std::unique_ptr<WorldView> s = freshState();
    World& w = s->world;
    {
        // Relative paths, as a command-line tool takes them, from the caller's folder.
        InFolder in(kDemo);
        ASSERT_TRUE(in.ok);
        // demo.txt's values line by line: o, f, c / l / a, then b and k. Its b and k channels
        // (0.56 0.71 0.9, 0.22 0.22 0.26) truncate to the bytes 142 181 229 and 56 56 66.
        ASSERT_EQ(setWorldCamera(w, 0, 0, 0, 85, -400), 1);
        ASSERT_EQ(setWorldFieldOfView(w, 60), 1);
        const float light[3] = {600, 700, -200}, colour[3] = {1, 0.97f, 0.9f},
                    ambient[3] = {0.32f, 0.32f, 0.36f};
        ASSERT_EQ(setWorldLight(w, light, colour, ambient), 1);
        ASSERT_EQ(setWorldColours(w, 0x8EB5E5u, 0x383842u), 1);
        // Each object: m NAME SCALE SHADOW-PLANE, v X Y Z (z written negated), v turn.
        const struct {
            const char* path;
            float scale, shadowPlane, at[3], turn[3];
        } objects[] = {
            {"models/ground.obj", 1.0f, 0.0f, {0, 0, 0}, {0, 0, 0}},
            {"models/house.obj", 1.0f, 1.0f, {-165, 0, 110}, {0, -20, 0}},
            {"models/tree.obj", 1.2f, 1.0f, {205, 0, 185}, {0, 0, 0}},
            {"models/robot_arm.ms3d", 1.0f, 1.0f, {80, 0, -20}, {0, -35, 0}},
            {"models/crate.obj", 1.0f, 1.0f, {-55, 0, -130}, {0, 28, 0}},
        };
        for (const auto& o : objects) {
            SCOPED_TRACE(o.path);
            const int i = w.meshCount;
            ASSERT_EQ(addWorldMesh(w, o.path, o.scale), 1);
            ASSERT_EQ(w.meshCount, i + 1);
            EXPECT_EQ(placeWorldMesh(w, i, o.at[0], o.at[1], -o.at[2]), 1);
            EXPECT_EQ(turnWorldMesh(w, i, o.turn[0], o.turn[1], o.turn[2]), 1);
            EXPECT_EQ(setWorldShadowPlane(w, i, o.shadowPlane), 1);
            EXPECT_EQ(w.meshes[i].meshIndex, i);
        }
    }
    startWorldRender(*s, 800, 600, "demo.txt");
    EXPECT_TRUE(drawn(*s) == expected);
}

TEST(World, BuildingRefusesWhatIsNotThere) {
    std::unique_ptr<WorldView> s = freshState();
    World& w = s->world;
    EXPECT_EQ(addWorldMesh(w, (kDemo + "/models/none.obj").c_str(), 1.0f), 0);
    EXPECT_EQ(w.meshCount, 0); // a failed model leaves no slot behind
    ASSERT_EQ(addWorldMesh(w, (kDemo + "/models/crate.obj").c_str(), 1.0f), 1);
    EXPECT_EQ(w.meshes[0].meshIndex, 0); // the failure took no number
    // Only existing meshes and the key modes 1 to 10 are taken.
    EXPECT_EQ(placeWorldMesh(w, 1, 0, 0, 0), 0);
    EXPECT_EQ(placeWorldMesh(w, -1, 0, 0, 0), 0);
    EXPECT_EQ(setWorldMeshMode(w, 0, 0), 0);
    EXPECT_EQ(setWorldMeshMode(w, 0, 11), 0);
    EXPECT_EQ(setWorldMeshMode(w, 0, 10), 1);
    EXPECT_EQ(w.meshes[0].renderMode, 10);
}

// A mesh taken back (the library refuses one without faces after reading it) leaves the world
// as if it had never been added: the next one takes its slot, its scene object and its number.
TEST(World, ADroppedMeshLeavesNoTrace) {
    std::unique_ptr<WorldView> s = freshState();
    World& w = s->world;
    ASSERT_EQ(addWorldMesh(w, (kDemo + "/models/crate.obj").c_str(), 1.0f), 1);
    ASSERT_EQ(addWorldMesh(w, (kDemo + "/models/tree.obj").c_str(), 1.0f), 1);
    ASSERT_EQ(dropLastWorldMesh(w), 1);
    EXPECT_EQ(w.meshCount, 1);
    EXPECT_EQ(w.scene.objcount, 1);
    EXPECT_EQ(w.meshLoaded[1], 0);
    ASSERT_EQ(addWorldMesh(w, (kDemo + "/models/house.obj").c_str(), 1.0f), 1);
    EXPECT_EQ(w.meshes[1].meshIndex, 1);
    EXPECT_EQ(w.scene.objcount, 2);
    EXPECT_EQ(w.scene.objects[1].name, kDemo + "/models/house.obj");
    ASSERT_EQ(dropLastWorldMesh(w), 1);
    ASSERT_EQ(dropLastWorldMesh(w), 1);
    EXPECT_EQ(dropLastWorldMesh(w), 0); // nothing left to take back
    EXPECT_EQ(w.meshesNumbered, 0);
}

TEST(World, LoadedFromAFolderElsewhereDrawsAsLoadedFromInside) {
    const std::vector<uint32_t> expected = viewerFrame();
    const std::string elsewhere = testutil::makeTempDir();
    ASSERT_FALSE(elsewhere.empty());
    InFolder in(elsewhere);
    ASSERT_TRUE(in.ok);
    std::unique_ptr<WorldView> s = freshState();
    // The folder's name with or without its closing separator.
    ASSERT_EQ(loadWorldScene(s->world, kDemo.c_str(), "demo.txt"), 1);
    ASSERT_EQ(s->world.meshCount, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s->world.meshLoaded[i], 1) << "mesh " << i;
    startWorldRender(*s, 800, 600, "demo.txt");
    EXPECT_TRUE(drawn(*s) == expected);
}

// Whether every map of every material of the world's meshes lies in its own cache.
bool mapsAreItsOwn(const World& w) {
    int found = 0;
    for (int i = 0; i < w.meshCount; ++i)
        for (const MaterialMaps& maps : w.meshes[i].materialMaps)
            for (const uint32_t* map : maps.maps) {
                if (!map) continue;
                bool own = false;
                for (const Image& image : w.textures.images)
                    own = own || (!image.pixels.empty() && map == image.pixels.data());
                if (!own) return false;
                ++found;
            }
    return found > 0;
}

TEST(World, TwoWorldsShareNothing) {
    std::unique_ptr<WorldView> a = freshState(), b = freshState();
    ASSERT_EQ(loadWorldScene(a->world, (kDemo + "/").c_str(), "demo.txt"), 1);
    ASSERT_EQ(loadWorldScene(b->world, (kDemo + "/").c_str(), "demo.txt"), 1);
    // Each numbers its meshes from 0.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a->world.meshes[i].meshIndex, i);
        EXPECT_EQ(b->world.meshes[i].meshIndex, i);
    }
    EXPECT_TRUE(mapsAreItsOwn(a->world));
    EXPECT_TRUE(mapsAreItsOwn(b->world));
    startWorldRender(*a, 400, 300, "demo.txt");
    startWorldRender(*b, 400, 300, "demo.txt");
    // A frame starts from the face order the one before left: the second frame is settled.
    drawn(*b);
    const std::vector<uint32_t> before = drawn(*b);
    // The first world emptied and filled anew changes nothing of the second.
    resetWorld(a->world);
    ASSERT_EQ(addWorldMesh(a->world, (kDemo + "/models/crate.obj").c_str(), 3.0f), 1);
    drawn(*a);
    EXPECT_TRUE(drawn(*b) == before);
}

} // namespace

namespace {

// The values a world is given are the ones a scene file holding them would give.
TEST(World, ValuesAreTheScenesOwn) {
    // "%.9g" names every finite float exactly, so a value comes back as it went in.
    for (float v : {0.0f, -0.0f, 0.1f, -400.0f, 1.2f, 3.4028235e38f, 1e-40f})
        EXPECT_EQ(sceneValue(v), v) << v;
    // What the reader cannot use is 0, as it takes a nan or an overflow.
    EXPECT_EQ(sceneValue(INFINITY), 0.0f);
    EXPECT_EQ(sceneValue(NAN), 0.0f);
    // A byte is written half a step above byte / 255 with six decimals: 0 gives "0.001961",
    // 142 "0.558824", 255 "1.001961"; the viewer's truncation of value * 255 gives each byte
    // back.
    EXPECT_EQ(sceneChannel(0), std::strtof("0.001961", nullptr));
    EXPECT_EQ(sceneChannel(142), std::strtof("0.558824", nullptr));
    EXPECT_EQ(sceneChannel(255), std::strtof("1.001961", nullptr));
    for (uint32_t b = 0; b < 256; ++b) {
        const float rgb[3] = {sceneChannel(b), sceneChannel(255 - b), sceneChannel(b ^ 0x55)};
        EXPECT_EQ(sceneColour(rgb), 0xFF000000u | b << 16 | (255 - b) << 8 | (b ^ 0x55)) << b;
    }
}

} // namespace
