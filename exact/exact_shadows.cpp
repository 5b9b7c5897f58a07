// exact_shadows.cpp: the shadows' layout: each mesh's visible shadow, cell by cell, cut along
// what lies under it and darkened from what the frame shows there.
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
#include "raster/render_context.h"

namespace exactform {

uint32_t darkened(const ExactFrame& frame, uint32_t colour, uint32_t shadowColour) {
    return shadowedPixelIn(frame.ambient, colour, shadowColour) & 0xFFFFFFu;
}

// The part of the frame where plane record p is nearer than plane record q, by more than
// the two planes' agreement: there a shadow on p darkens one on q once more.
static Paths nearerPlane(const ExactFrame& frame, const FaceRecord& p, const FaceRecord& q) {
    const double m = 2.0 * (frame.width + frame.height) + 16.0;
    const double bx[4] = {-m, m, m, -m}, by[4] = {-m, -m, m, m};
    double d[4];
    double size = 0.0;
    bool same = true;
    for (int i = 0; i < 4; ++i) size = std::max(size, std::fabs(recordDepth(q, bx[i], by[i])));
    for (int i = 0; i < 4; ++i) {
        d[i] = recordDepth(p, bx[i], by[i]) - recordDepth(q, bx[i], by[i]);
        same = same && std::fabs(d[i]) <= kSamePlane * size;
    }
    if (same) return Paths{};
    Path half = nearerSide(bx, by, d, 4);
    return half.empty() ? Paths{} : Paths{half};
}

// What the cells of one mesh's shadow share.
struct ShadowPass {
    const std::vector<FaceRecord>* records;
    int m, columns, rows;
    const FaceRecord* plane;
    uint32_t shadowColour, background;
};

// Cell k spans [k, k + 1) cells; the first and last reach out to take in all beyond.
static cInt cellEdge(int k, int count) {
    return k <= 0 ? toGrid(-kFarOff) : (k >= count ? toGrid(kFarOff) : toGrid(k * kCellSize));
}

// The pieces of a shadow over one cell of the grid, into the cell's own list: the cells of a
// mesh's shadow depend only on the faces and on the shadows of earlier meshes.
static void shadeCell(ExactExport& x, ExactWorker& w, const ShadowPass& s, size_t cell) {
    std::vector<Piece>& raw = x.cellPieces[cell];
    raw.clear();
    const std::vector<int>& over = x.shadowCells[cell];
    if (over.empty()) return;
    const std::vector<FaceRecord>& records = *s.records;
    const FaceRecord& plane = *s.plane;
    const int m = s.m;
    const int y = static_cast<int>(cell / size_t(s.columns));
    const int cx = static_cast<int>(cell % size_t(s.columns));
    const cInt y0 = cellEdge(y, s.rows), y1 = cellEdge(y + 1, s.rows);
    const cInt x0 = cellEdge(cx, s.columns), x1 = cellEdge(cx + 1, s.columns);
    Paths &rest = w.rest, &part = w.part, &nearer = w.nearer, &left = w.left;
    // Many triangles over one cell overlap: united a batch at a time, each batch's outline
    // simpler than its triangles, then the batches together.
    w.batches.clear();
    Path& triangle = w.triangle;
    triangle.resize(3);
    for (size_t b = 0; b < over.size(); b += kUnionBatch) {
        w.clipper.Clear();
        for (size_t k = b; k < over.size() && k < b + kUnionBatch; ++k) {
            const ExactCorners& c = x.corners[size_t(over[k])];
            for (int i = 0; i < 3; ++i) triangle[size_t(i)] = c.p[i];
            w.clipper.AddPath(triangle, ClipperLib::ptSubject, true);
        }
        w.clipper.Execute(ClipperLib::ctUnion, w.batch, ClipperLib::pftNonZero,
                          ClipperLib::pftNonZero);
        w.batches.insert(w.batches.end(), w.batch.begin(), w.batch.end());
    }
    w.clipper.Clear();
    w.clipper.AddPaths(w.batches, ClipperLib::ptSubject, true);
    w.clipper.AddPath(Path{IntPoint(x0, y0), IntPoint(x1, y0), IntPoint(x1, y1), IntPoint(x0, y1)},
                      ClipperLib::ptClip, true);
    rest.clear();
    w.clipper.Execute(ClipperLib::ctIntersection, rest, ClipperLib::pftNonZero,
                      ClipperLib::pftNonZero);
    if (rest.empty()) return;
    // Faces nearer than the plane hide the shadow, whichever was drawn first; the others are
    // cut along below, the last written first.
    const Bounds cellBounds = boundsOf(rest);
    w.hidden.clear();
    w.under.clear();
    for (int at = x.cellStart[cell]; at < x.cellStart[cell + 1]; ++at) {
        const int gi = x.cellItems[size_t(at)];
        const FaceRecord& g = records[size_t(gi)];
        const ExactCorners& gc = x.corners[size_t(gi)];
        if (!overlaps(cellBounds, gc.box)) continue;
        Path p = hiddenPart(plane, g, gc, true);
        const bool wholly = isTrianglePath(p, gc);
        if (!p.empty()) w.hidden.push_back(std::move(p));
        if (!wholly && !x.visible[size_t(gi)].empty()) w.under.push_back(gi);
    }
    if (!w.hidden.empty()) {
        clip(w.clipper, ClipperLib::ctDifference, rest, w.hidden, left);
        rest.swap(left);
    }
    if (rest.empty()) return;
    Bounds restBounds = boundsOf(rest);
    // Over the shadows of earlier meshes: darkened again where this plane is nearer, else left
    // to them (one plane darkens once).
    for (int e = 0; e < m && !rest.empty(); ++e)
        for (const Piece& q : x.rawPieces[e]) {
            if (!overlaps(restBounds, q.bounds)) continue;
            clip(w.clipper, ClipperLib::ctIntersection, rest, q.region, part);
            if (part.empty()) continue;
            if (!x.closer[e].empty()) {
                clip(w.clipper, ClipperLib::ctIntersection, part, x.closer[e], nearer);
                if (!nearer.empty())
                    raw.push_back(
                        {nearer, darkened(x.frame, q.colour, s.shadowColour), boundsOf(nearer)});
            }
            clip(w.clipper, ClipperLib::ctDifference, rest, part, left);
            rest.swap(left);
            if (rest.empty()) break;
            restBounds = boundsOf(rest);
        }
    // Over the faces: a face drawn before the shadow is darkened; one drawn after it, farther
    // than its plane, failed the depth test, and the background is darkened there. Written
    // regions overlap where a later one paints over an earlier one: taken from the last written
    // back, each keeps what it shows.
    const std::vector<int>& rank = x.rank;
    std::sort(w.under.begin(), w.under.end(),
              [&rank](int a, int b) { return rank[size_t(a)] > rank[size_t(b)]; });
    for (int gi : w.under) {
        if (rest.empty()) break;
        const FaceRecord& g = records[size_t(gi)];
        if (!overlaps(restBounds, x.corners[size_t(gi)].box)) continue;
        clip(w.clipper, ClipperLib::ctIntersection, rest, x.visible[size_t(gi)], part);
        if (part.empty()) continue;
        const uint32_t colour =
            g.mesh <= m ? darkened(x.frame, g.colour, s.shadowColour) : s.background;
        raw.push_back({part, colour, boundsOf(part)});
        clip(w.clipper, ClipperLib::ctDifference, rest, part, left);
        rest.swap(left);
        restBounds = boundsOf(rest);
    }
    if (!rest.empty()) raw.push_back({rest, s.background, boundsOf(rest)});
}

// The visible shadow of mesh m: its shadow triangles less what any face nearer than its plane
// covers, then cut along what lies under it, each piece darkened from what the frame shows
// there before the shadow falls: an earlier shadow on a farther plane, a face, or the
// background.
void layOutShadow(ExactExport& x, const std::vector<FaceRecord>& records, int m, int columns,
                  int rows) {
    std::vector<Piece>& pieces = x.shadowPieces[m];
    std::vector<Piece>& raw = x.rawPieces[m];
    pieces.clear();
    raw.clear();
    x.shadowSeen[m].clear();
    x.shadowPlane[m] = -1;
    uint32_t shadowColour = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const FaceRecord& r = records[i];
        if (r.kind != kRecordShadow || r.mesh != m) continue;
        if (x.shadowPlane[m] < 0) x.shadowPlane[m] = static_cast<int>(i);
        shadowColour = r.colour;
    }
    if (x.shadowPlane[m] < 0) return;
    const FaceRecord& plane = records[size_t(x.shadowPlane[m])];
    const uint32_t background = darkened(x.frame, x.frame.background, shadowColour);
    // Where this plane is nearer than each earlier shadow's.
    for (int e = 0; e < m; ++e) {
        x.closer[e].clear();
        if (x.shadowPlane[e] >= 0)
            x.closer[e] = nearerPlane(x.frame, plane, records[size_t(x.shadowPlane[e])]);
    }

