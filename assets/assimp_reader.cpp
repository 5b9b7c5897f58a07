// assimp_reader.cpp: reads the model formats that are not OBJ or MS3D (glTF, STL, PLY, 3DS,
// COLLADA, FBX, OFF, DirectX and the rest assimp knows) into the same Mesh record: every
// mesh of the file placed by its node, its materials and textures, and skins or moving nodes
// as joints whose keys hold the sampled pose.
#include "assets/assimp_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "assets/image_readers.h"
#include "platform/file_io.h"

namespace {

// Joints index vertices through signed bytes (as MilkShape's bone ids do).
constexpr int kMaxJoints = 127;
// Key frames sampled from an animation: its own key times, thinned out past this count.
constexpr size_t kMaxKeys = 2048;
// Node matrices sampled over all keys (64 bytes each): at most 128 MiB.
constexpr size_t kMaxSampledMatrices = size_t(1) << 21;
// Vertex colours become materials of this many levels per channel.
constexpr int kColourLevels = 8;

using Mat = aiMatrix4x4;

std::string lowerExtensionOf(const std::string& name) {
    size_t start = name.find_last_of("/\\");
    start = start == std::string::npos ? 0 : start + 1;
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot <= start) return "";
    std::string ext = name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

void copyName(char* field, size_t size, const char* text) {
    const size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
    std::memset(field + n, 0, size - n);
}

// ---- the pose of every node at a time --------------------------------------------------

template <typename Key> size_t keyBefore(const Key* keys, unsigned n, double time) {
    size_t i = 0;
    while (i + 1 < n && keys[i + 1].mTime <= time) ++i;
    return i;
}

aiVector3D vectorAt(const aiVectorKey* keys, unsigned n, double time) {
    const size_t i = keyBefore(keys, n, time);
    if (i + 1 >= n || time <= keys[i].mTime) return keys[i].mValue;
    const double span = keys[i + 1].mTime - keys[i].mTime;
    const float u = span > 0 ? static_cast<float>((time - keys[i].mTime) / span) : 0.0f;
    return keys[i].mValue + (keys[i + 1].mValue - keys[i].mValue) * u;
}

aiQuaternion rotationAt(const aiQuatKey* keys, unsigned n, double time) {
    const size_t i = keyBefore(keys, n, time);
    if (i + 1 >= n || time <= keys[i].mTime) return keys[i].mValue;
    const double span = keys[i + 1].mTime - keys[i].mTime;
    const float u = span > 0 ? static_cast<float>((time - keys[i].mTime) / span) : 0.0f;
    aiQuaternion out;
    aiQuaternion::Interpolate(out, keys[i].mValue, keys[i + 1].mValue, u);
    return out.Normalize();
}

// Levels of nodes below the root that are read; a hostile file's hierarchy is never walked
// for ever, and a deeper one is said.
constexpr int kMaxNodeDepth = 1000;

struct Nodes {
    std::vector<const aiNode*> list;      // depth first, parents before children
    bool tooDeep = false;                 // nodes past kMaxNodeDepth were left out
    std::vector<int> parent;              // index in list, -1 for the root
    std::vector<const aiNodeAnim*> track; // the animation's channel of each node, or null
    std::map<std::string, int> byName;
};

void listNodes(const aiNode* node, int parent, Nodes& nodes, int depth) {
    if (!node) return;
    if (depth > kMaxNodeDepth) {
        nodes.tooDeep = true;
        return;
    }
    const int index = static_cast<int>(nodes.list.size());
    nodes.list.push_back(node);
    nodes.parent.push_back(parent);
    nodes.byName.emplace(node->mName.C_Str(), index);
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        listNodes(node->mChildren[c], index, nodes, depth + 1);
}

// Every node's place in the scene at time (in the animation's ticks); with no animation, or
// for nodes it does not move, the file's own transforms.
void globalsAt(const Nodes& nodes, double time, std::vector<Mat>& globals) {
    globals.resize(nodes.list.size());
    for (size_t i = 0; i < nodes.list.size(); ++i) {
        Mat local = nodes.list[i]->mTransformation;
        if (const aiNodeAnim* t = nodes.track[i]) {
            aiVector3D scaling, position;
            aiQuaternion rotation;
            local.Decompose(scaling, rotation, position);
            if (t->mNumPositionKeys && t->mPositionKeys)
                position = vectorAt(t->mPositionKeys, t->mNumPositionKeys, time);
            if (t->mNumRotationKeys && t->mRotationKeys)
                rotation = rotationAt(t->mRotationKeys, t->mNumRotationKeys, time);
            if (t->mNumScalingKeys && t->mScalingKeys)
                scaling = vectorAt(t->mScalingKeys, t->mNumScalingKeys, time);
            local = Mat(scaling, rotation, position);
        }
        const int p = nodes.parent[i];
        globals[i] = p < 0 ? local : globals[size_t(p)] * local;
    }
}

// ---- materials -------------------------------------------------------------------------

bool fileExists(const std::string& viewerPath) {
    return access(hostPath(viewerPath.c_str()).c_str(), R_OK) == 0;
}

// Decodes an embedded picture into the cache under a name of its own; empty when it cannot.
std::string embeddedMap(const aiTexture* texture, int index, const char* path, ImportResult& out) {
    const std::string name = std::string(path) + " embedded picture " + std::to_string(index);
    Image image;
    std::string reason;
    int ok = 0;
    if (texture->mHeight == 0) {
        // Compressed: mWidth bytes of a PNG, JPEG or other picture file.
        ok = texture->pcData != nullptr &&
             decodeImageBytes(reinterpret_cast<const unsigned char*>(texture->pcData),
                              texture->mWidth, image, reason);
    } else if (acceptableImageSize(texture->mWidth, texture->mHeight) && texture->pcData) {
        // Plain texels, top row first.
        const int w = static_cast<int>(texture->mWidth), h = static_cast<int>(texture->mHeight);
        image.width = w;
        image.height = h;
        image.pixels.resize(size_t(w) * size_t(h));
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const aiTexel& t = texture->pcData[size_t(h - 1 - row) * size_t(w) + size_t(col)];
                image.pixels[size_t(row) * size_t(w) + size_t(col)] =
                    (uint32_t(t.a) << 24) | (uint32_t(t.r) << 16) | (uint32_t(t.g) << 8) | t.b;
            }
        ok = 1;
    } else {
        reason = imageSizeRefusal(texture->mWidth, texture->mHeight);
    }
    if (!ok) {
        out.messages.push_back("embedded picture " + std::to_string(index) + ": " + reason +
                               " (drawn in the material's colour)");
        return "";
    }
    out.pictures.emplace_back(name, std::move(image));
    return name;
}

