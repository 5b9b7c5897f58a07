// window_sdl.cpp: the window layer of qmvector on SDL2: one fixed-size window showing the
// frame 1:1, the key table by Windows virtual-key code, the mouse, the clock and the quit keys.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/help.h"
#include "platform/input_state.h"
#include "platform/report.h"
#include "platform/resources.h"
#include "platform/window.h"

namespace {

struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int videoStarted = 0;
    int width = 0;
    int height = 0;
    // Both keys of a pair map onto one code; the code stays held while either is down.
    bool leftShift = false, rightShift = false;
    bool leftCtrl = false, rightCtrl = false;
    bool cursorHidden = false;
    // A tap, down and up between two frames, would never be seen by the commands, which
    // poll once a frame: its release is held back until the next poll. Per key: it went
    // down in this poll; its release waits.
    bool downThisPoll[256] = {};
    bool releaseLatched[256] = {};
    bool buttonDownThisPoll = false;
    bool buttonReleaseLatched = false;
};

SdlWindow state;

const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

// The Windows virtual-key code the commands poll for an SDL key, or 0 for keys they ignore.
// Letters go by the key's symbol, so the label on the key counts, not its position.
int virtualKeyOf(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (sym - SDLK_0);
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return kVkF1 + (sym - SDLK_F1);
    switch (sym) {
    case SDLK_LEFT:
        return kVkLeft;
    case SDLK_UP:
        return kVkUp;
    case SDLK_RIGHT:
        return kVkRight;
    case SDLK_DOWN:
        return kVkDown;
    case SDLK_PAGEUP:
        return kVkPrior;
    case SDLK_PAGEDOWN:
        return kVkNext;
    case SDLK_TAB:
        return kVkTab;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return kVkShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return kVkControl;
    case SDLK_CAPSLOCK:
        return kVkCapital;
    case SDLK_COMMA:
        return kVkComma;
    case SDLK_PERIOD:
        return kVkPeriod;
    case SDLK_LEFTBRACKET:
        return kVkLeftBracket;
    case SDLK_RIGHTBRACKET:
        return kVkRightBracket;
    case SDLK_ESCAPE:
        return kVkEscape;
    default:
        return 0;
    }
}

void setSide(SDL_Keycode sym, bool down) {
    if (sym == SDLK_LSHIFT) state.leftShift = down;
    if (sym == SDLK_RSHIFT) state.rightShift = down;
    if (sym == SDLK_LCTRL) state.leftCtrl = down;
    if (sym == SDLK_RCTRL) state.rightCtrl = down;
}

// SHIFT, CTRL and CAPS LOCK qualify other keys while they are held; they keep their state
// as the events give it.
bool isModifier(int vk) {
    return vk == kVkShift || vk == kVkControl || vk == kVkCapital;
}

void keyDown(SDL_Keycode sym) {
    const int vk = virtualKeyOf(sym);
    if (vk == 0) return;
    setSide(sym, true);
    pressKey(vk);
    // Pressed again before its held-back release: it is simply down.
    state.releaseLatched[vk] = false;
    state.downThisPoll[vk] = true;
    if (vk == kVkEscape) quitProcess(0);
}

void keyUp(SDL_Keycode sym) {
    const int vk = virtualKeyOf(sym);
    if (vk == 0) return;
    setSide(sym, false);
    if (vk == kVkShift && (state.leftShift || state.rightShift)) return;
    if (vk == kVkControl && (state.leftCtrl || state.rightCtrl)) return;
    if (state.downThisPoll[vk] && !isModifier(vk)) {
        state.releaseLatched[vk] = true;
        return;
    }
    releaseKey(vk);
}

void buttonDown() {
    inputState.buttonDown = 1;
    state.buttonReleaseLatched = false;
    state.buttonDownThisPoll = true;
}

void buttonUp() {
    if (state.buttonDownThisPoll) {
        state.buttonReleaseLatched = true;
        return;
    }
    inputState.buttonDown = 0;
}

