// frame.h: a world and what a frame of it is drawn with: the frame target, the render state,
// the export writer and the exact form's working storage; the drawing of one frame.
#pragma once

#include <cstdint>

#include "core/world.h"
#include "raster/render_context.h"
#include "exact/exact_export.h"
#include "svg/svg_writer.h"

// Everything one frame of a world needs, owned by whoever draws it: the viewer, the library's
// world, a test.
struct WorldView {
    World world; // the scene, its meshes, the camera and the textures
    FrameTarget frame;
    RenderContext render;
    SvgWriter writer;
    ExactExport exact; // the exact export's frame and working storage
    // 0 in the viewer: a facing choice made at export time holds for the first visible mesh
    // only. A framed row of models sets 1, so its cull holds for every model of the frame.
    int32_t facingForEveryMesh = 0;
};

// No meshes loaded yet, the facing choice the viewer's.
void resetWorldView(WorldView& view);
// The render state for the world as it stands: the depth buffer, the light and ambient colours
// and the direction towards the light in view space, the projection of its field of view.
void prepareWorldRender(WorldView& view);
// Readies view to draw its world, built or loaded beforehand, into a frame of width x height
// (sides the caller has checked): the frame target, the render state and the export writer,
// whose files are named after sceneName.
void startWorldRender(WorldView& view, int width, int height, const char* sceneName);
// The drawing steps of a frame: both buffers cleared, the light turned into view space,
// then every visible mesh (drawMeshes); now is the frame's clock reading in milliseconds.
void drawFrame(WorldView& view, double now);
// Every visible mesh of the frame, in record order, with its SVG groups around it; now is the
// frame's clock reading in milliseconds.
void drawMeshes(WorldView& view, double now);
// The document of an export whose file the writer holds open: the choices of the keys held
// with v (TAB: back faces only, CTRL: both facings, SHIFT: the wireframe form) and the header.
// exact: the header of the exact form, which declares the namespaces of its editor layers.
void startExportDocument(WorldView& view, bool backFacesOnly, bool bothFacings, bool wireframe,
                         bool exact = false);
// Opens the SVG export of this frame in the writer's numbered file: the first free number from
// exportNumber on (which then stands after it), those choices and the header. 1 when open.
int openNextExport(WorldView& view, int& exportNumber, bool backFacesOnly, bool bothFacings,
                   bool wireframe, bool exact = false);
// A scene file loaded from folder into an empty view with a texture cache of its own, readied
// for frames of width x height (sides the caller has checked), its exports named after the
// scene. 0 when the scene cannot be used (said); a mesh that failed stays unloaded.
int startWorldScene(WorldView& view, const char* folder, const char* sceneFile, int width,
                    int height);
