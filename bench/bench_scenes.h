// bench_scenes.h: the benchmark's scenes, written by the program itself into a temporary
// folder and each started through the viewer's own start-up at its first use, once per frame
// size; the benchmarks switch between them without loading anything again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct WorldView;

enum BenchScene {
    kSceneTwoTori,        // two textured tori of 50 000 triangles each, side by side, one view
    kSceneTorus10k,       // one textured torus of 10 000 triangles, filling much of the view
    kSceneTubeMs3d,       // an animated MS3D tube of 20 000 triangles bent by five joints
    kSceneTwoToriTurning, // the two tori, each turning about its own axis every frame
    kSceneTorus70k,       // one torus of 70 000 triangles (the OBJ of the load benchmark)
    kSceneTorus70kX16,    // 16 copies of it in a 4 x 4 grid: 1.12 M triangles, one per mesh
    kSceneLongShadows,    // the two tori under a low light: shadows past the frame and the horizon
    kSceneCount
};

struct FrameSize {
    int width;
    int height;
};

constexpr int kFrameSizeCount = 2;
extern const FrameSize kFrameSizes[kFrameSizeCount]; // 640 x 480, 1920 x 1080

// The files of the load benchmarks, in the scene folder.
extern const char* const kLoadObjName;  // 70 000 triangles
extern const char* const kLoadMs3dName; // 65 534 triangles, the most an MS3D file counts
constexpr int kLoadObjTriangles = 70000;
constexpr int kLoadMs3dTriangles = 65534;

const char* sceneName(int scene);
// The folder of every scene file and model; the working directory from prepareScenes on.
const std::string& sceneDir();

// Writes every file into a new temporary folder and makes it the working directory. 1 on
// success.
int prepareScenes();
// Makes the scene at that frame size the one in use, starting the viewer on it the first
// time: currentViewer() holds what its start-up made, as they were left by the last frame
// drawn in it. 0 (and the scene in use unchanged) when the start-up failed or left a mesh
// unloaded.
int useScene(int scene, int sizeIndex);
// The viewer state of the scene in use.
WorldView& currentViewer();
// What happens to the current scene between two frames: its clock moves on by a frame of
// the scripted layer (20 ms; the animation follows it), and in the turning scene the tori
// spin half a degree about their own axes, so the face order changes every frame while the
// picture's coverage stays. Returns the clock reading of the next frame, in milliseconds.
double advanceScene();
// The share of a frame's pixels that differ from the current scene's background.
double frameCoverage(const uint32_t* pixels, size_t count);

// Standard output goes to /dev/null until restoreStdout: the viewer's diagnostics would
// bury the benchmark's own report.
int silenceStdout();
void restoreStdout(int saved);