// The diffuse (or base colour) picture of a material: an embedded one, or a file beside the
// model, found under its own name or, failing that, under its last part.
std::string diffuseMapOf(const aiScene* scene, const aiMaterial* m, const char* path,
                         const char* textureDir, ImportResult& out) {
    aiString file;
    if (m->GetTexture(aiTextureType_DIFFUSE, 0, &file) != AI_SUCCESS &&
        m->GetTexture(aiTextureType_BASE_COLOR, 0, &file) != AI_SUCCESS)
        return "";
    const std::pair<const aiTexture*, int> embedded =
        scene->GetEmbeddedTextureAndIndex(file.C_Str());
    if (embedded.first) return embeddedMap(embedded.first, embedded.second, path, out);
    std::string name = file.C_Str();
    if (name.empty() || name[0] == '*') return ""; // an embedded index the file does not hold
    if (!fileExists(pathInFolder(textureDir, name))) {
        const size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos &&
            fileExists(pathInFolder(textureDir, name.substr(slash + 1))))
            name = name.substr(slash + 1);
    }
    return name;
}

void readMaterials(const aiScene* scene, Mesh& mesh, const char* path, const char* textureDir,
                   ImportResult& result) {
    mesh.materials.assign(scene->mNumMaterials, Material{});
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        const aiMaterial* m = scene->mMaterials[i];
        Material& out = mesh.materials[i];
        if (!m) continue;
        copyName(out.name, sizeof out.name, m->GetName().C_Str());
        aiColor4D colour(0.5f, 0.5f, 0.5f, 1.0f);
        if (m->Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS)
            m->Get(AI_MATKEY_COLOR_DIFFUSE, colour);
        const float rgba[4] = {colour.r, colour.g, colour.b, 1.0f};
        for (int k = 0; k < 4; ++k) out.diffuse[k] = out.ambient[k] = rgba[k];
        out.specular[3] = out.emissive[3] = 1.0f;
        out.diffuseMapName = diffuseMapOf(scene, m, path, textureDir, result);
    }
    // A file without materials still needs one for its faces.
    if (mesh.materials.empty()) {
        mesh.materials.emplace_back();
        Material& out = mesh.materials.back();
        copyName(out.name, sizeof out.name, "Default");
        for (int k = 0; k < 4; ++k) out.diffuse[k] = out.ambient[k] = k < 3 ? 0.5f : 1.0f;
    }
}

