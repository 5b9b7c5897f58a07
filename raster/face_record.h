// face_record.h: the triangles an exact-export frame draws, each with its screen corners, its
// colour and its plane of 1/z, collected for the hidden-surface pass of the exact SVG form.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/face_records.h"
#include "raster/triangle.h"

// 1/z at a screen point of a record's plane.
inline double recordDepth(const FaceRecord& r, double x, double y) {
    return r.w0 + r.a * (x - r.x[0]) + r.b * (y - r.y[0]);
}

// Adds a drawn triangle (corners already shifted, with 1/z) of drawing position face.
void recordTriangle(FaceRecords& records, const TriangleCorner* c, uint32_t colour, int face,
                    FaceRecordKind kind);

// The hook of the renderers: records the triangle only in an exact-export frame.
inline void recordDrawnTriangle(RenderContext& rc, const TriangleCorner* c, uint32_t colour,
                                int face, FaceRecordKind kind = kRecordFace) {
    if (rc.records.collecting) recordTriangle(rc.records, c, colour, face, kind);
}
