// render_progress.cpp: a line that counts a long run's frames or models and gives the time
// left, rewritten in place on a terminal, absent when standard error is piped.
#include "render/render_progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

// Estimates the time left from the average pace since the start and redraws one line on standard
// error. A start call must come first, as it resets the state and takes the start time; the show
// calls then return early until enough time has passed, and the end call erases the line. The
// steady clock keeps changes of the system time out of the estimate.
double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void startProgress(Progress& progress, int total, const char* unit, bool enabled) {
    progress = Progress{};
    progress.enabled = enabled && total > 1 && isatty(2) == 1;
    progress.total = total;
    progress.unit = unit;
    progress.start = nowSeconds();
}

void showProgress(Progress& progress, int done) {
    if (!progress.enabled || done <= 0) return;
    const double now = nowSeconds(), elapsed = now - progress.start;
    if (elapsed < kProgressAfterSeconds) return;
    // Redraws are held 0.2 s apart, but the final count passes at once.
    if (progress.shown && now - progress.lastShown < 0.2 && done < progress.total) return;
    // With 50 of 200 done in 10 s, 10 / 50 * 150 gives 30 s.
    const double left = elapsed / done * (progress.total - done);
    std::fprintf(stderr, "\rqmvector-render: %s %d of %d, about %.0f s left\033[K", progress.unit,
                 done, progress.total, left);
    std::fflush(stderr);
    progress.shown = true;
    progress.lastShown = now;
}

void startShare(Progress& progress, const char* unit, bool enabled) {
    // The total of 2 only passes the test for more than one step; showShare does not read it.
    startProgress(progress, 2, unit, enabled);
}

void showShare(Progress& progress, double done) {
    // Written as a negation so that NaN is turned away too.
    if (!progress.enabled || !(done > 0)) return;
    const double now = nowSeconds(), elapsed = now - progress.start;
    if (elapsed < kProgressAfterSeconds) return;
    if (progress.shown && now - progress.lastShown < 0.2 && done < 1) return;
    const double left = elapsed / done * (1 - done);
    std::fprintf(stderr, "\rqmvector-render: %s, %.0f %% done, about %.0f s left\033[K",
                 progress.unit, 100 * done, left);
    std::fflush(stderr);
    progress.shown = true;
    progress.lastShown = now;
}

void endProgress(Progress& progress) {
    if (!progress.shown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progress.shown = false;
}
