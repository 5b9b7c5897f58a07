// quit.cpp: what every window layer does alike when the program ends on a quit, and the
// hooks through which the viewer takes part (completing an export, printing mesh records).
#include <cstdio>
#include <cstdlib>

#include "platform/window.h"

namespace {

void (*quitHook)(void*) = nullptr;
void* quitUser = nullptr;
void (*statsHook)(void*) = nullptr;
void* statsUser = nullptr;

} // namespace

void setQuitHook(void (*hook)(void* user), void* user) {
    quitHook = hook;
    quitUser = user;
}

void setStatsHook(void (*hook)(void* user), void* user) {
    statsHook = hook;
    statsUser = user;
}

void runStatsHook() {
    if (statsHook) statsHook(statsUser);
}

void quitProcess(int status) {
    // The hook runs once, even if something it calls ends the process again.
    void (*hook)(void*) = quitHook;
    quitHook = nullptr;
    if (hook) hook(quitUser);
    shutdownWindow();
    std::fflush(stdout);
    std::exit(status);
}
