// exact_export.cpp: the exact SVG form: each recorded triangle less every part of any other
// face that is nearer there, as the depth buffer decides it, then the visible pieces of one
// colour merged per mesh and written in drawing order.
#include "svg/exact_export.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "raster/face_record.h"
#include "raster/render_context.h"

ExactFrame exactFrame;

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Screen units per pixel of the integer plane the polygon library works in: far finer than
// the tenth of a pixel the file is written with.
constexpr double kScale = 1024.0;
// Coordinates are held to this many pixels around the frame: the library refuses huge values,
// and nothing that far off the frame is seen.
constexpr double kFarOff = 1.0e6;
// Side in pixels of the cells of the screen grid that finds which triangles can overlap.
constexpr int kCellSize = 16;
// Shadow triangles united at a time before their unions are united.
constexpr size_t kUnionBatch = 32;
// Two planes of 1/z closer than this share of their value are the same plane: the frame's
// interpolation cannot tell them apart either, and the earlier drawn one keeps the pixel.
constexpr double kSamePlane = 2.0e-6;

cInt toGrid(double v) {
    v = v < -kFarOff ? -kFarOff : (v > kFarOff ? kFarOff : v);
    return static_cast<cInt>(std::llround(v * kScale));
}

// What the search for occluders reads of each record, packed close.
struct FaceBox {
    float minX, minY, maxX, maxY;
    int rank;
};

// The scratch of one export: made once, reused by the exports that follow.
struct Work {
    std::vector<FaceBox> boxes;
    std::vector<int> cellStart, cellItems, stamp;
    std::vector<Paths> visible;
    std::vector<int> order, rank;
    std::vector<std::vector<int>> shadowCells; // the shadow triangles over each cell
    Paths hidden, merged, piece;
    std::string text;
};
Work work;

// The cells of the grid a box covers, held to the grid.
struct CellRange {
    int x0, y0, x1, y1;
};

CellRange cellsOf(const FaceRecord& r, int columns, int rows) {
    auto cell = [](float v, int count) {
        const float c = std::floor(v / kCellSize);
        return c < 0 ? 0 : (c >= float(count - 1) ? count - 1 : static_cast<int>(c));
    };
    return {cell(r.minX, columns), cell(r.minY, rows), cell(r.maxX, columns), cell(r.maxY, rows)};
}

void buildGrid(const std::vector<FaceRecord>& records, int columns, int rows) {
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    work.cellStart.assign(cells + 1, 0);
    for (const FaceRecord& r : records) {
        if (r.kind != kRecordFace) continue;
        const CellRange c = cellsOf(r, columns, rows);
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x) ++work.cellStart[size_t(y) * columns + x + 1];
    }
    for (size_t i = 0; i < cells; ++i) work.cellStart[i + 1] += work.cellStart[i];
    work.cellItems.resize(static_cast<size_t>(work.cellStart[cells]));
    std::vector<int>& fill = work.stamp; // borrowed as the cells' fill counters
    fill.assign(work.cellStart.begin(), work.cellStart.end() - 1);
    for (size_t i = 0; i < records.size(); ++i) {
        const FaceRecord& r = records[i];
        if (r.kind != kRecordFace) continue;
        const CellRange c = cellsOf(r, columns, rows);
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x)
                work.cellItems[size_t(fill[size_t(y) * columns + x]++)] = static_cast<int>(i);
    }
}

Path trianglePath(const FaceRecord& r) {
    Path p{IntPoint(toGrid(r.x[0]), toGrid(r.y[0])), IntPoint(toGrid(r.x[1]), toGrid(r.y[1])),
           IntPoint(toGrid(r.x[2]), toGrid(r.y[2]))};
    if (!ClipperLib::Orientation(p)) ClipperLib::ReversePath(p);
    return p;
}

