// exact_visibility.cpp: the hidden-surface pass: each recorded triangle less every part of
// any face written before it that is nearer there, as the depth buffer decides it.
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

// Whether two triangles share no area: an edge of one has the whole other on its outer side
// (touching along an edge, as neighbours of a mesh do, counts as apart).
static bool apart(const FaceRecord& a, const FaceRecord& b) {
    auto separates = [](const FaceRecord& t, const FaceRecord& o) {
        const double ax = t.x[0], ay = t.y[0];
        const double area = (double(t.x[1]) - ax) * (double(t.y[2]) - ay) -
                            (double(t.x[2]) - ax) * (double(t.y[1]) - ay);
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            const double ex = double(t.x[j]) - t.x[i], ey = double(t.y[j]) - t.y[i];
            bool out = true;
            for (int k = 0; k < 3 && out; ++k) {
                const double side = ex * (double(o.y[k]) - t.y[i]) - ey * (double(o.x[k]) - t.x[i]);
                out = area > 0 ? side <= 0 : side >= 0;
            }
            if (out) return true;
        }
        return false;
    };
    return separates(a, b) || separates(b, a);
}

// The part of the convex polygon (px, py) where d, an affine function given at its corners,
// is negative: Sutherland-Hodgman's one step, for a single line.
Path nearerSide(const double* px, const double* py, const double* d, int n) {
    double ox[8], oy[8];
    int m = 0;
    for (int i = 0; i < n && m < 7; ++i) {
        const int j = (i + 1) % n;
        if (d[i] < 0) {
            ox[m] = px[i];
            oy[m] = py[i];
            ++m;
        }
        if ((d[i] < 0) != (d[j] < 0)) {
            const double t = d[i] / (d[i] - d[j]);
            ox[m] = px[i] + t * (px[j] - px[i]);
            oy[m] = py[i] + t * (py[j] - py[i]);
            ++m;
        }
    }
    if (m < 3) return Path{};
    Path p;
    for (int i = 0; i < m; ++i) p.push_back(IntPoint(toGrid(ox[i]), toGrid(oy[i])));
    if (!ClipperLib::Orientation(p)) ClipperLib::ReversePath(p);
    return p;
}

// The part of occluder g that lies nearer than face f, as a convex polygon in grid units;
// empty when g hides nothing of f. Nearer is the smaller 1/z: view z is negative.
Path hiddenPart(const FaceRecord& f, const FaceRecord& g, const ExactCorners& gc, bool gEarlier) {
    double d[3];
    double size = 0.0;
    for (int j = 0; j < 3; ++j) {
        const double wf = recordDepth(f, g.x[j], g.y[j]);
        d[j] = recordDepth(g, g.x[j], g.y[j]) - wf;
        size = std::max(size, std::fabs(wf));
    }
    const double same = kSamePlane * size;
    int nearer = 0, level = 0;
    for (double v : d) {
        if (std::fabs(v) <= same)
            ++level;
        else if (v < 0)
            ++nearer;
    }
    // One plane: the pixel stays with the face drawn first (the depth test is strict).
    if (level == 3) return gEarlier ? trianglePath(gc) : Path{};
    if (nearer == 0) return Path{};
    if (nearer + level == 3) return trianglePath(gc);
    // Cut g along the line where the two planes meet, keeping the side where it is nearer.
    const double gx[3] = {g.x[0], g.x[1], g.x[2]}, gy[3] = {g.y[0], g.y[1], g.y[2]};
    return nearerSide(gx, gy, d, 3);
}

// Whether the convex polygon p, turning the positive way, holds every corner of triangle c
// (on its edges too): then it holds the whole triangle.
static bool coversTriangle(const Path& p, const ExactCorners& c) {
    const size_t n = p.size();
    for (const IntPoint& q : c.p)
        for (size_t i = 0; i < n; ++i) {
            const IntPoint &a = p[i], &b = p[(i + 1) % n];
            const double side =
                double(b.X - a.X) * double(q.Y - a.Y) - double(b.Y - a.Y) * double(q.X - a.X);
            if (side < 0) return false;
        }
    return true;
}

