// viewer_fixture.h: the tests' own viewer state, with its render state, export and frame
// target, shared by the tests that drive the viewer's functions in one process.
#pragma once

#include "app/viewer.h"

extern ViewerState testViewer;
// Its parts; the render state writes to this export.
extern RenderContext& testContext;
extern SvgWriter& testWriter;
extern FrameTarget& testFrame;
extern TextureCache& testTextures;

#include <string>

// A folder a test draws a scene in, entered as the working folder with a scripted clock of
// endless frames installed. Going out of scope it goes back to the folder it came from and
// restores the row-band worker count and lets go of the quit and stats hooks, also when an
// assertion ends the test midway.
struct SceneFolder {
    std::string dir;
    std::string previous; // the working folder before, "" until entered
    int workersBefore = 0;
    ~SceneFolder();
};

// Makes a fresh folder (a copy of examples/demo when demo, else empty), enters it and
// installs the script; 1 when all of it worked.
int enterSceneFolder(SceneFolder& folder, bool demo);
