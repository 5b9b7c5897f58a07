// exact_export.cpp: the exact SVG form: each recorded triangle less every part of any other
// face that is nearer there, as the depth buffer decides it, then the visible pieces of one
// colour merged per mesh and written in drawing order.
#include "svg/exact_export.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "raster/face_record.h"
#include "raster/render_context.h"
#include "platform/parallel_passes.h"

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using Bounds = ExactBounds;
using Piece = ExactPiece;
using FaceBox = ExactFaceBox;

// Screen units per pixel of the integer plane the polygon library works in: far finer than
// the tenth of a pixel the file is written with.
constexpr double kScale = 1024.0;
// Coordinates are held to this many pixels around the frame: the library refuses huge values,
// and nothing that far off the frame is seen.
constexpr double kFarOff = 1.0e6;
// Side in pixels of the cells of the screen grid that finds which triangles can overlap.
constexpr int kCellSize = 16;
// Side in pixels of the finer cells the search for a face's occluders walks: the faces of
// dense models cover a pixel or two, and a coarse cell holds hundreds of them.
constexpr int kSearchCellSize = 4;
// Shadow triangles united at a time before their unions are united.
constexpr size_t kUnionBatch = 32;
// Two planes of 1/z closer than this share of their value are the same plane: the frame's
// interpolation cannot tell them apart either, and the earlier drawn one keeps the pixel.
constexpr double kSamePlane = 2.0e-6;
// Faces a worker takes at a time from the hidden-surface pass: few enough that the workers
// finish together, however unevenly the cuts fall over the frame.
constexpr int kFaceChunk = 64;

cInt toGrid(double v) {
    v = v < -kFarOff ? -kFarOff : (v > kFarOff ? kFarOff : v);
    return static_cast<cInt>(std::llround(v * kScale));
}

// The cells of the grid a box covers, held to the grid.
struct CellRange {
    int x0, y0, x1, y1;
};

CellRange cellsOf(const FaceRecord& r, int columns, int rows, int size = kCellSize) {
    auto cell = [size](float v, int count) {
        const float c = std::floor(v / size);
        return c < 0 ? 0 : (c >= float(count - 1) ? count - 1 : static_cast<int>(c));
    };
    return {cell(r.minX, columns), cell(r.minY, rows), cell(r.maxX, columns), cell(r.maxY, rows)};
}

