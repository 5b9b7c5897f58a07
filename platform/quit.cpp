// quit.cpp: what every window layer does alike when the program ends on a quit, and the
// hooks through which the viewer takes part (completing an export, printing mesh records).
#include <cstdio>
#include <cstdlib>

#include "platform/window.h"

namespace {

void (*quitHook)() = nullptr;
void (*statsHook)() = nullptr;

} // namespace

void setQuitHook(void (*hook)()) {
    quitHook = hook;
}

void setStatsHook(void (*hook)()) {
    statsHook = hook;
}

void runStatsHook() {
    if (statsHook) statsHook();
}

void quitProcess(int status) {
    // The hook runs once, even if something it calls ends the process again.
    void (*hook)() = quitHook;
    quitHook = nullptr;
    if (hook) hook();
    shutdownWindow();
    std::fflush(stdout);
    std::exit(status);
}
