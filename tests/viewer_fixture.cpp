// viewer_fixture.cpp: the tests' own viewer state.
#include "tests/viewer_fixture.h"

namespace {

RenderContext& contextWritingTo(ViewerState& state) {
    state.render.writer = &state.writer;
    return state.render;
}

} // namespace

ViewerState testViewer;
RenderContext& testContext = contextWritingTo(testViewer);
SvgWriter& testWriter = testViewer.writer;
FrameTarget& testFrame = testViewer.frame;
TextureCache& testTextures = testViewer.world.textures;
