// row_bands.h: the frame's row bands, drawn by the process's worker pool
// (platform/worker_pool.h), each band by the next worker free, and the chunks of per-vertex
// and per-face passes shared out to the same workers.
#pragma once

#include <cstddef>
#include <cstdint>

// A band is this many lines. Of n owners of lines, owner w owns the bands w, w + n, w + 2n, ...;
// a frame's pass has as many owners as the frame has bands, so that each band is drawn apart.
constexpr int kRowBandShift = 3;

// The owner of no line: a state that walks the faces for the export it writes and draws
// nothing.
constexpr int kNoRowBand = -1;

// The number of workers a frame is drawn with: the pool's count (poolWorkers: -j, else
// QMV_THREADS, else every core).
int rowBandWorkers();
// Sets the count for the frames that follow (qmvector-render's -j); counts below 1 give 1.
// The pool starts more workers when a pass needs them and leaves the others idle. Not while
// another thread is drawing.
void setRowBandWorkers(int count);

// Whether owner `band` of `bands` draws frame line `line`.
inline bool ownsLine(int band, int bands, int line) {
    return bands <= 1 || ((line >> kRowBandShift) % bands) == band;
}

// Whether owner `band` of `bands` owns any of the lines first .. last.
inline bool ownsAnyLine(int band, int bands, int first, int last) {
    if (bands <= 1) return true;
    if (last < first) return false;
    const int firstBand = first >> kRowBandShift, lastBand = last >> kRowBandShift;
    if (lastBand - firstBand + 1 >= bands) return true;
    for (int b = firstBand; b <= lastBand; ++b)
        if (((b % bands) + bands) % bands == band) return true;
    return false;
}

// The workers of `bands` that own one of the bands first .. last or one of the bands
// otherFirst .. otherLast (a range with last < first holds none): false, calling nothing, when
// either range spans `bands` bands or more, so that every worker owns one; else true, having
// called reached(w) once for each such worker, the first range's in band order, then the
// other's not already called.
template <class Reached>
inline bool bandWorkersOf(int bands, int first, int last, int otherFirst, int otherLast,
                          Reached&& reached) {
    if (bands <= 1) return last < first && otherLast < otherFirst;
    if ((last >= first && last - first + 1 >= bands) ||
        (otherLast >= otherFirst && otherLast - otherFirst + 1 >= bands))
        return false;
    // Fewer bands than workers: the bands of one range are dealt to workers all different.
    for (int b = first; b <= last; ++b) reached(((b % bands) + bands) % bands);
    for (int b = otherFirst; b <= otherLast; ++b) {
        const int w = ((b % bands) + bands) % bands;
        if (last < first || !ownsAnyLine(w, bands, first << kRowBandShift, last << kRowBandShift))
            reached(w);
    }
    return true;
}

// Runs job(context, w) for w = 0 .. count - 1 (count at most kMostWorkers, as rowBandWorkers
// gives), w = 0 on the calling thread and the others on the pool's workers (runOnWorkers).
void runRowBands(int count, void (*job)(void* context, int band), void* context);

// Elements of a chunk of a per-vertex or per-face pass, at the least: such a pass is light
// work, and starting a pass and waiting for its last worker (microseconds while the workers
// watch for it, far longer on a busy machine) costs more than fewer elements take; a mesh of
// fewer stays on the calling thread.
constexpr size_t kMinChunkElements = 2048;

// How many contiguous chunks a pass over count elements is shared out in: one per worker, but
// never a chunk of fewer than kMinChunkElements, so small meshes stay on the calling thread.
int chunksFor(size_t count);

// Chunk `chunk` of `chunks` of count elements: [first, end), in order, together all of them.
inline void chunkRange(size_t count, int chunk, int chunks, size_t& first, size_t& end) {
    first = count * static_cast<size_t>(chunk) / static_cast<size_t>(chunks);
    end = count * (static_cast<size_t>(chunk) + 1) / static_cast<size_t>(chunks);
}

// Runs job(context, chunk, first, end) for each of `chunks` chunks of [0, count) (as
// chunksFor gives them), on the pool as runRowBands does, or on the calling thread for one.
void runChunks(size_t count, int chunks,
               void (*job)(void* context, int chunk, size_t first, size_t end), void* context);