// The face records over each cell of a grid of cells `size` pixels wide, in the order of
// `records`, a list of record indices.
void fillGrid(const std::vector<FaceRecord>& records, const std::vector<int>& faces, int columns,
              int rows, int size, std::vector<int>& start, std::vector<int>& items,
              std::vector<int>& fill) {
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

// Whether two triangles share no area: an edge of one has the whole other on its outer side
// (touching along an edge, as neighbours of a mesh do, counts as apart).
bool apart(const FaceRecord& a, const FaceRecord& b) {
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

uint32_t darkened(const ExactFrame& frame, uint32_t colour, uint32_t shadowColour) {
    return shadowedPixelIn(frame.ambient, colour, shadowColour) & 0xFFFFFFu;
}

// The workers an export shares its passes out to, each with its scratch, made once.
int exactWorkers(ExactExport& x) {
    const int n = rowBandWorkers();
    while (static_cast<int>(x.workers.size()) < n) x.workers.emplace_back(new ExactWorker());
    return n;
}

// Runs item(x, worker, i) for i = 0 .. count - 1 on the export's workers, each taking the
// next chunk of items as it comes free. What each item writes is its own, so the result is
// the same on any count.
template <typename Item>
void shareOut(ExactExport& x, size_t count, size_t chunk, const Item& item) {
    struct Job {
        ExactExport* x;
        const Item* item;
        size_t count, chunk;
        std::atomic<size_t> next;
    } job{&x, &item, count, chunk, {0}};
    const int workers = exactWorkers(x);
    const size_t chunks = (count + chunk - 1) / chunk;
    const int used = static_cast<int>(std::min<size_t>(size_t(workers), chunks));
    if (used == 0) return;
    runRowBands(
        used,
        [](void* context, int w) {
            Job& j = *static_cast<Job*>(context);
            ExactWorker& worker = *j.x->workers[size_t(w)];
            for (;;) {
                const size_t begin = j.next.fetch_add(j.chunk, std::memory_order_relaxed);
                if (begin >= j.count) return;
                const size_t end = std::min(j.count, begin + j.chunk);
                for (size_t i = begin; i < end; ++i) (*j.item)(worker, i);
            }
        },
        &job);
}

// The region of face record t to be written: the triangle less what faces written before it
// (in an earlier group of the file) hide of it. What a face written after it hides is painted
// over by that face, whose own region keeps it, so the file shows just what the frame shows
// with fewer cuts.
void hideFace(ExactExport& x, ExactWorker& w, const std::vector<FaceRecord>& records, size_t t,
              int columns, int rows) {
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
    std::sort(w.found.begin(), w.found.end(), [](const ExactCandidate& a, const ExactCandidate& b) {
        return a.cell != b.cell ? a.cell < b.cell : a.record < b.record;
    });
    w.hidden.clear();
    for (const ExactCandidate& k : w.found) {
        const FaceRecord& g = records[size_t(k.record)];
        if (apart(f, g)) continue;
        Path p = hiddenPart(f, g, x.corners[size_t(k.record)], size_t(k.record) < t);
        if (!p.empty()) w.hidden.push_back(std::move(p));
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
    shareOut(x, count, kFaceChunk,
             [&](ExactWorker& w, size_t t) { hideFace(x, w, records, t, columns, rows); });
}

// A number of tenths as short as it reads: "12" for 12.0, ".5" and "-.5" without the zero
// before the point. Written digit by digit: the file holds hundreds of thousands of them.
void appendTenths(std::string& s, long long t) {
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    unsigned long long a =
        t < 0 ? 0ULL - static_cast<unsigned long long>(t) : static_cast<unsigned long long>(t);
    if (a % 10 != 0) {
        *--p = static_cast<char>('0' + a % 10);
        *--p = '.';
    }
    a /= 10;
    if (a != 0 || p == end) {
        do {
            *--p = static_cast<char>('0' + a % 10);
            a /= 10;
        } while (a != 0);
    }
    if (t < 0) *--p = '-';
    s.append(p, static_cast<size_t>(end - p));
}

// The characters appendTenths writes for t.
int tenthsLength(long long t) {
    unsigned long long a =
        t < 0 ? 0ULL - static_cast<unsigned long long>(t) : static_cast<unsigned long long>(t);
    int n = (t < 0 ? 1 : 0) + (a % 10 != 0 ? 2 : 0);
    a /= 10;
    if (a == 0 && n < 2) return n + 1;
    for (; a != 0; a /= 10) ++n;
    return n;
}

// Path data being written: whether its last number has a decimal point, after which a
// number starting with its point needs no blank to part the two ("1.5.5" is 1.5 and .5).
struct PathText {
    std::string& s;
    bool fraction = false;
};

// A number, parted from one just before it (none after a command letter) by a blank only
// where neither a minus sign nor its point does it.
void appendNumber(PathText& p, long long t, bool afterNumber) {
    const bool point = t % 10 != 0;
    const bool startsWithPoint = t > 0 && t < 10;
    if (afterNumber && t >= 0 && !(startsWithPoint && p.fraction)) p.s += ' ';
    appendTenths(p.s, t);
    p.fraction = point;
}

// A contour as path data: the first point, then each step from the point before (a level
// step as h, an upright one as v), a command letter only where it changes; z closes it with
// the step back to the first point, so the contour starts where that saves most.
void appendContour(std::string& s, const std::vector<long long>& xs,
                   const std::vector<long long>& ys) {
    const size_t n = xs.size();
    size_t start = 0;
    int best = INT_MAX;
    for (size_t i = 0; i < n; ++i) {
        const size_t before = (i + n - 1) % n;
        const long long dx = xs[i] - xs[before], dy = ys[i] - ys[before];
        const int step = dx == 0
                             ? tenthsLength(dy)
                             : (dy == 0 ? tenthsLength(dx) : tenthsLength(dx) + tenthsLength(dy));
        const int cost = tenthsLength(xs[i]) + tenthsLength(ys[i]) - step;
        if (cost < best) {
            best = cost;
            start = i;
        }
    }
    PathText p{s};
    s += 'M';
    appendNumber(p, xs[start], false);
    appendNumber(p, ys[start], true);
    char last = 'M';
    for (size_t j = 1; j < n; ++j) {
        const size_t i = (start + j) % n, before = (start + j - 1) % n;
        const long long dx = xs[i] - xs[before], dy = ys[i] - ys[before];
        const char command = dy == 0 ? 'h' : (dx == 0 ? 'v' : 'l');
        const bool repeated = command == last;
        if (!repeated) {
            s += command;
            last = command;
        }
        appendNumber(p, command == 'v' ? dy : dx, repeated);
        if (command == 'l') appendNumber(p, dy, true);
    }
    s += 'z';
}

// Six lower-case hex digits, red first: one per written piece, so not through printf.
void appendColour(std::string& s, uint32_t colour) {
    static const char kDigits[] = "0123456789abcdef";
    char buf[6];
    for (int i = 0; i < 6; ++i) buf[i] = kDigits[(colour >> (20 - 4 * i)) & 0xFu];
    s.append(buf, 6);
}

// A contour in tenths of a pixel, as written: repeated points dropped; empty when it keeps no
// area or is narrower than a tenth of a pixel.
bool writtenContour(const Path& in, std::vector<long long>& xs, std::vector<long long>& ys) {
    xs.clear();
    ys.clear();
    for (const IntPoint& p : in) {
        const long long x = std::llround(double(p.X) * 10.0 / kScale);
        const long long y = std::llround(double(p.Y) * 10.0 / kScale);
        if (!xs.empty() && xs.back() == x && ys.back() == y) continue;
        xs.push_back(x);
        ys.push_back(y);
    }
    while (xs.size() > 1 && xs.front() == xs.back() && ys.front() == ys.back()) {
        xs.pop_back();
        ys.pop_back();
    }
    if (xs.size() < 3) return false;
    double area2 = 0.0, perimeter = 0.0;
    const size_t n = xs.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        area2 += double(xs[i]) * double(ys[j]) - double(xs[j]) * double(ys[i]);
        perimeter += std::hypot(double(xs[j] - xs[i]), double(ys[j] - ys[i]));
    }
    // Width of the contour taken as twice its area over its perimeter, in tenths.
    return std::fabs(area2) > 0.0 && std::fabs(area2) >= perimeter;
}

// One path element of pieces of one colour, even-odd filled when it has several contours,
// as text into s (nothing where no contour is left). Pieces in the colour of their group
// (inherited) carry no colour of their own; the wireframe form (exportState 2) strokes none.
void piecesText(ExactWorker& w, std::string& s, const Paths& pieces, uint32_t colour,
                bool inherited, uint8_t exportState) {
    std::vector<long long>& xs = w.xs;
    std::vector<long long>& ys = w.ys;
    s.clear();
    int contours = 0;
    std::string& body = w.body;
    body.clear();
    // Spikes and points closer than a twentieth of a pixel to the line of their neighbours go:
    // the cuts leave them where regions meet along an edge.
    Paths& clean = w.clean;
    ClipperLib::CleanPolygons(pieces, clean, kScale / 20.0);
    // Contours all turning one way are the library's disjoint outlines, filled alike by the
    // default rule; a hole turns the other way and needs the even-odd rule.
    bool clockwise = false, counter = false;
    for (const Path& p : clean) {
        if (!writtenContour(p, xs, ys)) continue;
        ++contours;
        double area2 = 0.0;
        for (size_t i = 0, n = xs.size(); i < n; ++i)
            area2 +=
                double(xs[i]) * double(ys[(i + 1) % n]) - double(xs[(i + 1) % n]) * double(ys[i]);
        (area2 > 0 ? counter : clockwise) = true;
        appendContour(body, xs, ys);
    }
    if (contours == 0) return;
    s += "<path ";
    if (!inherited) {
        s += "fill=\"#";
        appendColour(s, colour);
        if (exportState < 2) {
            s += "\" stroke=\"#";
            appendColour(s, colour);
        }
        s += "\" ";
    }
    if (clockwise && counter) s += "fill-rule=\"evenodd\" ";
    s += "d=\"";
    s += body;
    s += "\"/>\r\n";
}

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

// Nearly equal colours of the triangles of one face, differences the frame's light averaging
// makes between its halves, become the face's colour: one piece is written instead of two.
constexpr int kColourSpread = 2;

bool nearColour(uint32_t a, uint32_t b) {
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

// The part of the frame where plane record p is nearer than plane record q, by more than
// the two planes' agreement: there a shadow on p darkens one on q once more.
Paths nearerPlane(const ExactFrame& frame, const FaceRecord& p, const FaceRecord& q) {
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

void uniteGroup(ExactExport& x, ExactWorker& w, size_t g);

// What the cells of one mesh's shadow share.
struct ShadowPass {
    const std::vector<FaceRecord>* records;
    int m, columns, rows;
    const FaceRecord* plane;
    uint32_t shadowColour, background;
};

// Cell k spans [k, k + 1) cells; the first and last reach out to take in all beyond.
cInt cellEdge(int k, int count) {
    return k <= 0 ? toGrid(-kFarOff) : (k >= count ? toGrid(kFarOff) : toGrid(k * kCellSize));
}

// The pieces of a shadow over one cell of the grid, into the cell's own list: the cells of a
// mesh's shadow depend only on the faces and on the shadows of earlier meshes.
void shadeCell(ExactExport& x, ExactWorker& w, const ShadowPass& s, size_t cell) {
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
        // The group's own fill is the shadow on the background.
        const bool inherited = piece.colour == (x.frame.meshes[m].shadowFill & 0xFFFFFFu);
        piecesText(w, x.shadowText[m][i - 1], piece.region, piece.colour, inherited, x.exportState);
    });
}

// Whether a face of group g lies farther than the plane of record p anywhere: only there can
// an earlier mesh's shadow on that plane cover it.
bool groupReachesBehind(const ExactExport& x, const std::vector<FaceRecord>& records, size_t g,
                        const FaceRecord& p) {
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

// Each group's region less what the shadow of an earlier mesh covers, which is written with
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
        piecesText(w, x.groupText[g], region, x.groupColour[g], false, x.exportState);
    });
}

