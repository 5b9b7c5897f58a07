// ms3d_reader.cpp: reads MilkShape 3D version-4 models, their optional trailing blocks and
// the texture tags of material comments into a Mesh, from one in-memory copy of the file.
#include "assets/ms3d_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/report.h"

namespace {

// No model the viewer can hold comes near this; a larger file is not read into memory.
constexpr long kMaxFileSize = 256L * 1024 * 1024;

constexpr size_t kVertexSize = 15;
constexpr size_t kTriangleSize = 70;
constexpr size_t kMaterialSize = 361;
constexpr size_t kKeySize = 16;
// The smallest a group (no triangles) and a joint (no keys) can be in the file: a count that
// could not fit the bytes left is refused before its records are allocated.
constexpr size_t kMinGroupSize = 36;
constexpr size_t kMinJointSize = 93;

// Little-endian reads from the file image; every read checks that its bytes are there, and
// a failed read leaves its output untouched. refusal says why a file is refused.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    std::string refusal;
    // Each triangle of the file: its place in the mesh, or -1 when it was skipped.
    std::vector<int32_t> kept = {};
    size_t skipped = 0;
    std::string firstSkipped = {}; // what the first skipped one names
};

// The file ends inside a list: done of count records were there.
bool truncatedAfter(Reader& r, size_t done, size_t count, const char* what) {
    r.refusal = "truncated after " + countText(done) + " of " + countText(count) + " " + what;
    return false;
}

// A list whose smallest records could not fit the bytes left.
bool cannotFit(Reader& r, size_t count, const char* what) {
    r.refusal = "truncated: " + countText(count) + " " + what + " cannot fit the " +
                countText(r.size - r.pos) + " bytes left";
    return false;
}

bool truncatedBefore(Reader& r, const char* what) {
    r.refusal = std::string("truncated before ") + what;
    return false;
}

bool fits(const Reader& r, size_t n) {
    return n <= r.size - r.pos;
}

bool readBytes(Reader& r, void* out, size_t n) {
    if (!fits(r, n)) return false;
    std::memcpy(out, r.data + r.pos, n);
    r.pos += n;
    return true;
}

bool readU8(Reader& r, uint8_t& out) {
    return readBytes(r, &out, 1);
}

bool readI8(Reader& r, int8_t& out) {
    uint8_t b = 0;
    if (!readU8(r, b)) return false;
    out = static_cast<int8_t>(b);
    return true;
}

bool readU16(Reader& r, uint16_t& out) {
    if (!fits(r, 2)) return false;
    const uint8_t* p = r.data + r.pos;
    out = static_cast<uint16_t>(p[0] | p[1] << 8);
    r.pos += 2;
    return true;
}

bool readU32(Reader& r, uint32_t& out) {
    if (!fits(r, 4)) return false;
    const uint8_t* p = r.data + r.pos;
    out = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
          static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    r.pos += 4;
    return true;
}

bool readI32(Reader& r, int32_t& out) {
    uint32_t u = 0;
    if (!readU32(r, u)) return false;
    out = static_cast<int32_t>(u);
    return true;
}

bool readF32(Reader& r, float& out) {
    uint32_t u = 0;
    if (!readU32(r, u)) return false;
    std::memcpy(&out, &u, 4);
    return true;
}

bool readFloats(Reader& r, float* out, int n) {
    for (int i = 0; i < n; ++i)
        if (!readF32(r, out[i])) return false;
    return true;
}

// A fixed-size name field that is used as text afterwards: the last byte is always the
// terminator, so a name that fills its field cannot run into the next one.
bool readText(Reader& r, char* out, size_t n) {
    if (!readBytes(r, out, n)) return false;
    out[n - 1] = '\0';
    return true;
}

bool readVertices(Reader& r, Mesh& m) {
    uint16_t count = 0;
    if (!readU16(r, count)) return truncatedBefore(r, "the vertex count");
    if (!fits(r, count * kVertexSize))
        return truncatedAfter(r, (r.size - r.pos) / kVertexSize, count, "vertices");
    m.vertices.assign(count, MeshVertex{});
    for (MeshVertex& v : m.vertices) {
        readU8(r, v.flags);
        readFloats(r, v.position, 3);
        readI8(r, v.boneId);
        readU8(r, v.refCount);
    }
    m.vertexCount = count;
    m.viewVertices.assign(static_cast<size_t>(count) * 3, 0.0f);
    return true;
}

