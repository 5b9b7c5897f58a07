// exact_internal.h: what the stages of the exact form share: the integer plane of the cuts,
// the screen grid, the sharing out of work, and each stage's entry points.
#pragma once

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/parallel_passes.h"
#include "raster/face_record.h"
#include "exact/exact_export.h"

namespace exactform {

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
// How far, in pixels, a piece runs under the pieces written after it: farther than the
// diagonal of a pixel, so that a pixel an earlier piece reaches is covered whole by it
// wherever later pieces cover the rest, and no background shows through their joint.
constexpr double kUnderlap = 1.5;
// The records' corners are the renderers' positions, shifted by half a pixel; the walk draws
// pixel (px, py) where its sample at (px + 1, py) of them lies inside. The file puts the square
// of that pixel at (px, py) to (px + 1, py + 1), its centre on the sample: half a pixel left
// and half a pixel down of the records' plane, in grid units.
constexpr double kFileShiftX = -0.5 * kScale, kFileShiftY = 0.5 * kScale;
// Side in pixels of the cells of the screen grid that finds which triangles can overlap.
constexpr int kCellSize = 16;
// Side in pixels of the finer cells the search for a face's occluders walks: the faces of
// dense models cover a pixel or two, and a coarse cell holds hundreds of them.
constexpr int kSearchCellSize = 4;
// Search cells a face may cover and still be entered in each of them: a larger one is held in
// a list of its own.
constexpr int kLargeFaceCells = 64;
// Shadow triangles united at a time before their unions are united.
constexpr size_t kUnionBatch = 32;
// Two planes of 1/z closer than this share of their value are the same plane: the frame's
// interpolation cannot tell them apart either, and the earlier drawn one keeps the pixel.
constexpr double kSamePlane = 2.0e-6;
// Faces a worker takes at a time from the hidden-surface pass: few enough that the workers
// finish together, however unevenly the cuts fall over the frame.
constexpr int kFaceChunk = 64;

inline cInt toGrid(double v) {
    v = v < -kFarOff ? -kFarOff : (v > kFarOff ? kFarOff : v);
    return static_cast<cInt>(std::llround(v * kScale));
}

// The cells of the grid a box covers, held to the grid.
struct CellRange {
    int x0, y0, x1, y1;
};

// The cells of the grid a box covers, held to the grid.
CellRange cellsOf(const FaceRecord& r, int columns, int rows, int size = kCellSize);
// The face records over each cell, in drawing order, and over each finer search cell by
// group rank (exact_records.cpp).
void buildGrid(ExactExport& x, const std::vector<FaceRecord>& records, int columns, int rows);
// A record's triangle and box in grid units, the triangle turning the library's positive way.
void placeOnGrid(const FaceRecord& r, Path& scratch, ExactCorners& out);
Path trianglePath(const ExactCorners& c);
// Whether p is the triangle c.
bool isTrianglePath(const Path& p, const ExactCorners& c);
// Nearly equal colours of the triangles of one face become the face's colour.
void harmoniseFaces(std::vector<FaceRecord>& records);
// The face records grouped by mesh and colour, the groups in the order of the file.
void assignGroups(ExactExport& x, const std::vector<FaceRecord>& records);
// The workers an export shares its passes out to, each with its scratch, made once.
int exactWorkers(ExactExport& x);

// The share of the export's work the hidden-surface pass takes, about, and the shadows'.
constexpr double kHiddenShare = 0.6, kShadowShare = 0.15;

// Tells the owner the share of the export's work done.
inline void exactProgress(ExactExport& x, double done) {
    if (x.progress) x.progress(x.progressUser, done);
}

// The part of the convex polygon (px, py) where d, an affine function given at its corners,
// is negative (exact_visibility.cpp).
Path nearerSide(const double* px, const double* py, const double* d, int n);
// The part of occluder g that lies nearer than face f, as a convex polygon in grid units.
Path hiddenPart(const FaceRecord& f, const FaceRecord& g, const ExactCorners& gc, bool gEarlier);
// Each face record less what faces written before it hide of it, into x.visible.
void hideSurfaces(ExactExport& x, const std::vector<FaceRecord>& records, int columns, int rows);

// A colour under a shadow of shadowColour (exact_shadows.cpp).
uint32_t darkened(const ExactFrame& frame, uint32_t colour, uint32_t shadowColour);
// The visible shadow of mesh m, cut along what lies under it, into its pieces and their text.
void layOutShadow(ExactExport& x, const std::vector<FaceRecord>& records, int m, int columns,
                  int rows);

// A box of paths, and whether two boxes overlap (exact_pieces.cpp).
Bounds boundsOf(const Paths& paths);
bool overlaps(const Bounds& a, const Bounds& b);
// One cut by the worker's clipper, whose buffers stay from one cut to the next.
void clip(ClipperLib::Clipper& c, ClipperLib::ClipType type, const Paths& a, const Paths& b,
          Paths& out);
// Group g's regions merged into one.
void uniteGroup(ExactExport& x, ExactWorker& w, size_t g);
// Each group's region less what the shadow of an earlier mesh covers, and its text.
void finishGroups(ExactExport& x, const std::vector<FaceRecord>& records);

// Each piece of the file, in its order, grown under the pieces written after it, as the text
// of its path element.
void writePieces(ExactExport& x, int columns, int rows);

// Six lower-case hex digits, red first (exact_writing.cpp).
void appendColour(std::string& s, uint32_t colour);
// One path element of pieces of one colour, as text into s (nothing where no contour is left).
void piecesText(ExactWorker& w, std::string& s, const Paths& pieces, uint32_t colour,
                bool inherited);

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
                // The polygon library and the containers throw when memory runs out: that is
                // told to the export, which then stops, instead of ending the program.
                if (j.x->outOfMemory.load(std::memory_order_relaxed)) return;
                try {
                    for (size_t i = begin; i < end; ++i) (*j.item)(worker, i);
                } catch (const std::bad_alloc&) {
                    j.x->outOfMemory.store(1);
                    return;
                }
            }
        },
        &job);
}

} // namespace exactform
