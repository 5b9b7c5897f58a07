// render_stop_signals.cpp: interrupt, termination and hang-up held back while qmvector-render
// works; it asks for them between its steps, removes its files and then lets the signal end it.
#include "render/render_stop_signals.h"

#include <signal.h>

#include <cstdlib>
#include <initializer_list>

namespace {

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void holdStopSignals() {
    const sigset_t set = stopSet();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

int pendingStopSignal() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return 0;
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        if (sigismember(&pending, s) == 1) return s;
    return 0;
}

void endBySignal(int s) {
    // The default action, then the signal let through: the parent sees the process killed by
    // it, as a shell's loop expects of an interrupted command.
    signal(s, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, s);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    raise(s);
    std::_Exit(128 + s);
}
