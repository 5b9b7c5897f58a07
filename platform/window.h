// window.h: what the viewer needs of a window system: one fixed-size window, the frame
// shown in it, the key table by Windows virtual-key code, the mouse, the clock and the
// ways the process ends. Each program links one implementation: window_sdl.cpp for
// qmvector, window_script.cpp for qmvector-script.
#pragma once

#include <cstdint>

// Called by main before anything else. Returns -1 to go on with start-up, kStartOnModels to
// go on with the command line's models and options the viewer reads (qmvector MODEL...), or
// the exit status to end with at once (the scripted layer refuses a bad script with 2).
constexpr int kStartOnModels = -2;
int platformStart(int argc, char** argv);

// Run with user just before the process ends on a quit (close box, Esc, typed x, end of
// script).
void setQuitHook(void (*hook)(void* user), void* user);
// Prints the mesh records for the scripted layer's `stats` command.
void setStatsHook(void (*hook)(void* user), void* user);
void runStatsHook();

// Milliseconds since the process started (virtual in the scripted layer).
uint32_t clockMs();

int createAppWindow(const char* className, int width, int height);
int presentFrame(const uint32_t* frame);
int keyState(int virtualKey);
int mouseX();
int mouseY();
int mouseButtonDown();
void hideCursor();
void shutdownWindow();

// Ends the process as the quit keys do: quit hook, shutdownWindow, exit with status.
// Shared by both layers (platform/quit.cpp).
[[noreturn]] void quitProcess(int status);

// Windows virtual-key codes the commands poll.
enum VirtualKey {
    kVkTab = 9,
    kVkShift = 16,
    kVkControl = 17,
    kVkCapital = 20,
    kVkEscape = 27,
    kVkPrior = 33,
    kVkNext = 34,
    kVkLeft = 37,
    kVkUp = 38,
    kVkRight = 39,
    kVkDown = 40,
    kVkF1 = 112,
    kVkF2 = 113,
    kVkF12 = 123,
    kVkComma = 188,
    kVkPeriod = 190,
    kVkLeftBracket = 219,
    kVkRightBracket = 221,
};
