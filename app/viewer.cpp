// viewer.cpp: start-up in its fixed order, then the frame loop for the rest of the process.
#include "app/viewer.h"

#include <cstdio>
#include <cstring>

#include "anim/lighting.h"
#include "anim/transform.h"
#include "app/commands.h"
#include "app/overlay.h"
#include "app/stats.h"
#include "assets/mesh_loader.h"
#include "assets/texture_cache.h"
#include "math/colour.h"
#include "platform/file_io.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "raster/render_context.h"
#include "raster/render_mesh.h"
#include "raster/render_mode.h"
#include "svg/svg_writer.h"
#include "text/font.h"

ViewerState viewer;

namespace {

void completeExportOnQuit() {
    finishExport(svgWriter);
}

} // namespace

void drawFrame(ViewerState& state, double now) {
    RenderContext& rc = renderContext;
    clearFrame(rc.frameBuffer, state.backgroundRgb[0], state.backgroundRgb[1],
               state.backgroundRgb[2], 0, rc.pixelCount);
    clearDepth(-100000.0f, 0, rc.pixelCount);
    updateLightDirectionView(state.camera.cameraMatrix);
    drawMeshes(state, now);
}

void runFrame(ViewerState& state) {
    const double now = clockMs();
    measureFrameTime(state, now);
    applyCommands();
    drawFrame(state, now);
    drawOverlay(renderContext.frameBuffer);
    presentFrame(renderContext.frameBuffer);
    // An export lives within its frame: the document ends once the frame is shown.
    finishExport(svgWriter);
}

void readFilePrefix(const char* name, char* buffer, int size) {
    FILE* f = openFile(name, "rb");
    if (!f) return;
    const size_t got = fread(buffer, 1, static_cast<size_t>(size), f);
    (void)got;
    fclose(f);
}

IoHook selectIoHook(int kind) {
    return kind == 1 ? readFilePrefix : nullptr;
}

void toBackslashes(char* text) {
    for (; *text; ++text)
        if (*text == '/') *text = '\\';
}

void parseConfig(const char* text, char* sceneName, int& width, int& height) {
    width = 0;
    height = 0;
    sceneName[0] = '\0';
    std::sscanf(text, "%63s %d %d", sceneName, &width, &height);
    if (width == 0) width = 640;
    if (height == 0) height = 480;
    if (width < 320) width = 320;
    if (height < 240) height = 240;
    if (width > kMaxFrameSide) width = kMaxFrameSide;
    if (height > kMaxFrameSide) height = kMaxFrameSide;
}

void resetViewerState(ViewerState& state) {
    state.sceneFileName[0] = '\0';
    state.meshCount = 0;
    for (int i = 0; i < kMaxMeshes; ++i) state.meshLoaded[i] = 0;
    state.windowSeconds = 0;
    state.previousWindowSeconds = 0;
    state.windowFrames = 1;
    state.previousWindowFrames = 1;
    state.fps = 0;
    state.keyTimer = 0;
    state.statusTimer = 0;
    state.moveStep = 0;
    state.animFpsSetting = 12.0f;
    state.currentMesh = 0;
    state.currentFace = 0;
    state.rotationAxis = 0;
    state.exportNumber = 0;
    state.lastMouseX = 0;
    state.prevMouseX = 0;
    state.prevMouseY = 0;
    state.status = StatusFlags{};
    state.startupOverlay = 0;
    state.statusText[0] = '\0';
}

void measureFrameTime(ViewerState& state, double now) {
    state.windowSeconds += static_cast<float>((now - state.lastClock) * 0.001);
    // One over the mean frame time of this window and the one before it.
    const float meanFrame = (state.windowSeconds + state.previousWindowSeconds) /
                            static_cast<float>(state.windowFrames + state.previousWindowFrames);
    state.fps = 1.0f / meanFrame;
    std::snprintf(state.statusText, sizeof state.statusText, "fps : %.4f", state.fps);
    if (state.windowSeconds > 2.0f) {
        state.previousWindowSeconds = state.windowSeconds;
        state.windowSeconds = 0;
        state.previousWindowFrames = state.windowFrames;
        state.windowFrames = 1;
    } else {
        state.windowFrames += 1;
    }
    const float frameTime = 1.0f / state.fps;
    state.lastClock = now;
    state.keyTimer += frameTime;
    state.statusTimer += frameTime;
}

int startViewer() {
    ViewerState& state = viewer;
    RenderContext& rc = renderContext;

    state.lastClock = clockMs();
    resetViewerState(state);
    rc.screenWidth = 640;
    rc.screenHeight = 480;
    state.workingDir = makeWorkingDir();

    const IoHook readPrefix = selectIoHook(1);
    if (!readPrefix) return 0;
    char config[64] = {};
    readPrefix("config.txt", config, 36);
    int width = 640, height = 480;
    parseConfig(config, state.sceneFileName, width, height);

    allocateFrameBuffer(width, height);

    toBackslashes(state.sceneFileName);
    state.scene = loadScene(state.sceneFileName);

    createTextureCache();
    setupLighting(state.scene);
    setProjection(10.0f, 3350.0f, state.scene.fov);

    initSvgWriter(svgWriter, state.sceneFileName);

    const Scene& scene = state.scene;
    if (!initCamera(state.camera, 0, 0, 0, scene.origin[0], scene.origin[1], scene.origin[2]))
        return 0;
    updateLightDirectionView(state.camera.cameraMatrix);

    const uint32_t shadowColour = 0xFF000000u | colourChannel(scene.shadowCol[0]) << 16 |
                                  colourChannel(scene.shadowCol[1]) << 8 |
                                  colourChannel(scene.shadowCol[2]);

    for (int i = 0; i < scene.objcount && state.meshCount < kMaxMeshes; ++i) {
        const SceneObject& object = scene.objects[i];
        state.meshLoaded[state.meshCount] =
            loadMesh(state.meshes[state.meshCount], state.workingDir.c_str(), object.name, object,
                     shadowColour);
        state.meshCount += 1;
    }

    for (int k = 0; k < 3; ++k) state.backgroundRgb[k] = colourChannel(scene.backCol[k]);
    clearFrame(rc.frameBuffer, state.backgroundRgb[0], state.backgroundRgb[1],
               state.backgroundRgb[2], 0, rc.pixelCount);

    Image mask;
    loadResourceImageInto(state.logo, kResLogo);
    loadResourceImageInto(mask, kResLogoMask);
    mergeAlpha(state.logo, mask);

    setQuitHook(completeExportOnQuit);
    setStatsHook(printMeshStats);
    if (!createAppWindow("qmVector", rc.screenWidth, rc.screenHeight)) return 0;
    if (!loadFont("font4.bmp")) return 0;

    state.startupOverlay = 1;
    return 1;
}

int runViewer() {
    if (!startViewer()) return 1;
    for (;;) runFrame(viewer);
}
