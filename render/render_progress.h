// render_progress.h: the progress line of a long qmvector-render run, on standard error and
// only when that is a terminal.
#pragma once

struct Progress {
    bool enabled = false;
    bool shown = false;
    int total = 0;
    const char* unit = "";
    double start = 0;
    double lastShown = 0;
};

// A run shows its progress once it has taken this long.
constexpr double kProgressAfterSeconds = 1.0;

// Starts counting total steps named unit ("frame", "model"); with enabled false, or when
// standard error is no terminal, nothing is ever written.
void startProgress(Progress& progress, int total, const char* unit, bool enabled);
// done steps are finished: after the first second, rewrites the line "qmvector-render: frame
// 12 of 2000, about 20 s left" a few times a second.
void showProgress(Progress& progress, int done);
// Starts timing one long step named unit ("drawing"), shown by its share done.
void startShare(Progress& progress, const char* unit, bool enabled);
// The share done of one long step (a frame's exact drawing): after the first second, rewrites
// the line "qmvector-render: drawing, 40 % done, about 3 s left" a few times a second.
void showShare(Progress& progress, double done);
// Clears the line, when one was written.
void endProgress(Progress& progress);
