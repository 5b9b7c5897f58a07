// main.cpp: the program's entry point: the standard descriptors are made valid, the window
// layer starts, then the viewer runs.
#include <memory>

#include "app/viewer.h"
#include "platform/standard_descriptors.h"
#include "platform/window.h"

int main(int argc, char** argv) {
    // Before anything is opened: a closed standard error would hand its number to the first
    // file opened, and the program's messages would be written into it.
    if (!ensureStandardDescriptors()) return 1;
    const int status = platformStart(argc, argv);
    if (status >= 0) return status;
    // The viewer's state lives as long as the process: the frame loop never returns.
    const std::unique_ptr<ViewerState> state(new ViewerState());
    return runViewer(*state);
}