// The material of a face coloured by its vertices: one per colour level, made on first use.
int colourMaterial(Mesh& mesh, std::map<int, int>& made, const aiColor4D& c) {
    auto level = [](float v) {
        const int l =
            static_cast<int>(std::lround(std::min(std::max(v, 0.0f), 1.0f) * (kColourLevels - 1)));
        return l;
    };
    const int key = (level(c.r) * kColourLevels + level(c.g)) * kColourLevels + level(c.b);
    const auto found = made.find(key);
    if (found != made.end()) return found->second;
    Material m;
    char name[32];
    std::snprintf(name, sizeof name, "vertex colour %d", key);
    copyName(m.name, sizeof m.name, name);
    const float step = 1.0f / (kColourLevels - 1);
    const float rgb[3] = {level(c.r) * step, level(c.g) * step, level(c.b) * step};
    for (int k = 0; k < 3; ++k) m.diffuse[k] = m.ambient[k] = rgb[k];
    m.diffuse[3] = m.ambient[3] = 1.0f;
    mesh.materials.push_back(m);
    const int index = static_cast<int>(mesh.materials.size()) - 1;
    made.emplace(key, index);
    return index;
}

// ---- joints ----------------------------------------------------------------------------

// A joint moves vertices by matrix(t) = global of its node at t * offset: a bone's own offset,
// or for a moving node without a skin the inverse of its resting place (the vertices are
// stored in place).
struct JointSource {
    int node;
    Mat offset;
    // A joint's pose is a turn and a shift: a uniform scale the matrix carries (units of
    // centimetres in a file of metres, say) goes into the stored vertices instead.
    float scale;
};

bool sameMatrix(const Mat& a, const Mat& b) {
    const float* p = &a.a1;
    const float* q = &b.a1;
    for (int i = 0; i < 16; ++i)
        if (p[i] != q[i]) return false;
    return true;
}

struct Sampling {
    std::vector<double> times;             // in ticks
    std::vector<float> frames;             // the viewer's frame numbers
    std::vector<std::vector<Mat>> globals; // per key, per node
};