    // The shadow's triangles overlap one another: their union is made cell by cell of the
    // screen grid, each cell's from the triangles over it, so that every cut stays small and
    // meets only the faces of its cell.
    const size_t cells = size_t(columns) * size_t(rows);
    std::vector<std::vector<int>>& shadowCells = x.shadowCells;
    shadowCells.resize(cells);
    for (std::vector<int>& list : shadowCells) list.clear();
    for (size_t i = 0; i < records.size(); ++i) {
        const FaceRecord& r = records[i];
        if (r.kind != kRecordShadow || r.mesh != m) continue;
        const CellRange c = cellsOf(r, columns, rows);
        for (int y = c.y0; y <= c.y1; ++y)
            for (int cx = c.x0; cx <= c.x1; ++cx)
                shadowCells[size_t(y) * columns + cx].push_back(static_cast<int>(i));
    }
    if (x.cellPieces.size() < cells) x.cellPieces.resize(cells);
    const ShadowPass pass{&records, m, columns, rows, &plane, shadowColour, background};
    // The groups' unions wait for no shadow: the first shadow's cells take them along, the
    // largest unions, those of the first groups, first.
    const size_t unions = x.groupsUnited ? 0 : x.spans.size();
    x.groupsUnited = 1;
    shareOut(x, unions + cells, 1, [&](ExactWorker& w, size_t i) {
        if (i < unions)
            uniteGroup(x, w, i);
        else
            shadeCell(x, w, pass, i - unions);
    });
    // The cells' pieces in the order of the cells.
    for (size_t cell = 0; cell < cells; ++cell)
        for (Piece& p : x.cellPieces[cell]) raw.push_back(std::move(p));

