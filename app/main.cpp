// main.cpp: the program's entry point: the standard descriptors are made valid, the window
// layer starts, then the viewer runs.
#include <cstdio>
#include <memory>
#include <string>

#include "app/model_start.h"
#include "app/viewer.h"
#include "platform/standard_descriptors.h"
#include "platform/window.h"

int main(int argc, char** argv) {
    // Before anything is opened: a closed standard error would hand its number to the first
    // file opened, and the program's messages would be written into it.
    if (!ensureStandardDescriptors()) return 1;
    const int status = platformStart(argc, argv);
    if (status >= 0) return status;
    // Models on the command line open the window on them instead of config.txt's scene.
    ModelStart models;
    const bool onModels = status == kStartOnModels;
    std::string error;
    if (onModels && !parseModelStart(argc, argv, models, error)) {
        std::fprintf(stderr,
                     "qmvector: %s\nusage: qmvector [MODEL... [options]] (qmvector --help tells "
                     "more)\n",
                     error.c_str());
        return 2;
    }
    // The viewer's state lives as long as the process: the frame loop never returns.
    const std::unique_ptr<ViewerState> state(new ViewerState());
    return runViewer(*state, onModels ? &models : nullptr);
}
