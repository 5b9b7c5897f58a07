// face_order.cpp: the far-to-near order of a mesh's faces. One quicksort defines it; the
// frame's ordering reaches the same order in far less work when the order of the frame
// before already sorts the faces, or nearly does.
#include "anim/face_order.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/worker_pool.h"
#include "platform/parallel_passes.h"

namespace {

using KeyedFace = FaceSortKey;

// The most chunks a scan is shared out in: one per worker, and the pool has at most 256.
constexpr int kMaxChunks = 256;

KeyedFace* keyedScratch(FaceOrderScratch& scratch, size_t faces) {
    // Both scratch arrays grow at the first ordering of the largest mesh, so that no later
    // frame, whatever way through the ordering it takes, allocates.
    if (scratch.keyed.size() < faces) scratch.keyed.resize(faces);
    if (scratch.ties.size() < faces) scratch.ties.resize(faces);
    return scratch.keyed.data();
}

// The face at drawing position k of the last order, with its depth.
inline KeyedFace keyAt(const Mesh& mesh, size_t k) {
    const int32_t face = mesh.faceOrder[k];
    return KeyedFace{mesh.faceDepth[static_cast<size_t>(face)], face};
}

KeyedFace* gather(Mesh& mesh, FaceOrderScratch& scratch, size_t faces) {
    KeyedFace* a = keyedScratch(scratch, faces);
    for (size_t k = 0; k < faces; ++k) a[k] = keyAt(mesh, k);
    return a;
}

// What one chunk of the last order, keyed, says of its keys: whether all are numbers, whether
// each is at least the one before it (the chunk's first compared with the last of the chunk
// before), and how many equal the one before.
struct ChunkKeys {
    bool finite, rising;
    int32_t ties;
};

struct ScanPass {
    Mesh* mesh;
    KeyedFace* a;
    int32_t* ties;
    ChunkKeys* chunks;
};

// Gathers a chunk's keys and scans them; ties[k] is left with the equal neighbours from
// the chunk's first up to k, to which the counts of the chunks before are added where needed.
void gatherChunk(void* context, int chunk, size_t first, size_t end) {
    const ScanPass& pass = *static_cast<const ScanPass*>(context);
    const Mesh& mesh = *pass.mesh;
    KeyedFace* a = pass.a;
    int32_t* tiesUpTo = pass.ties;
    bool finite = true, rising = true;
    int32_t ties = 0;
    float before = first > 0 ? keyAt(mesh, first - 1).key : 0.0f;
    for (size_t k = first; k < end; ++k) {
        a[k] = keyAt(mesh, k);
        const float key = a[k].key;
        finite = finite && key == key;
        if (k > 0) {
            rising = rising && before <= key;
            ties += before == key;
        }
        tiesUpTo[k] = ties;
        before = key;
    }
    pass.chunks[chunk] = ChunkKeys{finite, rising, ties};
}

// One partition step of the quicksort that defines the order: middle pivot, both scans
// stopping at keys equal to it, equal keys swapped. Leaves lo..j and i..hi (j < i) to be
// sorted; the keys between them are in place. Only a[lo..hi] is read or written.
inline void partitionRange(KeyedFace* a, int lo, int hi, int& iOut, int& jOut) {
    const float pivot = a[lo + (hi - lo) / 2].key;
    int i = lo, j = hi;
    while (i <= j) {
        // The bounds keep both scans inside the range even when keys are NaN and
        // every comparison fails.
        while (i < hi && a[i].key < pivot) ++i;
        while (j > lo && a[j].key > pivot) --j;
        if (i <= j) {
            const KeyedFace swap = a[i];
            a[i] = a[j];
            a[j] = swap;
            ++i;
            --j;
        }
    }
    iOut = i;
    jOut = j;
}

// The quicksort that defines the order.
void quicksort(KeyedFace* a, int lo, int hi) {
    while (hi > lo) {
        int i, j;
        partitionRange(a, lo, hi, i, j);
        // The two parts are disjoint, so the order in which they are finished does not
        // change the result; recursing into the smaller one keeps the stack depth
        // logarithmic on any input.
        if (j - lo < hi - i) {
            if (lo < j) quicksort(a, lo, j);
            if (i >= hi) return;
            lo = i;
        } else {
            if (i < hi) quicksort(a, i, hi);
            if (lo >= j) return;
            hi = j;
        }
    }
}

// The same quicksort shared out to the workers of one pass. Each partition step is the
// serial one, and the two parts it leaves are disjoint and sorted by the same steps whoever
// takes them, so the order is exactly the serial quicksort's. A worker keeps one part and
// puts the other on a shared stack; ranges of at most kSerialRange faces it sorts alone.
constexpr int kSerialRange = 4096;
// Ranges on the stack are disjoint and each longer than kSerialRange, so this many hold every
// part of a mesh of up to four million faces; past that, a worker finding the stack full
// sorts the part itself.
constexpr int kPendingRanges = 1024;

struct FaceRange {
    int lo, hi;
};

struct SharedSort {
    KeyedFace* a;
    std::mutex lock;
    FaceRange pending[kPendingRanges]; // under lock
    int stacked = 0;                   // under lock
    // Ranges on the stack or being sorted; no range can appear once it reaches 0, as only
    // a worker holding one puts more.
    std::atomic<int> outstanding{0};
    std::atomic<int> waiting{0}; // ranges on the stack, read by idle workers without the lock
};

bool putRange(SharedSort& s, int lo, int hi) {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.stacked == kPendingRanges) return false;
    s.outstanding.fetch_add(1, std::memory_order_relaxed);
    s.pending[s.stacked++] = FaceRange{lo, hi};
    s.waiting.store(s.stacked, std::memory_order_relaxed);
    return true;
}

