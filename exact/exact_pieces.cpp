// exact_pieces.cpp: the pieces: each group's visible regions united and cut by the shadows of
// earlier meshes, ready to be written.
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

Bounds boundsOf(const Paths& paths) {
    Bounds b{0, 0, -1, -1};
    bool first = true;
    for (const Path& p : paths)
        for (const IntPoint& q : p) {
            if (first) {
                b = {q.X, q.Y, q.X, q.Y};
                first = false;
            }
            b.x0 = std::min(b.x0, q.X);
            b.y0 = std::min(b.y0, q.Y);
            b.x1 = std::max(b.x1, q.X);
            b.y1 = std::max(b.y1, q.Y);
        }
    return b;
}

bool overlaps(const Bounds& a, const Bounds& b) {
    return a.x0 <= a.x1 && b.x0 <= b.x1 && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// One cut by the worker's clipper, whose buffers stay from one cut to the next.
void clip(ClipperLib::Clipper& c, ClipperLib::ClipType type, const Paths& a, const Paths& b,
          Paths& out) {
    c.Clear();
    c.AddPaths(a, ClipperLib::ptSubject, true);
    c.AddPaths(b, ClipperLib::ptClip, true);
    out.clear();
    c.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
}

// Whether a face of group g lies farther than the plane of record p anywhere: only there can
// an earlier mesh's shadow on that plane cover it.
static bool groupReachesBehind(const ExactExport& x, const std::vector<FaceRecord>& records,
                               size_t g, const FaceRecord& p) {
    for (int i = x.spans[g].begin; i < x.spans[g].end; ++i) {
        const FaceRecord& r = records[size_t(x.order[size_t(i)])];
        for (int j = 0; j < 3; ++j)
            if (recordDepth(r, r.x[j], r.y[j]) >= recordDepth(p, r.x[j], r.y[j])) return true;
    }
    return false;
}

// Group g's regions merged into one.
void uniteGroup(ExactExport& x, ExactWorker& w, size_t g) {
    const ExactGroupSpan& span = x.spans[g];
    Paths& region = x.groupRegion[g];
    region.clear();
    if (span.end - span.begin == 1) {
        region = x.visible[size_t(x.order[size_t(span.begin)])];
        return;
    }
    w.clipper.Clear();
    for (int i = span.begin; i < span.end; ++i)
        w.clipper.AddPaths(x.visible[size_t(x.order[size_t(i)])], ClipperLib::ptSubject, true);
    w.clipper.Execute(ClipperLib::ctUnion, region, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
}

// Each group's region less what the shadow of an earlier mesh covers, which is laid out with
// that shadow.
void finishGroups(ExactExport& x, const std::vector<FaceRecord>& records) {
    if (x.groupText.size() < x.spans.size()) x.groupText.resize(x.spans.size());
    if (!x.groupsUnited)
        shareOut(x, x.spans.size(), 1, [&](ExactWorker& w, size_t g) { uniteGroup(x, w, g); });
    shareOut(x, x.spans.size(), 1, [&](ExactWorker& w, size_t g) {
        Paths& region = x.groupRegion[g];
        for (int e = 0; e < x.groupMesh[g]; ++e) {
            if (x.shadowSeen[e].empty() ||
                !groupReachesBehind(x, records, g, records[size_t(x.shadowPlane[e])]) ||
                !overlaps(boundsOf(region), x.shadowSeenBounds[e]))
                continue;
            clip(w.clipper, ClipperLib::ctDifference, region, x.shadowSeen[e], w.left);
            region.swap(w.left);
        }
    });
}

// The pieces in the order of the file: each drawn mesh's groups, then its shadow's pieces.
static void listFilePieces(ExactExport& x) {
    std::vector<ExactFilePiece>& list = x.filePieces;
    list.clear();
    if (x.groupText.size() < x.spans.size()) x.groupText.resize(x.spans.size());
    size_t g = 0;
    for (int m = 0; m < kExactMeshes; ++m) {
        const ExactMesh& mesh = x.frame.meshes[m];
        if (!mesh.drawn) continue;
        for (; g < x.groupRegion.size() && x.groupMesh[g] == m; ++g)
            list.push_back({&x.groupRegion[g], &x.groupText[g], x.groupColour[g], false,
                            boundsOf(x.groupRegion[g])});
        if (!mesh.castsShadow) continue;
        // The shadow group's own fill is the shadow on the background.
        const uint32_t own = mesh.shadowFill & 0xFFFFFFu;
        for (size_t k = 0; k < x.shadowPieces[m].size(); ++k) {
            const Piece& p = x.shadowPieces[m][k];
            list.push_back({&p.region, &x.shadowText[m][k], p.colour, p.colour == own, p.bounds});
        }
    }
}

// The cells of the screen grid a box reaches, held to the grid.
static CellRange cellsOfBounds(const Bounds& b, int columns, int rows) {
    auto cell = [](cInt v, int count) {
        const cInt c = v < 0 ? -1 : v / cInt(kCellSize * kScale);
        return c < 0 ? 0 : (c >= cInt(count - 1) ? count - 1 : static_cast<int>(c));
    };
    return {cell(b.x0, columns), cell(b.y0, rows), cell(b.x1, columns), cell(b.y1, rows)};
}

// Cell k of the screen grid spans [k, k + 1) cells; the first and last reach out to take in
// all beyond.
static cInt gridEdge(int k, int count) {
    return k <= 0 ? toGrid(-kFarOff) : (k >= count ? toGrid(kFarOff) : toGrid(k * kCellSize));
}

static Path box(cInt x0, cInt y0, cInt x1, cInt y1) {
    return Path{IntPoint(x0, y0), IntPoint(x1, y0), IntPoint(x1, y1), IntPoint(x0, y1)};
}

// The underlaps within one cell of the screen grid: each piece that reaches the cell, grown by
// kUnderlap and kept where pieces written after it lie, less itself, into the cell's list. Cut
// cell by cell, each cut meets only the contours near its cell, however far a piece reaches.
static void underlapCell(ExactExport& x, ExactWorker& w, size_t cell, int columns, int rows) {
    std::vector<ExactUnderlap>& out = x.cellUnderlaps[cell];
    out.clear();
    const int begin = x.pieceCellStart[cell], end = x.pieceCellStart[cell + 1];
    if (end - begin < 2) return;
    const int cy = static_cast<int>(cell / size_t(columns));
    const int cx = static_cast<int>(cell % size_t(columns));
    const cInt x0 = gridEdge(cx, columns), x1 = gridEdge(cx + 1, columns);
    const cInt y0 = gridEdge(cy, rows), y1 = gridEdge(cy + 1, rows);
    const cInt reach = cInt((kUnderlap + 1.0) * kScale);
    const Paths cellBox{box(x0, y0, x1, y1)};
    const Path reachBox = box(x0 - reach, y0 - reach, x1 + reach, y1 + reach);
    // Each piece's part near the cell, in the order of the file: its contours near the cell
    // (a hole's outline encloses it, so comes along), filled where they wind positively.
    size_t n = 0;
    for (int at = begin; at < end;) {
        const int piece = x.pieceCellItems[size_t(at)].piece;
        const Paths& region = *x.filePieces[size_t(piece)].region;
        w.clipper.Clear();
        for (; at < end && x.pieceCellItems[size_t(at)].piece == piece; ++at)
            w.clipper.AddPath(region[size_t(x.pieceCellItems[size_t(at)].contour)],
                              ClipperLib::ptSubject, true);
        w.clipper.AddPath(reachBox, ClipperLib::ptClip, true);
        if (w.cellParts.size() <= n) w.cellParts.resize(n + 1);
        if (w.cellPieces.size() <= n) w.cellPieces.resize(n + 1);
        w.cellParts[n].clear();
        w.clipper.Execute(ClipperLib::ctIntersection, w.cellParts[n], ClipperLib::pftPositive,
                          ClipperLib::pftNonZero);
        if (w.cellParts[n].empty()) continue;
        w.cellPieces[n] = piece;
        ++n;
    }
    if (n < 2) return;
    // From the last written back: what is written after each piece, there, grows as it goes.
    w.later.clear();
    for (size_t k = n; k-- > 0;) {
        const Paths& part = w.cellParts[k];
        if (!w.later.empty()) {
            w.offset.Clear();
            w.offset.MiterLimit = 2.0;
            w.offset.AddPaths(part, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
            w.offset.Execute(w.grown, kUnderlap * kScale);
            clip(w.clipper, ClipperLib::ctIntersection, w.grown, cellBox, w.left);
            clip(w.clipper, ClipperLib::ctIntersection, w.left, w.later, w.nearer);
            clip(w.clipper, ClipperLib::ctDifference, w.nearer, part, w.left);
            if (!w.left.empty()) out.push_back({w.cellPieces[k], w.left});
        }
        if (k == 0) break;
        w.gather.clear();
        w.gather.insert(w.gather.end(), w.later.begin(), w.later.end());
        w.gather.insert(w.gather.end(), part.begin(), part.end());
        clip(w.clipper, ClipperLib::ctUnion, w.gather, Paths{}, w.later);
    }
}

void writePieces(ExactExport& x, int columns, int rows) {
    listFilePieces(x);
    const size_t count = x.filePieces.size();
    x.underlaid.resize(count);
    // The wireframe form outlines the pieces as they are: no growth.
    const bool underlap = x.exportState < 2;
    const size_t cells = size_t(columns) * size_t(rows);
    if (underlap) {
        // The contours near each cell (within the growth and a pixel), in the order of the
        // file, each piece's together.
        const cInt reach = cInt((kUnderlap + 1.0) * kScale);
        x.pieceCellStart.assign(cells + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                for (size_t k = 0; k < cells; ++k) x.pieceCellStart[k + 1] += x.pieceCellStart[k];
                x.pieceCellItems.resize(size_t(x.pieceCellStart[cells]));
                x.pieceCellFill.assign(x.pieceCellStart.begin(), x.pieceCellStart.end() - 1);
            }
            for (size_t i = 0; i < count; ++i) {
                const Paths& region = *x.filePieces[i].region;
                for (size_t k = 0; k < region.size(); ++k) {
                    Bounds near{0, 0, -1, -1};
                    bool first = true;
                    for (const IntPoint& q : region[k]) {
                        if (first) near = {q.X, q.Y, q.X, q.Y};
                        first = false;
                        near.x0 = std::min(near.x0, q.X);
                        near.y0 = std::min(near.y0, q.Y);
                        near.x1 = std::max(near.x1, q.X);
                        near.y1 = std::max(near.y1, q.Y);
                    }
                    if (first) continue;
                    near = {near.x0 - reach, near.y0 - reach, near.x1 + reach, near.y1 + reach};
                    const CellRange c = cellsOfBounds(near, columns, rows);
                    for (int y = c.y0; y <= c.y1; ++y)
                        for (int cx = c.x0; cx <= c.x1; ++cx) {
                            const size_t cell = size_t(y) * size_t(columns) + size_t(cx);
                            if (pass == 0)
                                ++x.pieceCellStart[cell + 1];
                            else
                                x.pieceCellItems[size_t(x.pieceCellFill[cell]++)] = {int(i),
                                                                                     int(k)};
                        }
                }
            }
        }
        if (x.cellUnderlaps.size() < cells) x.cellUnderlaps.resize(cells);
        shareOut(x, cells, 1,
                 [&](ExactWorker& w, size_t cell) { underlapCell(x, w, cell, columns, rows); });
        exactProgress(x, 0.9);
        // Each piece's growths, cell by cell in the order of the cells.
        x.pieceUnderlaps.resize(count);
        for (Paths& p : x.pieceUnderlaps) p.clear();
        for (size_t cell = 0; cell < cells; ++cell)
            for (const ExactUnderlap& u : x.cellUnderlaps[cell]) {
                Paths& to = x.pieceUnderlaps[size_t(u.piece)];
                to.insert(to.end(), u.region.begin(), u.region.end());
            }
    }
    shareOut(x, count, 1, [&](ExactWorker& w, size_t i) {
        const ExactFilePiece& p = x.filePieces[i];
        if (!underlap || x.pieceUnderlaps[i].empty()) {
            piecesText(w, *p.text, *p.region, p.colour, p.inherited);
            return;
        }
        // The piece and its growths as one.
        w.gather.clear();
        w.gather.insert(w.gather.end(), p.region->begin(), p.region->end());
        w.gather.insert(w.gather.end(), x.pieceUnderlaps[i].begin(), x.pieceUnderlaps[i].end());
        clip(w.clipper, ClipperLib::ctUnion, w.gather, Paths{}, x.underlaid[i]);
        piecesText(w, *p.text, x.underlaid[i], p.colour, p.inherited);
    });
}

} // namespace exactform