// The key times of the first animation, thinned out evenly past kMaxKeys (or fewer).
void sampleAnimation(const aiAnimation* a, const Nodes& nodes, Sampling& s) {
    std::vector<double> times;
    for (unsigned c = 0; c < a->mNumChannels; ++c) {
        const aiNodeAnim* t = a->mChannels[c];
        if (!t) continue;
        for (unsigned k = 0; t->mPositionKeys && k < t->mNumPositionKeys; ++k)
            times.push_back(t->mPositionKeys[k].mTime);
        for (unsigned k = 0; t->mRotationKeys && k < t->mNumRotationKeys; ++k)
            times.push_back(t->mRotationKeys[k].mTime);
        for (unsigned k = 0; t->mScalingKeys && k < t->mNumScalingKeys; ++k)
            times.push_back(t->mScalingKeys[k].mTime);
        if (times.size() > 16 * kMaxKeys) break;
    }
    times.erase(std::remove_if(times.begin(), times.end(),
                               [](double t) { return !std::isfinite(t) || t < 0; }),
                times.end());
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // Every key holds a matrix per node: a scene of many nodes keeps fewer keys.
    const size_t limit = std::max<size_t>(
        2, std::min(kMaxKeys, kMaxSampledMatrices / std::max<size_t>(1, nodes.list.size())));
    if (times.size() > limit) {
        std::vector<double> kept;
        for (size_t k = 0; k < limit; ++k)
            kept.push_back(times[k * (times.size() - 1) / (limit - 1)]);
        times.swap(kept);
    }
    const double ticks = a->mTicksPerSecond > 0 ? a->mTicksPerSecond : 25.0;
    for (double t : times) {
        const double frame = t / ticks * kAssimpFramesPerSecond;
        if (!std::isfinite(frame) || frame > 1e6) break;
        s.times.push_back(t);
        s.frames.push_back(static_cast<float>(frame));
    }
    s.globals.resize(s.times.size());
    for (size_t k = 0; k < s.times.size(); ++k) globalsAt(nodes, s.times[k], s.globals[k]);
}

// x is mirrored as the OBJ reader mirrors it: a matrix of the file becomes F m F.
void mirroredPose(const Mat& m, Quaternion& q, float* t) {
    aiVector3D scaling, position;
    aiQuaternion rotation;
    m.Decompose(scaling, rotation, position);
    rotation.Normalize();
    q = Quaternion{rotation.x, -rotation.y, -rotation.z, rotation.w};
    t[0] = -position.x;
    t[1] = position.y;
    t[2] = position.z;
}

void makeJoints(Mesh& mesh, const Nodes& nodes, const std::vector<JointSource>& sources,
                const Sampling& s) {
    mesh.joints.assign(sources.size(), Joint{});
    for (size_t j = 0; j < sources.size(); ++j) {
        Joint& joint = mesh.joints[j];
        const aiNode* node = nodes.list[size_t(sources[j].node)];
        // Every joint is a root at rest: its keys hold the whole move. Names are never empty,
        // so an empty parent name finds none.
        const std::string name = std::to_string(j) + " " + node->mName.C_Str();
        copyName(joint.name, sizeof joint.name, name.c_str());
        joint.rotationKeys.resize(s.times.size());
        joint.translationKeys.resize(s.times.size());
        joint.rotationQuats.resize(s.times.size());
        for (size_t k = 0; k < s.times.size(); ++k) {
            const Mat m = s.globals[k][size_t(sources[j].node)] * sources[j].offset;
            float t[3];
            mirroredPose(m, joint.rotationQuats[k], t);
            joint.rotationKeys[k].frame = s.frames[k];
            joint.translationKeys[k] = Keyframe{s.frames[k], t[0], t[1], t[2]};
        }
        joint.rotationKeyCount = static_cast<uint16_t>(s.times.size());
        joint.translationKeyCount = static_cast<uint16_t>(s.times.size());
    }
}

int findOrAddJoint(std::vector<JointSource>& sources, const Sampling& s, int node,
                   const Mat& offset) {
    for (size_t j = 0; j < sources.size(); ++j)
        if (sources[j].node == node && sameMatrix(sources[j].offset, offset)) return int(j);
    if (sources.size() >= size_t(kMaxJoints)) return -1;
    aiVector3D scaling(1, 1, 1), position;
    aiQuaternion rotation;
    if (!s.globals.empty())
        (s.globals[0][size_t(node)] * offset).Decompose(scaling, rotation, position);
    float scale = (scaling.x + scaling.y + scaling.z) / 3.0f;
    if (!std::isfinite(scale) || !(scale > 0)) scale = 1.0f;
    sources.push_back(JointSource{node, offset, scale});
    return int(sources.size()) - 1;
}

// The scale a vertex takes from its joints, by their weights.
float influenceScale(const std::vector<JointSource>& sources,
                     const std::vector<std::pair<float, int>>& influences) {
    float weighted = 0, total = 0;
    for (const auto& i : influences) {
        weighted += i.first * sources[size_t(i.second)].scale;
        total += i.first;
    }
    return total > 0 ? weighted / total : 1.0f;
}

