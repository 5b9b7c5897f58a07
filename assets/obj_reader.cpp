// obj_reader.cpp: reads a Wavefront OBJ model and its MTL library into a Mesh: a counting
// pass, two passes over the library, a reading pass, then corners, group lists and normals.
#include "assets/obj_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/obj_number.h"
#include "platform/file_io.h"
#include "platform/report.h"

namespace {

constexpr int kWordSize = 128;   // one word of a line, terminator included
constexpr int kIndexDigits = 16; // characters of a corner part converted as a number
constexpr uint32_t kMaxGroups = 128;
constexpr size_t kNameSize = sizeof(Material{}.name);

// The whole file in memory, with a terminating zero so that strtof always stops inside it.
// Every pass walks this copy; nothing is read from the disk character by character.
struct TextFile {
    std::vector<char> bytes;
    size_t size = 0;
};

// Reads the whole file; 0 when it cannot be used, with reason saying why.
int loadTextFile(const char* path, TextFile& file, const char*& reason) {
    OpenProblem problem;
    FILE* f = openInputFile(path, problem);
    if (!f) {
        reason = problem.reason;
        return 0;
    }
    file.bytes.clear();
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        file.bytes.insert(file.bytes.end(), chunk, chunk + n);
    const int failed = std::ferror(f);
    if (failed) reason = std::strerror(errno);
    std::fclose(f);
    if (failed) return 0;
    file.size = file.bytes.size();
    file.bytes.push_back('\0');
    return 1;
}

// A position in the text. Values are read within their own line only: a line that carries
// fewer values than its keyword expects leaves the rest unread rather than taking them
// from the next line.
struct Cursor {
    const char* p;
    const char* end;
};

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}
bool isSpace(char c) {
    return isBlank(c) || isLineEnd(c);
}

bool atLineEnd(const Cursor& c) {
    return c.p >= c.end || isLineEnd(*c.p);
}

void skipBlanks(Cursor& c) {
    while (c.p < c.end && isBlank(*c.p)) ++c.p;
}

// Leaves the cursor on the line feed that ends the line (or at the end of the text).
void skipLine(Cursor& c) {
    const void* lf = std::memchr(c.p, '\n', static_cast<size_t>(c.end - c.p));
    c.p = lf ? static_cast<const char*>(lf) : c.end;
}

// The next word of the line into word (at most kWordSize - 1 characters kept; the rest of a
// longer word is passed over). Returns its kept length, 0 when the line has no more words.
int readWord(Cursor& c, char* word) {
    skipBlanks(c);
    const char* start = c.p;
    while (c.p < c.end && !isSpace(*c.p)) ++c.p;
    const size_t whole = static_cast<size_t>(c.p - start);
    const int len = static_cast<int>(whole < kWordSize - 1 ? whole : kWordSize - 1);
    std::memcpy(word, start, static_cast<size_t>(len));
    word[len] = '\0';
    return len;
}

// Passes over the next word of the line; false when the line has no more words.
bool skipWord(Cursor& c) {
    skipBlanks(c);
    const char* start = c.p;
    while (c.p < c.end && !isSpace(*c.p)) ++c.p;
    return c.p != start;
}

// The next word of the line, kept whole: a file name is never cut short.
int readName(Cursor& c, std::string& name) {
    skipBlanks(c);
    const char* start = c.p;
    while (c.p < c.end && !isSpace(*c.p)) ++c.p;
    name.assign(start, static_cast<size_t>(c.p - start));
    return static_cast<int>(name.size() > 0);
}

bool readFloat(Cursor& c, float& out) {
    skipBlanks(c);
    if (atLineEnd(c)) return false;
    const char* stop = parseObjFloat(c.p, c.end, out);
    if (stop == c.p) return false;
    c.p = stop;
    return true;
}

// Reads up to n values in order; the first that does not parse ends the reading and it and
// the ones after it keep what they held.
void readFloats(Cursor& c, float* out, int n) {
    for (int i = 0; i < n; ++i)
        if (!readFloat(c, out[i])) return;
}

// The keyword's remaining letters, read as the rest of its word.
bool restIs(Cursor& c, const char* rest) {
    char word[kWordSize];
    readWord(c, word);
    return std::strcmp(word, rest) == 0;
}

// Names longer than their field are cut to it.
void copyName(char* dst, size_t size, const char* src) {
    const size_t len = strnlen(src, size - 1);
    std::memcpy(dst, src, len);
    dst[len] = '\0';
}

// ---- corners -------------------------------------------------------------------------

