// input_state.cpp: the input the commands poll, shared by both window layers.
#include "platform/input_state.h"

#include <cstring>

#include "platform/window.h"

// Static storage starts zeroed, so keys and button read as up even before resetInput.
InputState inputState;

void resetInput() {
    // Zero is the resting value of each field: key up, button up, mouse at (0, 0).
    std::memset(&inputState, 0, sizeof inputState);
}

void pressKey(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return;
    int& k = inputState.keys[virtualKey];
    // Repeated presses give 0, 1, 2, 2. Reading the state does not change it, so a 1 stays until
    // another press or a release.
    k = k > 0 ? 2 : 1;
}

void releaseKey(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return;
    inputState.keys[virtualKey] = 0;
}

void releaseButtonOutside(int width, int height) {
    const InputState& in = inputState;
    // The edges count as inside: with width 640, x = 640 keeps the button down and 641 lets go.
    if (in.mouseX < 0 || in.mouseX > width || in.mouseY < 0 || in.mouseY > height)
        inputState.buttonDown = 0;
}

int keyState(int virtualKey) {
    // A code outside the table reads as a key that is up.
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return inputState.keys[virtualKey];
}

int mouseX() {
    return inputState.mouseX;
}

int mouseY() {
    return inputState.mouseY;
}

int mouseButtonDown() {
    return inputState.buttonDown;
}