// Sets the vertex's bone fields as MilkShape writes them: the heaviest influences first,
// weights in percent, the fourth the rest of 100.
void setInfluences(MeshVertex& v, std::vector<std::pair<float, int>>& influences) {
    std::sort(influences.begin(), influences.end(),
              [](const std::pair<float, int>& a, const std::pair<float, int>& b) {
                  return a.first > b.first;
              });
    if (influences.size() > 4) influences.resize(4);
    float total = 0;
    for (const auto& i : influences) total += i.first;
    if (influences.empty() || !(total > 0)) return;
    v.boneId = static_cast<int8_t>(influences[0].second);
    for (size_t k = 1; k < 4; ++k)
        v.boneIds[k - 1] = k < influences.size() ? static_cast<int8_t>(influences[k].second) : -1;
    if (influences.size() == 1) return; // weights (0, 0, 0): the one bone takes 100
    for (size_t k = 0; k < 3; ++k) {
        const float w = k < influences.size() ? influences[k].first / total : 0.0f;
        v.weights[k] = static_cast<uint8_t>(std::lround(w * 100.0f));
    }
}

// ---- geometry --------------------------------------------------------------------------

struct Reading {
    const aiScene* scene = nullptr;
    Nodes nodes;
    std::vector<Mat> rest; // each node's global transform as the file places it
    bool animated = false;
    Sampling sampling;
    std::vector<JointSource> joints;
    std::map<int, int> colourMaterials;
};

