// draw_meshes.cpp: the drawing step of a frame: every visible mesh transformed and rendered in
// its mode, framed by its SVG groups, with the second pass that writes its shadow polygons; in
// the frame of an exact export the triangles are recorded and the visible pieces written last.
#include <cstdio>

#include "anim/transform.h"
#include "app/viewer.h"
#include "platform/file_io.h"
#include "raster/face_record.h"
#include "raster/render_context.h"
#include "raster/render_mesh.h"
#include "raster/render_mode.h"
#include "svg/exact_export.h"
#include "svg/svg_writer.h"

void drawMeshes(ViewerState& state, double now) {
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
