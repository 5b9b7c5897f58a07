// exact_export.cpp: the exact SVG form: each recorded triangle less every part of any other
// face that is nearer there, as the depth buffer decides it, then the visible pieces of one
// colour merged per mesh and written in drawing order.
#include "svg/exact_export.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "raster/face_record.h"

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
// Two planes of 1/z closer than this share of their value are the same plane: the frame's
// interpolation cannot tell them apart either, and the earlier drawn one keeps the pixel.
constexpr double kSamePlane = 2.0e-6;

cInt toGrid(double v) {
    v = v < -kFarOff ? -kFarOff : (v > kFarOff ? kFarOff : v);
    return static_cast<cInt>(std::llround(v * kScale));
}

// The scratch of one export: made once, reused by the exports that follow.
struct Work {
    std::vector<int> cellStart, cellItems, stamp;
    std::vector<Paths> visible;
    std::vector<int> order;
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
    double px[4], py[4];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        if (d[i] < 0) {
            px[n] = g.x[i];
            py[n] = g.y[i];
            ++n;
        }
        if ((d[i] < 0) != (d[j] < 0) && n < 4) {
            const double t = d[i] / (d[i] - d[j]);
            px[n] = g.x[i] + t * (double(g.x[j]) - g.x[i]);
            py[n] = g.y[i] + t * (double(g.y[j]) - g.y[i]);
            ++n;
        }
    }
    if (n < 3) return Path{};
    Path p;
    for (int i = 0; i < n; ++i) p.push_back(IntPoint(toGrid(px[i]), toGrid(py[i])));
    if (!ClipperLib::Orientation(p)) ClipperLib::ReversePath(p);
    return p;
}

// The visible region of every face record.
void hideSurfaces(const std::vector<FaceRecord>& records, int columns, int rows) {
    const size_t count = records.size();
    work.visible.resize(count);
    work.stamp.assign(count, -1);
    ClipperLib::Clipper clipper;
    for (size_t t = 0; t < count; ++t) {
        const FaceRecord& f = records[t];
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
                    if (work.stamp[size_t(gi)] == static_cast<int>(t)) continue;
                    work.stamp[size_t(gi)] = static_cast<int>(t);
                    const FaceRecord& g = records[size_t(gi)];
                    if (size_t(gi) == t || (g.mesh == f.mesh && g.face == f.face)) continue;
                    if (g.maxX <= f.minX || g.minX >= f.maxX || g.maxY <= f.minY ||
                        g.minY >= f.maxY)
                        continue;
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

void appendTenths(std::string& s, long long t) {
    char buf[32];
    const long long a = t < 0 ? -t : t;
    const int n = std::snprintf(buf, sizeof buf, "%s%lld.%lld", t < 0 ? "-" : "", a / 10, a % 10);
    s.append(buf, static_cast<size_t>(n));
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

// One element of pieces of one colour: a polygon for one contour, else an even-odd path.
void writePieces(SvgWriter& writer, const Paths& pieces, uint32_t colour) {
    static std::vector<long long> xs, ys;
    std::string& s = work.text;
    s.clear();
    int contours = 0;
    std::string body;
    for (const Path& p : pieces) {
        if (!writtenContour(p, xs, ys)) continue;
        ++contours;
        body += contours == 1 ? "" : " ";
        body += 'M';
        for (size_t i = 0; i < xs.size(); ++i) {
            if (i > 0) body += ' ';
            appendTenths(body, xs[i]);
            body += ',';
            appendTenths(body, ys[i]);
        }
        body += 'Z';
    }
    if (contours == 0) return;
    s += contours == 1 ? "<polygon fill=\"#" : "<path fill=\"#";
    appendColour(s, colour);
    if (writer.exportState < 2) {
        s += "\" stroke=\"#";
        appendColour(s, colour);
    }
    if (contours == 1) {
        s += "\" points=\"";
        s.append(body, 1, body.size() - 2); // without the path's M and Z
    } else {
        s += "\" fill-rule=\"evenodd\" d=\"";
        s += body;
    }
    s += "\" />\r\n";
    writeSvgText(writer, s.data(), s.size());
}

} // namespace

int exactExportRunning() {
    return faceRecords.collecting;
}

void beginExactExport(SvgWriter& writer, int width, int height, const int32_t* backgroundRgb) {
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

void writeExactExport(SvgWriter& writer) {
    faceRecords.collecting = 0;
    const std::vector<FaceRecord>& records = faceRecords.records;
    const int columns = std::max(1, (exactFrame.width + kCellSize - 1) / kCellSize);
    const int rows = std::max(1, (exactFrame.height + kCellSize - 1) / kCellSize);
    buildGrid(records, columns, rows);
    hideSurfaces(records, columns, rows);

    // The face records of each mesh grouped by colour; the groups in the order of their first
    // triangle. Their pieces do not overlap, so merging them changes nothing that is seen.
    std::vector<int>& order = work.order;
    order.clear();
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].kind == kRecordFace && !work.visible[i].empty())
            order.push_back(static_cast<int>(i));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const FaceRecord &ra = records[size_t(a)], &rb = records[size_t(b)];
        if (ra.mesh != rb.mesh) return ra.mesh < rb.mesh;
        return ra.colour < rb.colour;
    });
    // Group starts, then the groups sorted by their first record.
    std::vector<std::pair<int, int>> groups; // (first record, start in order)
    for (size_t i = 0; i < order.size(); ++i) {
        const FaceRecord& r = records[size_t(order[i])];
        if (i == 0 || r.mesh != records[size_t(order[i - 1])].mesh ||
            r.colour != records[size_t(order[i - 1])].colour)
            groups.push_back({order[i], static_cast<int>(i)});
    }
    std::vector<int> groupEnd(groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
        groupEnd[g] = g + 1 < groups.size() ? groups[g + 1].second : static_cast<int>(order.size());
    std::vector<size_t> sequence(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) sequence[g] = g;
    std::sort(sequence.begin(), sequence.end(),
              [&](size_t a, size_t b) { return groups[a].first < groups[b].first; });

    ClipperLib::Clipper clipper;
    size_t next = 0;
    for (int m = 0; m < kExactMeshes; ++m) {
        const ExactMesh& mesh = exactFrame.meshes[m];
        if (!mesh.drawn) continue;
        std::snprintf(writer.groupId, sizeof writer.groupId, "%s", mesh.groupId);
        writer.colour = mesh.shadowFill;
        openMeshGroup(writer);
        for (; next < sequence.size(); ++next) {
            const size_t g = sequence[next];
            const FaceRecord& first = records[size_t(groups[g].first)];
            if (first.mesh != m) break;
            const int begin = groups[g].second, end = groupEnd[g];
            if (end - begin == 1) {
                writePieces(writer, work.visible[size_t(order[size_t(begin)])], first.colour);
                continue;
            }
            clipper.Clear();
            for (int i = begin; i < end; ++i)
                clipper.AddPaths(work.visible[size_t(order[size_t(i)])], ClipperLib::ptSubject,
                                 true);
            clipper.Execute(ClipperLib::ctUnion, work.merged, ClipperLib::pftNonZero,
                            ClipperLib::pftNonZero);
            writePieces(writer, work.merged, first.colour);
        }
        endGroup(writer);
    }
    faceRecords.records.clear();
}