void transformNormal(const aiMatrix3x3& m, const aiVector3D& n, float* out) {
    aiVector3D v = m * n;
    const float length = v.Length();
    if (length > 0 && std::isfinite(length)) v /= length;
    out[0] = -v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Whether a node's place changes over the sampled keys.
bool nodeMoves(const Reading& r, int node) {
    for (const std::vector<Mat>& g : r.sampling.globals)
        if (!sameMatrix(g[size_t(node)], r.rest[size_t(node)])) return true;
    return false;
}

void addMesh(Reading& r, Mesh& mesh, const aiMesh* m, int node, uint32_t group) {
    if (!m->mVertices || m->mNumVertices == 0) return;
    const size_t first = mesh.vertices.size();
    const size_t count = m->mNumVertices;
    mesh.vertices.resize(first + count);
    // Positions as they rest: a skin posed by its bones, anything else placed by its node.
    std::vector<aiVector3D> position(count, aiVector3D(0, 0, 0)),
        normal(count, aiVector3D(0, 0, 0));
    std::vector<float> weightSum(count, 0.0f);
    std::vector<std::vector<std::pair<float, int>>> influences(r.animated ? count : 0);
    const bool skinned = m->mNumBones > 0 && m->mBones;
    if (skinned) {
        for (unsigned b = 0; b < m->mNumBones; ++b) {
            const aiBone* bone = m->mBones[b];
            if (!bone) continue;
            const auto found = r.nodes.byName.find(bone->mName.C_Str());
            if (found == r.nodes.byName.end()) continue;
            const Mat skin = r.rest[size_t(found->second)] * bone->mOffsetMatrix;
            const aiMatrix3x3 turn(skin);
            const int joint = r.animated ? findOrAddJoint(r.joints, r.sampling, found->second,
                                                          bone->mOffsetMatrix)
                                         : -1;
            for (unsigned w = 0; bone->mWeights && w < bone->mNumWeights; ++w) {
                const aiVertexWeight& vw = bone->mWeights[w];
                if (vw.mVertexId >= count || !(vw.mWeight > 0)) continue;
                position[vw.mVertexId] += (skin * m->mVertices[vw.mVertexId]) * vw.mWeight;
                if (m->mNormals)
                    normal[vw.mVertexId] += (turn * m->mNormals[vw.mVertexId]) * vw.mWeight;
                weightSum[vw.mVertexId] += vw.mWeight;
                if (joint >= 0) influences[vw.mVertexId].emplace_back(vw.mWeight, joint);
            }
        }
    }
    const Mat& place = r.rest[size_t(node)];
    const aiMatrix3x3 placeTurn = aiMatrix3x3(place).Inverse().Transpose();
    int nodeJoint = -1;
    if (r.animated && !skinned && nodeMoves(r, node))
        nodeJoint = findOrAddJoint(r.joints, r.sampling, node, Mat(place).Inverse());
    for (size_t i = 0; i < count; ++i) {
        MeshVertex& v = mesh.vertices[first + i];
        v.boneId = -1;
        v.boneIds[0] = v.boneIds[1] = v.boneIds[2] = -1;
        aiVector3D p, n;
        if (skinned && weightSum[i] > 0) {
            p = position[i] / weightSum[i];
            n = normal[i];
            // An animated skin is stored in its bind pose: the joints' keys carry the offsets.
            if (!influences.empty() && !influences[i].empty()) {
                p = m->mVertices[i] * influenceScale(r.joints, influences[i]);
                if (m->mNormals) n = m->mNormals[i];
                setInfluences(v, influences[i]);
            }
        } else {
            p = place * m->mVertices[i];
            if (m->mNormals) n = placeTurn * m->mNormals[i];
            if (nodeJoint >= 0) {
                std::vector<std::pair<float, int>> one{{1.0f, nodeJoint}};
                setInfluences(v, one);
            }
        }
        v.position[0] = -p.x;
        v.position[1] = p.y;
        v.position[2] = p.z;
        normal[i] = n;
    }
    const bool useColours =
        m->mColors[0] != nullptr &&
        mesh.materials[m->mMaterialIndex < mesh.materials.size() ? m->mMaterialIndex : 0]
            .diffuseMapName.empty();
    const aiVector3D* uv = m->mTextureCoords[0];
    for (unsigned f = 0; m->mFaces && f < m->mNumFaces; ++f) {
        const aiFace& face = m->mFaces[f];
        if (face.mNumIndices < 3 || face.mNumIndices > 4 || !face.mIndices) continue;
        bool inRange = true;
        for (unsigned c = 0; c < face.mNumIndices; ++c)
            inRange = inRange && face.mIndices[c] < count;
        if (!inRange) continue;
        MeshFace out;
        const int n = static_cast<int>(face.mNumIndices);
        out.cornerCount = static_cast<uint16_t>(n);
        out.groupIndex = group;
        out.materialIndex =
            m->mMaterialIndex < mesh.materials.size() ? int32_t(m->mMaterialIndex) : 0;
        aiColor4D colour(0, 0, 0, 0);
        // Corner c takes the file's corner n-1-c: the mirrored face keeps its facing.
        for (int c = 0; c < n; ++c) {
            const unsigned k = face.mIndices[n - 1 - c];
            out.vertexIndex[c] = static_cast<uint32_t>(first + k);
            transformNormal(aiMatrix3x3(), normal[k], out.normals[c]);
            if (uv) {
                out.s[c] = uv[k].x;
                out.t[c] = 1.0f - uv[k].y;
            }
            if (useColours) colour = colour + m->mColors[0][k];
        }
        if (useColours)
            out.materialIndex = colourMaterial(mesh, r.colourMaterials, colour * (1.0f / n));
        mesh.faces.push_back(out);
        mesh.groups[group].faceIndices.push_back(static_cast<uint32_t>(mesh.faces.size() - 1));
    }
}

void addNodeMeshes(Reading& r, Mesh& mesh) {
    for (size_t i = 0; i < r.nodes.list.size(); ++i) {
        const aiNode* node = r.nodes.list[i];
        for (unsigned k = 0; node->mMeshes && k < node->mNumMeshes; ++k) {
            const unsigned index = node->mMeshes[k];
            if (index >= r.scene->mNumMeshes || !r.scene->mMeshes[index]) continue;
            const aiMesh* m = r.scene->mMeshes[index];
            mesh.groups.emplace_back();
            MeshGroup& g = mesh.groups.back();
            copyName(g.name, sizeof g.name,
                     m->mName.length ? m->mName.C_Str() : node->mName.C_Str());
            g.materialIndex =
                m->mMaterialIndex <= 127 ? static_cast<int8_t>(m->mMaterialIndex) : -1;
            addMesh(r, mesh, m, static_cast<int>(i), static_cast<uint32_t>(mesh.groups.size() - 1));
        }
    }
    for (MeshGroup& g : mesh.groups) g.faceCount = static_cast<uint32_t>(g.faceIndices.size());
}

// A whole line for the message: the importer's text may hold line ends.
std::string oneLine(const char* text) {
    std::string s = text && *text ? text : "the importer gave no scene";
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The importer names the file by the path it was given; the message already names it.
std::string withoutPath(std::string text, const std::string& file) {
    const size_t slash = file.rfind('/');
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    for (size_t at = text.find(file); !file.empty() && at != std::string::npos;
         at = text.find(file, at + base.size()))
        text.replace(at, file.size(), base);
    return text;
}

} // namespace

bool isAssimpModelName(const std::string& name) {
    const std::string ext = lowerExtensionOf(name);
    if (ext.empty()) return true; // the importer tells the format by the content
    Assimp::Importer importer;
    return importer.IsExtensionSupported(ext.c_str());
}

int importModel(Mesh& mesh, ImportResult& result, const char* path, const char* textureDir) {
    Assimp::Importer importer;
    // Points and lines draw nothing: the importer drops them.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                                aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, 4);
    // Normals made where the file has none are smooth across gentle bends only: a cube's
    // edges stay sharp.
    importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, 80.0f);
    const unsigned steps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                           aiProcess_GenSmoothNormals | aiProcess_SortByPType |
                           aiProcess_LimitBoneWeights | aiProcess_ValidateDataStructure;
    // Every file the importer opens goes through the viewer's own checks and is remembered.
    importer.SetIOHandler(newImportFileSystem(result.files));
    const std::string file = hostPath(path);
    const aiScene* scene = importer.ReadFile(file.c_str(), steps);
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        // A file the model names that is no regular file says more than the importer's
        // words about the reference it could not follow.
        result.messages.push_back(result.files.refused.empty()
                                      ? withoutPath(oneLine(importer.GetErrorString()), file)
                                      : oneLine(result.files.refused.c_str()));
        return 0;
    }

    Reading r;
    r.scene = scene;
    listNodes(scene->mRootNode, -1, r.nodes, 0);
    if (r.nodes.tooDeep)
        result.messages.push_back("nodes more than " + std::to_string(kMaxNodeDepth) +
                                  " levels deep are left out (not drawn)");
    r.nodes.track.assign(r.nodes.list.size(), nullptr);
    globalsAt(r.nodes, 0, r.rest);
    const aiAnimation* animation =
        scene->mNumAnimations > 0 && scene->mAnimations ? scene->mAnimations[0] : nullptr;
    if (animation && animation->mChannels) {
        for (unsigned c = 0; c < animation->mNumChannels; ++c) {
            const aiNodeAnim* t = animation->mChannels[c];
            if (!t) continue;
            const auto found = r.nodes.byName.find(t->mNodeName.C_Str());
            if (found != r.nodes.byName.end()) r.nodes.track[size_t(found->second)] = t;
        }
        sampleAnimation(animation, r.nodes, r.sampling);
        r.animated = r.sampling.times.size() >= 2;
    }
    mesh.vertices.clear();
    mesh.faces.clear();
    mesh.groups.clear();
    mesh.joints.clear();
    mesh.jointCount = 0;
    mesh.totalFrames = 0;
    mesh.currentTime = 0;
    readMaterials(scene, mesh, path, textureDir, result);
    addNodeMeshes(r, mesh);
    if (!r.joints.empty()) {
        makeJoints(mesh, r.nodes, r.joints, r.sampling);
        mesh.totalFrames = static_cast<int32_t>(std::ceil(r.sampling.frames.back()));
    }
    // The counts and the per-frame arrays are the caller's to fill, once the record has
    // reached the process that draws it.
    return 1;
}
