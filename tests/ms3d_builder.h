// ms3d_builder.h: builds MilkShape 3D model files in memory for tests: vertices with bones,
// triangles, groups, materials with comments, joints with keys and the optional blocks.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ms3dtest {

// Little-endian byte writer, also handy for hand-made damaged files.
struct Bytes {
    std::string data;

    void u8(uint8_t v) { data.push_back(static_cast<char>(v)); }
    void i8(int8_t v) { u8(static_cast<uint8_t>(v)); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int k = 0; k < 4; ++k) u8(static_cast<uint8_t>(v >> (8 * k)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        u32(u);
    }
    void floats(const float* v, int n) {
        for (int k = 0; k < n; ++k) f32(v[k]);
    }
    // A zero-padded field of n bytes; text longer than n is cut to n.
    void text(const std::string& s, size_t n) {
        for (size_t k = 0; k < n; ++k) u8(k < s.size() ? static_cast<uint8_t>(s[k]) : 0);
    }
    void raw(const std::string& s) { data += s; }
    size_t size() const { return data.size(); }
};

inline void putU16(std::string& bytes, size_t at, uint16_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8);
}

inline void putI32(std::string& bytes, size_t at, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(u >> (8 * k));
}

struct Vertex {
    uint8_t flags = 0;
    float position[3] = {0, 0, 0};
    int8_t boneId = -1;
    uint8_t refCount = 0;
    // vertex extra block
    int8_t boneIds[3] = {-1, -1, -1};
    uint8_t weights[3] = {0, 0, 0};
    uint32_t extra = 0;  // sub-version 2 and 3
    uint32_t extra2 = 0; // sub-version 3
};

struct Triangle {
    uint16_t flags = 0;
    uint16_t vertices[3] = {0, 1, 2};
    float normals[3][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    float s[3] = {0, 0, 0};
    float t[3] = {0, 0, 0};
    uint8_t smoothingGroup = 1;
    uint8_t group = 0;
};

struct Group {
    uint8_t flags = 0;
    std::string name = "group";
    std::vector<uint16_t> triangles;
    int8_t material = -1;
    std::string comment; // written to the comments block when not empty
};

struct Material {
    std::string name = "material";
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float specular[4] = {0, 0, 0, 1.0f};
    float emissive[4] = {0, 0, 0, 1.0f};
    float shininess = 0;
    float transparency = 1.0f;
    int8_t mode = 0;
    std::string texture;  // 128-byte field; longer text fills the field without a terminator
    std::string alphaMap; // likewise
    std::string comment;
};

// A key as the file holds it: time in seconds, then x, y, z.
struct Key {
    float time = 0, x = 0, y = 0, z = 0;
};

struct Joint {
    uint8_t flags = 8;
    std::string name = "joint";
    std::string parentName;
    float rotation[3] = {0, 0, 0};
    float position[3] = {0, 0, 0};
    std::vector<Key> rotationKeys;
    std::vector<Key> translationKeys;
    std::string comment;
    float colour[3] = {0, 0, 0}; // joint extra block
};

// A comment entry with an index of its own, for comments that name no list entry.
struct StrayComment {
    int32_t index = 0;
    std::string text;
};

struct Model {
    std::string identifier = "MS3D000000";
    int32_t version = 4;
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    std::vector<Group> groups;
    std::vector<Material> materials;
    float fps = 24.0f;
    float currentTime = 0;
    int32_t totalFrames = 30;
    std::vector<Joint> joints;

    // Optional blocks, in file order: comments, vertex extra, joint extra, model extra.
    // Only the first `optionalBlocks` of them are written. A block of a sub-version the
    // builder does not know is written as the sub-version alone.
    int optionalBlocks = 4;
    int32_t commentSubVersion = 1;
    int32_t vertexExtraSubVersion = 3;
    int32_t jointExtraSubVersion = 1;
    int32_t modelExtraSubVersion = 1;
    std::vector<StrayComment> strayGroupComments;
    std::vector<StrayComment> strayMaterialComments;
    std::vector<StrayComment> strayJointComments;
    bool hasModelComment = false;
    std::string modelComment;
    float jointSize = 1.0f;
    int32_t transparencyMode = 0;
    float alphaRef = 0.5f;
};

// Where the builder put the fields a damage test may want to change.
struct Layout {
    size_t vertexCount = 0;
    size_t firstVertex = 0;
    size_t triangleCount = 0;
    size_t firstTriangle = 0;
    size_t groupCount = 0;
    size_t firstGroup = 0;
    size_t materialCount = 0;
    size_t animation = 0; // frames per second, current time, total frames
    size_t jointCount = 0;
    size_t firstJoint = 0;
    size_t mainEnd = 0;     // end of the joints: first byte of the optional blocks
    size_t commentsEnd = 0; // end of the comments block (0 when not written)
    size_t vertexExtra = 0; // sub-version of the vertex extra block (0 when not written)
    size_t modelExtra = 0;  // sub-version of the model extra block (0 when not written)
};

// A unit triangle of three vertices in one group without material.
inline Model triangleModel() {
    Model m;
    m.vertices.resize(3);
    const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c) m.vertices[k].position[c] = p[k][c];
    m.triangles.resize(1);
    m.groups.resize(1);
    m.groups[0].triangles = {0};
    return m;
}