// A triangle naming a vertex that is not there cannot be drawn: it is skipped, counted, and
// the rest of the file read as it stands.
bool readTriangles(Reader& r, Mesh& m) {
    uint16_t fileCount = 0;
    if (!readU16(r, fileCount)) return truncatedBefore(r, "the triangle count");
    if (!fits(r, fileCount * kTriangleSize))
        return truncatedAfter(r, (r.size - r.pos) / kTriangleSize, fileCount, "triangles");
    m.faces.assign(fileCount, MeshFace{});
    r.kept.assign(fileCount, -1);
    uint32_t count = 0;
    for (uint32_t i = 0; i < fileCount; ++i) {
        MeshFace& f = m.faces[count];
        f = MeshFace{};
        readU16(r, f.flags);
        bool missing = false;
        for (int k = 0; k < 3; ++k) {
            uint16_t index = 0;
            readU16(r, index);
            if (index >= m.vertexCount && !missing) {
                missing = true;
                if (r.skipped == 0)
                    r.firstSkipped =
                        "vertex " + countText(index) + " of a list of " + countText(m.vertexCount);
            }
            f.vertexIndex[k] = index;
        }
        if (missing) {
            r.pos += kTriangleSize - 8; // the normals, texture coordinates and two bytes
            ++r.skipped;
            continue;
        }
        r.kept[i] = static_cast<int32_t>(count++);
        readFloats(r, &f.normals[0][0], 9);
        readFloats(r, f.s, 3);
        readFloats(r, f.t, 3);
        uint8_t smoothing = 0, group = 0;
        readU8(r, smoothing);
        readU8(r, group);
        f.smoothingGroup = smoothing;
        f.groupIndex = group;
        f.cornerCount = 3;
    }
    m.faces.resize(count);
    m.faceCount = count;
    m.faceOrder.resize(count);
    for (uint32_t i = 0; i < count; ++i) m.faceOrder[i] = static_cast<int32_t>(i);
    m.faceDepth.assign(count, 0.0f);
    return true;
}

// Triangle numbers beyond the triangle list, or of a skipped triangle, are left out of the
// group's list; the others name the triangle's place in the mesh.
bool readGroups(Reader& r, Mesh& m) {
    uint16_t count = 0;
    if (!readU16(r, count)) return truncatedBefore(r, "the group count");
    if (!fits(r, count * kMinGroupSize)) return cannotFit(r, count, "groups");
    m.groups.assign(count, MeshGroup{});
    for (MeshGroup& g : m.groups) {
        uint16_t triangles = 0;
        if (!readU8(r, g.flags) || !readText(r, g.name, sizeof g.name) || !readU16(r, triangles) ||
            !fits(r, triangles * size_t{2} + 1))
            return truncatedAfter(r, static_cast<size_t>(&g - m.groups.data()), count, "groups");
        g.faceIndices.reserve(triangles);
        for (uint16_t k = 0; k < triangles; ++k) {
            uint16_t index = 0;
            readU16(r, index);
            if (index < r.kept.size() && r.kept[index] >= 0)
                g.faceIndices.push_back(static_cast<uint32_t>(r.kept[index]));
        }
        g.faceCount = static_cast<uint32_t>(g.faceIndices.size());
        readI8(r, g.materialIndex);
    }
    m.groupCount = count;
    return true;
}

