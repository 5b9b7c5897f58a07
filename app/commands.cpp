// commands.cpp: the key and mouse commands, applied in a fixed order once per frame. A
// command acts in every frame its key is held; discrete ones wait for the key timer.
#include "app/commands.h"

#include <cstdint>

#include "anim/transform.h"
#include "app/viewer.h"
#include "platform/window.h"
#include "raster/render_context.h"
#include "raster/render_mode.h"
#include "exact/exact_export.h"
#include "svg/svg_writer.h"

namespace {

bool held(int key) {
    return keyState(key) > 0;
}

// The current mesh, or every mesh record with F held.
template <class Action> void onTargets(ViewerState& s, bool all, Action action) {
    if (all) {
        // Takes in records whose load failed, so an action that needs a loaded mesh has to test
        // meshLoaded itself, as the H command does.
        for (int i = 0; i < s.view.world.meshCount; ++i) action(s.view.world.meshes[i], i);
    } else {
        action(s.view.world.meshes[s.currentMesh], s.currentMesh);
    }
}

void selectNextMesh(ViewerState& s) {
    // Goes round: of three meshes, 0, 1, 2 and then 0 again. The >= also gives 0 when there are no
    // meshes.
    s.currentMesh = s.currentMesh >= s.view.world.meshCount - 1 ? 0 : s.currentMesh + 1;
    s.status.showMeshLine = 1;
    s.keyTimer = 0;
}

void cameraKey(ViewerState& s, int key, int axis, float moveFactor, float yaw, float pitch,
               bool shift) {
    if (!held(key)) return;
    if (shift)
        rotateCamera(s.view.world.camera, yaw, pitch, 0);
    else
        moveCamera(s.view.world.camera, axis, moveFactor * s.moveStep);
    s.keyTimer = 0;
}

// LEFT, RIGHT, PAGE UP/DOWN, UP and DOWN move the mesh along one axis.
void meshMoveKey(ViewerState& s, int key, int axis, float sign, bool all, int32_t& flag) {
    if (!held(key)) return;
    onTargets(s, all, [&](Mesh& m, int) { moveMesh(m, axis, sign * s.moveStep); });
    // With all the meshes moving, one position line could not tell where each of them is.
    if (!all) flag = 1;
    s.keyTimer = 0;
}

// With shift the mesh stays and only its shadow plane moves; without it the mesh moves along axis
// 1 like any other move key.
void shadowPlaneKey(ViewerState& s, int key, float sign, bool all, bool shift) {
    if (!held(key)) return;
    if (shift) {
        onTargets(s, all, [&](Mesh& m, int) { m.shadowPlaneOffset += sign * s.moveStep; });
        s.keyTimer = 0;
    } else {
        meshMoveKey(s, key, 1, sign, all, s.status.showYLine);
    }
}

// At least one mesh must be in a mode that writes an SVG shadow, or no file is opened. Visibility
// is not asked here, unlike in the exact form.
void startExport(ViewerState& s, bool tab, bool ctrl, bool shift) {
    int candidates = 0;
    for (int i = 0; i < s.view.world.meshCount; ++i) {
        const int mode = s.view.world.meshes[i].renderMode;
        if (modeWritesSvgShadow(mode)) ++candidates;
    }
    if (candidates == 0) {
        s.status.showExportWarning = 1;
    } else {
        // A failed open is said on standard error; a message left from an earlier export
        // would now name the number just spent, a file that was not written.
        s.status.showExportLine = openExport(s, tab, ctrl, shift);
        s.status.showExportWarning = 0;
    }
    s.keyTimer = 0;
    s.statusTimer = 0;
}

// The exact form: only what the frame shows, of meshes in any mode; it needs one visible mesh.
void startExactExport(ViewerState& s, bool tab, bool ctrl, bool shift) {
    int visible = 0;
    for (int i = 0; i < s.view.world.meshCount; ++i) visible += s.view.world.meshes[i].visible != 0;
    if (visible > 0) {
        s.status.showExportLine = openExport(s, tab, ctrl, shift, true);
        s.status.showExportWarning = 0;
        // Begun only once the file is open, as a failed open leaves nothing to write into.
        if (s.status.showExportLine)
            beginExactExport(s.view.exact, s.view.writer, s.view.render.records,
                             s.view.render.screenWidth, s.view.render.screenHeight,
                             s.view.world.backgroundRgb);
    }
    s.keyTimer = 0;
    s.statusTimer = 0;
}

} // namespace

