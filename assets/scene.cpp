// scene.cpp: the scene file reader, a one-letter keyword scanner run over the file twice.
#include "assets/scene.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/report.h"

namespace {

// The reader's diagnostic lines go to the diagnostics stream; a program that wants none of them
// drops that stream (platform/report.h), so the reader itself always writes them.
constexpr bool kSceneVerbose = true;

// An object's type word is kept in this many bytes, terminator included; a longer word is
// cut off. The rest of a keyword's line and a mesh file name are kept whole.
constexpr int kWordSize = 64;
// Lines reported as skipped, before one line says how many more there were.
constexpr int kMaxSkippedReports = 20;
// Characters of a skipped line that its message quotes.
constexpr size_t kQuotedLine = 60;

// What pass 2 did with each line, by line number.
enum LineUse : uint8_t {
    kLineUnused = 0,    // no keyword acted on it
    kLineTaken,         // a keyword read it
    kLineBeforeObject,  // an object's value before the first g line
    kLineNotMesh,       // an m line of an object that is not a mesh
    kLineDroppedObject, // a line of an object beyond those a scene holds (reported already)
};

__attribute__((format(printf, 1, 2))) void info(const char* format, ...) {
    if (!kSceneVerbose) return;
    va_list args;
    va_start(args, format);
    diagnosticV(format, args);
    va_end(args);
}

// The file read one byte at a time up to the size it had when it was opened, with the
// number of the line each byte is on: LF, CR LF and CR each end one line.
struct ByteSource {
    FILE* file;
    long size;
    long pos;
    long line = 1;
    int previous = -1; // the byte read last
    long lineBefore = 1;
    int previousBefore = -1;
};

// The next byte, or -1 at the size taken at the start or when a read yields no byte.
int nextByte(ByteSource& src) {
    if (src.pos >= src.size) return -1;
    const int c = std::fgetc(src.file);
    if (c == EOF) return -1;
    ++src.pos;
    src.lineBefore = src.line;
    src.previousBefore = src.previous;
    if (src.previous == '\n' || (src.previous == '\r' && c != '\n')) ++src.line;
    src.previous = c;
    return c;
}

// Puts back the byte just read.
void putBack(ByteSource& src, int c) {
    if (c < 0) return;
    if (std::ungetc(c, src.file) == EOF) return;
    --src.pos;
    src.line = src.lineBefore;
    src.previous = src.previousBefore;
}

void rewindSource(ByteSource& src) {
    std::fseek(src.file, 0, SEEK_SET);
    src.pos = 0;
    src.line = 1;
    src.previous = -1;
}

inline bool isLineEnd(int c) {
    return c == '\n' || c == '\r';
}
inline bool isSpace(int c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Reads the rest of the current line, its line end included, into line (may be null). The
// text ends at a zero byte, as the values are read from it as from a C string.
void readRestOfLine(ByteSource& src, std::string* line) {
    if (line) line->clear();
    for (int c = nextByte(src); c >= 0 && !isLineEnd(c); c = nextByte(src)) {
        if (line) line->push_back(static_cast<char>(c));
    }
    if (line) line->resize(std::strlen(line->c_str()));
}

int scanFloat(const char*& p, float& out) {
    return scanSceneNumber(p, out);
}

int scanFloats(const char*& p, float* out, int count) {
    for (int i = 0; i < count; ++i) {
        if (!scanFloat(p, out[i])) return 0;
    }
    return 1;
}

// An octal integer with an optional sign, wrapped to 32 bits.
int scanOctal(const char*& p, int32_t& out) {
    const char* q = p;
    while (isSpace(*q)) ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = (*q++ == '-');
    if (*q < '0' || *q > '7') return 0;
    uint32_t v = 0;
    for (; *q >= '0' && *q <= '7'; ++q) v = v * 8u + static_cast<uint32_t>(*q - '0');
    if (negative) v = 0u - v;
    out = static_cast<int32_t>(v);
    p = q;
    return 1;
}

// A word up to the next blank, kept whole.
int scanWord(const char*& p, std::string& out) {
    while (isSpace(*p)) ++p;
    if (*p == '\0') return 0;
    const char* start = p;
    while (*p != '\0' && !isSpace(*p)) ++p;
    out.assign(start, static_cast<size_t>(p - start));
    return 1;
}

// Pass 1: every line that begins with g, after any characters other than blanks and #,
// counts one object.
int countObjects(ByteSource& src) {
    int count = 0;
    for (int c = nextByte(src); c >= 0; c = nextByte(src)) {
        if (isLineEnd(c)) continue;
        if (c == ' ' || c == '#') {
            readRestOfLine(src, nullptr);
        } else if (c == 'g') {
            if (count < INT_MAX) ++count;
            readRestOfLine(src, nullptr);
        }
    }
    return count;
}

// The object being read in pass 2.
struct ObjectState {
    int index;    // -1 before the first g line
    int vCount;   // v lines read for this object, counted up to 2
    int meshFlag; // some object so far was a mesh; never cleared
    char type[kWordSize];
};

// What pass 2 made of each line, for the report of the lines that gave nothing.
struct LineUses {
    std::vector<uint8_t> use; // by line number
    long zeroByteLine = 0;    // the line of the zero byte that ended the pass, 0 for none

    void mark(long line, LineUse how) {
        if (line < 1) return;
        if (use.size() <= static_cast<size_t>(line)) use.resize(static_cast<size_t>(line) + 1, 0);
        // A line that gave a value stays taken whatever else on it was passed over.
        uint8_t& u = use[static_cast<size_t>(line)];
        if (u != kLineTaken) u = how;
    }
    uint8_t of(long line) const {
        return static_cast<size_t>(line) < use.size() ? use[static_cast<size_t>(line)] : 0;
    }
};

// g: opens the next object with the type word from the rest of the line. The scanner goes
// on right after the word, so its line end or a comment is handled by the main loop.
void openObject(ByteSource& src, ObjectState& obj) {
    int c = nextByte(src);
    while (c > 0 && !isLineEnd(c) && isSpace(c)) c = nextByte(src);
    int n = 0;
    for (; c > 0 && !isSpace(c); c = nextByte(src)) {
        if (n < kWordSize - 1) obj.type[n++] = static_cast<char>(c);
    }
    obj.type[n] = '\0';
    putBack(src, c);

    if (obj.index < INT_MAX) ++obj.index;
    obj.vCount = 0;
    if (obj.index >= kMaxSceneObjects) {
        info("Scene info: object[%d] of type %s not stored, a scene holds at most %d objects\n",
             obj.index, obj.type, kMaxSceneObjects);
        return;
    }
    if (std::strncmp(obj.type, "mesh", 4) == 0) {
        obj.meshFlag = 1;
        info("Scene info: object[%d] of type %s\n", obj.index, obj.type);
    }
}

// p, s, t, v and m: values of the current object, read from the rest of their line. Returns
// what became of the line.
LineUse readObjectValues(int key, const char* line, Scene& scene, ObjectState& obj) {
    // Before the first object, and for objects beyond the stored ones, the line is dropped.
    if (obj.index < 0) return kLineBeforeObject;
    if (obj.index >= kMaxSceneObjects) return kLineDroppedObject;
    SceneObject& o = scene.objects[obj.index];
    const char* p = line;
    switch (key) {
    case 'p':
        scanFloat(p, o.scale);
        info("Scene info: %s[%d] p %f\n", obj.type, obj.index, o.scale);
        break;
    case 's':
        scanFloat(p, o.scale);
        info("Scene info: %s[%d] s %f\n", obj.type, obj.index, o.scale);
        break;
    case 't':
        if (scanFloat(p, o.scale)) scanFloat(p, o.secondValue);
        info("Scene info: %s[%d] t %f %f\n", obj.type, obj.index, o.scale, o.secondValue);
        break;
    case 'v': {
        // First the start position, then the start rotation; further lines are only shown.
        float extra[3] = {0.0f, 0.0f, 0.0f};
        float* dst = obj.vCount == 0 ? o.position : obj.vCount == 1 ? o.rotation : extra;
        scanFloats(p, dst, 3);
        if (obj.vCount < 2) ++obj.vCount;
        info("Scene info: %s[%d] v %f %f %f\n", obj.type, obj.index, dst[0], dst[1], dst[2]);
        break;
    }
    case 'm':
        if (!obj.meshFlag) return kLineNotMesh;
        if (scanWord(p, o.name) && scanFloat(p, o.scale)) scanFloat(p, o.shadowPlaneOffset);
        info("Scene info: %s[%d] name %s\n", obj.type, obj.index, o.name.c_str());
        info("Scene info: %s[%d] %f %f %f\n", obj.type, obj.index, o.scale, o.secondValue,
             o.shadowPlaneOffset);
        break;
    default:
        break;
    }
    return kLineTaken;
}

void readColour(const char* line, float* field, const char* label) {
    const char* p = line;
    scanFloats(p, field, 3);
    info("Scene info: %s %f %f %f\n", label, field[0], field[1], field[2]);
}

// Pass 2: the values of every keyword line.
void readValues(ByteSource& src, Scene& scene, LineUses& uses) {
    ObjectState obj;
    obj.index = -1;
    obj.vCount = 0;
    obj.meshFlag = 0;
    obj.type[0] = '\0';
    std::string text;
    for (;;) {
        const int c = nextByte(src);
        if (c == 0) uses.zeroByteLine = src.line;
        if (c <= 0) break; // end of file or a zero byte
        if (isLineEnd(c)) continue;
        if (c == ' ' || c == '#') {
            readRestOfLine(src, nullptr);
            continue;
        }
        const long line = src.line;
        const char* p = nullptr;
        switch (c) {
        case 'a':
            readRestOfLine(src, &text);
            readColour(text.c_str(), scene.ambcol, "ambcol");
            break;
        case 'k':
            readRestOfLine(src, &text);
            readColour(text.c_str(), scene.shadowCol, "shadowCol");
            break;
        case 'd':
            readRestOfLine(src, &text);
            p = text.c_str();
            scanOctal(p, scene.atmos);
            info("Scene info: atmos %d\n", scene.atmos);
            break;
        case 'b':
            readRestOfLine(src, &text);
            readColour(text.c_str(), scene.backCol, "backCol");
            break;
        case 'l':
            readRestOfLine(src, &text);
            readColour(text.c_str(), scene.lightCol, "lightCol");
            break;
        case 'c':
            readRestOfLine(src, &text);
            readColour(text.c_str(), scene.lightPos, "lightPos");
            break;
        case 'o':
            readRestOfLine(src, &text);
            readColour(text.c_str(), scene.origin, "origin");
            break;
        case 'f':
            readRestOfLine(src, &text);
            p = text.c_str();
            scanFloat(p, scene.fov);
            info("Scene info: fov %f\n", scene.fov);
            break;
        case 'g':
            openObject(src, obj);
            break;
        case 'p':
        case 's':
        case 't':
        case 'v':
        case 'm':
            readRestOfLine(src, &text);
            uses.mark(line, readObjectValues(c, text.c_str(), scene, obj));
            continue;
        default:
            // Not a keyword: the next character of the same line is examined.
            continue;
        }
        uses.mark(line, kLineTaken);
    }
}

// Why a line that gave nothing was passed over, or nullptr when it is no fault: a comment, a
// blank line, or a line of an object that was already reported as not stored.
const char* skipReason(uint8_t use, const std::string& line) {
    if (use == kLineTaken || use == kLineDroppedObject) return nullptr;
    if (line.empty() || line[0] == ' ' || line[0] == '#') return nullptr;
    bool blank = true;
    for (char ch : line) blank = blank && isSpace(ch);
    if (blank) return nullptr;
    if (use == kLineBeforeObject) return "an object's value before the first g line";
    if (use == kLineNotMesh) return "an m line of an object that is not a mesh";
    return "no keyword";
}

// One message per line that gave nothing (the first kMaxSkippedReports of them, then their
// count), and one for a zero byte that ended the reading.
void reportSkippedLines(ByteSource& src, const LineUses& uses, const char* path) {
    rewindSource(src);
    long skipped = 0;
    std::string line;
    // One line a turn: LF, CR LF and CR each end one.
    for (long number = 1;; ++number) {
        if (uses.zeroByteLine > 0 && number >= uses.zeroByteLine) break;
        int c = nextByte(src);
        if (c < 0) break;
        line.clear();
        for (; c >= 0 && !isLineEnd(c); c = nextByte(src)) line.push_back(static_cast<char>(c));
        // CR LF: the LF belongs to the same line end.
        if (c == '\r') {
            const int lf = nextByte(src);
            if (lf != '\n') putBack(src, lf);
        }
        const char* reason = skipReason(uses.of(number), line);
        if (!reason) continue;
        if (++skipped <= kMaxSkippedReports)
            reportFile(path, "line %ld skipped (%s): '%s'", number, reason,
                       quotedText(line, kQuotedLine).c_str());
    }
    if (skipped > kMaxSkippedReports)
        reportFile(path, "%s more lines skipped",
                   countText(static_cast<uint64_t>(skipped - kMaxSkippedReports)).c_str());
    if (uses.zeroByteLine > 0)
        reportFile(path, "line %ld holds a zero byte: the rest of the file is not read",
                   uses.zeroByteLine);
}

} // namespace

int scanSceneNumber(const char*& p, float& out) {
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    if (end == p) return 0;
    p = end;
    out = std::isfinite(v) ? v : 0.0f;
    return 1;
}

int readSceneFile(const char* path, Scene& scene) {
    if (!path) return 0;
    OpenProblem problem;
    FILE* file = openInputFile(path, problem);
    if (!file) {
        // An empty name is config.txt's fault, and reported there.
        if (path[0] != '\0') reportFile(path, "%s (no meshes)", problem.reason);
        return 0;
    }
    ByteSource src{file, 0, 0};
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        src.size = size > 0 ? size : 0;
    }
    if (src.size == 0) reportFile(path, "empty file (no meshes)");