// How a corner word is laid out; decides which indices it yields. Every corner is read by
// its own form, as files mix forms from face to face.
int classifyCorner(const char* word) {
    const int len = static_cast<int>(std::strlen(word));
    int slashes = 0, last = -1, beforeLast = -1;
    for (int i = 0; i < len; ++i) {
        if (word[i] != '/') continue;
        ++slashes;
        beforeLast = last;
        last = i;
    }
    if (slashes == 0) return 1;                       // v
    if (slashes == 1) return last == len - 1 ? 2 : 3; // v/  or v/vt
    if (last == len - 1) return 4;                    // v/vt/
    if (last == beforeLast + 1) return 5;             // v//vn
    return 6;                                         // v/vt/vn
}

bool kindHasTexture(int kind) {
    return kind == 3 || kind == 6; // v/vt and v/vt/vn
}
bool kindHasNormal(int kind) {
    return kind == 5 || kind == 6;
}

// A decimal integer from at most kIndexDigits characters of part, like atoi but saturating
// at the 32-bit range. An empty or non-numeric part gives 0.
int32_t parseIndex(const char* part) {
    int i = 0;
    bool negative = false;
    if (part[i] == '-' || part[i] == '+') {
        negative = part[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < kIndexDigits && part[i] >= '0' && part[i] <= '9'; ++i)
        value = value * 10 + (part[i] - '0');
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The part of the word after the n-th '/' (n = 0: the word itself), or nullptr when the word
// has fewer slashes. A part ends at the next '/', which parseIndex stops at.
const char* cornerPart(const char* word, int n) {
    const char* p = word;
    for (int i = 0; i < n; ++i) {
        p = std::strchr(p, '/');
        if (!p) return nullptr;
        ++p;
    }
    return p;
}

// parseIndex reads no further than kIndexDigits characters and stops at the '/' or the end of
// the word, neither of them a digit: so the part is read where it lies.
int32_t partIndex(const char* word, int n) {
    const char* part = cornerPart(word, n);
    return part ? parseIndex(part) : 0;
}

// A 1-based index of the file made absolute: a negative one counts back from the entries
// read so far (-1 is the latest), -1 when it counts back past the first. 0 stays 0, meaning
// none.
int64_t resolveIndex(int32_t index, uint32_t readSoFar) {
    if (index >= 0) return index;
    const int64_t resolved = static_cast<int64_t>(readSoFar) + index + 1;
    return resolved >= 1 ? resolved : -1;
}

struct Corner {
    int64_t position = 0; // 1-based, resolved
    int64_t texture = 0;  // 1-based, resolved; 0 for none
    int64_t normal = 0;   // 1-based, resolved; 0 for none
};

struct Counts {
    uint32_t positions = 0;
    uint32_t texcoords = 0;
    uint32_t normals = 0;
};

Corner readCorner(const char* word, const Counts& soFar) {
    const int kind = classifyCorner(word);
    Corner c;
    c.position = resolveIndex(partIndex(word, 0), soFar.positions);
    if (kindHasTexture(kind)) c.texture = resolveIndex(partIndex(word, 1), soFar.texcoords);
    if (kindHasNormal(kind)) c.normal = resolveIndex(partIndex(word, 2), soFar.normals);
    return c;
}

// Faces a face line of n corner words becomes: a triangle or a quad as written; a polygon of
// more corners is cut into a fan of triangles around its first corner, so that the shape
// stays whole within the four corners a face record holds; fewer than three corners draw
// nothing and give no face.
uint32_t facesOfLine(uint32_t corners) {
    if (corners < 3) return 0;
    if (corners <= 4) return 1;
    return corners - 2;
}

// ---- OBJ passes ----------------------------------------------------------------------

struct ObjCounts {
    Counts lists;
    uint32_t faces = 0;
    uint32_t groups = 0;
    uint32_t groupFaces[kMaxGroups] = {};
    std::string mtllib;
};

// After `v` the next characters tell `vt` and `vn` from a plain vertex: 1 plain, 2 texture
// coordinate, 3 normal. The cursor is left before the numbers.
int vertexLineKind(Cursor& c) {
    int type = 1;
    if (atLineEnd(c)) return type;
    const char next = *c.p++;
    if (next == 't') type = 2;
    if (next == 'n') type = 3;
    if (!atLineEnd(c) && (*c.p == ' ' || *c.p == '\t')) ++c.p;
    return type;
}

void countObj(const TextFile& file, ObjCounts& out) {
    Cursor c{file.bytes.data(), file.bytes.data() + file.size};
    int64_t currentGroup = -1;
    while (c.p < c.end) {
        const char first = *c.p++;
        if (isLineEnd(first)) continue;
        switch (first) {
        case 'v': {
            const int type = vertexLineKind(c);
            if (type == 1) ++out.lists.positions;
            if (type == 2) ++out.lists.texcoords;
            if (type == 3) ++out.lists.normals;
            break;
        }
        case 'f': {
            uint32_t corners = 0;
            while (skipWord(c)) ++corners;
            const uint32_t faces = facesOfLine(corners);
            out.faces += faces;
            if (currentGroup >= 0) out.groupFaces[currentGroup] += faces;
            break;
        }
        case 'g':
            // A `g` line opens the next group; once the table is full, the faces that
            // follow stay in its last group.
            if (out.groups < kMaxGroups) ++out.groups;
            currentGroup = out.groups - 1;
            break;
        case 'm':
            if (restIs(c, "tllib")) readName(c, out.mtllib);
            break;
        default:
            break;
        }
        skipLine(c);
    }
}

// ---- MTL passes ----------------------------------------------------------------------

void setDefaultMaterial(std::vector<Material>& materials) {
    materials.assign(1, Material{});
    Material& m = materials[0];
    copyName(m.name, kNameSize, "Default");
    float* colours[4] = {m.ambient, m.diffuse, m.specular, m.emissive};
    for (float* colour : colours) {
        colour[0] = colour[1] = colour[2] = 0.5f;
        colour[3] = 1.0f;
    }
    m.shininess = 1.0f;
    m.diffuseMapName = "defaultdmap";
    m.alphaMapName = "defaultamap";
    m.specularMapName = "defaultsmap";
    m.environmentMapName = "defaultemap";
    m.normalMapName = "defaultnmap";
}

uint32_t countMaterialLines(const TextFile& file) {
    Cursor c{file.bytes.data(), file.bytes.data() + file.size};
    uint32_t count = 0;
    while (c.p < c.end) {
        const char first = *c.p++;
        if (isLineEnd(first)) continue;
        if (first == 'n') ++count;
        skipLine(c);
    }
    return count;
}

// Reads the library into materials (sized by the first pass); returns the newmtl lines read.
uint32_t readMaterials(const TextFile& file, std::vector<Material>& materials) {
    Cursor c{file.bytes.data(), file.bytes.data() + file.size};
    char word[kWordSize];
    uint32_t read = 0;
    // Lines before the first newmtl fill the first material.
    Material* current = materials.empty() ? nullptr : &materials[0];
    while (c.p < c.end) {
        const char first = *c.p++;
        if (isLineEnd(first)) continue;
        switch (first) {
        case 'n':
            if (restIs(c, "ewmtl") && read < materials.size()) {
                current = &materials[read++];
                readWord(c, word);
                copyName(current->name, kNameSize, word);
            }
            break;
        case 'K': {
            readWord(c, word);
            float* colour = nullptr;
            if (current && std::strcmp(word, "a") == 0) colour = current->ambient;
            if (current && std::strcmp(word, "d") == 0) colour = current->diffuse;
            if (current && std::strcmp(word, "s") == 0) colour = current->specular;
            if (current && std::strcmp(word, "e") == 0) colour = current->emissive;
            if (colour) {
                readFloats(c, colour, 3);
                colour[3] = 1.0f;
            }
            break;
        }
        case 'N':
            if (restIs(c, "s") && current) readFloats(c, &current->shininess, 1);
            break;
        case 'm': {
            readWord(c, word);
            std::string* map = nullptr;
            if (current && std::strcmp(word, "ap_Kd") == 0) map = &current->diffuseMapName;
            if (current && std::strcmp(word, "ap_Ka") == 0) map = &current->alphaMapName;
            // map_Ks, map_Ke, map_Kn and map_Kl name maps the viewer does not read from here.
            std::string name;
            if (map && readName(c, name)) *map = name;
            break;
        }
        default: // illum and everything else carry nothing the viewer keeps
            break;
        }
        skipLine(c);
    }
    return read;
}

// named: the OBJ file names the library, so its absence is worth a word; the stand-in
// none.mtl looked for without an mtllib line is not.
void loadMaterials(Mesh& mesh, const std::string& path, bool named) {
    TextFile file;
    const char* reason = "";
    if (!loadTextFile(path.c_str(), file, reason)) {
        if (named)
            reportFile(path.c_str(), "%s%s (the Default material is used)", reason,
                       caseOnlyMatchNote(path.c_str()).c_str());
        setDefaultMaterial(mesh.materials);
        return;
    }
    mesh.materials.assign(countMaterialLines(file), Material{});
    const uint32_t read = readMaterials(file, mesh.materials);
    // Faces refer to material 0 at least; a library that defines none is no library.
    if (read == 0) {
        reportFile(path.c_str(), "no newmtl line (the Default material is used)");
        setDefaultMaterial(mesh.materials);
    } else {
        mesh.materials.resize(read);
    }
}

// The first material whose name is the word; the name is compared as a material keeps it.
int32_t findMaterial(const std::vector<Material>& materials, const char* word) {
    char name[kNameSize];
    copyName(name, kNameSize, word);
    for (size_t i = 0; i < materials.size(); ++i)
        if (std::strcmp(materials[i].name, name) == 0) return static_cast<int32_t>(i);
    return 0;
}

// ---- reading pass ----------------------------------------------------------------------

struct ObjLists {
    std::vector<float> texcoords; // u, v per vt line
    std::vector<float> normals;   // mirrored x, y, z per vn line
    std::vector<Corner> corners;  // four per face, in file order
    Counts read;                  // entries stored so far
    uint32_t facesStored = 0;
    uint64_t facesSkipped = 0; // face lines naming what the file does not hold
    std::string firstSkipped;  // what the first of them names: "vertex 7 of a list of 3"
};

// Whether every index a corner gives names an entry the file holds; otherwise what it names,
// as the message tells it. A texture or normal index may be absent (0), and is taken as
// absent when the file has no such list at all: files whose vn or vt lines were left out
// still draw, with flat normals and no texture coordinates, as they always have.
bool cornerExists(const Corner& k, const Mesh& mesh, const ObjLists& lists, std::string& named) {
    const int64_t totals[3] = {static_cast<int64_t>(mesh.vertices.size()),
                               static_cast<int64_t>(lists.texcoords.size() / 2),
                               static_cast<int64_t>(lists.normals.size() / 3)};
    const int64_t indices[3] = {k.position, k.texture, k.normal};
    static const char* const kinds[3] = {"vertex", "texture coordinate", "normal"};
    for (int i = 0; i < 3; ++i) {
        const int64_t index = indices[i];
        if ((i > 0 && (index == 0 || totals[i] == 0)) || (index >= 1 && index <= totals[i]))
            continue;
        // A relative index that counts back past the first entry names none at all.
        named = index < 0 ? std::string("a ") + kinds[i] + " before the first"
                          : std::string(kinds[i]) + " " + std::to_string(index) + " of a list of " +
                                std::to_string(totals[i]);
        return false;
    }
    return true;
}

struct FaceState {
    int32_t material = 0;
    uint32_t group = 0;
    int64_t openGroup = -1;
    uint32_t smoothing = 0;
};

void storeFace(Mesh& mesh, ObjLists& lists, const FaceState& state, const Corner* corners, int n) {
    const uint32_t index = lists.facesStored;
    if (index >= mesh.faces.size()) return;
    ++lists.facesStored;
    MeshFace& f = mesh.faces[index];
    f.cornerCount = static_cast<uint16_t>(n);
    f.materialIndex = state.material;
    f.groupIndex = state.group;
    f.smoothingGroup = state.smoothing;
    for (int k = 0; k < n; ++k) lists.corners[4 * static_cast<size_t>(index) + k] = corners[k];
    if (state.openGroup >= 0) {
        MeshGroup& g = mesh.groups[static_cast<size_t>(state.openGroup)];
        g.faceIndices.push_back(index);
    }
}

// A face line that names a vertex, texture coordinate or normal the file does not hold is not
// drawn: the faces already stored from it are taken back, and it is counted.
void readFaceLine(Cursor& c, Mesh& mesh, ObjLists& lists, const FaceState& state) {
    char word[kWordSize];
    Corner first[4];
    Corner previous;
    uint32_t n = 0;
    const uint32_t storedBefore = lists.facesStored;
    bool missing = false;
    std::string named;
    while (readWord(c, word) > 0) {
        const Corner corner = readCorner(word, lists.read);
        if (!missing && !cornerExists(corner, mesh, lists, named)) missing = true;
        if (n < 4) {
            first[n] = corner;
        } else {
            if (n == 4) {
                const Corner a[3] = {first[0], first[1], first[2]};
                const Corner b[3] = {first[0], first[2], first[3]};
                storeFace(mesh, lists, state, a, 3);
                storeFace(mesh, lists, state, b, 3);
                previous = first[3];
            }
            const Corner t[3] = {first[0], previous, corner};
            storeFace(mesh, lists, state, t, 3);
            previous = corner;
        }
        ++n;
    }
    // Without any vertex nothing is drawn anyway, and that is told once for the file.
    if (missing && n >= 3 && !mesh.vertices.empty()) {
        if (state.openGroup >= 0) {
            std::vector<uint32_t>& listed =
                mesh.groups[static_cast<size_t>(state.openGroup)].faceIndices;
            while (!listed.empty() && listed.back() >= storedBefore) listed.pop_back();
        }
        lists.facesStored = storedBefore;
        if (lists.facesSkipped++ == 0) lists.firstSkipped = named;
        return;
    }
    if (n == 3 || n == 4) storeFace(mesh, lists, state, first, static_cast<int>(n));
}

void readObjLines(const TextFile& file, Mesh& mesh, ObjLists& lists) {
    Cursor c{file.bytes.data(), file.bytes.data() + file.size};
    char word[kWordSize];
    FaceState state;
    int64_t smoothingLines = 0;
    uint32_t groupsOpened = 0;
    while (c.p < c.end) {
        const char first = *c.p++;
        if (isLineEnd(first)) continue;
        switch (first) {
        case 'v': {
            const int type = vertexLineKind(c);
            float xyz[3] = {0, 0, 0};
            if (type == 1 && lists.read.positions < mesh.vertices.size()) {
                readFloats(c, xyz, 3);
                float* p = mesh.vertices[lists.read.positions++].position;
                p[0] = -xyz[0];
                p[1] = xyz[1];
                p[2] = xyz[2];
            } else if (type == 2 && 2 * size_t{lists.read.texcoords} < lists.texcoords.size()) {
                readFloats(c, &lists.texcoords[2 * size_t{lists.read.texcoords++}], 2);
            } else if (type == 3 && 3 * size_t{lists.read.normals} < lists.normals.size()) {
                readFloats(c, xyz, 3);
                float* n = &lists.normals[3 * size_t{lists.read.normals++}];
                n[0] = -xyz[0];
                n[1] = xyz[1];
                n[2] = xyz[2];
            }
            break;
        }
        case 'f':
            readFaceLine(c, mesh, lists, state);
            break;
        case 'g':
            // Past the group table's end, further groups merge into its last group.
            if (groupsOpened < mesh.groups.size()) {
                state.openGroup = groupsOpened++;
                state.group = static_cast<uint32_t>(state.openGroup);
            }
            break;
        case 's':
            state.smoothing = static_cast<uint32_t>(smoothingLines++);
            break;
        case 'u':
            if (restIs(c, "semtl")) {
                readWord(c, word);
                state.material = findMaterial(mesh.materials, word);
                if (state.openGroup >= 0) {
                    MeshGroup& g = mesh.groups[static_cast<size_t>(state.openGroup)];
                    copyName(g.name, sizeof g.name,
                             mesh.materials[static_cast<size_t>(state.material)].name);
                    // A group's material field holds small indices only.
                    g.materialIndex =
                        state.material <= INT8_MAX ? static_cast<int8_t>(state.material) : -1;
                }
            }
            break;
        default:
            break;
        }
        skipLine(c);
    }
}

// ---- after the reading pass ---------------------------------------------------------------

// Newell's normal of the face's corners as stored, divided by its length; a face without
// area gets the zero normal.
void flatNormal(const Mesh& mesh, const MeshFace& f, float* out) {
    float nx = 0, ny = 0, nz = 0;
    const int n = f.cornerCount;
    for (int i = 0; i < n; ++i) {
        const int j = i + 1 < n ? i + 1 : 0;
        const float* a = mesh.vertices[f.vertexIndex[i]].position;
        const float* b = mesh.vertices[f.vertexIndex[j]].position;
        nx += (a[1] - b[1]) * (a[2] + b[2]);
        ny += (a[0] + b[0]) * (a[2] - b[2]);
        nz += (a[1] + b[1]) * (a[0] - b[0]);
    }
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 0.0f) {
        out[0] = nx / length;
        out[1] = ny / length;
        out[2] = nz / length;
    } else {
        out[0] = out[1] = out[2] = 0.0f;
    }
}

// Corner c of a face takes the file's corner n-1-c, so the mirrored face keeps its facing.
// Every index names an entry (faces that do not were skipped); an absent texture coordinate
// is (0, 0), an absent normal the face's flat normal.
void finishFaces(Mesh& mesh, const ObjLists& lists, bool fileHasNormals) {
    const uint32_t vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    const uint32_t texcoordCount = static_cast<uint32_t>(lists.texcoords.size() / 2);
    const uint32_t normalCount = static_cast<uint32_t>(lists.normals.size() / 3);
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        MeshFace& f = mesh.faces[i];
        const int n = f.cornerCount;
        const Corner* corners = &lists.corners[4 * i];
        bool needFlat = !fileHasNormals;
        for (int c = 0; c < n; ++c) {
            const Corner& k = corners[n - 1 - c];
            int64_t p = k.position;
            if (p < 1) p = 1;
            if (p > vertexCount) p = vertexCount;
            f.vertexIndex[c] = static_cast<uint32_t>(p - 1);
            if (k.texture >= 1 && k.texture <= texcoordCount) {
                const float* uv = &lists.texcoords[2 * static_cast<size_t>(k.texture - 1)];
                f.s[c] = uv[0];
                f.t[c] = 1.0f - uv[1];
            }
            if (fileHasNormals && k.normal >= 1 && k.normal <= normalCount) {
                const float* nv = &lists.normals[3 * static_cast<size_t>(k.normal - 1)];
                f.normals[c][0] = nv[0];
                f.normals[c][1] = nv[1];
                f.normals[c][2] = nv[2];
            } else {
                needFlat = true;
            }
        }
        if (!needFlat) continue;
        float flat[3];
        flatNormal(mesh, f, flat);
        for (int c = 0; c < n; ++c) {
            const Corner& k = corners[n - 1 - c];
            const bool own = fileHasNormals && k.normal >= 1 && k.normal <= normalCount;
            if (own) continue;
            f.normals[c][0] = flat[0];
            f.normals[c][1] = flat[1];
            f.normals[c][2] = flat[2];
        }
    }
}

} // namespace

