// scene.cpp: the scene file reader, a one-letter keyword scanner run over the file twice.
#include "assets/scene.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"

namespace {

// The reader's diagnostic lines go to standard output while this is on.
int sceneVerbose = 1;

// The rest of a keyword's line is kept in this many bytes, terminator included; type words
// and file names fit the same size. Longer text is cut off, the rest of it is dropped.
constexpr int kLineSize = 64;
constexpr int kWordSize = 64;

__attribute__((format(printf, 1, 2))) void info(const char* format, ...) {
    if (!sceneVerbose) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

// The file read one byte at a time up to the size it had when it was opened.
struct ByteSource {
    FILE* file;
    long size;
    long pos;
};

// The next byte, or -1 at the size taken at the start or when a read yields no byte.
int nextByte(ByteSource& src) {
    if (src.pos >= src.size) return -1;
    const int c = std::fgetc(src.file);
    if (c == EOF) return -1;
    ++src.pos;
    return c;
}

void putBack(ByteSource& src, int c) {
    if (c < 0) return;
    if (std::ungetc(c, src.file) != EOF) --src.pos;
}

void rewindSource(ByteSource& src) {
    std::fseek(src.file, 0, SEEK_SET);
    src.pos = 0;
}

inline bool isLineEnd(int c) {
    return c == '\n' || c == '\r';
}
inline bool isSpace(int c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Reads the rest of the current line, its line end included; the first kLineSize - 1 bytes
// are kept in line (always terminated), the others are dropped. line may be null.
void readRestOfLine(ByteSource& src, char* line) {
    int n = 0;
    for (int c = nextByte(src); c >= 0 && !isLineEnd(c); c = nextByte(src)) {
        if (line && n < kLineSize - 1) line[n++] = static_cast<char>(c);
    }
    if (line) line[n] = '\0';
}

// Number fields of a line: a missing or malformed field fails and ends the line's fields.
// Values that are not finite (nan, inf, overflow) are taken as 0: they must never reach the
// renderers as positions, scales or colours.
int scanFloat(const char*& p, float& out) {
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    if (end == p) return 0;
    p = end;
    out = std::isfinite(v) ? v : 0.0f;
    return 1;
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

// A word up to the next blank; at most kWordSize - 1 characters are kept.
int scanWord(const char*& p, char* out) {
    while (isSpace(*p)) ++p;
    if (*p == '\0') return 0;
    int n = 0;
    for (; *p != '\0' && !isSpace(*p); ++p) {
        if (n < kWordSize - 1) out[n++] = *p;
    }
    out[n] = '\0';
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

// p, s, t, v and m: values of the current object, read from the rest of their line.
void readObjectValues(int key, const char* line, Scene& scene, ObjectState& obj) {
    // Before the first object, and for objects beyond the stored ones, the line is dropped.
    if (obj.index < 0 || obj.index >= kMaxSceneObjects) return;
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
        if (!obj.meshFlag) return;
        if (scanWord(p, o.name) && scanFloat(p, o.scale)) scanFloat(p, o.shadowPlaneOffset);
        info("Scene info: %s[%d] name %s\n", obj.type, obj.index, o.name);
        info("Scene info: %s[%d] %f %f %f\n", obj.type, obj.index, o.scale, o.secondValue,
             o.shadowPlaneOffset);
        break;
    default:
        break;
    }
}

void readColour(const char* line, float* field, const char* label) {
    const char* p = line;
    scanFloats(p, field, 3);
    info("Scene info: %s %f %f %f\n", label, field[0], field[1], field[2]);
}

// Pass 2: the values of every keyword line.
void readValues(ByteSource& src, Scene& scene) {
    ObjectState obj;
    obj.index = -1;
    obj.vCount = 0;
    obj.meshFlag = 0;
    obj.type[0] = '\0';
    char line[kLineSize];
    for (;;) {
        const int c = nextByte(src);
        if (c <= 0) break; // end of file or a zero byte
        if (isLineEnd(c)) continue;
        if (c == ' ' || c == '#') {
            readRestOfLine(src, nullptr);
            continue;
        }
        switch (c) {
        case 'a':
            readRestOfLine(src, line);
            readColour(line, scene.ambcol, "ambcol");
            break;
        case 'k':
            readRestOfLine(src, line);
            readColour(line, scene.shadowCol, "shadowCol");
            break;
        case 'd': {
            readRestOfLine(src, line);
            const char* p = line;
            scanOctal(p, scene.atmos);
            info("Scene info: atmos %d\n", scene.atmos);
            break;
        }
        case 'b':
            readRestOfLine(src, line);
            readColour(line, scene.backCol, "backCol");
            break;
        case 'l':
            readRestOfLine(src, line);
            readColour(line, scene.lightCol, "lightCol");
            break;
        case 'c':
            readRestOfLine(src, line);
            readColour(line, scene.lightPos, "lightPos");
            break;
        case 'o':
            readRestOfLine(src, line);
            readColour(line, scene.origin, "origin");
            break;
        case 'f': {
            readRestOfLine(src, line);
            const char* p = line;
            scanFloat(p, scene.fov);
            info("Scene info: fov %f\n", scene.fov);
            break;
        }
        case 'g':
            openObject(src, obj);
            break;
        case 'p':
        case 's':
        case 't':
        case 'v':
        case 'm':
            readRestOfLine(src, line);
            readObjectValues(c, line, scene, obj);
            break;
        default:
            // Not a keyword: the next character of the same line is examined.
            break;
        }
    }
}

} // namespace

int readSceneFile(const char* path, Scene& scene) {
    if (!path) return 0;
    FILE* file = openFile(path, "rb");
    if (!file) return 0;
    ByteSource src{file, 0, 0};
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        src.size = size > 0 ? size : 0;
    }

    rewindSource(src);
    const int count = countObjects(src);
    scene.objcount = count < kMaxSceneObjects ? count : kMaxSceneObjects;
    info("Scene info: object count %d\n", scene.objcount);

    rewindSource(src);
    readValues(src, scene);
    info("Scene info: end of file\n");

    std::fclose(file);
    return scene.objcount;
}

Scene loadScene(const char* name) {
    Scene scene;
    std::memset(&scene, 0, sizeof scene);
    readSceneFile(name, scene);
    for (int i = 0; i < scene.objcount; ++i) info("Scene: mesh loaded...\n");
    info("Scene: world loaded...\n");
    return scene;
}
