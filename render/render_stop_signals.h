// render_stop_signals.h: the signals that ask qmvector-render to stop (interrupt, termination,
// hang-up) wait until the program is at a point where it can remove what it made, then end it.
#pragma once

// Holds the signals back from now on.
void holdStopSignals();
// The signal waiting, or 0.
int pendingStopSignal();
// Ends the process by the signal, as it would have ended had it not been held back.
[[noreturn]] void endBySignal(int signal);