// Whether p is trianglePath(r), found without making that path.
bool isTrianglePath(const Path& p, const FaceRecord& r) {
    static Path corners(3);
    for (int i = 0; i < 3; ++i) corners[size_t(i)] = IntPoint(toGrid(r.x[i]), toGrid(r.y[i]));
    if (!ClipperLib::Orientation(corners)) ClipperLib::ReversePath(corners);
    return p == corners;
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
Path hiddenPart(const FaceRecord& f, const FaceRecord& g, bool gEarlier) {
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
    if (level == 3) return gEarlier ? trianglePath(g) : Path{};
    if (nearer == 0) return Path{};
    if (nearer + level == 3) return trianglePath(g);
    // Cut g along the line where the two planes meet, keeping the side where it is nearer.
    const double gx[3] = {g.x[0], g.x[1], g.x[2]}, gy[3] = {g.y[0], g.y[1], g.y[2]};
    return nearerSide(gx, gy, d, 3);
}

uint32_t darkened(uint32_t colour, uint32_t shadowColour) {
    return shadowedPixelIn(exactFrame.ambient, colour, shadowColour) & 0xFFFFFFu;
}

// The region of every face record to be written: the triangle less what faces written before
// it (in an earlier group of the file) hide of it. What a face written after it hides is
// painted over by that face, whose own region keeps it, so the file shows just what the frame
// shows with fewer cuts.
void hideSurfaces(const std::vector<FaceRecord>& records, const std::vector<int>& rank, int columns,
                  int rows) {
    const size_t count = records.size();
    work.visible.resize(count);
    work.stamp.assign(count, -1);
    work.boxes.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const FaceRecord& r = records[i];
        work.boxes[i] = {r.minX, r.minY, r.maxX, r.maxY, rank[i]};
    }
    ClipperLib::Clipper clipper;
    for (size_t t = 0; t < count; ++t) {
        const FaceRecord& f = records[t];
        const FaceBox fb = work.boxes[t];
        Paths& out = work.visible[t];
        out.clear();
        if (f.kind != kRecordFace) continue;
        work.hidden.clear();
        const CellRange c = cellsOf(f, columns, rows);
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x) {
                const size_t cell = size_t(y) * columns + x;
                for (int at = work.cellStart[cell]; at < work.cellStart[cell + 1]; ++at) {
                    const int gi = work.cellItems[size_t(at)];
                    // The order and the boxes first, from a small table: most pairs of a cell
                    // are told apart by them alone, and they tell alike in every cell.
                    const FaceBox& gb = work.boxes[size_t(gi)];
                    if (gb.rank >= fb.rank) continue;
                    if (gb.maxX <= fb.minX || gb.minX >= fb.maxX || gb.maxY <= fb.minY ||
                        gb.minY >= fb.maxY)
                        continue;
                    if (work.stamp[size_t(gi)] == static_cast<int>(t)) continue;
                    work.stamp[size_t(gi)] = static_cast<int>(t);
                    const FaceRecord& g = records[size_t(gi)];
                    if (apart(f, g)) continue;
                    Path p = hiddenPart(f, g, size_t(gi) < t);
                    if (!p.empty()) work.hidden.push_back(std::move(p));
                }
            }
        Path subject = trianglePath(f);
        if (work.hidden.empty()) {
            out.push_back(std::move(subject));
            continue;
        }
        clipper.Clear();
        clipper.AddPath(subject, ClipperLib::ptSubject, true);
        clipper.AddPaths(work.hidden, ClipperLib::ptClip, true);
        clipper.Execute(ClipperLib::ctDifference, out, ClipperLib::pftNonZero,
                        ClipperLib::pftNonZero);
    }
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

void appendColour(std::string& s, uint32_t colour) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06x", colour & 0xFFFFFFu);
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

// One path element of pieces of one colour, even-odd filled when it has several contours.
// Pieces in the colour of their group (inherited) carry no colour of their own.
void writePieces(SvgWriter& writer, const Paths& pieces, uint32_t colour, bool inherited = false) {
    static std::vector<long long> xs, ys;
    std::string& s = work.text;
    s.clear();
    int contours = 0;
    static std::string body;
    body.clear();
    // Spikes and points closer than a twentieth of a pixel to the line of their neighbours go:
    // the cuts leave them where regions meet along an edge.
    static Paths clean;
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
        if (writer.exportState < 2) {
            s += "\" stroke=\"#";
            appendColour(s, colour);
        }
        s += "\" ";
    }
    if (clockwise && counter) s += "fill-rule=\"evenodd\" ";
    s += "d=\"";
    s += body;
    s += "\"/>\r\n";
    writeSvgText(writer, s.data(), s.size());
}

} // namespace

