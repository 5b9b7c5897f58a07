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
