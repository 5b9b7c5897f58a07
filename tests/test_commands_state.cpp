// Key commands whose effect shows only in the loop state (face counter, animation rate,
// mesh rotation by mouse), applied in-process through the scripted window layer's input.
#include <gtest/gtest.h>

#include <string>

#include "anim/transform.h"
#include "app/commands.h"
#include "app/viewer.h"
#include "platform/script_layer.h"
#include "platform/window.h"
#include "raster/render_context.h"
#include "svg/svg_writer.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"

namespace {

// The viewer with `meshes` loaded records of `faces` faces each, at 50 frames per second,
// the key timer well past every gate, and the script layer running `script`.
void start(int meshes, int faces, const std::string& script = "frames 1000\n") {
    resetViewerState(testViewer);
    testViewer.view.world.meshCount = meshes;
    for (int i = 0; i < kMaxMeshes; ++i) {
        Mesh& m = testViewer.view.world.meshes[i];
        m.faceCount = static_cast<uint32_t>(faces);
        m.rotation[0] = m.rotation[1] = m.rotation[2] = 0;
        m.visible = 1;
        testViewer.view.world.meshLoaded[i] = 1;
        m.renderMode = 1;
    }
    testViewer.fps = 50.0f;
    testViewer.keyTimer = 1.0f;
    Script s;
    std::string error;
    ASSERT_EQ(parseScript("state.txt", script, s, error), 1) << error;
    installScript(s);
    createAppWindow("qmVector", 320, 240);
}

void frame() {
    testViewer.fps = 50.0f;
    applyCommands(testViewer);
    presentFrame(testContext.frameBuffer);
}

void tap(int key, bool shift = false) {
    testViewer.keyTimer = 1.0f;
    if (shift) scriptPressKey(kVkShift);
    scriptPressKey(key);
    frame();
    scriptReleaseKey(key);
    scriptReleaseKey(kVkShift);
}

// '.' and ',' raise the line of the current mesh's new mode; with F every mesh steps and no
// line is raised, as F raises none.
TEST(CommandState, ModeKeysRaiseTheModeLineUnlessF) {
    start(2, 4);
    testViewer.currentMesh = 1;
    tap(kVkPeriod);
    EXPECT_EQ(testViewer.view.world.meshes[1].renderMode, 2);
    EXPECT_EQ(testViewer.view.world.meshes[0].renderMode, 1);
    EXPECT_EQ(testViewer.status.showModeLine, 1);
    testViewer.status.showModeLine = 0;
    tap(kVkComma);
    tap(kVkComma); // 2 to 1, then 1 wraps to 10
    EXPECT_EQ(testViewer.view.world.meshes[1].renderMode, 10);
    EXPECT_EQ(testViewer.status.showModeLine, 1);

    testViewer.status.showModeLine = 0;
    scriptPressKey('F');
    tap(kVkPeriod);
    tap(kVkComma);
    tap(kVkComma);
    scriptReleaseKey('F');
    EXPECT_EQ(testViewer.view.world.meshes[0].renderMode, 10);
    EXPECT_EQ(testViewer.view.world.meshes[1].renderMode, 9);
    EXPECT_EQ(testViewer.status.showModeLine, 0);
}

TEST(CommandState, FaceCounterWithTwelveFaces) {
    start(1, 12);
    tap('T', true);
    EXPECT_EQ(testViewer.currentFace, 12); // SHIFT+T from 0 wraps to the face count
    EXPECT_EQ(testViewer.status.showFaceLine, 1);
    EXPECT_EQ(testViewer.statusTimer, 5.0f);
    testViewer.currentFace = 10;
    tap('T');
    EXPECT_EQ(testViewer.currentFace, 11);
    tap('T');
    EXPECT_EQ(testViewer.currentFace, 0);
    // Gated by 0.2 s: held, it steps again only once the timer has passed 0.2.
    scriptPressKey('T');
    testViewer.keyTimer = 0.15f;
    frame();
    EXPECT_EQ(testViewer.currentFace, 0);
    testViewer.keyTimer = 0.25f;
    frame();
    EXPECT_EQ(testViewer.currentFace, 1);
    scriptReleaseKey('T');
}

TEST(CommandState, AnimationRateLimits) {
    start(2, 4);
    testViewer.animFpsSetting = 59.95f;
    tap(kVkRightBracket);
    EXPECT_NEAR(testViewer.animFpsSetting, 60.05f, 1e-4f); // once more, past 60
    tap(kVkRightBracket);
    EXPECT_NEAR(testViewer.animFpsSetting, 60.05f, 1e-4f); // then it stops
    EXPECT_EQ(testViewer.view.world.meshes[0].animFps, testViewer.animFpsSetting);
    tap(kVkRightBracket, true);
    EXPECT_EQ(testViewer.animFpsSetting, 12.0f);
    tap(kVkLeftBracket, true);
    EXPECT_EQ(testViewer.animFpsSetting, 0.0f);
    testViewer.animFpsSetting = 0.1f;
    tap(kVkLeftBracket);
    EXPECT_EQ(testViewer.animFpsSetting, 0.1f);
    // Only the current mesh takes the rate.
    testViewer.view.world.meshes[1].animFps = 12.0f;
    tap(kVkRightBracket, true);
    EXPECT_EQ(testViewer.view.world.meshes[1].animFps, 12.0f);
    EXPECT_EQ(testViewer.status.showAnimFpsLine, 1);
}

TEST(CommandState, ShiftCapsLockDragTurnsTheMeshAboutZ) {
    // A frame with the button up at (100, 100) remembers the position; then the drag.
    start(2, 4, "mouse 100 100\nframes 1\nbutton down\nmouse 110 100\nframes 1\nframes 100\n");
    scriptPressKey(kVkShift);
    scriptPressKey(kVkCapital);
    frame();
    frame();
    // dx = 10 at moveStep 30 / 50 = 0.6: 10 * 0.6 * 0.5 = 3 degrees about z.
    EXPECT_EQ(testViewer.rotationAxis, 2);
    EXPECT_FLOAT_EQ(getMeshRotationDegrees(testViewer.view.world.meshes[0], 2), 3.0f);
    EXPECT_EQ(testViewer.view.world.meshes[0].rotation[1], 0.0f);
    EXPECT_EQ(testViewer.view.world.meshes[1].rotation[2], 0.0f);
    EXPECT_EQ(testViewer.status.showRotationLine, 1);
    EXPECT_EQ(testViewer.statusTimer, 5.0f);
    EXPECT_EQ(testViewer.lastMouseX, 110);
    scriptReleaseKey(kVkShift);
    scriptReleaseKey(kVkCapital);
}

TEST(CommandState, FMovesEveryMeshWithoutStatusLinesAndHKeepsFailedRecordsHidden) {
    start(3, 4);
    testViewer.view.world.meshLoaded[2] = 0;
    testViewer.view.world.meshes[2].visible = 0;
    scriptPressKey('F');
    scriptPressKey(kVkControl);
    tap(kVkLeft);
    // CTRL: a tenth of 30 / 50.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(getMeshPosition(testViewer.view.world.meshes[i], 0), -0.06f);
    EXPECT_EQ(testViewer.status.showXLine, 0);
    tap('H');
    EXPECT_EQ(testViewer.view.world.meshes[0].visible, 0);
    EXPECT_EQ(testViewer.view.world.meshes[2].visible, 0);
    tap('H');
    EXPECT_EQ(testViewer.view.world.meshes[0].visible, 1);
    EXPECT_EQ(testViewer.view.world.meshes[2].visible, 0);
    scriptReleaseKey('F');
    scriptReleaseKey(kVkControl);
}

TEST(CommandState, ResetAndExportWarningWithoutMeshes) {
    start(1, 4);
    testViewer.view.world.scene.objects[0].position[2] = 5;
    testViewer.view.world.scene.objects[0].rotation[1] = 90;
    moveMesh(testViewer.view.world.meshes[0], 0, 7);
    tap('R');
    EXPECT_EQ(getMeshPosition(testViewer.view.world.meshes[0], 0), 0.0f);
    EXPECT_EQ(getMeshPosition(testViewer.view.world.meshes[0], 2), -5.0f);
    EXPECT_EQ(testViewer.view.world.meshes[0].rotation[1], 90 * 0.017453292f);
    EXPECT_EQ(testViewer.status.showZLine, 1);

    start(0, 0);
    tap(kVkF12);
    EXPECT_EQ(testViewer.currentMesh, 0);
    tap('V');
    EXPECT_EQ(testViewer.status.showExportWarning, 1);
    EXPECT_EQ(testViewer.exportNumber, 0);
    EXPECT_EQ(testViewer.statusTimer, 0.0f);
}

// A v whose file cannot be created, within the message time of an export that was written:
// the message, which would name the number just spent, goes.
TEST(CommandState, AFailedExportEndsTheExportMessage) {
    start(1, 4);
    testViewer.view.world.meshes[0].renderMode = 7;
    const std::string dir = testutil::makeTempDir();
    testWriter.sceneName = dir + "/scene.txt";
    tap('V');
    finishExport(testWriter);
    EXPECT_EQ(testViewer.status.showExportLine, 1);
    EXPECT_EQ(testViewer.exportNumber, 1);
    EXPECT_TRUE(testutil::fileExists(dir + "/scene0000.svg"));

    testWriter.sceneName = dir + "/missing/scene.txt";
    testing::internal::CaptureStderr();
    tap('V');
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testViewer.status.showExportLine, 0);
    EXPECT_EQ(testViewer.exportNumber, 2);
    EXPECT_NE(err.find("/missing/scene0001.svg: No such file or directory (no export)"),
              std::string::npos)
        << err;
    testWriter.sceneName.clear();
}

} // namespace