int exactExportRunning(const FaceRecords& records) {
    return records.collecting;
}

void beginExactExport(SvgWriter& writer, FaceRecords& faceRecords, int width, int height,
                      const int32_t* backgroundRgb) {
    exactFrame.width = width;
    exactFrame.height = height;
    exactFrame.background = uint32_t(backgroundRgb[0] & 0xFF) << 16 |
                            uint32_t(backgroundRgb[1] & 0xFF) << 8 |
                            uint32_t(backgroundRgb[2] & 0xFF);
    for (ExactMesh& m : exactFrame.meshes) m.drawn = 0;
    std::string& s = work.text;
    s = "<rect fill=\"#";
    appendColour(s, exactFrame.background);
    s += "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" />\r\n";
    writeSvgText(writer, s.data(), s.size());
    faceRecords.records.clear();
    faceRecords.collecting = 1;
}

namespace {

struct Bounds {
    cInt x0, y0, x1, y1;
};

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

// The pieces of one colour to be written.
struct Piece {
    Paths region;
    uint32_t colour;
    Bounds bounds;
};

// The visible pieces of every face colour group, and each shadow-casting mesh's pieces.
struct Layout {
    std::vector<int> groupMesh;
    std::vector<uint32_t> groupColour;
    std::vector<int> groupFirst; // the first record of the group
    std::vector<Paths> groupRegion;
    std::vector<Piece> shadowPieces[kExactMeshes];
    std::vector<Piece> rawPieces[kExactMeshes]; // the same, triangle by triangle, unmerged
    Paths shadowSeen[kExactMeshes];             // what each mesh's shadow covers in the picture
    int shadowPlane[kExactMeshes];              // a shadow record of each mesh: its plane
};
Layout layout;

void clip(ClipperLib::ClipType type, const Paths& a, const Paths& b, Paths& out) {
    // One clipper for every cut: its buffers stay from one cut to the next.
    static ClipperLib::Clipper c;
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
struct GroupSpan {
    int first, begin, end;
};
std::vector<GroupSpan> spans;

void assignGroups(const std::vector<FaceRecord>& records, std::vector<int>& rank) {
    std::vector<int>& order = work.order;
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
              [](const GroupSpan& a, const GroupSpan& b) { return a.first < b.first; });
    rank.assign(records.size(), INT_MAX);
    layout.groupMesh.clear();
    layout.groupColour.clear();
    layout.groupFirst.clear();
    for (size_t g = 0; g < spans.size(); ++g) {
        const FaceRecord& first = records[size_t(spans[g].first)];
        layout.groupMesh.push_back(first.mesh);
        layout.groupColour.push_back(first.colour);
        layout.groupFirst.push_back(spans[g].first);
        for (int i = spans[g].begin; i < spans[g].end; ++i)
            rank[size_t(order[size_t(i)])] = static_cast<int>(g);
    }
}

// Each group's regions merged into one.
void mergeGroups() {
    const std::vector<int>& order = work.order;
    layout.groupRegion.resize(spans.size());
    ClipperLib::Clipper clipper;
    for (size_t g = 0; g < spans.size(); ++g) {
        Paths& region = layout.groupRegion[g];
        region.clear();
        if (spans[g].end - spans[g].begin == 1) {
            region = work.visible[size_t(order[size_t(spans[g].begin)])];
            continue;
        }
        clipper.Clear();
        for (int i = spans[g].begin; i < spans[g].end; ++i)
            clipper.AddPaths(work.visible[size_t(order[size_t(i)])], ClipperLib::ptSubject, true);
        clipper.Execute(ClipperLib::ctUnion, region, ClipperLib::pftNonZero,
                        ClipperLib::pftNonZero);
    }
}

// The part of the frame where plane record p is nearer than plane record q, by more than
// the two planes' agreement: there a shadow on p darkens one on q once more.
Paths nearerPlane(const FaceRecord& p, const FaceRecord& q) {
    const double m = 2.0 * (exactFrame.width + exactFrame.height) + 16.0;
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

// The visible shadow of mesh m: its shadow triangles less what any face nearer than its plane
// covers, then cut along what lies under it, each piece darkened from what the frame shows
// there before the shadow falls: an earlier shadow on a farther plane, a face, or the
// background.
void layOutShadow(const std::vector<FaceRecord>& records, int m, int columns, int rows) {
    std::vector<Piece>& pieces = layout.shadowPieces[m];
    std::vector<Piece>& raw = layout.rawPieces[m];
    pieces.clear();
    raw.clear();
    layout.shadowSeen[m].clear();
    layout.shadowPlane[m] = -1;
    uint32_t shadowColour = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const FaceRecord& r = records[i];
        if (r.kind != kRecordShadow || r.mesh != m) continue;
        if (layout.shadowPlane[m] < 0) layout.shadowPlane[m] = static_cast<int>(i);
        shadowColour = r.colour;
    }
    if (layout.shadowPlane[m] < 0) return;
    const FaceRecord& plane = records[size_t(layout.shadowPlane[m])];
    const uint32_t background = darkened(exactFrame.background, shadowColour);
    // Where this plane is nearer than each earlier shadow's.
    Paths closer[kExactMeshes];
    for (int e = 0; e < m; ++e)
        if (layout.shadowPlane[e] >= 0)
            closer[e] = nearerPlane(plane, records[size_t(layout.shadowPlane[e])]);

    // The shadow's triangles overlap one another: their union is made cell by cell of the
    // screen grid, each cell's from the triangles over it, so that every cut stays small and
    // meets only the faces of its cell.
    const size_t cells = size_t(columns) * size_t(rows);
    std::vector<std::vector<int>>& shadowCells = work.shadowCells;
    shadowCells.resize(cells);
    for (std::vector<int>& list : shadowCells) list.clear();
    for (size_t i = 0; i < records.size(); ++i) {
        const FaceRecord& r = records[i];
        if (r.kind != kRecordShadow || r.mesh != m) continue;
        const CellRange c = cellsOf(r, columns, rows);
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x)
                shadowCells[size_t(y) * columns + x].push_back(static_cast<int>(i));
    }
    // Cell k spans [k, k + 1) cells; the first and last reach out to take in all beyond.
    auto edge = [](int k, int count) {
        return k <= 0 ? toGrid(-kFarOff) : (k >= count ? toGrid(kFarOff) : toGrid(k * kCellSize));
    };
    Paths all, rest, part, nearer, left;
    std::vector<int> under;
    ClipperLib::Clipper cellClipper;
    Paths batches, batch;
    for (int y = 0; y < rows; ++y) {
        const cInt y0 = edge(y, rows), y1 = edge(y + 1, rows);
        for (int x = 0; x < columns; ++x) {
            const size_t cell = size_t(y) * columns + x;
            if (shadowCells[cell].empty()) continue;
            const cInt x0 = edge(x, columns), x1 = edge(x + 1, columns);
            // Many triangles over one cell overlap: united a batch at a time, each batch's
            // outline simpler than its triangles, then the batches together.
            const std::vector<int>& over = shadowCells[cell];
            batches.clear();
            for (size_t b = 0; b < over.size(); b += kUnionBatch) {
                cellClipper.Clear();
                for (size_t k = b; k < over.size() && k < b + kUnionBatch; ++k)
                    cellClipper.AddPath(trianglePath(records[size_t(over[k])]),
                                        ClipperLib::ptSubject, true);
                cellClipper.Execute(ClipperLib::ctUnion, batch, ClipperLib::pftNonZero,
                                    ClipperLib::pftNonZero);
                batches.insert(batches.end(), batch.begin(), batch.end());
            }
            cellClipper.Clear();
            cellClipper.AddPaths(batches, ClipperLib::ptSubject, true);
            cellClipper.AddPath(
                Path{IntPoint(x0, y0), IntPoint(x1, y0), IntPoint(x1, y1), IntPoint(x0, y1)},
                ClipperLib::ptClip, true);
            rest.clear();
            cellClipper.Execute(ClipperLib::ctIntersection, rest, ClipperLib::pftNonZero,
                                ClipperLib::pftNonZero);
            if (rest.empty()) continue;
            // Faces nearer than the plane hide the shadow, whichever was drawn first; the
            // others are cut along below, the last written first.
            const Bounds cellBounds = boundsOf(rest);
            work.hidden.clear();
            under.clear();
            for (int at = work.cellStart[cell]; at < work.cellStart[cell + 1]; ++at) {
                const int gi = work.cellItems[size_t(at)];
                const FaceRecord& g = records[size_t(gi)];
                const Bounds gb{toGrid(g.minX), toGrid(g.minY), toGrid(g.maxX), toGrid(g.maxY)};
                if (!overlaps(cellBounds, gb)) continue;
                Path p = hiddenPart(plane, g, true);
                const bool wholly = p.size() == 3 && isTrianglePath(p, g);
                if (!p.empty()) work.hidden.push_back(std::move(p));
                if (!wholly && !work.visible[size_t(gi)].empty()) under.push_back(gi);
            }
            if (!work.hidden.empty()) {
                clip(ClipperLib::ctDifference, rest, work.hidden, left);
                rest.swap(left);
            }
            if (rest.empty()) continue;
            Bounds restBounds = boundsOf(rest);
            // Over the shadows of earlier meshes: darkened again where this plane is nearer,
            // else left to them (one plane darkens once).
            for (int e = 0; e < m && !rest.empty(); ++e)
                for (const Piece& q : layout.rawPieces[e]) {
                    if (!overlaps(restBounds, q.bounds)) continue;
                    clip(ClipperLib::ctIntersection, rest, q.region, part);
                    if (part.empty()) continue;
                    if (!closer[e].empty()) {
                        clip(ClipperLib::ctIntersection, part, closer[e], nearer);
                        if (!nearer.empty())
                            raw.push_back(
                                {nearer, darkened(q.colour, shadowColour), boundsOf(nearer)});
                    }
                    clip(ClipperLib::ctDifference, rest, part, left);
                    rest.swap(left);
                    if (rest.empty()) break;
                    restBounds = boundsOf(rest);
                }
            // Over the faces: a face drawn before the shadow is darkened; one drawn after it,
            // farther than its plane, failed the depth test, and the background is darkened
            // there. Written regions overlap where a later one paints over an earlier one: taken
            // from the last written back, each keeps what it shows.
            std::sort(under.begin(), under.end(),
                      [](int a, int b) { return work.rank[size_t(a)] > work.rank[size_t(b)]; });
            for (int gi : under) {
                if (rest.empty()) break;
                const FaceRecord& g = records[size_t(gi)];
                const Bounds gb{toGrid(g.minX), toGrid(g.minY), toGrid(g.maxX), toGrid(g.maxY)};
                if (!overlaps(restBounds, gb)) continue;
                clip(ClipperLib::ctIntersection, rest, work.visible[size_t(gi)], part);
                if (part.empty()) continue;
                const uint32_t colour = g.mesh <= m ? darkened(g.colour, shadowColour) : background;
                raw.push_back({part, colour, boundsOf(part)});
                clip(ClipperLib::ctDifference, rest, part, left);
                rest.swap(left);
                restBounds = boundsOf(rest);
            }
            if (!rest.empty()) raw.push_back({rest, background, boundsOf(rest)});
        }
    }
    // Pieces of one colour merged; everything the shadow covers, for the meshes after it.
    std::vector<size_t> byColour(raw.size());
    for (size_t k = 0; k < raw.size(); ++k) byColour[k] = k;
    std::stable_sort(byColour.begin(), byColour.end(),
                     [&](size_t a, size_t b) { return raw[a].colour < raw[b].colour; });
    all.clear();
    for (size_t k = 0; k < byColour.size();) {
        const uint32_t colour = raw[byColour[k]].colour;
        Paths region;
        for (; k < byColour.size() && raw[byColour[k]].colour == colour; ++k) {
            const Paths& r = raw[byColour[k]].region;
            region.insert(region.end(), r.begin(), r.end());
        }
        all.insert(all.end(), region.begin(), region.end());
        Paths u;
        clip(ClipperLib::ctUnion, region, Paths{}, u);
        pieces.push_back({u, colour, boundsOf(u)});
    }
    clip(ClipperLib::ctUnion, all, Paths{}, layout.shadowSeen[m]);
}

