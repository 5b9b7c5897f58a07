// script_layer.h: the script of qmvector-script: its commands, the reader that checks a whole
// script before anything runs, the key names, and the entry points the layer's commands use.
#pragma once

#include <string>
#include <vector>

enum ScriptOp {
    kOpPress,
    kOpRelease,
    kOpType,
    kOpMouse,
    kOpButton,
    kOpFrames,
    kOpStep,
    kOpShot,
    kOpStats,
    kOpQuit,
};

// Bounds of the numbers a script may give.
constexpr int kMaxFrames = 1000000;
constexpr int kMaxStepMs = 10000;
// Mouse positions are kept well inside int32 so that the commands' frame-to-frame
// differences can never overflow.
constexpr int kMaxMouseCoordinate = 1000000;

struct ScriptCommand {
    int op = kOpQuit;
    int line = 0;            // line number in the script, counted from 1
    std::vector<int> values; // key codes; the typed character; X Y; 1 down / 0 up; N; MS
    std::string file;        // the file of `shot`
};

struct Script {
    std::string name; // the script path as given; every message starts with it
    std::vector<ScriptCommand> commands;
};

// The virtual-key code of a key word: a name (case-insensitive), a letter or a decimal code
// from 1 to 255; 0 when the word is none of these.
int keyCodeFromName(const std::string& word);

// Reads and checks a whole script. Returns 1 with script filled, or 0 with error set to the
// first fault as "NAME:LINE: message".
int parseScript(const char* name, const std::string& text, Script& script, std::string& error);

// Reads the script file at path and checks it; 0 with error set when it cannot be read or is
// not valid.
int loadScriptFile(const char* path, Script& script, std::string& error);

// Makes script the one the layer carries out from the next createAppWindow on, with the layer
// state fresh: clock 0, step 20, every key up, mouse at (0, 0), button up, no frame yet.
void installScript(const Script& script);

// What `press` and `release` do to one key-table entry (the Esc quit is the command's own).
void scriptPressKey(int virtualKey);
void scriptReleaseKey(int virtualKey);

// Writes the frame presented last as `shot` does (24-bit RGB PNG); 0 with reason set when the
// file cannot be written. For programs that drive the layer without a script.
int writeShotFile(const char* path, std::string& reason);
