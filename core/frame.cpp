// frame.cpp: the drawing of a frame: the buffers cleared, then every visible mesh transformed and
// rendered in its mode, framed by its SVG groups, with the second pass that writes its shadow
// polygons; in the frame of an exact export the triangles are recorded and the visible pieces
// written last.
#include <cstdint>
#include <cstdio>

#include "anim/transform.h"
#include "assets/texture_cache.h"
#include "core/frame.h"
#include "platform/file_io.h"
#include "raster/face_record.h"
#include "raster/lighting.h"
#include "raster/render_context.h"
#include "raster/render_mesh.h"
#include "raster/render_mode.h"
#include "exact/exact_export.h"
#include "svg/svg_writer.h"

void resetWorldView(WorldView& view) {
    view.world.meshCount = 0;
    view.world.meshesNumbered = 0;
    for (int i = 0; i < kMaxMeshes; ++i) view.world.meshLoaded[i] = 0;
    view.facingForEveryMesh = 0;
}

void prepareWorldRender(WorldView& state) {
    RenderContext& rc = state.render;
    setupLighting(rc, state.frame, state.world.scene);
    setProjection(rc, 10.0f, 3350.0f, state.world.scene.fov);
    updateLightDirectionView(rc, state.world.camera.cameraMatrix);
}

void startWorldRender(WorldView& state, int width, int height, const char* sceneName) {
    RenderContext& rc = state.render;
    rc.writer = &state.writer;
    allocateFrameBuffer(rc, state.frame, width, height);
    prepareWorldRender(state);
    initSvgWriter(state.writer, sceneName);
}

void drawFrame(WorldView& state, double now) {
    RenderContext& rc = state.render;
    clearBuffers(rc, state.world.backgroundRgb[0], state.world.backgroundRgb[1],
                 state.world.backgroundRgb[2], -100000.0f);
    updateLightDirectionView(rc, state.world.camera.cameraMatrix);
    drawMeshes(state, now);
}

void startExportDocument(WorldView& s, bool backFacesOnly, bool bothFacings, bool wireframe,
                         bool exact) {
    s.writer.exportState = 1;
    if (backFacesOnly) s.writer.frontFaces = 0;
    if (bothFacings) s.writer.twoSided = 1;
    if (wireframe) s.writer.exportState += 2;
    writeSvgHeader(s.writer, s.render.screenWidth, s.render.screenHeight, exact ? 1 : 0);
}

int openNextExport(WorldView& s, int& exportNumber, bool backFacesOnly, bool bothFacings,
                   bool wireframe, bool exact) {
    // The file takes the first free number from exportNumber on; the next export starts
    // after the number used, or after the one a failure was met at.
    int number = exportNumber;
    s.writer.exportState =
        static_cast<uint8_t>(openNextExportFile(s.writer, s.writer.sceneName.c_str(), number));
    exportNumber = number < INT32_MAX ? number + 1 : number;
    if (s.writer.exportState == 0) return 0;
    startExportDocument(s, backFacesOnly, bothFacings, wireframe, exact);
    return 1;
}

int startWorldScene(WorldView& view, const char* folder, const char* sceneFile, int width,
                    int height) {
    view.render.writer = &view.writer;
    resetWorldView(view);
    createTextureCache(view.world.textures);
    if (!loadWorldScene(view.world, folder, sceneFile)) return 0;
    startWorldRender(view, width, height, sceneFile);
    return 1;
}

void drawMeshes(WorldView& state, double now) {
    RenderContext& rc = state.render;
    SvgWriter& writer = state.writer;
    uint32_t* frame = rc.frameBuffer;
    // The exact form writes nothing while the meshes are drawn: what is seen is known only
    // once every mesh is.
    const bool exact = exactExportRunning(rc.records) != 0;
    const uint8_t exportState = writer.exportState;
    if (exact) writer.exportState = 0;
    for (int j = 0; j < state.world.meshCount; ++j) {
        Mesh& mesh = state.world.meshes[j];
        if (mesh.visible == 0) continue;
        // Only names with ".obj" or ".ms3d" in them are read by our own readers.
        const bool other = mesh.isMs3d == 0 && !nameContains(mesh.fileName, ".obj");
        setGroupId(writer, mesh.fileName.c_str(), other ? kOtherFormat : mesh.isMs3d);
        setShadowFill(rc, mesh.shadowColour);
        if (exact && j < kExactMeshes) {
            ExactMesh& m = state.exact.frame.meshes[j];
            std::snprintf(m.groupId, sizeof m.groupId, "%s", writer.groupId);
            m.label = mesh.label;
            m.shadowFill = writer.colour;
            m.drawn = 1;
            m.castsShadow = modeCastsShadow(mesh.renderMode) ? 1 : 0;
            rc.records.mesh = j;
        }
        if (modeWritesSvg(mesh.renderMode)) openMeshGroup(writer);
        transformMesh(rc, mesh, state.world.camera, now);
        renderMesh(rc, mesh, frame);
        // A facing choice made at export time applies to the first visible mesh only.
        if (state.facingForEveryMesh == 0) {
            writer.frontFaces = 1;
            writer.twoSided = 0;
        }
        if (modeWritesSvgShadow(mesh.renderMode)) {
            endGroup(writer);
            setShadowFill(rc, mesh.shadowColour);
            openShadowGroup(writer);
            const int mode = mesh.renderMode;
            mesh.renderMode = kModeSvgShadow;
            renderMesh(rc, mesh, frame);
            mesh.renderMode = mode;
        }
        // Ends the mesh group, or the shadow group that followed it.
        if (modeWritesSvg(mesh.renderMode)) endGroup(writer);
    }
    if (exact) {
        writer.exportState = exportState;
        writeExactExport(state.exact, writer, rc.records, rc.ambientColour);
    }
}
