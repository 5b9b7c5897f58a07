// window_script.cpp: the window layer of qmvector-script: no window; keys, mouse and time come
// from a script checked whole before start-up, and presented frames can be written as PNG.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"
#include "platform/help.h"
#include "platform/input_state.h"
#include "platform/png_writer.h"
#include "platform/report.h"
#include "platform/script_layer.h"
#include "platform/window.h"

namespace {

constexpr int kDefaultStepMs = 20;
constexpr long kMaxScriptBytes = 16L << 20;
// Faulty lines reported one by one; the rest are counted in one more line.
constexpr int kMaxReportedFaults = 20;
// Bytes of a word that a message quotes.
constexpr size_t kQuotedBytes = 60;

struct ScriptWindow {
    Script script;
    int loaded = 0;      // a script was installed; its end ends the program
    size_t next = 0;     // index of the next command to carry out
    long framesLeft = 0; // frames still to run of the last `frames N`
    uint32_t clock = 0;  // virtual milliseconds
    int stepMs = kDefaultStepMs;
    int created = 0;
    int width = 0;
    int height = 0;
    const uint32_t* lastFrame = nullptr; // the frame presented last; none before the first
    std::vector<unsigned char> shotRows; // RGB bytes of a shot, sized once for the window
    std::string shotBytes;               // the PNG file of a shot
};

ScriptWindow window;

// A word of the script as a message quotes it, between single quotes.
std::string quote(const std::string& word) {
    return "'" + quotedText(word, kQuotedBytes) + "'";
}

// A shot that failed leaves no cut picture: the plain file written is removed when the path
// still names it, and emptied when it was reached through a link; a device or a pipe is left.
void dropCutShot(const std::string& path, const struct stat& written) {
    if (!S_ISREG(written.st_mode)) return;
    const std::string host = hostPath(path.c_str());
    struct stat now;
    if (lstat(host.c_str(), &now) == 0 && now.st_dev == written.st_dev &&
        now.st_ino == written.st_ino) {
        unlink(host.c_str());
        return;
    }
    const int fd = open(host.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (fstat(fd, &now) == 0 && now.st_dev == written.st_dev && now.st_ino == written.st_ino)
        static_cast<void>(ftruncate(fd, 0));
    close(fd);
}

// Writes the frame presented last (black before the first) as 24-bit RGB, row 0 at the top;
// 0 with reason set when the file cannot be written.
int writeShot(const std::string& path, std::string& reason) {
    if (!encodeFramePng(window.lastFrame, window.width, window.height, window.shotRows,
                        window.shotBytes, reason))
        return 0;
    FILE* f = openFile(path.c_str(), "wb");
    if (!f) {
        reason = std::strerror(errno);
        return 0;
    }
    reason = "";
    int ok = 1;
    // A failed write is told in the system's words (a full disk).
    if (std::fwrite(window.shotBytes.data(), 1, window.shotBytes.size(), f) !=
            window.shotBytes.size() ||
        std::fflush(f) != 0) {
        reason = std::strerror(errno);
        ok = 0;
    }
    struct stat written;
    const bool known = fstat(fileno(f), &written) == 0;
    if (std::fclose(f) != 0 && ok) {
        reason = std::strerror(errno);
        ok = 0;
    }
    if (!ok && known) dropCutShot(path, written);
    return ok ? 1 : 0;
}

// A position outside the rectangle (0,0)-(width,height) lets go of the button, as leaving
// the window does.
void refreshMouse() {
    releaseButtonOutside(window.width, window.height);
}

// Carries out commands until a `frames N` line; the end of the script ends the program.
void runCommands() {
    if (!window.loaded) return;
    while (window.next < window.script.commands.size()) {
        const ScriptCommand& c = window.script.commands[window.next++];
        switch (c.op) {
        case kOpPress:
            for (int vk : c.values) {
                scriptPressKey(vk);
                if (vk == kVkEscape) quitProcess(0);
            }
            break;
        case kOpRelease:
            for (int vk : c.values) scriptReleaseKey(vk);
            break;
        case kOpType:
            if (c.values[0] == 'x') quitProcess(0);
            break;
        case kOpMouse:
            inputState.mouseX = c.values[0];
            inputState.mouseY = c.values[1];
            break;
        case kOpButton:
            inputState.buttonDown = c.values[0];
            break;
        case kOpFrames:
            window.framesLeft = c.values[0];
            return;
        case kOpStep:
            window.stepMs = c.values[0];
            break;
        case kOpShot: {
            std::string reason;
            if (!writeShot(c.file, reason)) {
                std::fprintf(stderr, "%s:%d: cannot write the shot file %s: %s\n",
                             window.script.name.c_str(), c.line, quote(c.file).c_str(),
                             reason.c_str());
                quitProcess(3);
            }
            break;
        }
        case kOpStats:
            runStatsHook();
            break;
        case kOpQuit:
            quitProcess(0);
        }
    }
    quitProcess(0);
}

// The commands, the clock and the mouse refresh that follow the window's creation and
// every presented frame; the commands come first so that input and a new step given before
// `frames N` hold from the first of those frames on.
void afterFrame() {
    if (window.framesLeft > 0) window.framesLeft -= 1;
    if (window.framesLeft == 0) runCommands();
    window.clock += static_cast<uint32_t>(window.stepMs);
    refreshMouse();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t end = line.find('#');
    if (end == std::string::npos) end = line.size();
    size_t i = 0;
    while (i < end) {
        while (i < end && isBlank(line[i])) ++i;
        const size_t start = i;
        while (i < end && !isBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

enum NumberResult { kNumberBad, kNumberOutOfRange, kNumberOk };

// A decimal integer, optionally negative, within lo..hi.
NumberResult parseInteger(const std::string& word, long lo, long hi, long& value) {
    size_t i = 0;
    const bool negative = !word.empty() && word[0] == '-';
    if (negative) i = 1;
    if (i == word.size()) return kNumberBad;
    long v = 0;
    bool huge = false;
    for (; i < word.size(); ++i) {
        const char c = word[i];
        if (c < '0' || c > '9') return kNumberBad;
        if (!huge) v = v * 10 + (c - '0');
        if (v > 1000000000L) huge = true;
    }
    if (negative) v = -v;
    if (huge || v < lo || v > hi) return kNumberOutOfRange;
    value = v;
    return kNumberOk;
}

std::string upper(const std::string& word) {
    std::string u = word;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

struct NamedKey {
    const char* name;
    int code;
};

constexpr NamedKey kKeyNames[] = {
    {"TAB", 9},      {"SHIFT", 16},     {"CTRL", 17},      {"CAPSLOCK", 20}, {"ESC", 27},
    {"PGUP", 33},    {"PGDN", 34},      {"LEFT", 37},      {"UP", 38},       {"RIGHT", 39},
    {"DOWN", 40},    {"F1", 112},       {"F2", 113},       {"F12", 123},     {"COMMA", 188},
    {"PERIOD", 190}, {"LBRACKET", 219}, {"RBRACKET", 221},
};

} // namespace

int keyCodeFromName(const std::string& word) {
    long code = 0;
    if (parseInteger(word, 1, 255, code) == kNumberOk) return static_cast<int>(code);
    const std::string u = upper(word);
    if (u.size() == 1 && u[0] >= 'A' && u[0] <= 'Z') return u[0];
    for (const NamedKey& k : kKeyNames)
        if (u == k.name) return k.code;
    return 0;
}

namespace {

// Reads the words of one line into c; false with message set when the line is faulty.
bool parseLine(const std::vector<std::string>& words, ScriptCommand& c, std::string& message) {
    const std::string& verb = words[0];
    const size_t argc = words.size() - 1;
    auto fail = [&](const std::string& text) {
        message = text;
        return false;
    };
    auto countMessage = [&](size_t n) {
        if (n == 0) return quote(verb) + " takes no arguments";
        if (n == 1) return quote(verb) + " takes 1 argument";
        return quote(verb) + " takes " + std::to_string(n) + " arguments";
    };
    // Reads word as a number within lo..hi into the command's values.
    auto number = [&](const std::string& word, long lo, long hi) {
        long v = 0;
        const NumberResult r = parseInteger(word, lo, hi, v);
        if (r == kNumberBad) return fail("bad number " + quote(word));
        if (r == kNumberOutOfRange)
            return fail("number " + quote(word) + " out of range (" + std::to_string(lo) + " to " +
                        std::to_string(hi) + ")");
        c.values.push_back(static_cast<int>(v));
        return true;
    };

    if (verb == "press" || verb == "release") {
        c.op = verb == "press" ? kOpPress : kOpRelease;
        if (argc == 0) return fail(quote(verb) + " takes at least one key");
        for (size_t i = 1; i < words.size(); ++i) {
            const int code = keyCodeFromName(words[i]);
            long unused = 0;
            if (code == 0 && parseInteger(words[i], 1, 255, unused) == kNumberOutOfRange)
                return fail("key code " + quote(words[i]) + " out of range (1 to 255)");
            if (code == 0) return fail("unknown key name " + quote(words[i]));
            c.values.push_back(code);
        }
    } else if (verb == "type") {
        c.op = kOpType;
        if (argc != 1) return fail(countMessage(1));
        const std::string& ch = words[1];
        if (ch.size() != 1 || ch[0] < 0x21 || ch[0] > 0x7e)
            return fail("'type' needs one printable character, not " + quote(ch));
        c.values.push_back(ch[0]);
    } else if (verb == "mouse") {
        c.op = kOpMouse;
        if (argc != 2) return fail(countMessage(2));
        if (!number(words[1], -kMaxMouseCoordinate, kMaxMouseCoordinate)) return false;
        if (!number(words[2], -kMaxMouseCoordinate, kMaxMouseCoordinate)) return false;
    } else if (verb == "button") {
        c.op = kOpButton;
        if (argc != 1) return fail(countMessage(1));
        if (words[1] == "down")
            c.values.push_back(1);
        else if (words[1] == "up")
            c.values.push_back(0);
        else
            return fail("'button' needs down or up, not " + quote(words[1]));
    } else if (verb == "frames") {
        c.op = kOpFrames;
        if (argc != 1) return fail(countMessage(1));
        if (!number(words[1], 1, kMaxFrames)) return false;
    } else if (verb == "step") {
        c.op = kOpStep;
        if (argc != 1) return fail(countMessage(1));
        if (!number(words[1], 1, kMaxStepMs)) return false;
    } else if (verb == "shot") {
        c.op = kOpShot;
        if (argc != 1) return fail(countMessage(1));
        c.file = words[1];
    } else if (verb == "stats" || verb == "quit") {
        c.op = verb == "stats" ? kOpStats : kOpQuit;
        if (argc != 0) return fail(countMessage(0));
    } else {
        return fail("unknown command " + quote(verb));
    }
    return true;
}

} // namespace

int parseScript(const char* name, const std::string& text, Script& script, std::string& error) {
    script.name = name ? name : "";
    script.commands.clear();
    error.clear();
    int faults = 0;
    int lineNumber = 0;
    // A byte-order mark, as editors on some systems write it, is no part of the first line.
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < text.size()) {
        // LF, CR LF and CR each end a line.
        size_t eol = text.find_first_of("\r\n", pos);
        if (eol == std::string::npos) eol = text.size();
        const std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (eol < text.size() && text[eol] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
        ++lineNumber;
        const std::vector<std::string> words = splitWords(line);
        if (words.empty()) continue;

        ScriptCommand c;
        c.line = lineNumber;
        std::string message;
        if (parseLine(words, c, message)) {
            script.commands.push_back(std::move(c));
            continue;
        }
        if (++faults > kMaxReportedFaults) continue;
        if (!error.empty()) error += '\n';
        error += script.name + ":" + std::to_string(lineNumber) + ": " + message;
    }
    if (faults == 0) return 1;
    if (faults > kMaxReportedFaults) {
        const int more = faults - kMaxReportedFaults;
        error += "\n" + script.name + ": " + std::to_string(more) + " more faulty line" +
                 (more == 1 ? "" : "s");
    }
    script.commands.clear();
    return 0;
}

int loadScriptFile(const char* path, Script& script, std::string& error) {
    script.name = path ? path : "";
    script.commands.clear();
    // "-" is standard input, as for GNU tools; any other name is opened as it is: a script
    // may come from a pipe.
    const bool standardInput = path && std::strcmp(path, "-") == 0;
    FILE* f = standardInput ? stdin : path ? openFile(path, "rb") : nullptr;
    if (!f) {
        error = script.name + ": " + std::strerror(path ? errno : ENOENT);
        return 0;
    }
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        text.append(chunk, got);
        if (static_cast<long>(text.size()) > kMaxScriptBytes) break;
    }
    const bool failed = std::ferror(f) != 0;
    const int readError = errno;
    if (!standardInput) std::fclose(f);
    if (failed) {
        error = script.name + ": " + std::strerror(readError);
        return 0;
    }
    if (static_cast<long>(text.size()) > kMaxScriptBytes) {
        error = script.name + ": larger than 16 MiB, the most a script may be";
        return 0;
    }
    return parseScript(path, text, script, error);
}

void installScript(const Script& script) {
    window.script = script;
    window.loaded = 1;
    window.next = 0;
    window.framesLeft = 0;
    window.clock = 0;
    window.stepMs = kDefaultStepMs;
    window.created = 0;
    window.width = 0;
    window.height = 0;
    resetInput();
    window.lastFrame = nullptr;
}

int writeShotFile(const char* path, std::string& reason) {
    return writeShot(path ? path : "", reason);
}

void scriptPressKey(int virtualKey) {
    pressKey(virtualKey);
}

void scriptReleaseKey(int virtualKey) {
    releaseKey(virtualKey);
}

int platformStart(int argc, char** argv) {
    const char* usage = "usage: qmvector-script SCRIPT (qmvector-script --help tells more)";
    int first = 0;
    switch (readViewerOptions(argc, argv, "qmvector-script", usage, first)) {
    case kViewerHelp:
        printHelp("Usage: qmvector-script SCRIPT\n  or:  qmvector-script --help | --version\n",
                  "qmvector-script runs the qmVector viewer as qmvector does, but without a\n"
                  "window: keys, mouse and a virtual clock come from SCRIPT, and any frame can\n"
                  "be written as a PNG file. Start-up, frames, standard output and SVG files\n"
                  "are those of qmvector.\n",
                  "Script: one command a line; # starts a comment; at most 16 MiB.\n"
                  "  press KEY ...    holds the keys down; KEY is a name (SHIFT, CTRL, TAB, ESC,\n"
                  "                   PERIOD, F1, ...), a letter, or a code 1 to 255\n"
                  "  release KEY ...  lets the keys go\n"
                  "  type C           types the character C\n"
                  "  mouse X Y        moves the mouse to X, Y, each from -1000000 to 1000000\n"
                  "  button down      presses the mouse button\n"
                  "  button up        lets the mouse button go\n"
                  "  frames N         runs N frames\n"
                  "  step MS          makes a frame last MS milliseconds (20)\n"
                  "  shot FILE        writes the last frame as a PNG picture\n"
                  "  stats            writes a line about each mesh\n"
                  "  quit             ends the program\n"
                  "SCRIPT - reads the script from standard input; -- before SCRIPT lets its name\n"
                  "start with '-'.\n"
                  "\n"
                  "Exit status:\n"
                  "  0  the program ended normally (end of script, quit, type x, press ESC)\n"
                  "  1  the viewer's start-up failed\n"
                  "  2  the script cannot be read or is not valid; every faulty line is\n"
                  "     reported on standard error as SCRIPT:LINE: message\n"
                  "  3  a shot file could not be written\n");
        return 0;
    case kViewerVersion:
        printVersion("qmvector-script");
        return 0;
    case kViewerBadOption:
        return 2;
    default:
        break;
    }
    if (argc - first != 1) {
        std::fprintf(stderr, "%s\n", usage);
        return 2;
    }
    Script script;
    std::string error;
    if (!loadScriptFile(argv[first], script, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    installScript(script);
    return -1;
}

uint32_t clockMs() {
    return window.clock;
}

int createAppWindow(const char* className, int width, int height) {
    (void)className;
    window.created = 1;
    window.width = width > 0 ? width : 0;
    window.height = height > 0 ? height : 0;
    window.lastFrame = nullptr;
    afterFrame();
    return 1;
}

int presentFrame(const uint32_t* frame) {
    if (!window.created) return 1;
    window.lastFrame = frame;
    afterFrame();
    return 1;
}

void hideCursor() {}

void shutdownWindow() {
    window.created = 0;
    window.lastFrame = nullptr;
}
