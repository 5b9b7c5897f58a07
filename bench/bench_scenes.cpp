// bench_scenes.cpp: writes the benchmark's models, textures and scene files, and starts the
// viewer on a scene and frame size the first time a benchmark asks for it.
#include "bench/bench_scenes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "anim/transform.h"
#include "core/frame.h"
#include "core/mesh_loader.h"
#include "raster/render_context.h"
#include "svg/svg_writer.h"
#include "tests/ms3d_builder.h"
#include "tools/bmp_writer.h"

const FrameSize kFrameSizes[kFrameSizeCount] = {{640, 480}, {1920, 1080}};
const char* const kLoadObjName = "models/load70k.obj";
const char* const kLoadMs3dName = "models/load65k.ms3d";

namespace {

constexpr double kPi = 3.14159265358979323846;

// One started scene: what the viewer's start-up left in its records for one frame size.
struct SceneSlot {
    std::unique_ptr<WorldView> state;
    double clock = 1000.0;
    bool failed = false; // its start-up was tried and failed
};

struct SceneStore {
    std::string dir;
    SceneSlot slots[kSceneCount][kFrameSizeCount];
    int currentScene = -1;
    int currentSize = -1;
};

SceneStore sceneStore;

// Every scene shares the camera, the light and the colours; only the objects differ.
const char kSceneHead[] = "o 0 0 0\nf 90\nc 300 400 -500\nl 1 1 1\na 0.3 0.3 0.3\n"
                          "b 0.1 0.12 0.16\nk 0.3 0.3 0.3\n";

// The same under a low light: the tori's shadows reach past the frame's sides and bottom and
// on beyond the far plane, where the horizon cuts them.
const char kLowLightHead[] = "o 0 0 0\nf 90\nc 300 100 -200\nl 1 1 1\na 0.3 0.3 0.3\n"
                             "b 0.1 0.12 0.16\nk 0.3 0.3 0.3\n";

struct SceneFile {
    const char* name;    // for the benchmark names
    const char* file;    // the scene file
    const char* objects; // its "g mesh" entries
    bool spins;
    const char* head = kSceneHead; // the camera, the light and the colours
};

// Scene z values are negated on reading: 150 is 150 units in front of the camera. The tori's
// shadow plane lies below them, the tube's at its base.
const char kTwoTori[] = "g mesh\nm models/torus50k.obj 1 -70\nv -62 0 150\nv 0 60 20\n"
                        "g mesh\nm models/torus50k.obj 1 -70\nv 62 0 150\nv 0 -60 -20\n";

// The two-tori scene is the one the goals are set on: one view, drawn again and again, as
// llvmpipe's own benchmark draws it. The turning copy shows what a changing face order costs.
const SceneFile kScenes[kSceneCount] = {
    {"two-tori", "tori.txt", kTwoTori, false},
    {"torus-10k", "torus10k.txt", "g mesh\nm models/torus10k.obj 1 -60\nv 0 0 100\nv 0 50 15\n",
     false},
    {"animated-ms3d", "tube.txt", "g mesh\nm models/tube20k.ms3d 1 0\nv 0 -100 260\nv 0 0 0\n",
     false},
    {"two-tori-turning", "tori.txt", kTwoTori, true},
    {"torus-70k", "torus70k.txt", "g mesh\nm models/load70k.obj 1 -70\nv 0 0 150\nv 0 60 20\n",
     false},
    {"torus-70k-x16", "torus70k-x16.txt", nullptr, false},
    {"two-tori-long-shadows", "tori-long-shadows.txt", kTwoTori, false, kLowLightHead},
};

// The 16 copies of the 70 000-triangle torus at half size, 56 units apart, each turned a
// little differently so that their faces do not all sort alike.
std::string gridOfTori() {
    std::string objects;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const int x = 56 * column - 84, y = 84 - 56 * row;
            const int turn = 20 + 10 * (4 * row + column);
            objects += "g mesh\nm models/load70k.obj 0.5 -35\nv " + std::to_string(x) + " " +
                       std::to_string(y) + " 170\nv 0 " + std::to_string(turn) + " 20\n";
        }
    return objects;
}

bool writeText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// A torus around the model x axis (so a turn about x spins it in place), rings x sides quads
// split into two triangles each, counter-clockwise seen from outside; the texture repeats
// four times around the ring and twice around the tube.
bool writeTorusObj(const std::string& path, int rings, int sides, double major, double minor) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "mtllib torus.mtl\n");
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const double a = 2 * kPi * i / rings, b = 2 * kPi * j / sides;
            const double reach = major + minor * std::cos(b);
            std::fprintf(f, "v %.5f %.5f %.5f\nvn %.5f %.5f %.5f\n", minor * std::sin(b),
                         reach * std::cos(a), reach * std::sin(a), std::sin(b),
                         std::cos(b) * std::cos(a), std::cos(b) * std::sin(a));
        }
    // Texture coordinates run one past the seam so that it needs no wrap.
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= sides; ++j)
            std::fprintf(f, "vt %.5f %.5f\n", 4.0 * i / rings, 2.0 * j / sides);
    std::fprintf(f, "usemtl checker\n");
    auto corner = [&](int i, int j) {
        const int v = (i % rings) * sides + (j % sides) + 1;
        const int t = i * (sides + 1) + j + 1;
        std::fprintf(f, " %d/%d/%d", v, t, v);
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            std::fprintf(f, "f");
            corner(i, j);
            corner(i + 1, j);
            corner(i + 1, j + 1);
            std::fprintf(f, "\nf");
            corner(i, j);
            corner(i + 1, j + 1);
            corner(i, j + 1);
            std::fprintf(f, "\n");
        }
    return std::fclose(f) == 0;
}