// The region of face record t to be written: the triangle less what faces written before it
// (in an earlier group of the file) hide of it. What a face written after it hides is painted
// over by that face, whose own region keeps it, so the file shows just what the frame shows
// with fewer cuts.
static void hideFace(ExactExport& x, ExactWorker& w, const std::vector<FaceRecord>& records,
                     size_t t, int columns, int rows) {
    const FaceRecord& f = records[t];
    Paths& out = x.visible[t];
    out.clear();
    if (f.kind != kRecordFace) return;
    const FaceBox fb = x.boxes[t];
    // The occluders: every face written before this one whose box overlaps its box. Boxes
    // that overlap share a cell of any grid, so the fine grid finds what the coarse one does.
    // Their cuts reach the clipper in the order the coarse grid's cells, row by row, and the
    // drawing order within a cell give: each by the first coarse cell of both.
    w.found.clear();
    const CellRange c = cellsOf(f, x.searchColumns, x.searchRows, kSearchCellSize);
    const CellRange fc = cellsOf(f, columns, rows);
    for (int y = c.y0; y <= c.y1; ++y)
        for (int cx = c.x0; cx <= c.x1; ++cx) {
            const size_t cell = size_t(y) * x.searchColumns + cx;
            for (int at = x.searchStart[cell]; at < x.searchStart[cell + 1]; ++at) {
                const int gi = x.searchItems[size_t(at)];
                // The order and the boxes first, from a small table: most pairs of a cell are
                // told apart by them alone, and they tell alike in every cell.
                const FaceBox& gb = x.boxes[size_t(gi)];
                if (gb.rank >= fb.rank) break;
                if (gb.maxX <= fb.minX || gb.minX >= fb.maxX || gb.maxY <= fb.minY ||
                    gb.minY >= fb.maxY)
                    continue;
                if (w.stamp[size_t(gi)] == static_cast<int>(t)) continue;
                w.stamp[size_t(gi)] = static_cast<int>(t);
                const CellRange gc = cellsOf(records[size_t(gi)], columns, rows);
                const int first = std::max(fc.y0, gc.y0) * columns + std::max(fc.x0, gc.x0);
                w.found.push_back({first, gi});
            }
        }
    for (const int gi : x.largeFaces) {
        const FaceBox& gb = x.boxes[size_t(gi)];
        if (gb.rank >= fb.rank) break;
        if (gb.maxX <= fb.minX || gb.minX >= fb.maxX || gb.maxY <= fb.minY || gb.minY >= fb.maxY)
            continue;
        const CellRange gc = cellsOf(records[size_t(gi)], columns, rows);
        const int first = std::max(fc.y0, gc.y0) * columns + std::max(fc.x0, gc.x0);
        w.found.push_back({first, gi});
    }
    std::sort(w.found.begin(), w.found.end(), [](const ExactCandidate& a, const ExactCandidate& b) {
        return a.cell != b.cell ? a.cell < b.cell : a.record < b.record;
    });
    w.hidden.clear();
    for (const ExactCandidate& k : w.found) {
        const FaceRecord& g = records[size_t(k.record)];
        if (apart(f, g)) continue;
        Path p = hiddenPart(f, g, x.corners[size_t(k.record)], size_t(k.record) < t);
        if (p.empty()) continue;
        // Hidden whole by one occluder: nothing is left to cut, however many others there are
        // (a stack of faces one behind the other would otherwise cut each by all before it).
        if (coversTriangle(p, x.corners[t])) return;
        w.hidden.push_back(std::move(p));
    }
    Path subject = trianglePath(x.corners[t]);
    if (w.hidden.empty()) {
        out.push_back(std::move(subject));
        return;
    }
    w.clipper.Clear();
    w.clipper.AddPath(subject, ClipperLib::ptSubject, true);
    w.clipper.AddPaths(w.hidden, ClipperLib::ptClip, true);
    w.clipper.Execute(ClipperLib::ctDifference, out, ClipperLib::pftNonZero,
                      ClipperLib::pftNonZero);
}

void hideSurfaces(ExactExport& x, const std::vector<FaceRecord>& records, int columns, int rows) {
    const size_t count = records.size();
    x.visible.resize(count);
    x.boxes.resize(count);
    x.corners.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const FaceRecord& r = records[i];
        x.boxes[i] = {r.minX, r.minY, r.maxX, r.maxY, x.rank[i]};
        placeOnGrid(r, x.gridScratch, x.corners[i]);
    }
    exactWorkers(x);
    for (std::unique_ptr<ExactWorker>& w : x.workers) w->stamp.assign(count, -1);
    // In slices, each followed by the share done: the pass is most of the export's work. Each
    // face's cut is its own, so the slices change nothing of the result.
    constexpr size_t kSlices = 20;
    const size_t slice = std::max<size_t>(1, (count + kSlices - 1) / kSlices);
    for (size_t from = 0; from < count && !x.outOfMemory.load(); from += slice) {
        const size_t n = std::min(slice, count - from);
        shareOut(x, n, kFaceChunk, [&](ExactWorker& w, size_t k) {
            hideFace(x, w, records, from + k, columns, rows);
        });
        exactProgress(x, kHiddenShare * double(from + n) / double(count));
    }
}

} // namespace exactform
