// face_record.cpp: the collection of drawn triangles for the exact SVG form.
#include "raster/face_record.h"

#include <cmath>

void recordTriangle(FaceRecords& records, const TriangleCorner* c, uint32_t colour, int face,
                    FaceRecordKind kind) {
    // Corners the projection left without a value cover no pixel the frame can show.
    for (int j = 0; j < 3; ++j)
        if (!std::isfinite(c[j].x) || !std::isfinite(c[j].y) || !std::isfinite(c[j].invZ) ||
            c[j].invZ == 0.0f)
            return;
    FaceRecord r;
    for (int j = 0; j < 3; ++j) {
        r.x[j] = c[j].x;
        r.y[j] = c[j].y;
    }
    // The plane of 1/z through the three corners, solved in double precision.
    const double dx1 = double(c[1].x) - c[0].x, dy1 = double(c[1].y) - c[0].y;
    const double dx2 = double(c[2].x) - c[0].x, dy2 = double(c[2].y) - c[0].y;
    const double dw1 = double(c[1].invZ) - c[0].invZ, dw2 = double(c[2].invZ) - c[0].invZ;
    const double det = dx1 * dy2 - dx2 * dy1;
    if (det == 0.0) return; // no area: nothing of it can be seen
    r.w0 = c[0].invZ;
    r.a = (dw1 * dy2 - dw2 * dy1) / det;
    r.b = (dx1 * dw2 - dx2 * dw1) / det;
    r.minX = r.maxX = c[0].x;
    r.minY = r.maxY = c[0].y;
    for (int j = 1; j < 3; ++j) {
        r.minX = c[j].x < r.minX ? c[j].x : r.minX;
        r.maxX = c[j].x > r.maxX ? c[j].x : r.maxX;
        r.minY = c[j].y < r.minY ? c[j].y : r.minY;
        r.maxY = c[j].y > r.maxY ? c[j].y : r.maxY;
    }
    r.colour = colour & 0xFFFFFFu;
    r.face = face;
    r.mesh = static_cast<int16_t>(records.mesh);
    r.kind = kind;
    records.records.push_back(r);
}