inline void writeComments(Bytes& b, const std::vector<std::string>& comments,
                          const std::vector<StrayComment>& strays) {
    int32_t count = static_cast<int32_t>(strays.size());
    for (const std::string& c : comments) count += c.empty() ? 0 : 1;
    b.i32(count);
    for (size_t i = 0; i < comments.size(); ++i) {
        if (comments[i].empty()) continue;
        b.i32(static_cast<int32_t>(i));
        b.i32(static_cast<int32_t>(comments[i].size()));
        b.raw(comments[i]);
    }
    for (const StrayComment& s : strays) {
        b.i32(s.index);
        b.i32(static_cast<int32_t>(s.text.size()));
        b.raw(s.text);
    }
}

inline std::string build(const Model& m, Layout* layout = nullptr) {
    Layout at;
    Bytes b;
    b.text(m.identifier, 10);
    b.i32(m.version);

    at.vertexCount = b.size();
    b.u16(static_cast<uint16_t>(m.vertices.size()));
    at.firstVertex = b.size();
    for (const Vertex& v : m.vertices) {
        b.u8(v.flags);
        b.floats(v.position, 3);
        b.i8(v.boneId);
        b.u8(v.refCount);
    }

    at.triangleCount = b.size();
    b.u16(static_cast<uint16_t>(m.triangles.size()));
    at.firstTriangle = b.size();
    for (const Triangle& t : m.triangles) {
        b.u16(t.flags);
        for (uint16_t v : t.vertices) b.u16(v);
        b.floats(&t.normals[0][0], 9);
        b.floats(t.s, 3);
        b.floats(t.t, 3);
        b.u8(t.smoothingGroup);
        b.u8(t.group);
    }

    at.groupCount = b.size();
    b.u16(static_cast<uint16_t>(m.groups.size()));
    at.firstGroup = b.size();
    for (const Group& g : m.groups) {
        b.u8(g.flags);
        b.text(g.name, 32);
        b.u16(static_cast<uint16_t>(g.triangles.size()));
        for (uint16_t t : g.triangles) b.u16(t);
        b.i8(g.material);
    }

    at.materialCount = b.size();
    b.u16(static_cast<uint16_t>(m.materials.size()));
    for (const Material& mat : m.materials) {
        b.text(mat.name, 32);
        b.floats(mat.ambient, 4);
        b.floats(mat.diffuse, 4);
        b.floats(mat.specular, 4);
        b.floats(mat.emissive, 4);
        b.f32(mat.shininess);
        b.f32(mat.transparency);
        b.i8(mat.mode);
        b.text(mat.texture, 128);
        b.text(mat.alphaMap, 128);
    }

    at.animation = b.size();
    b.f32(m.fps);
    b.f32(m.currentTime);
    b.i32(m.totalFrames);

    at.jointCount = b.size();
    b.u16(static_cast<uint16_t>(m.joints.size()));
    at.firstJoint = b.size();
    for (const Joint& j : m.joints) {
        b.u8(j.flags);
        b.text(j.name, 32);
        b.text(j.parentName, 32);
        b.floats(j.rotation, 3);
        b.floats(j.position, 3);
        b.u16(static_cast<uint16_t>(j.rotationKeys.size()));
        b.u16(static_cast<uint16_t>(j.translationKeys.size()));
        for (const Key& k : j.rotationKeys) {
            b.f32(k.time);
            b.f32(k.x);
            b.f32(k.y);
            b.f32(k.z);
        }
        for (const Key& k : j.translationKeys) {
            b.f32(k.time);
            b.f32(k.x);
            b.f32(k.y);
            b.f32(k.z);
        }
    }
    at.mainEnd = b.size();

    if (m.optionalBlocks >= 1) {
        b.i32(m.commentSubVersion);
        if (m.commentSubVersion == 1) {
            std::vector<std::string> texts;
            for (const Group& g : m.groups) texts.push_back(g.comment);
            writeComments(b, texts, m.strayGroupComments);
            texts.clear();
            for (const Material& mat : m.materials) texts.push_back(mat.comment);
            writeComments(b, texts, m.strayMaterialComments);
            texts.clear();
            for (const Joint& j : m.joints) texts.push_back(j.comment);
            writeComments(b, texts, m.strayJointComments);
            b.i32(m.hasModelComment ? 1 : 0);
            if (m.hasModelComment) {
                b.i32(static_cast<int32_t>(m.modelComment.size()));
                b.raw(m.modelComment);
            }
        }
        at.commentsEnd = b.size();
    }
    if (m.optionalBlocks >= 2) {
        at.vertexExtra = b.size();
        const int32_t sv = m.vertexExtraSubVersion;
        b.i32(sv);
        if (sv >= 1 && sv <= 3) {
            for (const Vertex& v : m.vertices) {
                for (int8_t id : v.boneIds) b.i8(id);
                for (uint8_t w : v.weights) b.u8(w);
                if (sv >= 2) b.u32(v.extra);
                if (sv == 3) b.u32(v.extra2);
            }
        }
    }
    if (m.optionalBlocks >= 3) {
        b.i32(m.jointExtraSubVersion);
        if (m.jointExtraSubVersion == 1)
            for (const Joint& j : m.joints) b.floats(j.colour, 3);
    }
    if (m.optionalBlocks >= 4) {
        at.modelExtra = b.size();
        b.i32(m.modelExtraSubVersion);
        if (m.modelExtraSubVersion == 1) {
            b.f32(m.jointSize);
            b.i32(m.transparencyMode);
            b.f32(m.alphaRef);
        }
    }
    if (layout) *layout = at;
    return b.data;
}

