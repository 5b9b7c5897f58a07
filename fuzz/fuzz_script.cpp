// fuzz_script.cpp: libFuzzer target of the script reader of qmvector-script; every input is
// read and checked as a script file. Nothing of the script is carried out.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_scratch.h"
#include "platform/script_layer.h"

namespace {

bool inRange(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// The layer carries out an accepted script without further checks: each command must hold
// exactly the values it reads, within their bounds.
void checkCommand(const ScriptCommand& c) {
    const std::vector<int>& v = c.values;
    switch (c.op) {
    case kOpPress:
    case kOpRelease:
        fuzz::require(!v.empty(), "key command without keys");
        for (int key : v) fuzz::require(inRange(key, 1, 255), "key code out of range");
        break;
    case kOpType:
        fuzz::require(v.size() == 1 && inRange(v[0], 0x21, 0x7e), "typed character");
        break;
    case kOpMouse:
        fuzz::require(v.size() == 2 && inRange(v[0], -kMaxMouseCoordinate, kMaxMouseCoordinate) &&
                          inRange(v[1], -kMaxMouseCoordinate, kMaxMouseCoordinate),
                      "mouse position");
        break;
    case kOpButton:
        fuzz::require(v.size() == 1 && (v[0] == 0 || v[0] == 1), "button state");
        break;
    case kOpFrames:
        fuzz::require(v.size() == 1 && inRange(v[0], 1, kMaxFrames), "frame count");
        break;
    case kOpStep:
        fuzz::require(v.size() == 1 && inRange(v[0], 1, kMaxStepMs), "clock step");
        break;
    case kOpShot:
        fuzz::require(!c.file.empty(), "shot without file");
        break;
    case kOpStats:
    case kOpQuit:
        break;
    default:
        fuzz::require(false, "unknown command kept");
    }
    fuzz::require(c.line >= 1, "line number");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startTarget("script", "script reader");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratchDir() + "/script.txt";
    if (!fuzz::writeInput(path, data, size)) return 0;
    Script script;
    std::string error;
    if (loadScriptFile(path.c_str(), script, error)) {
        fuzz::require(error.empty(), "accepted with a message");
        for (const ScriptCommand& c : script.commands) checkCommand(c);
    } else {
        fuzz::require(script.commands.empty(), "refused script keeps commands");
        // One line per faulty line, at most 20, then one that counts the rest: each names
        // the script, and the text they quote is plain ASCII on its line.
        size_t lines = 0;
        for (size_t at = 0; at <= error.size(); ++lines) {
            size_t end = error.find('\n', at);
            if (end == std::string::npos) end = error.size();
            fuzz::require(error.compare(at, path.size(), path) == 0,
                          "message does not name the script");
            at = end + 1;
        }
        fuzz::require(lines >= 1 && lines <= 21, "message line count");
        for (char c : error)
            fuzz::require(c == '\n' || (c >= 0x20 && c < 0x7f), "message not plain text");
    }
    return 0;
}
