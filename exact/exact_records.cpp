// exact_records.cpp: the exact form's records made ready: faces grouped by mesh and colour,
// each triangle put on the integer plane, and the screen grids that find what can overlap.
#include "exact/exact_internal.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "raster/face_record.h"

namespace exactform {

CellRange cellsOf(const FaceRecord& r, int columns, int rows, int size) {
    auto cell = [size](float v, int count) {
        const float c = std::floor(v / size);
        return c < 0 ? 0 : (c >= float(count - 1) ? count - 1 : static_cast<int>(c));
    };
    return {cell(r.minX, columns), cell(r.minY, rows), cell(r.maxX, columns), cell(r.maxY, rows)};
}

// The face records over each cell of a grid of cells `size` pixels wide, in the order of
// `records`, a list of record indices.
static void fillGrid(const std::vector<FaceRecord>& records, const std::vector<int>& faces,
                     int columns, int rows, int size, std::vector<int>& start,
                     std::vector<int>& items, std::vector<int>& fill) {
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    start.assign(cells + 1, 0);
    for (int i : faces) {
        const CellRange c = cellsOf(records[size_t(i)], columns, rows, size);
        for (int y = c.y0; y <= c.y1; ++y)
            for (int cx = c.x0; cx <= c.x1; ++cx) ++start[size_t(y) * columns + cx + 1];
    }
    for (size_t i = 0; i < cells; ++i) start[i + 1] += start[i];
    items.resize(static_cast<size_t>(start[cells]));
    fill.assign(start.begin(), start.end() - 1);
    for (int i : faces) {
        const CellRange c = cellsOf(records[size_t(i)], columns, rows, size);
        for (int y = c.y0; y <= c.y1; ++y)
            for (int cx = c.x0; cx <= c.x1; ++cx)
                items[size_t(fill[size_t(y) * columns + cx]++)] = i;
    }
}

// The face records over each cell, in drawing order, the order their cuts reach the clipper;
// and over each finer search cell by group rank, so that the search for what is written
// before a face stops at the first record written after it.
void buildGrid(ExactExport& x, const std::vector<FaceRecord>& records, int columns, int rows) {
    std::vector<int>& faces = x.faceList;
    faces.clear();
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].kind == kRecordFace) faces.push_back(static_cast<int>(i));
    fillGrid(records, faces, columns, rows, kCellSize, x.cellStart, x.cellItems, x.cellFill);
    // The groups in rank order, each group's records one after the other.
    faces.clear();
    for (const ExactGroupSpan& span : x.spans)
        for (int i = span.begin; i < span.end; ++i) faces.push_back(x.order[size_t(i)]);
    x.searchColumns = std::max(1, (x.frame.width + kSearchCellSize - 1) / kSearchCellSize);
    x.searchRows = std::max(1, (x.frame.height + kSearchCellSize - 1) / kSearchCellSize);
    // A face over many search cells would be met, and passed over, in every one of them by
    // every face that shares them: such faces are searched in one list of their own instead,
    // by rank too. Each face is found in one of the two, so the search finds what it did.
    x.largeFaces.clear();
    size_t kept = 0;
    for (int i : faces) {
        const CellRange c =
            cellsOf(records[size_t(i)], x.searchColumns, x.searchRows, kSearchCellSize);
        if ((c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1) > kLargeFaceCells)
            x.largeFaces.push_back(i);
        else
            faces[kept++] = i;
    }
    faces.resize(kept);
    fillGrid(records, faces, x.searchColumns, x.searchRows, kSearchCellSize, x.searchStart,
             x.searchItems, x.cellFill);
}

// A record's triangle and box in grid units, the triangle turning the library's positive way.
void placeOnGrid(const FaceRecord& r, Path& scratch, ExactCorners& out) {
    scratch = {IntPoint(toGrid(r.x[0]), toGrid(r.y[0])), IntPoint(toGrid(r.x[1]), toGrid(r.y[1])),
               IntPoint(toGrid(r.x[2]), toGrid(r.y[2]))};
    if (!ClipperLib::Orientation(scratch)) ClipperLib::ReversePath(scratch);
    for (int i = 0; i < 3; ++i) out.p[i] = scratch[size_t(i)];
    out.box = {toGrid(r.minX), toGrid(r.minY), toGrid(r.maxX), toGrid(r.maxY)};
}

Path trianglePath(const ExactCorners& c) {
    return Path{c.p[0], c.p[1], c.p[2]};
}

// Whether p is the triangle c.
bool isTrianglePath(const Path& p, const ExactCorners& c) {
    return p.size() == 3 && p[0] == c.p[0] && p[1] == c.p[1] && p[2] == c.p[2];
}

// Nearly equal colours of the triangles of one face, differences the frame's light averaging
// makes between its halves, become the face's colour: one piece is written instead of two.
constexpr int kColourSpread = 2;

static bool nearColour(uint32_t a, uint32_t b) {
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > kColourSpread) return false;
    return true;
}

void harmoniseFaces(std::vector<FaceRecord>& records) {
    for (size_t i = 0; i < records.size();) {
        size_t end = i + 1;
        while (end < records.size() && records[end].kind == kRecordFace &&
               records[end].mesh == records[i].mesh && records[end].face == records[i].face)
            ++end;
        if (records[i].kind == kRecordFace) {
            const uint32_t last = records[end - 1].colour;
            for (size_t k = i; k < end; ++k)
                if (nearColour(records[k].colour, last)) records[k].colour = last;
        }
        i = end;
    }
}

// The face records grouped by mesh and colour, the groups in the order of their first
// triangle, which is the order of the file; rank is each record's group.
void assignGroups(ExactExport& x, const std::vector<FaceRecord>& records) {
    std::vector<int>& order = x.order;
    std::vector<ExactGroupSpan>& spans = x.spans;
    order.clear();
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].kind == kRecordFace) order.push_back(static_cast<int>(i));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const FaceRecord &ra = records[size_t(a)], &rb = records[size_t(b)];
        if (ra.mesh != rb.mesh) return ra.mesh < rb.mesh;
        return ra.colour < rb.colour;
    });
    spans.clear();
    for (size_t i = 0; i < order.size(); ++i) {
        const FaceRecord& r = records[size_t(order[i])];
        if (i == 0 || r.mesh != records[size_t(order[i - 1])].mesh ||
            r.colour != records[size_t(order[i - 1])].colour)
            spans.push_back({order[i], static_cast<int>(i), 0});
        spans.back().end = static_cast<int>(i) + 1;
    }
    std::sort(spans.begin(), spans.end(),
              [](const ExactGroupSpan& a, const ExactGroupSpan& b) { return a.first < b.first; });
    x.rank.assign(records.size(), INT_MAX);
    x.groupMesh.clear();
    x.groupColour.clear();
    x.groupFirst.clear();
    x.lastGroupMesh = -1;
    for (size_t g = 0; g < spans.size(); ++g) {
        const FaceRecord& first = records[size_t(spans[g].first)];
        x.groupMesh.push_back(first.mesh);
        x.lastGroupMesh = std::max(x.lastGroupMesh, int(first.mesh));
        x.groupColour.push_back(first.colour);
        x.groupFirst.push_back(spans[g].first);
        for (int i = spans[g].begin; i < spans[g].end; ++i)
            x.rank[size_t(order[size_t(i)])] = static_cast<int>(g);
    }
}

// The workers an export shares its passes out to, each with its scratch, made once.
int exactWorkers(ExactExport& x) {
    const int n = rowBandWorkers();
    while (static_cast<int>(x.workers.size()) < n) x.workers.emplace_back(new ExactWorker());
    return n;
}

} // namespace exactform