// An upright tube of the given radius and height, textured like the tori; with joints, it
// sways on five of them.
bool writeTubeMs3d(const std::string& path, int rings, int sides, float radius, float height,
                   bool withJoints) {
    return writeText(path, ms3dtest::build(ms3dtest::tubeModel(rings, sides, radius, height,
                                                               withJoints, "checker.bmp")));
}

// 256 x 256: 32-texel squares with a colour ramp across them, so neighbouring texels differ.
bool writeChecker(const std::string& path) {
    Canvas c = makeCanvas(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint32_t light = ((x >> 5) ^ (y >> 5)) & 1 ? 230u : 40u;
            c.pixels[static_cast<size_t>(y) * 256 + x] =
                light << 16 | static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y);
        }
    return writeBmp(path, c);
}

bool writeFiles(const std::string& dir) {
    const std::string models = dir + "/models";
    if (mkdir(models.c_str(), 0755) != 0) return false;
    bool ok = writeChecker(models + "/checker.bmp");
    ok = ok && writeText(models + "/torus.mtl", "newmtl checker\nKd 1 1 1\nmap_Kd checker.bmp\n");
    ok = ok && writeTorusObj(models + "/torus50k.obj", 250, 100, 40, 15);
    ok = ok && writeTorusObj(models + "/torus10k.obj", 100, 50, 40, 20);
    ok = ok && writeTubeMs3d(models + "/tube20k.ms3d", 100, 100, 45, 200, true);
    // The load benchmarks' files: 350 x 100 x 2 and 217 x 151 x 2 triangles.
    ok = ok && writeTorusObj(dir + "/" + kLoadObjName, 350, 100, 40, 15);
    ok = ok && writeTubeMs3d(dir + "/" + kLoadMs3dName, 217, 151, 30, 200, false);
    for (const SceneFile& s : kScenes)
        ok = ok && writeText(dir + "/" + s.file,
                             std::string(s.head) + (s.objects ? s.objects : gridOfTori()));
    return ok;
}

// The start-up of one scene at one frame size, into the slot's own view.
bool startScene(int scene, int sizeIndex) {
    const FrameSize size = kFrameSizes[sizeIndex];
    const int saved = silenceStdout();
    SceneSlot& slot = sceneStore.slots[scene][sizeIndex];
    slot.state.reset(new WorldView());
    WorldView& viewer = *slot.state;
    const int started =
        startWorldScene(viewer, sceneStore.dir.c_str(), kScenes[scene].file, size.width, size.height);
    restoreStdout(saved);
    if (!started) return false;
    for (int i = 0; i < viewer.world.meshCount; ++i)
        if (!viewer.world.meshLoaded[i]) return false;
    return true;
}

void removeSceneDir() {
    std::error_code ignored;
    std::filesystem::remove_all(sceneStore.dir, ignored);
}

} // namespace

const char* sceneName(int scene) {
    return scene >= 0 && scene < kSceneCount ? kScenes[scene].name : "";
}

const std::string& sceneDir() {
    return sceneStore.dir;
}

int silenceStdout() {
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 1);
        close(null);
    }
    return saved;
}

void restoreStdout(int saved) {
    std::fflush(stdout);
    if (saved < 0) return;
    dup2(saved, 1);
    close(saved);
}

int prepareScenes() {
    char pattern[] = "/tmp/qmvector-bench-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) return 0;
    sceneStore.dir = dir;
    std::atexit(removeSceneDir);
    return writeFiles(sceneStore.dir) && chdir(dir) == 0 ? 1 : 0;
}

int useScene(int scene, int sizeIndex) {
    if (scene < 0 || scene >= kSceneCount || sizeIndex < 0 || sizeIndex >= kFrameSizeCount)
        return 0;
    SceneSlot& slot = sceneStore.slots[scene][sizeIndex];
    if (!slot.state && !slot.failed && !startScene(scene, sizeIndex)) {
        slot.state.reset();
        slot.failed = true;
    }
    if (slot.failed) return 0;
    sceneStore.currentScene = scene;
    sceneStore.currentSize = sizeIndex;
    return 1;
}

WorldView& currentViewer() {
    return *sceneStore.slots[sceneStore.currentScene][sceneStore.currentSize].state;
}

double advanceScene() {
    if (sceneStore.currentScene < 0) return 0;
    SceneSlot& slot = sceneStore.slots[sceneStore.currentScene][sceneStore.currentSize];
    WorldView& viewer = *slot.state;
    if (kScenes[sceneStore.currentScene].spins)
        for (int i = 0; i < viewer.world.meshCount; ++i)
            rotateMeshDegrees(viewer.world.meshes[i], 0, 0.5f);
    slot.clock += 20.0;
    return slot.clock;
}

double frameCoverage(const uint32_t* pixels, size_t count) {
    if (!pixels || count == 0) return 0;
    const WorldView& viewer = currentViewer();
    const uint32_t background =
        static_cast<uint32_t>(viewer.world.backgroundRgb[0] << 16 |
                              viewer.world.backgroundRgb[1] << 8 | viewer.world.backgroundRgb[2]);
    size_t covered = 0;
    for (size_t i = 0; i < count; ++i)
        if ((pixels[i] & 0xFFFFFFu) != background) ++covered;
    return static_cast<double>(covered) / static_cast<double>(count);
}