bool readMaterials(Reader& r, Mesh& m) {
    uint16_t count = 0;
    if (!readU16(r, count)) return truncatedBefore(r, "the material count");
    if (!fits(r, count * kMaterialSize))
        return truncatedAfter(r, (r.size - r.pos) / kMaterialSize, count, "materials");
    m.materials.assign(count, Material{});
    char name[128];
    for (Material& mat : m.materials) {
        readText(r, mat.name, sizeof mat.name);
        readFloats(r, mat.ambient, 4);
        readFloats(r, mat.diffuse, 4);
        readFloats(r, mat.specular, 4);
        readFloats(r, mat.emissive, 4);
        readF32(r, mat.shininess);
        readF32(r, mat.transparency);
        readI8(r, mat.mode);
        // The file's name fields hold 128 bytes each.
        readText(r, name, sizeof name);
        mat.diffuseMapName = name;
        readText(r, name, sizeof name);
        mat.alphaMapName = name;
        // The colours' alpha is the material's transparency.
        mat.ambient[3] = mat.transparency;
        mat.diffuse[3] = mat.transparency;
        mat.specular[3] = mat.transparency;
        mat.emissive[3] = mat.transparency;
    }
    m.materialCount = count;
    return true;
}

// A group material that names no material, or a group the triangle list names but the file
// lacks, means no material: -1, for which the renderers have built-in maps.
void assignFaceMaterials(Mesh& m) {
    for (MeshGroup& g : m.groups)
        if (g.materialIndex < -1 || g.materialIndex >= static_cast<int32_t>(m.materialCount))
            g.materialIndex = -1;
    for (MeshFace& f : m.faces)
        f.materialIndex = f.groupIndex < m.groupCount ? m.groups[f.groupIndex].materialIndex : -1;
}

bool readKeys(Reader& r, std::vector<Keyframe>& keys, uint16_t count, float fps) {
    if (!fits(r, count * kKeySize)) return false;
    keys.assign(count, Keyframe{});
    for (Keyframe& k : keys) {
        readF32(r, k.frame);
        readF32(r, k.x);
        readF32(r, k.y);
        readF32(r, k.z);
        // Key times in seconds become frame numbers.
        k.frame = k.frame * fps;
    }
    return true;
}

bool readAnimationAndJoints(Reader& r, Mesh& m) {
    float fps = 0;
    if (!readF32(r, fps) || !readF32(r, m.currentTime) || !readI32(r, m.totalFrames))
        return truncatedBefore(r, "the animation values");
    // Written as !(>=) so that a rate that is not a number is raised too.
    if (!(fps >= 1.0f)) fps = 1.0f;
    m.animFps = fps;

    uint16_t count = 0;
    if (!readU16(r, count)) return truncatedBefore(r, "the joint count");
    if (!fits(r, count * kMinJointSize)) return cannotFit(r, count, "joints");
    m.joints.assign(count, Joint{});
    for (Joint& j : m.joints) {
        if (!readU8(r, j.flags) || !readBytes(r, j.name, sizeof j.name) ||
            !readBytes(r, j.parentName, sizeof j.parentName) || !readFloats(r, j.rotation, 3) ||
            !readFloats(r, j.position, 3) || !readU16(r, j.rotationKeyCount) ||
            !readU16(r, j.translationKeyCount) ||
            !readKeys(r, j.rotationKeys, j.rotationKeyCount, fps) ||
            !readKeys(r, j.translationKeys, j.translationKeyCount, fps))
            return truncatedAfter(r, static_cast<size_t>(&j - m.joints.data()), count, "joints");
    }
    m.jointCount = count;
    return true;
}

std::string* commentSlot(Mesh& m, int list, int32_t index) {
    if (index < 0) return nullptr;
    const size_t i = static_cast<size_t>(index);
    if (list == 0) return i < m.groups.size() ? &m.groups[i].comment : nullptr;
    if (list == 1) return i < m.materials.size() ? &m.materials[i].comment : nullptr;
    return i < m.joints.size() ? &m.joints[i].comment : nullptr;
}

// A text of exactly `length` bytes; false when the length is negative or runs past the file.
bool readComment(Reader& r, std::string& out) {
    int32_t length = 0;
    if (!readI32(r, length) || length < 0 || !fits(r, static_cast<size_t>(length))) return false;
    out.assign(reinterpret_cast<const char*>(r.data + r.pos), static_cast<size_t>(length));
    r.pos += static_cast<size_t>(length);
    return true;
}

