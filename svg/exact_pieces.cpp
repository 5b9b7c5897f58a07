// exact_pieces.cpp: the pieces: each group's visible regions united and cut by the shadows of
// earlier meshes, ready to be written.
#include "svg/exact_internal.h"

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

// The piece grown by kUnderlap under the pieces written after it, and only there: the
// anti-aliased edge where the two meet then blends the later piece with the earlier one, not
// with what lies behind both, and no outline of the drawing moves, as the pieces written
// later cover all of the growth. Pieces reached by none written later stay as they are.
static void underlapPiece(ExactExport& x, ExactWorker& w, size_t i, int columns, int rows) {
    const ExactFilePiece& p = x.filePieces[i];
    Paths& out = x.underlaid[i];
    out = *p.region;
    if (p.region->empty()) return;
    const cInt reach = cInt(kUnderlap * kScale) + 1;
    const Bounds grownBox{p.bounds.x0 - reach, p.bounds.y0 - reach, p.bounds.x1 + reach,
                          p.bounds.y1 + reach};
    // The pieces written later whose boxes meet the grown box, each once.
    w.near.clear();
    const CellRange c = cellsOfBounds(grownBox, columns, rows);
    for (int y = c.y0; y <= c.y1; ++y)
        for (int cx = c.x0; cx <= c.x1; ++cx) {
            const size_t cell = size_t(y) * size_t(columns) + size_t(cx);
            for (int at = x.pieceCellStart[cell]; at < x.pieceCellStart[cell + 1]; ++at) {
                const int j = x.pieceCellItems[size_t(at)];
                if (size_t(j) > i && overlaps(grownBox, x.filePieces[size_t(j)].bounds))
                    w.near.push_back(j);
            }
        }
    if (w.near.empty()) return;
    std::sort(w.near.begin(), w.near.end());
    w.near.erase(std::unique(w.near.begin(), w.near.end()), w.near.end());
    w.later.clear();
    for (int j : w.near) {
        const Paths& r = *x.filePieces[size_t(j)].region;
        w.later.insert(w.later.end(), r.begin(), r.end());
    }
    w.offset.Clear();
    w.offset.MiterLimit = 2.0;
    w.offset.AddPaths(*p.region, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    w.offset.Execute(w.grown, kUnderlap * kScale);
    // The growth under the later pieces, then the piece with it.
    clip(w.clipper, ClipperLib::ctIntersection, w.grown, w.later, w.part);
    if (w.part.empty()) return;
    w.clipper.Clear();
    w.clipper.AddPaths(*p.region, ClipperLib::ptSubject, true);
    w.clipper.AddPaths(w.part, ClipperLib::ptSubject, true);
    out.clear();
    w.clipper.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
}

void writePieces(ExactExport& x, int columns, int rows) {
    listFilePieces(x);
    const size_t count = x.filePieces.size();
    x.underlaid.resize(count);
    // The wireframe form outlines the pieces as they are: no growth.
    const bool underlap = x.exportState < 2;
    if (underlap) {
        const size_t cells = size_t(columns) * size_t(rows);
        x.pieceCellStart.assign(cells + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                for (size_t k = 0; k < cells; ++k) x.pieceCellStart[k + 1] += x.pieceCellStart[k];
                x.pieceCellItems.resize(size_t(x.pieceCellStart[cells]));
                x.pieceCellFill.assign(x.pieceCellStart.begin(), x.pieceCellStart.end() - 1);
            }
            for (size_t i = 0; i < count; ++i) {
                const Bounds& b = x.filePieces[i].bounds;
                if (b.x1 < b.x0) continue;
                const CellRange c = cellsOfBounds(b, columns, rows);
                for (int y = c.y0; y <= c.y1; ++y)
                    for (int cx = c.x0; cx <= c.x1; ++cx) {
                        const size_t cell = size_t(y) * size_t(columns) + size_t(cx);
                        if (pass == 0)
                            ++x.pieceCellStart[cell + 1];
                        else
                            x.pieceCellItems[size_t(x.pieceCellFill[cell]++)] = int(i);
                    }
            }
        }
    }
    shareOut(x, count, 1, [&](ExactWorker& w, size_t i) {
        const ExactFilePiece& p = x.filePieces[i];
        if (underlap) {
            underlapPiece(x, w, i, columns, rows);
            piecesText(w, *p.text, x.underlaid[i], p.colour, p.inherited);
        } else {
            piecesText(w, *p.text, *p.region, p.colour, p.inherited);
        }
    });
}

} // namespace exactform