// An upright tube of the given radius and height, rings x sides quads as triangle pairs, its
// material naming the picture texture. With joints, five of them stand in a chain up its axis
// and sway on rotation keys; every vertex is shared between the two joints around its height.
inline Model tubeModel(int rings, int sides, float radius, float height, bool withJoints,
                       const std::string& texture) {
    const double kPi = 3.14159265358979323846;
    Model m;
    constexpr int kJoints = 5;
    const float spacing = height / (kJoints - 1);
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const double a = 2 * kPi * j / sides;
            Vertex v;
            const float y = height * static_cast<float>(i) / static_cast<float>(rings);
            v.position[0] = radius * static_cast<float>(std::cos(a));
            v.position[1] = y;
            v.position[2] = radius * static_cast<float>(std::sin(a));
            if (withJoints) {
                int below = static_cast<int>(y / spacing);
                if (below > kJoints - 2) below = kJoints - 2;
                // Truncated, so that the upper joint's share stays below 100 %.
                const int upper = static_cast<int>(100.0f * (y - below * spacing) / spacing);
                v.boneId = static_cast<int8_t>(below);
                v.weights[0] = static_cast<uint8_t>(100 - (upper > 99 ? 99 : upper));
                v.boneIds[0] = static_cast<int8_t>(below + 1);
                v.weights[1] = static_cast<uint8_t>(upper > 99 ? 99 : upper);
            }
            m.vertices.push_back(v);
        }
    Group group;
    group.name = "tube";
    group.material = 0;
    auto index = [&](int i, int j) { return static_cast<uint16_t>(i * sides + j % sides); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const int quad[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}},
                                       {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
            for (const auto& corners : quad) {
                Triangle t;
                for (int k = 0; k < 3; ++k) {
                    const int ci = corners[k][0], cj = corners[k][1];
                    const double a = 2 * kPi * cj / sides;
                    t.vertices[k] = index(ci, cj);
                    t.normals[k][0] = static_cast<float>(std::cos(a));
                    t.normals[k][1] = 0.0f;
                    t.normals[k][2] = static_cast<float>(std::sin(a));
                    t.s[k] = 4.0f * static_cast<float>(cj) / static_cast<float>(sides);
                    t.t[k] = 2.0f * static_cast<float>(ci) / static_cast<float>(rings);
                }
                group.triangles.push_back(static_cast<uint16_t>(m.triangles.size()));
                m.triangles.push_back(t);
            }
        }
    m.groups.push_back(group);
    Material material;
    material.name = "checker";
    material.texture = texture;
    m.materials.push_back(material);
    if (withJoints) {
        m.fps = 24.0f;
        m.totalFrames = 48;
        for (int k = 0; k < kJoints; ++k) {
            Joint joint;
            joint.name = "j" + std::to_string(k);
            if (k > 0) joint.parentName = "j" + std::to_string(k - 1);
            joint.position[1] = k > 0 ? spacing : 0.0f; // from the parent
            if (k > 0) {
                // Two seconds of sway, each joint a little out of step with the one below.
                const float sway = 0.22f, lean = 0.12f * static_cast<float>(k % 2 ? 1 : -1);
                joint.rotationKeys = {{0.0f, 0, 0, 0},
                                      {0.5f, lean, 0, sway},
                                      {1.0f, 0, 0, 0},
                                      {1.5f, -lean, 0, -sway},
                                      {2.0f, 0, 0, 0}};
            }
            m.joints.push_back(joint);
        }
    }
    return m;
}

} // namespace ms3dtest