// A mesh's shadow group, named as the painter form names it. It carries the shadow's colour,
// that of the shadow on the background, only where a piece takes it from there, or the
// wireframe form strokes with it.
void openExactShadowGroup(ExactExport& x, SvgWriter& writer, const ExactMesh& mesh,
                          const std::vector<Piece>& pieces) {
    const uint32_t colour = mesh.shadowFill & 0xFFFFFFu;
    bool inherited = false;
    for (const Piece& p : pieces) inherited = inherited || p.colour == colour;
    std::string& s = x.text;
    s = "<g id=\"";
    s += mesh.groupId;
    s += "-shadow\"";
    if (inherited) {
        s += " fill=\"#";
        appendColour(s, colour);
        s += '"';
    }
    if (inherited || writer.exportState >= 2) {
        s += " stroke=\"#";
        appendColour(s, colour);
        s += '"';
    }
    s += " stroke-width=\"1\" stroke-miterlimit=\"1\">\r\n";
    writeSvgText(writer, s.data(), s.size());
}

} // namespace

int exactExportRunning(const FaceRecords& records) {
    return records.collecting;
}

void beginExactExport(ExactExport& x, SvgWriter& writer, FaceRecords& faceRecords, int width,
                      int height, const int32_t* backgroundRgb) {
    x.frame.width = width;
    x.frame.height = height;
    x.frame.background = uint32_t(backgroundRgb[0] & 0xFF) << 16 |
                         uint32_t(backgroundRgb[1] & 0xFF) << 8 | uint32_t(backgroundRgb[2] & 0xFF);
    for (ExactMesh& m : x.frame.meshes) m.drawn = 0;
    std::string& s = x.text;
    s = "<rect fill=\"#";
    appendColour(s, x.frame.background);
    s += "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" />\r\n";
    writeSvgText(writer, s.data(), s.size());
    faceRecords.records.clear();
    faceRecords.collecting = 1;
}

