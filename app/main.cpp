// main.cpp: the program's entry point: the window layer starts, then the viewer runs.
#include <memory>

#include "app/viewer.h"
#include "platform/window.h"

int main(int argc, char** argv) {
    const int status = platformStart(argc, argv);
    if (status >= 0) return status;
    // The viewer's state lives as long as the process: the frame loop never returns.
    const std::unique_ptr<ViewerState> state(new ViewerState());
    return runViewer(*state);
}
