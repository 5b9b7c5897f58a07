// main.cpp: the program's entry point: the window layer starts, then the viewer runs.
#include "app/viewer.h"
#include "platform/window.h"

int main(int argc, char** argv) {
    const int status = platformStart(argc, argv);
    if (status >= 0) return status;
    return runViewer();
}