// The modifier keys arrive here by position: tab for back faces only, ctrl for both facings, shift
// for wireframe. All are bools, so a swapped pair would still compile.
int openExport(ViewerState& s, bool backFacesOnly, bool bothFacings, bool wireframe, bool exact) {
    return openNextExport(s.view, s.exportNumber, backFacesOnly, bothFacings, wireframe, exact);
}

// The order matters: keyTimer set to 0 by one command blocks the timed ones after it in the same
// frame, and moveStep must be set before the first command that moves anything.
void applyCommands(ViewerState& s) {
    const bool all = held('F');
    const bool shift = held(kVkShift);
    const bool ctrl = held(kVkControl);
    const bool tab = held(kVkTab);
    const bool caps = held(kVkCapital);

    if (held(kVkPeriod) && s.keyTimer > 0.5f) {
        onTargets(s, all, [](Mesh& m, int) {
            const int mode = getRenderMode(m);
            // With F each mesh steps from its own mode. The >= also brings a mode beyond the keys'
            // range back to the first.
            setRenderMode(m, mode >= kLastKeyMode ? kFirstKeyMode : mode + 1);
        });
        // With F every mesh steps, and no single line can say it: F raises no status line.
        if (!all) s.status.showModeLine = 1;
        s.keyTimer = 0;
    }
    // When period has just acted the timer is 0, so holding both keys steps forward only.
    if (held(kVkComma) && s.keyTimer > 0.5f) {
        onTargets(s, all, [](Mesh& m, int) {
            const int mode = getRenderMode(m);
            setRenderMode(m, mode <= kFirstKeyMode ? kLastKeyMode : mode - 1);
        });
        if (!all) s.status.showModeLine = 1;
        s.keyTimer = 0;
    }

    // Makes the speed independent of the frame rate: 30 units a second is 0.5 a frame at 60 frames
    // and 1 at 30. Ctrl cuts it to a tenth. The frame rate must be above zero here.
    s.moveStep = 30.0f / s.fps;
    if (ctrl) s.moveStep = s.moveStep * 0.1f;
    const float step = s.moveStep;

    cameraKey(s, 'W', 2, 2.5f, 0, step, shift);
    cameraKey(s, 'S', 2, -2.5f, 0, -step, shift);
    cameraKey(s, 'A', 0, 2.5f, -step, 0, shift);
    cameraKey(s, 'D', 0, -2.5f, step, 0, shift);
    if (held('Y')) {
        moveCamera(s.view.world.camera, 1, (shift ? 1.5f : -1.5f) * step);
        s.keyTimer = 0;
    }

    if (held(kVkF12) && s.keyTimer > 0.5f) selectNextMesh(s);
    // A second key for the same command. If F12 has just acted the timer is 0, so both held
    // together still step once.
    if (held(kVkF2) && s.keyTimer > 0.5f) selectNextMesh(s);

    if (mouseButtonDown() == 1) {
        if (s.lastMouseX != 0) {
            const int x = mouseX(), y = mouseY();
            const int dx = x - s.prevMouseX;
            // Taken the other way round from dx, so a falling mouseY gives a positive pitch.
            const int dy = s.prevMouseY - y;
            if (!shift) {
                rotateCamera(s.view.world.camera, dx * step * 0.5f, dy * step * 0.5f, 0);
            } else {
                // Tab wins over caps: axis 0 with tab, 2 with caps alone, 1 with neither. At a
                // step of 0.5, a drag of 10 pixels turns the mesh 10 * 0.5 * 0.5 = 2.5 degrees.
                s.rotationAxis = tab ? 0 : (caps ? 2 : 1);
                onTargets(s, all, [&](Mesh& m, int) {
                    rotateMeshDegrees(m, s.rotationAxis, dx * step * 0.5f);
                });
                if (!all) s.status.showRotationLine = 1;
            }
            s.prevMouseX = x;
            s.prevMouseY = y;
            s.lastMouseX = x;
        }
        hideCursor();
        s.statusTimer = 5.0f;
    } else {
        // Followed while the button is up, so a new drag is measured from where the pointer is now
        // and not from the end of the last drag.
        s.lastMouseX = s.prevMouseX = mouseX();
        s.prevMouseY = mouseY();
    }

    if (held('H') && s.keyTimer > 0.5f) {
        onTargets(s, all, [&](Mesh& m, int i) {
            // A record whose load failed has nothing to show and stays hidden.
            m.visible = (m.visible == 0 && s.view.world.meshLoaded[i]) ? 1 : 0;
        });
        s.keyTimer = 0;
    }

    meshMoveKey(s, kVkLeft, 0, -1.0f, all, s.status.showXLine);
    meshMoveKey(s, kVkRight, 0, 1.0f, all, s.status.showXLine);
    shadowPlaneKey(s, kVkNext, -1.0f, all, shift);
    shadowPlaneKey(s, kVkPrior, 1.0f, all, shift);
    meshMoveKey(s, kVkUp, 2, -1.0f, all, s.status.showZLine);
    meshMoveKey(s, kVkDown, 2, 1.0f, all, s.status.showZLine);

    if (held('R')) {
        onTargets(s, all, [&](Mesh& m, int i) {
            const SceneObject& o = s.view.world.scene.objects[i];
            // Mesh and scene object share the index. The scene's z has the opposite sign: an
            // object at z 10 goes back to -10.
            setMeshPosition(m, o.position[0], o.position[1], -o.position[2]);
            setMeshRotationDegrees(m, o.rotation[0], o.rotation[1], o.rotation[2]);
        });
        if (!all) s.status.showXLine = s.status.showYLine = s.status.showZLine = 1;
        s.keyTimer = 0;
    }

    if (held(kVkRightBracket)) {
        if (shift)
            s.animFpsSetting = 12.0f;
        else if (s.animFpsSetting < 60.0f)
            s.animFpsSetting += 0.1f;
        // Acts on the current mesh even with F held. The setting belongs to the viewer, so after a
        // change of mesh the next press gives the new one the value reached on the last.
        setAnimFps(s.view.world.meshes[s.currentMesh], s.animFpsSetting);
        s.status.showAnimFpsLine = 1;
        s.keyTimer = 0;
    }
    if (held(kVkLeftBracket)) {
        if (shift)
            s.animFpsSetting = 0;
        else if (s.animFpsSetting > 0.1f)
            s.animFpsSetting -= 0.1f;
        setAnimFps(s.view.world.meshes[s.currentMesh], s.animFpsSetting);
        s.status.showAnimFpsLine = 1;
        s.keyTimer = 0;
    }

    if (held(kVkF1)) s.status.helpRequested = 1;

    if (held('T') && s.keyTimer > 0.2f) {
        // Counted at each press, as currentFace is not reset when another mesh is selected. The
        // forward step sends any number from the last face on back to 0: of 10 faces, 8 goes to 9
        // and 9 to 0.
        const int n = getFaceCount(s.view.world.meshes[s.currentMesh]);
        if (shift)
            s.currentFace = s.currentFace > 0 ? s.currentFace - 1 : n;
        else
            s.currentFace = s.currentFace > n - 2 ? 0 : s.currentFace + 1;
        s.status.showFaceLine = 1;
        s.keyTimer = 0;
        s.statusTimer = 5.0f;
    } else if (s.keyTimer == 0.0f) {
        // Any command that acted dismisses the start-up hint and the export messages.
        s.statusTimer = 5.0f;
    }

    // Has to stay after the block above, which sets statusTimer to 5 whenever keyTimer is 0. An
    // export leaves both at 0, so if it ran earlier its own message would be dismissed in the same
    // frame.
    if (held('V') && s.keyTimer > 0.2f)
        startExport(s, tab, ctrl, shift);
    else if (held('E') && s.keyTimer > 0.2f)
        startExactExport(s, tab, ctrl, shift);
}
