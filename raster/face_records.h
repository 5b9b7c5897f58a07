// face_records.h: the records of the triangles an exact-export frame draws, as a render state
// holds them.
#pragma once

#include <cstdint>
#include <vector>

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

// One per render state. Collecting only in the frame of an exact export; the buffers keep
// their capacity from one export to the next.
struct FaceRecords {
    int collecting = 0;
    int mesh = 0; // the mesh being drawn
    // The colour a textured face is written in (its average), set before it is drawn.
    uint32_t textureColour = 0;
    std::vector<FaceRecord> records;
};