    rewindSource(src);
    const int count = countObjects(src);
    scene.objcount = count < kMaxSceneObjects ? count : kMaxSceneObjects;
    info("Scene info: object count %d\n", scene.objcount);

    rewindSource(src);
    LineUses uses;
    readValues(src, scene, uses);
    info("Scene info: end of file\n");
    reportSkippedLines(src, uses, path);

    std::fclose(file);
    return scene.objcount;
}

Scene loadScene(const char* name) {
    Scene scene{};
    readSceneFile(name, scene);
    for (int i = 0; i < scene.objcount; ++i) info("Scene: mesh loaded...\n");
    info("Scene: world loaded...\n");
    return scene;
}

void printSceneInfo(const Scene& scene) {
    info("Scene info: object count %d\n", scene.objcount);
    info("Scene info: origin %f %f %f\n", scene.origin[0], scene.origin[1], scene.origin[2]);
    info("Scene info: fov %f\n", scene.fov);
    info("Scene info: lightPos %f %f %f\n", scene.lightPos[0], scene.lightPos[1],
         scene.lightPos[2]);
    info("Scene info: lightCol %f %f %f\n", scene.lightCol[0], scene.lightCol[1],
         scene.lightCol[2]);
    info("Scene info: ambcol %f %f %f\n", scene.ambcol[0], scene.ambcol[1], scene.ambcol[2]);
    info("Scene info: backCol %f %f %f\n", scene.backCol[0], scene.backCol[1], scene.backCol[2]);
    info("Scene info: shadowCol %f %f %f\n", scene.shadowCol[0], scene.shadowCol[1],
         scene.shadowCol[2]);
    for (int i = 0; i < scene.objcount; ++i) {
        const SceneObject& o = scene.objects[i];
        info("Scene info: object[%d] of type mesh\n", i);
        info("Scene info: mesh[%d] name %s\n", i, o.name.c_str());
        info("Scene info: mesh[%d] %f %f %f\n", i, o.scale, o.secondValue, o.shadowPlaneOffset);
        info("Scene info: mesh[%d] v %f %f %f\n", i, o.position[0], o.position[1], o.position[2]);
        info("Scene info: mesh[%d] v %f %f %f\n", i, o.rotation[0], o.rotation[1], o.rotation[2]);
    }
    for (int i = 0; i < scene.objcount; ++i) info("Scene: mesh loaded...\n");
    info("Scene: world loaded...\n");
}
