// parallel_passes.cpp: a pass's parts and the chunks of per-vertex and per-face passes,
// shared out to the process's worker pool.
#include "platform/parallel_passes.h"

#include "platform/worker_pool.h"

// Splits a pass over many elements into contiguous chunks and runs them on the worker pool.
// chunksFor picks the count, and runChunks hands each worker its range through runChunk.
int rowBandWorkers() {
    return poolWorkers();
}

void setRowBandWorkers(int count) {
    setPoolWorkers(count);
}

void runRowBands(int count, void (*job)(void* context, int band), void* context) {
    runOnWorkers(count, job, context);
}

int chunksFor(size_t count) {
    const size_t most = count / kMinChunkElements;
    const int workers = rowBandWorkers();
    if (most <= 1 || workers <= 1) return 1;
    // With 8 workers, 5000 elements give 5000 / 2048 = 2 chunks, and 100000 give 8.
    return most < static_cast<size_t>(workers) ? static_cast<int>(most) : workers;
}

namespace {

struct ChunkPass {
    void (*job)(void*, int, size_t, size_t);
    void* context;
    size_t count;
    int chunks;
};

void runChunk(void* context, int chunk) {
    const ChunkPass& pass = *static_cast<const ChunkPass*>(context);
    size_t first, end;
    chunkRange(pass.count, chunk, pass.chunks, first, end);
    pass.job(pass.context, chunk, first, end);
}

} // namespace

void runChunks(size_t count, int chunks,
               void (*job)(void* context, int chunk, size_t first, size_t end), void* context) {
    if (chunks <= 1) {
        job(context, 0, 0, count);
        return;
    }
    // pass sits on this stack frame and the workers read it by pointer, so runRowBands must not
    // return before the last chunk is done.
    ChunkPass pass{job, context, count, chunks};
    runRowBands(chunks, &runChunk, &pass);
}