void writeExactExport(ExactExport& x, SvgWriter& writer, FaceRecords& faceRecords,
                      const int32_t* ambientColour) {
    for (int ch = 0; ch < 3; ++ch) x.frame.ambient[ch] = ambientColour[ch];
    x.exportState = writer.exportState;
    faceRecords.collecting = 0;
    const std::vector<FaceRecord>& records = faceRecords.records;
    const int columns = std::max(1, (x.frame.width + kCellSize - 1) / kCellSize);
    const int rows = std::max(1, (x.frame.height + kCellSize - 1) / kCellSize);
    harmoniseFaces(faceRecords.records);
    assignGroups(x, records);
    buildGrid(x, records, columns, rows);
    hideSurfaces(x, records, columns, rows);
    x.groupRegion.resize(x.spans.size());
    x.groupsUnited = 0;
    for (int m = 0; m < kExactMeshes; ++m) {
        layOutShadow(x, records, m, columns, rows);
        x.shadowSeenBounds[m] = boundsOf(x.shadowSeen[m]);
    }
    finishGroups(x, records);

    size_t g = 0;
    for (int m = 0; m < kExactMeshes; ++m) {
        const ExactMesh& mesh = x.frame.meshes[m];
        if (!mesh.drawn) continue;
        std::snprintf(writer.groupId, sizeof writer.groupId, "%s", mesh.groupId);
        writer.colour = mesh.shadowFill;
        openMeshGroup(writer);
        for (; g < x.groupRegion.size() && x.groupMesh[g] == m; ++g)
            writeSvgText(writer, x.groupText[g].data(), x.groupText[g].size());
        endGroup(writer);
        if (mesh.castsShadow) {
            openExactShadowGroup(x, writer, mesh, x.shadowPieces[m]);
            for (size_t k = 0; k < x.shadowPieces[m].size(); ++k)
                writeSvgText(writer, x.shadowText[m][k].data(), x.shadowText[m][k].size());
            endGroup(writer);
        }
    }
    faceRecords.records.clear();
}
