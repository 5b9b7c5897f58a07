// input_state.h: the key table by Windows virtual-key code, the mouse position and the left
// button, as every window layer keeps them for the commands to poll.
#pragma once

struct InputState {
    int keys[256]; // 0 up, 1 just pressed, 2 held (a press arrived while it was down)
    int mouseX;
    int mouseY;
    int buttonDown;
};

extern InputState inputState;

void resetInput();
// A key goes down: 1, or 2 when it is already down. Codes outside 0..255 are ignored.
void pressKey(int virtualKey);
void releaseKey(int virtualKey);
// A button released outside the window reports nothing; leaving the rectangle
// (0, 0)-(width, height) lets go of it instead.
void releaseButtonOutside(int width, int height);
