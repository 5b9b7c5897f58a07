// parallel_passes.h: passes shared out to the process's worker pool (worker_pool.h): a part a
// worker, each part taken by the next worker free, and the chunks of per-vertex and per-face
// passes.
#pragma once

#include <cstddef>

// The number of workers a frame is drawn with: the pool's count (poolWorkers: -j, else
// QMV_THREADS, else every core).
int rowBandWorkers();
// Sets the count for the frames that follow (qmvector-render's -j); counts below 1 give 1.
// The pool starts more workers when a pass needs them and leaves the others idle. Not while
// another thread is drawing.
void setRowBandWorkers(int count);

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