    // Pieces of one colour merged; everything the shadow covers, for the meshes after it.
    std::vector<size_t>& byColour = x.byColour;
    byColour.resize(raw.size());
    for (size_t k = 0; k < raw.size(); ++k) byColour[k] = k;
    std::stable_sort(byColour.begin(), byColour.end(),
                     [&](size_t a, size_t b) { return raw[a].colour < raw[b].colour; });
    std::vector<size_t>& runs = x.colourRuns;
    runs.clear();
    x.all.clear();
    // What the shadow covers is cut from the groups of the meshes after it, if any.
    const bool seenLater = m < x.lastGroupMesh;
    for (size_t k = 0; k < byColour.size(); ++k) {
        if (k == 0 || raw[byColour[k]].colour != raw[byColour[k - 1]].colour) runs.push_back(k);
        const Paths& r = raw[byColour[k]].region;
        if (seenLater) x.all.insert(x.all.end(), r.begin(), r.end());
    }
    runs.push_back(byColour.size());
    // Each colour's union and that of the whole shadow, the largest, first, apart.
    const size_t colours = runs.size() - 1;
    pieces.resize(colours);
    if (x.shadowText[m].size() < colours) x.shadowText[m].resize(colours);
    shareOut(x, colours + 1, 1, [&](ExactWorker& w, size_t i) {
        if (i == 0) {
            if (seenLater) clip(w.clipper, ClipperLib::ctUnion, x.all, Paths{}, x.shadowSeen[m]);
            return;
        }
        Paths& region = w.gather;
        region.clear();
        for (size_t k = runs[i - 1]; k < runs[i]; ++k) {
            const Paths& r = raw[byColour[k]].region;
            region.insert(region.end(), r.begin(), r.end());
        }
        Piece& piece = pieces[i - 1];
        clip(w.clipper, ClipperLib::ctUnion, region, Paths{}, piece.region);
        piece.colour = raw[byColour[runs[i - 1]]].colour;
        piece.bounds = boundsOf(piece.region);
    });
}

} // namespace exactform