// Group, material and joint comments, then the model comment. Comments for entries the
// lists do not have are read and dropped. Every comment needs at least eight bytes, so a
// count larger than the file ends at the file's end.
bool readComments(Reader& r, Mesh& m) {
    for (int list = 0; list < 3; ++list) {
        int32_t count = 0;
        if (!readI32(r, count)) return false;
        for (int32_t k = 0; k < count; ++k) {
            int32_t index = 0;
            std::string text;
            if (!readI32(r, index) || !readComment(r, text)) return false;
            if (std::string* slot = commentSlot(m, list, index)) *slot = std::move(text);
        }
    }
    int32_t hasModelComment = 0;
    if (!readI32(r, hasModelComment)) return false;
    if (hasModelComment == 1) return readComment(r, m.modelComment);
    return true;
}

// Sub-version 1: bone ids and weights; 2 adds one extra value; 3 adds a second, which the
// viewer has no use for but must pass over to keep the following blocks in place.
bool readVertexExtra(Reader& r, Mesh& m, int32_t subVersion) {
    const size_t recordSize = subVersion == 1 ? 6 : subVersion == 2 ? 10 : 14;
    for (MeshVertex& v : m.vertices) {
        if (!fits(r, recordSize)) return false;
        readBytes(r, v.boneIds, 3);
        readBytes(r, v.weights, 3);
        if (subVersion >= 2) readU32(r, v.extra);
        if (subVersion == 3) r.pos += 4;
    }
    return true;
}

bool readJointExtra(Reader& r, Mesh& m) {
    for (Joint& j : m.joints) {
        if (!fits(r, 12)) return false;
        readFloats(r, j.colour, 3);
    }
    return true;
}

bool readModelExtra(Reader& r, Mesh& m) {
    float jointSize = 0, alphaRef = 0;
    int32_t transparencyMode = 0;
    if (!readF32(r, jointSize) || !readI32(r, transparencyMode) || !readF32(r, alphaRef))
        return false;
    m.jointSize = jointSize;
    m.transparencyMode = transparencyMode;
    m.alphaRef = alphaRef;
    return true;
}

// The trailing blocks in their fixed order. A block of a sub-version this reader does not
// know is passed over without its data. A block cut short by the file's end ends the
// reading; whatever was read before it stays.
void readOptionalBlocks(Reader& r, Mesh& m) {
    for (int block = 0; block < 4; ++block) {
        int32_t subVersion = 0;
        if (!readI32(r, subVersion)) return;
        bool ok = true;
        if (block == 0 && subVersion == 1) ok = readComments(r, m);
        if (block == 1 && subVersion >= 1 && subVersion <= 3)
            ok = readVertexExtra(r, m, subVersion);
        if (block == 2 && subVersion == 1) ok = readJointExtra(r, m);
        if (block == 3 && subVersion == 1) ok = readModelExtra(r, m);
        if (!ok) return;
    }
}

bool isTextChar(unsigned char c) {
    return c >= 0x20 && c != 0x7F && c != '~';
}

// The value of one tag, from after its first blank up to its closing '>', whole.
void copyTagValue(const char* tag, size_t length, std::string& out) {
    out.clear();
    const void* blank = std::memchr(tag, ' ', length);
    if (!blank) return;
    for (const char* p = static_cast<const char*>(blank) + 1; p < tag + length; ++p) {
        if (isTextChar(static_cast<unsigned char>(*p))) out.push_back(*p);
    }
}

bool tagStarts(const char* tag, size_t length, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return length >= n && std::memcmp(tag, prefix, n) == 0;
}

// Tags follow one another from the start of the comment, each ending at its '>'.
void readMaterialTags(Material& mat) {
    const char* text = mat.comment.data();
    const size_t size = mat.comment.size();
    size_t pos = 0;
    while (pos < size) {
        const void* close = std::memchr(text + pos, '>', size - pos);
        if (!close) break;
        const char* tag = text + pos;
        const size_t length = static_cast<size_t>(static_cast<const char*>(close) - tag);
        if (tagStarts(tag, length, "<mat:specular"))
            copyTagValue(tag, length, mat.specularMapName);
        else if (tagStarts(tag, length, "<mat:environment"))
            copyTagValue(tag, length, mat.environmentMapName);
        else if (tagStarts(tag, length, "<mat:normal"))
            copyTagValue(tag, length, mat.normalMapName);
        pos += length + 1;
    }
}

