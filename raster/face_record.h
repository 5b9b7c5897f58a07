// face_record.h: the triangles an exact-export frame draws, each with its screen corners, its
// colour and its plane of 1/z, collected for the hidden-surface pass of the exact SVG form.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/triangle.h"

enum FaceRecordKind : uint8_t {
    kRecordFace = 0,   // a triangle of a face, in the colour the frame fills it with
    kRecordShadow = 1, // a triangle of a mesh's shadow, darkening what lies under it
};

struct FaceRecord {
    float x[3], y[3]; // screen corners, shifted by half a pixel as the SVG polygons are
    // 1/z over the screen: w(x, y) = w0 + a (x - x[0]) + b (y - y[0]); a planar triangle's 1/z
    // is affine in screen space.
    double w0, a, b;
    float minX, minY, maxX, maxY;
    uint32_t colour; // 0x00RRGGBB; for a shadow the mesh's shadow colour
    int32_t face;    // drawing position of the face in its mesh: the triangles of one face
    int16_t mesh;    // index of the mesh in the frame's drawing order
    uint8_t kind;
};

// One per process. Collecting only in the frame of an exact export; the buffers keep their
// capacity from one export to the next.
struct FaceRecords {
    int collecting = 0;
    int mesh = 0; // the mesh being drawn
    // The colour a textured face is written in (its average), set before it is drawn.
    uint32_t textureColour = 0;
    std::vector<FaceRecord> records;
};

extern FaceRecords faceRecords;

// 1/z at a screen point of a record's plane.
inline double recordDepth(const FaceRecord& r, double x, double y) {
    return r.w0 + r.a * (x - r.x[0]) + r.b * (y - r.y[0]);
}

// Adds a drawn triangle (corners already shifted, with 1/z) of drawing position face.
void recordTriangle(const TriangleCorner* c, uint32_t colour, int face, FaceRecordKind kind);

// The hook of the renderers: records the triangle only in an exact-export frame.
inline void recordDrawnTriangle(const TriangleCorner* c, uint32_t colour, int face,
                                FaceRecordKind kind = kRecordFace) {
    if (faceRecords.collecting) recordTriangle(c, colour, face, kind);
}