// Whether a face of group g lies farther than the plane of record p anywhere: only there can
// an earlier mesh's shadow on that plane cover it.
bool groupReachesBehind(const std::vector<FaceRecord>& records, size_t g, const FaceRecord& p) {
    for (int i = spans[g].begin; i < spans[g].end; ++i) {
        const FaceRecord& r = records[size_t(work.order[size_t(i)])];
        for (int j = 0; j < 3; ++j)
            if (recordDepth(r, r.x[j], r.y[j]) >= recordDepth(p, r.x[j], r.y[j])) return true;
    }
    return false;
}

// A mesh's shadow group, named as the painter form names it. It carries the shadow's colour,
// that of the shadow on the background, only where a piece takes it from there, or the
// wireframe form strokes with it.
void openExactShadowGroup(SvgWriter& writer, const ExactMesh& mesh,
                          const std::vector<Piece>& pieces) {
    const uint32_t colour = mesh.shadowFill & 0xFFFFFFu;
    bool inherited = false;
    for (const Piece& p : pieces) inherited = inherited || p.colour == colour;
    std::string& s = work.text;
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

void writeExactExport(SvgWriter& writer, FaceRecords& faceRecords, const int32_t* ambientColour) {
    for (int ch = 0; ch < 3; ++ch) exactFrame.ambient[ch] = ambientColour[ch];
    faceRecords.collecting = 0;
    const std::vector<FaceRecord>& records = faceRecords.records;
    const int columns = std::max(1, (exactFrame.width + kCellSize - 1) / kCellSize);
    const int rows = std::max(1, (exactFrame.height + kCellSize - 1) / kCellSize);
    harmoniseFaces(faceRecords.records);
    assignGroups(records, work.rank);
    buildGrid(records, columns, rows);
    hideSurfaces(records, work.rank, columns, rows);
    mergeGroups();
    for (int m = 0; m < kExactMeshes; ++m) layOutShadow(records, m, columns, rows);

    Paths open;
    size_t g = 0;
    for (int m = 0; m < kExactMeshes; ++m) {
        const ExactMesh& mesh = exactFrame.meshes[m];
        if (!mesh.drawn) continue;
        std::snprintf(writer.groupId, sizeof writer.groupId, "%s", mesh.groupId);
        writer.colour = mesh.shadowFill;
        openMeshGroup(writer);
        for (; g < layout.groupRegion.size() && layout.groupMesh[g] == m; ++g) {
            const Paths* region = &layout.groupRegion[g];
            // What the shadow of an earlier mesh covers is written with that shadow.
            for (int e = 0; e < m; ++e) {
                if (layout.shadowSeen[e].empty() ||
                    !groupReachesBehind(records, g, records[size_t(layout.shadowPlane[e])]) ||
                    !overlaps(boundsOf(*region), boundsOf(layout.shadowSeen[e])))
                    continue;
                clip(ClipperLib::ctDifference, *region, layout.shadowSeen[e], open);
                layout.groupRegion[g].swap(open);
                region = &layout.groupRegion[g];
            }
            writePieces(writer, *region, layout.groupColour[g]);
        }
        endGroup(writer);
        if (mesh.castsShadow) {
            openExactShadowGroup(writer, mesh, layout.shadowPieces[m]);
            // The group's own fill is the shadow on the background.
            for (const Piece& p : layout.shadowPieces[m])
                writePieces(writer, p.region, p.colour, p.colour == (mesh.shadowFill & 0xFFFFFFu));
            endGroup(writer);
        }
    }
    faceRecords.records.clear();
}