bool takeRange(SharedSort& s, FaceRange& range) {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.stacked == 0) return false;
    range = s.pending[--s.stacked];
    s.waiting.store(s.stacked, std::memory_order_relaxed);
    return true;
}

void sortSharedRange(SharedSort& s, int lo, int hi) {
    KeyedFace* a = s.a;
    while (hi - lo >= kSerialRange) {
        int i, j;
        partitionRange(a, lo, hi, i, j);
        // The larger part goes to the stack for an idle worker; the smaller is kept.
        int keepLo = lo, keepHi = j, giveLo = i, giveHi = hi;
        if (j - lo >= hi - i) {
            keepLo = i;
            keepHi = hi;
            giveLo = lo;
            giveHi = j;
        }
        if (giveHi - giveLo < kSerialRange || !putRange(s, giveLo, giveHi))
            quicksort(a, giveLo, giveHi);
        lo = keepLo;
        hi = keepHi;
    }
    quicksort(a, lo, hi);
}

void sortWorker(void* context, int) {
    SharedSort& s = *static_cast<SharedSort*>(context);
    for (;;) {
        FaceRange range;
        if (s.waiting.load(std::memory_order_relaxed) > 0 && takeRange(s, range)) {
            sortSharedRange(s, range.lo, range.hi);
            s.outstanding.fetch_sub(1, std::memory_order_release);
            continue;
        }
        if (s.outstanding.load(std::memory_order_acquire) == 0) return;
        // The first steps of a large mesh are one worker's: the others wait for a part.
        std::this_thread::yield();
    }
}

// a[0..hi] sorted as quicksort(a, 0, hi) sorts it, on the pool for a mesh of many faces.
void sortKeyed(KeyedFace* a, int hi) {
    const size_t faces = static_cast<size_t>(hi) + 1;
    if (chunksFor(faces) <= 1) {
        quicksort(a, 0, hi);
        return;
    }
    int workers = rowBandWorkers();
    const int most = static_cast<int>(faces / kSerialRange);
    if (workers > most) workers = most;
    if (workers > kMostWorkers) workers = kMostWorkers;
    SharedSort s;
    s.a = a;
    s.pending[0] = FaceRange{0, hi};
    s.stacked = 1;
    s.outstanding.store(1, std::memory_order_relaxed);
    s.waiting.store(1, std::memory_order_relaxed);
    runRowBands(workers, &sortWorker, &s);
}

// The quicksort's work on keys that already rise (no NaN): its scans stop on the run of keys
// equal to the pivot, around the middle, and swap that run end for end; nothing else moves.
// A range whose keys rise strictly is left as it is, so only ranges holding equal
// neighbours (ties[hi] - ties[lo] of them) are visited. The ranges and runs are exactly the
// quicksort's.
void settleSorted(KeyedFace* a, const int32_t* ties, int lo, int hi) {
    while (hi > lo) {
        if (ties[hi] - ties[lo] == 0) return;
        const int mid = lo + (hi - lo) / 2;
        const float pivot = a[mid].key;
        int first = mid, last = mid;
        while (first > lo && a[first - 1].key == pivot) --first;
        while (last < hi && a[last + 1].key == pivot) ++last;
        for (int x = first, y = last; x < y; ++x, --y) {
            const KeyedFace swap = a[x];
            a[x] = a[y];
            a[y] = swap;
        }
        // Where the scans end: past the middle of the run.
        const int length = last - first + 1;
        int i, j;
        if (length % 2 == 0) {
            i = first + length / 2;
            j = i - 1;
        } else {
            i = first + length / 2 + 1;
            j = i - 2;
        }
        if (j - lo < hi - i) {
            if (lo < j) settleSorted(a, ties, lo, j);
            if (i >= hi) return;
            lo = i;
        } else {
            if (i < hi) settleSorted(a, ties, i, hi);
            if (lo >= j) return;
            hi = j;
        }
    }
}

