// held_files.cpp: a fixed table of the hidden paths, written by the run and read by an
// async-signal-safe handler that unlinks them and then lets the signal end the process.
#include "platform/held_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

constexpr int kSlots = 4096;
constexpr size_t kSlotBytes = 1024;
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A slot's path is written whole before its mark is set, and its mark cleared before the path
// is touched again: the handler reads only marked slots. The pages of unused slots are never
// touched.
char gPaths[kSlots][kSlotBytes];
std::atomic<int> gMarked[kSlots];
std::atomic<int> gHighest{0}; // slots at and above it were never used
std::atomic<int> gHeld{0};
struct sigaction gPrevious[3];
// Holds and releases, from any thread (two worlds of the library writing at once), take turns;
// the handler takes no lock. A series is held and released in order: each search starts where
// the last one ended.
std::mutex gTurn;
int gNextFree = 0;
int gNextRelease = 0;

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the marks");

int signalIndex(int sig) {
    for (int i = 0; i < 3; ++i)
        if (kSignals[i] == sig) return i;
    return -1;
}

void removeHeld(int sig, siginfo_t* info, void* context) {
    const int highest = gHighest.load();
    for (int i = 0; i < highest; ++i)
        if (gMarked[i].load()) unlink(gPaths[i]);
    const int at = signalIndex(sig);
    const struct sigaction& previous = gPrevious[at < 0 ? 0 : at];
    // The program's own handler, as it would have run without this one.
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(sig, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
        previous.sa_handler != nullptr) {
        previous.sa_handler(sig);
        return;
    }
    // Otherwise the default action: the process ends by the signal, as its parent expects.
    signal(sig, SIG_DFL);
    raise(sig);
}

// Set at each hold where the handler in place is not this one: a handler the program set
// since then is kept as the one to run after the files go.
void install() {
    for (int i = 0; i < 3; ++i) {
        struct sigaction previous;
        if (sigaction(kSignals[i], nullptr, &previous) != 0) continue;
        if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction == removeHeld) continue;
        gPrevious[i] = previous;
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = removeHeld;
        // SA_NODEFER: the signal raised again in the handler ends the process at once.
        action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, nullptr);
    }
}

} // namespace

int holdFile(const char* path) {
    if (!path) return 0;
    const size_t n = std::strlen(path);
    if (n >= kSlotBytes) return 0;
    const std::lock_guard<std::mutex> turn(gTurn);
    install();
    for (int k = 0; k < kSlots; ++k) {
        const int i = (gNextFree + k) % kSlots;
        if (gMarked[i].load()) continue;
        std::memcpy(gPaths[i], path, n + 1);
        gMarked[i].store(1);
        if (i >= gHighest.load()) gHighest.store(i + 1);
        gHeld.fetch_add(1);
        gNextFree = (i + 1) % kSlots;
        return 1;
    }
    return 0;
}

void releaseFile(const char* path) {
    if (!path) return;
    const std::lock_guard<std::mutex> turn(gTurn);
    const int highest = gHighest.load();
    for (int k = 0; k < highest; ++k) {
        const int i = (gNextRelease + k) % highest;
        if (!gMarked[i].load() || std::strcmp(gPaths[i], path) != 0) continue;
        gMarked[i].store(0);
        gHeld.fetch_sub(1);
        gNextRelease = (i + 1) % highest;
        return;
    }
}

int heldFileCount() {
    return gHeld.load();
}
