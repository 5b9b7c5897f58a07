// row_bands.h: the frame's row bands, each drawn apart by the next worker free of the pool's
// passes (platform/parallel_passes.h): which lines a band owns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/parallel_passes.h"

// A band is this many lines. Of n owners of lines, owner w owns the bands w, w + n, w + 2n, ...;
// a frame's pass has as many owners as the frame has bands, so that each band is drawn apart.
constexpr int kRowBandShift = 3;

// The owner of no line: a state that walks the faces for the export it writes and draws
// nothing.
constexpr int kNoRowBand = -1;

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