int readObj(Mesh& mesh, const char* path, const char* textureDir) {
    TextFile file;
    const char* reason = "";
    if (!loadTextFile(path, file, reason)) {
        reportFile(path, "%s", reason);
        return 0;
    }

    ObjCounts counts;
    countObj(file, counts);
    // Without a single vertex no corner can name one, so no face is kept.
    if (counts.lists.positions == 0) {
        reportFile(path, "no vertex (v) lines: nothing to draw");
        counts.faces = 0;
        for (uint32_t& g : counts.groupFaces) g = 0;
    }

    // A library named by an absolute path lies where it says, any other beside the model.
    const bool named = !counts.mtllib.empty();
    loadMaterials(mesh, pathInFolder(textureDir, named ? counts.mtllib : "none.mtl"), named);

    mesh.vertices.assign(counts.lists.positions, MeshVertex{});
    mesh.faces.assign(counts.faces, MeshFace{});
    mesh.groups.assign(counts.groups, MeshGroup{});
    for (uint32_t g = 0; g < counts.groups; ++g) {
        mesh.groups[g].materialIndex = 0;
        mesh.groups[g].faceIndices.reserve(counts.groupFaces[g]);
    }

    ObjLists lists;
    lists.texcoords.assign(2 * size_t{counts.lists.texcoords}, 0.0f);
    lists.normals.assign(3 * size_t{counts.lists.normals}, 0.0f);
    lists.corners.assign(4 * size_t{counts.faces}, Corner{});
    readObjLines(file, mesh, lists);
    mesh.faces.resize(lists.facesStored);
    if (lists.facesSkipped > 0)
        reportFile(path, "%s %s skipped, naming what the file does not hold (the first names %s)",
                   countText(lists.facesSkipped).c_str(),
                   lists.facesSkipped == 1 ? "face" : "faces", lists.firstSkipped.c_str());

    for (MeshGroup& g : mesh.groups) g.faceCount = static_cast<uint32_t>(g.faceIndices.size());
    finishFaces(mesh, lists, counts.lists.normals > 0);

    mesh.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    mesh.faceCount = static_cast<uint32_t>(mesh.faces.size());
    mesh.groupCount = static_cast<uint32_t>(mesh.groups.size());
    mesh.materialCount = static_cast<uint32_t>(mesh.materials.size());
    mesh.joints.clear();
    mesh.jointCount = 0;
    mesh.totalFrames = 0;
    mesh.currentTime = 0;
    mesh.isMs3d = 0;
    sizeFrameArrays(mesh);
    return 1;
}
