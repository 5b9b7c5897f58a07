// exact_export.h: the exact SVG form of a frame: only what the frame shows, the visible part of
// every drawn face in its colour, found from the triangles the renderers recorded.
#pragma once

#include <cstdint>

#include "raster/face_records.h"
#include "svg/svg_writer.h"

// What the exact form needs to know of each mesh drawn in the frame.
struct ExactMesh {
    char groupId[33];
    uint32_t shadowFill; // the group's stroke in the wireframe form
    int drawn;           // 1 when the mesh was drawn in the frame
    int castsShadow;     // 1 when its mode casts a shadow: it has a shadow group
};

constexpr int kExactMeshes = 16;

struct ExactFrame {
    int width = 0, height = 0;
    uint32_t background = 0;        // 0x00RRGGBB
    int32_t ambient[3] = {0, 0, 0}; // the frame's ambient colour, under which shadows darken
    ExactMesh meshes[kExactMeshes] = {};
};

extern ExactFrame exactFrame;

// Begins an exact export whose file is open and whose header is written: the background
// rectangle goes out now, and the frame's renderers record what they draw.
void beginExactExport(SvgWriter& writer, FaceRecords& records, int width, int height,
                      const int32_t* backgroundRgb);
// Whether the frame being drawn is that of an exact export.
int exactExportRunning(const FaceRecords& records);
// After the frame's meshes are drawn: hides what the depth test hid and writes every mesh's
// group of visible pieces; ends the recording. The footer is left to the frame loop.
void writeExactExport(SvgWriter& writer, FaceRecords& records, const int32_t* ambientColour);
