// face_order.cpp: the far-to-near order of a mesh's faces. One quicksort defines it; the
// frame's ordering reaches the same order in far less work when the order of the frame
// before already sorts the faces, or nearly does.
#include "anim/face_order.h"

#include <cstdint>
#include <vector>

#include "raster/row_bands.h"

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

KeyedFace* gather(Mesh& mesh, FaceOrderScratch& scratch, size_t faces) {
    KeyedFace* a = keyedScratch(scratch, faces);
    for (size_t k = 0; k < faces; ++k) {
        const int32_t face = mesh.faceOrder[k];
        a[k] = KeyedFace{mesh.faceDepth[static_cast<size_t>(face)], face};
    }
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

float keyBefore(const Mesh& mesh, size_t k) {
    return mesh.faceDepth[static_cast<size_t>(mesh.faceOrder[k - 1])];
}

// Gathers a chunk's keys and scans them; ties[k] is left with the equal neighbours from
// the chunk's first up to k, to which the counts of the chunks before are added where needed.
void gatherChunk(void* context, int chunk, size_t first, size_t end) {
    const ScanPass& pass = *static_cast<const ScanPass*>(context);
    const Mesh& mesh = *pass.mesh;
    KeyedFace* a = pass.a;
    int32_t* tiesUpTo = pass.ties;
    bool finite = true, rising = true;
    int32_t ties = 0;
    float before = first > 0 ? keyBefore(mesh, first) : 0.0f;
    for (size_t k = first; k < end; ++k) {
        const int32_t face = mesh.faceOrder[k];
        const float key = mesh.faceDepth[static_cast<size_t>(face)];
        a[k] = KeyedFace{key, face};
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

void scatter(Mesh& mesh, const KeyedFace* a, size_t faces) {
    for (size_t k = 0; k < faces; ++k) mesh.faceOrder[k] = a[k].face;
}

// The quicksort that defines the order: middle pivot, both scans stopping at keys equal to
// it, equal keys swapped.
void quicksort(KeyedFace* a, int lo, int hi) {
    while (hi > lo) {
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

// Sorts by insertion, giving up once more than budget moves would be needed. With no two
// keys equal there is only one sorted order, the quicksort's as much as any.
bool insertionSort(KeyedFace* a, size_t faces, size_t budget) {
    size_t moves = 0;
    for (size_t k = 1; k < faces; ++k) {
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
    if (!finite) {
        quicksort(a, 0, hi);
    } else if (rising) {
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
    } else {
        // A few faces out of place: insertion is quick, and exact unless two keys are equal.
        bool exact = insertionSort(a, faces, 8 * faces);
        for (size_t k = 1; exact && k < faces; ++k) exact = a[k - 1].key != a[k].key;
        if (!exact) {
            a = gather(mesh, scratch, faces);
            quicksort(a, 0, hi);
        }
    }
    scatter(mesh, a, faces);
}
