// viewer_fixture.cpp: the tests' own viewer state, and the scene folders tests draw in.
#include "tests/viewer_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/script_layer.h"
#include "platform/window.h"
#include "platform/parallel_passes.h"
#include "test_util.h"

namespace {

// Links the state's render context to its own writer and hands the context back, so the link is
// made while testContext is being initialised, before any test body runs.
RenderContext& contextWritingTo(ViewerState& state) {
    state.view.render.writer = &state.view.writer;
    return state.view.render;
}

} // namespace

ViewerState testViewer;
// Must stay below testViewer: globals of one source file are initialised in order of definition,
// and this call writes into that object.
RenderContext& testContext = contextWritingTo(testViewer);
SvgWriter& testWriter = testViewer.view.writer;
FrameTarget& testFrame = testViewer.view.frame;
TextureCache& testTextures = testViewer.view.world.textures;

SceneFolder::~SceneFolder() {
    // An empty name means the folder was never entered, so workersBefore holds no saved count to
    // restore.
    if (previous.empty()) return;
    setRowBandWorkers(workersBefore);
    // The states the test drew are gone: nothing may reach them at a later quit.
    setQuitHook(nullptr, nullptr);
    setStatsHook(nullptr, nullptr);
    if (chdir(previous.c_str()) != 0) std::perror(previous.c_str());
}

int enterSceneFolder(SceneFolder& folder, bool demo) {
    folder.dir = testutil::makeTempDir();
    if (folder.dir.empty()) return 0;
    std::error_code error;
    // Without demo nothing is copied and error stays clear, so the check below passes.
    if (demo)
        std::filesystem::copy(QMV_SOURCE_DIR "/examples/demo", folder.dir,
                              std::filesystem::copy_options::recursive, error);
    if (error) return 0;
    char previous[4096];
    if (!getcwd(previous, sizeof previous)) return 0;
    if (chdir(folder.dir.c_str()) != 0) return 0;
    // Recorded only after chdir succeeded; from here the destructor undoes the entry, even if the
    // script fails to parse and 0 is returned.
    folder.previous = previous;
    folder.workersBefore = rowBandWorkers();
    Script script;
    std::string why;
    if (parseScript("frames.txt", "frames 1000000\n", script, why) != 1) return 0;
    installScript(script);
    return 1;
}