// The releases held back at the last poll happen now, before this poll's events: the
// commands saw each tap down for one frame.
void beginPoll() {
    for (int vk = 0; vk < 256; ++vk) {
        if (state.releaseLatched[vk]) releaseKey(vk);
        state.releaseLatched[vk] = false;
        state.downThisPoll[vk] = false;
    }
    if (state.buttonReleaseLatched) inputState.buttonDown = 0;
    state.buttonReleaseLatched = false;
    state.buttonDownThisPoll = false;
}

// The character x typed in the window ends the program; an upper-case X does not. UTF-8
// continuation bytes are never 'x', so a byte scan finds exactly the typed x characters.
bool typedQuit(const char* text) {
    for (const char* p = text; *p; ++p)
        if (*p == 'x') return true;
    return false;
}

void handleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        quitProcess(0);
    case SDL_KEYDOWN:
        keyDown(e.key.keysym.sym);
        break;
    case SDL_KEYUP:
        keyUp(e.key.keysym.sym);
        break;
    case SDL_TEXTINPUT:
        if (typedQuit(e.text.text)) quitProcess(0);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) buttonDown();
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) buttonUp();
        break;
    case SDL_MOUSEMOTION:
        // The arrow comes back as soon as the mouse moves with no drag under way.
        if (state.cursorHidden && (e.motion.state & SDL_BUTTON_LMASK) == 0) {
            SDL_ShowCursor(SDL_ENABLE);
            state.cursorHidden = false;
        }
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) inputState.buttonDown = 0;
        break;
    default:
        break;
    }
}

// The built-in icon: Image rows run bottom-up, the surface's top-down.
void setWindowIcon() {
    Image* icon = loadResourceImage(kResIcon);
    if (!icon) return;
    if (icon->width > 0 && icon->height > 0 &&
        icon->pixels.size() == static_cast<size_t>(icon->width) * icon->height) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, icon->width, icon->height, 32,
                                                              SDL_PIXELFORMAT_RGB888);
        if (surface) {
            SDL_LockSurface(surface);
            for (int y = 0; y < icon->height; ++y) {
                uint32_t* row =
                    reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(surface->pixels) +
                                                static_cast<size_t>(y) * surface->pitch);
                const uint32_t* src =
                    icon->pixels.data() + static_cast<size_t>(icon->height - 1 - y) * icon->width;
                for (int x = 0; x < icon->width; ++x) row[x] = src[x] & 0x00FFFFFFu;
            }
            SDL_UnlockSurface(surface);
            SDL_SetWindowIcon(state.window, surface);
            SDL_FreeSurface(surface);
        }
    }
    delete icon;
}

} // namespace

// qmvector takes no arguments but --help and --version; anything else is refused rather
// than ignored.
int platformStart(int argc, char** argv) {
    const char* usage = "usage: qmvector [MODEL... [options]] (qmvector --help tells more)";
    // Models and their options are the viewer's to read; only --help and --version are here.
    bool helpOrVersion = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0 ||
            std::strcmp(argv[i], "--version") == 0)
            helpOrVersion = true;
    if (argc > 1 && !helpOrVersion) return kStartOnModels;
    int first = 0;
    switch (readViewerOptions(argc, argv, "qmvector", usage, first)) {
    case kViewerHelp:
        printHelp("Usage: qmvector\n  or:  qmvector MODEL... [options]\n"
                  "  or:  qmvector --help | --version\n",
                  "qmVector shows a 3D scene in a window, drawn by its own software renderer,\n"
                  "and on the key v writes the frame as an SVG drawing of flat-coloured\n"
                  "polygons with their shadows. Given models, it shows them instead, framed\n"
                  "and lit as qmvector-render frames them, as their files define them.\n",
                  "Options, with models only, as qmvector-render takes them:\n"
                  "  -m, --mode N          render mode 1 to 10 (7)\n"
                  "  -s, --size WxH        frame size, 320x240 to 8192x8192 (800x600)\n"
                  "      --view WHERE      front, back, left, right or top (none: yaw 30,\n"
                  "                        pitch 20)\n"
                  "      --up AXIS         the files' axis that points up: +x, -x, +y, -y, +z\n"
                  "                        or -z (+y)\n"
                  "      --turn X,Y,Z      turns every model about its own x, then y, then z\n"
                  "                        axis by degrees, before the framing (0,0,0)\n"
                  "\n"
                  "Keys: F1 in the window lists them; Esc, a typed x or the close box ends the\n"
                  "program.\n"
                  "\n"
                  "Exit status:\n"
                  "  0  the program was ended (close box, Esc or a typed x)\n"
                  "  1  start-up failed: no display, or the window could not be opened\n"
                  "  2  the command line is wrong\n");
        return 0;
    case kViewerVersion:
        printVersion("qmvector");
        return 0;
    case kViewerBadOption:
        return 2;
    default:
        break;
    }
    if (first < argc) {
        std::fprintf(stderr, "qmvector: unknown argument '%s' (qmvector --help tells more)\n",
                     quotedText(argv[first], 60).c_str());
        return 2;
    }
    return -1;
}