bool readFileImage(const char* path, std::vector<uint8_t>& image, std::string& refusal) {
    OpenProblem problem;
    FILE* file = openInputFile(path, problem);
    if (!file) {
        refusal = problem.reason;
        return false;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        refusal = std::strerror(errno);
        std::fclose(file);
        return false;
    }
    if (size > kMaxFileSize) {
        refusal = "a file of " + countText(static_cast<uint64_t>(size)) +
                  " bytes: MilkShape 3D files over 256 MiB are not read";
        std::fclose(file);
        return false;
    }
    image.resize(static_cast<size_t>(size));
    const size_t got = size > 0 ? std::fread(image.data(), 1, image.size(), file) : 0;
    if (std::ferror(file)) {
        refusal = std::strerror(errno);
        std::fclose(file);
        return false;
    }
    image.resize(got);
    std::fclose(file);
    return true;
}

// Reads the main blocks and the trailing ones into m; false with r.refusal set when the file
// is refused.
bool readModel(Reader& r, Mesh& m) {
    char identifier[10];
    int32_t version = 0;
    if (r.size == 0) {
        r.refusal = "empty file";
        return false;
    }
    if (!readBytes(r, identifier, sizeof identifier) ||
        std::memcmp(identifier, "MS3D000000", sizeof identifier) != 0) {
        r.refusal = "not a MilkShape 3D file";
        return false;
    }
    if (!readI32(r, version)) return truncatedBefore(r, "the version");
    if (version != 4) {
        r.refusal = "MilkShape 3D version " + std::to_string(version) + ": only version 4 is read";
        return false;
    }
    if (!readVertices(r, m) || !readTriangles(r, m) || !readGroups(r, m) || !readMaterials(r, m) ||
        !readAnimationAndJoints(r, m))
        return false;
    assignFaceMaterials(m);
    readOptionalBlocks(r, m);
    for (Material& mat : m.materials) readMaterialTags(mat);
    return true;
}

} // namespace

int readMs3d(Mesh& mesh, const char* path) {
    std::vector<uint8_t> image;
    std::string refusal;
    if (!readFileImage(path, image, refusal)) {
        reportFile(path, "%s", refusal.c_str());
        return 0;
    }
    Reader r{image.data(), image.size(), 0, std::string()};

    // The blocks are read into a record of their own, so a refused file leaves the caller's
    // mesh as it was.
    Mesh m;
    if (!readModel(r, m)) {
        reportFile(path, "%s", r.refusal.c_str());
        return 0;
    }
    if (r.skipped > 0)
        reportFile(path, "%s %s skipped, naming what the file does not hold (the first names %s)",
                   countText(r.skipped).c_str(), r.skipped == 1 ? "triangle" : "triangles",
                   r.firstSkipped.c_str());

    mesh.vertices = std::move(m.vertices);
    mesh.faces = std::move(m.faces);
    mesh.groups = std::move(m.groups);
    mesh.materials = std::move(m.materials);
    mesh.joints = std::move(m.joints);
    mesh.modelComment = std::move(m.modelComment);
    mesh.viewVertices = std::move(m.viewVertices);
    mesh.faceOrder = std::move(m.faceOrder);
    mesh.faceDepth = std::move(m.faceDepth);
    mesh.vertexCount = m.vertexCount;
    mesh.faceCount = m.faceCount;
    mesh.groupCount = m.groupCount;
    mesh.materialCount = m.materialCount;
    mesh.jointCount = m.jointCount;
    mesh.animFps = m.animFps;
    mesh.currentTime = m.currentTime;
    mesh.totalFrames = m.totalFrames;
    mesh.jointSize = m.jointSize;
    mesh.transparencyMode = m.transparencyMode;
    mesh.alphaRef = m.alphaRef;
    mesh.isMs3d = 1;
    return 1;
}