// Sorts by insertion, giving up once more than movesPerFace moves a face would be needed in
// all, or, checked as it goes, once the moves made are past twice that share of the faces
// seen (and a little): a mesh turning more than a little has faces out of place all over and
// would use up the whole budget before giving up. With no two keys equal there is only one
// sorted order, the quicksort's as much as any.
bool insertionSort(KeyedFace* a, size_t faces, size_t movesPerFace) {
    const size_t budget = movesPerFace * faces, slack = movesPerFace * (faces / 8);
    size_t moves = 0;
    for (size_t k = 1; k < faces; ++k) {
        if ((k & 255) == 0 && moves > 2 * movesPerFace * k + slack) return false;
        const KeyedFace item = a[k];
        size_t at = k;
        while (at > 0 && a[at - 1].key > item.key) {
            a[at] = a[at - 1];
            --at;
            if (++moves > budget) return false;
        }
        a[at] = item;
    }
    return true;
}

struct KeyPass {
    Mesh* mesh;
    KeyedFace* a;
};

// The keys gathered again in the last order, a chunk of them.
void gatherKeysChunk(void* context, int, size_t first, size_t end) {
    const KeyPass& pass = *static_cast<const KeyPass*>(context);
    for (size_t k = first; k < end; ++k) pass.a[k] = keyAt(*pass.mesh, k);
}

void scatterChunk(void* context, int, size_t first, size_t end) {
    const KeyPass& pass = *static_cast<const KeyPass*>(context);
    for (size_t k = first; k < end; ++k) pass.mesh->faceOrder[k] = pass.a[k].face;
}

} // namespace

void sortFaces(Mesh& mesh, int lo, int hi) {
    const int last = static_cast<int>(mesh.faceOrder.size()) - 1;
    if (lo < 0) lo = 0;
    if (hi > last) hi = last;
    if (hi <= lo) return;
    const size_t faces = static_cast<size_t>(hi) + 1;
    FaceOrderScratch scratch;
    KeyedFace* a = gather(mesh, scratch, faces);
    quicksort(a, lo, hi);
    for (int k = lo; k <= hi; ++k) mesh.faceOrder[static_cast<size_t>(k)] = a[k].face;
}

void orderFaces(Mesh& mesh, FaceOrderScratch& scratch, size_t faces) {
    if (faces > mesh.faceOrder.size()) faces = mesh.faceOrder.size();
    if (faces < 2) return;
    // The keys gathered in the last order and scanned, in chunks on the pool for a large mesh:
    // each chunk reads only the order and the depths, and writes only its own keys.
    KeyedFace* a = keyedScratch(scratch, faces);
    int chunks = chunksFor(faces);
    if (chunks > kMaxChunks) chunks = kMaxChunks;
    ChunkKeys scanned[kMaxChunks];
    ScanPass pass{&mesh, a, scratch.ties.data(), scanned};
    runChunks(faces, chunks, &gatherChunk, &pass);
    bool rising = true, finite = true;
    int32_t tieCount = 0;
    for (int c = 0; c < chunks; ++c) {
        finite = finite && scanned[c].finite;
        rising = rising && scanned[c].rising;
        tieCount += scanned[c].ties;
    }
    const int hi = static_cast<int>(faces) - 1;
    if (rising && finite) {
        if (tieCount == 0) return; // rising strictly: the order stays
        // ties[k]: how many of the keys up to k equal the one before them; each chunk counted
        // from its own first.
        int32_t* ties = scratch.ties.data();
        int32_t before = 0;
        for (int c = 1; c < chunks; ++c) {
            before += scanned[c - 1].ties;
            size_t first, end;
            chunkRange(faces, c, chunks, first, end);
            for (size_t k = first; k < end; ++k) ties[k] += before;
        }
        settleSorted(a, ties, 0, hi);
    } else if (!finite || tieCount > 0) {
        // A NaN, or two equal keys side by side already: insertion could not give the
        // quicksort's order.
        sortKeyed(a, hi);
    } else {
        // A few faces out of place: insertion is quick, and exact unless two keys are equal.
        bool exact = insertionSort(a, faces, 8);
        for (size_t k = 1; exact && k < faces; ++k) exact = a[k - 1].key != a[k].key;
        if (!exact) {
            KeyPass again{&mesh, a};
            runChunks(faces, chunks, &gatherKeysChunk, &again);
            sortKeyed(a, hi);
        }
    }
    KeyPass out{&mesh, a};
    runChunks(faces, chunks, &scatterChunk, &out);
}