uint32_t clockMs() {
    const auto elapsed = std::chrono::steady_clock::now() - processStart;
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

int createAppWindow(const char* className, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 0;
    }
    state.videoStarted = 1;
    // Without a display SDL falls back to drivers that show nothing; a viewer that nobody
    // can see would run on for ever. Only a driver asked for by name is taken as it is.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!std::getenv("SDL_VIDEODRIVER") && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr, "qmvector: no display could be opened\n");
        shutdownWindow();
        return 0;
    }
    // A frame larger than the desktop still gets the size asked for, but the user is told
    // why part of the window, perhaps its close box, lies off the screen.
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && (width > desktop.w || height > desktop.h))
        std::fprintf(stderr,
                     "qmvector: the frame of %d x %d is larger than the desktop of %d x %d; "
                     "the window opens at the size asked for and reaches past the screen\n",
                     width, height, desktop.w, desktop.h);
    state.width = width;
    state.height = height;
    state.window = SDL_CreateWindow(className, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (!state.window) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        shutdownWindow();
        return 0;
    }
    state.renderer = SDL_CreateRenderer(state.window, -1, 0);
    if (state.renderer)
        state.texture = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!state.renderer || !state.texture) {
        std::fprintf(stderr, "SDL renderer failed: %s\n", SDL_GetError());
        shutdownWindow();
        return 0;
    }
    setWindowIcon();
    SDL_WarpMouseInWindow(state.window, width >> 1, height >> 1);
    SDL_DisableScreenSaver();
    SDL_StartTextInput();
    return 1;
}

int presentFrame(const uint32_t* frame) {
    if (!state.window) return 1;
    if (frame) {
        // The frame's own layout, 0x00RRGGBB rows top-down, is the texture's: no conversion.
        SDL_UpdateTexture(state.texture, nullptr, frame, state.width * 4);
        SDL_RenderCopy(state.renderer, state.texture, nullptr, nullptr);
        SDL_RenderPresent(state.renderer);
    }
    beginPoll();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);

    // Positions are taken relative to the client area; the commands use only their change.
    int cursorX = 0, cursorY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&cursorX, &cursorY);
    SDL_GetWindowPosition(state.window, &windowX, &windowY);
    inputState.mouseX = cursorX - windowX;
    inputState.mouseY = cursorY - windowY;
    // A button released outside the window sends nothing here; leaving lets go of it.
    releaseButtonOutside(state.width, state.height);
    SDL_Delay(8);
    return 1;
}

void hideCursor() {
    if (!state.window) return;
    SDL_ShowCursor(SDL_DISABLE);
    state.cursorHidden = true;
}

void shutdownWindow() {
    if (state.texture) SDL_DestroyTexture(state.texture);
    if (state.renderer) SDL_DestroyRenderer(state.renderer);
    if (state.window) SDL_DestroyWindow(state.window);
    state.texture = nullptr;
    state.renderer = nullptr;
    state.window = nullptr;
    if (state.videoStarted) {
        SDL_EnableScreenSaver();
        SDL_Quit();
        state.videoStarted = 0;
    }
}
