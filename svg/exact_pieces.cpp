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

} // namespace exactform
