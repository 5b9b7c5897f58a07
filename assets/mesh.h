// mesh.h: one shape of the scene: geometry, materials, skeleton, placement and the
// per-frame results of the transform stage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "math/vecmath.h"

constexpr int kMaxMeshes = 16;
constexpr int kMapKinds = 5; // diffuse, alpha, specular, environment, normal (field order below)

struct MeshVertex {
    uint8_t flags = 0;
    float position[3] = {0, 0, 0};
    int8_t boneId = 0;
    uint8_t refCount = 0;
    int8_t boneIds[3] = {0, 0, 0};
    uint8_t weights[3] = {0, 0, 0};
    uint32_t extra = 0;
};

// The joints a skinned vertex follows, from its bone fields: up to four bones and their
// weights. Kept apart from MeshVertex so that a mesh without joints carries none.
struct VertexInfluences {
    int32_t count = 0;
    int32_t bones[4] = {0, 0, 0, 0};
    float weights[4] = {0, 0, 0, 0};
};

// Counts and indices are 32-bit so that large OBJ meshes load whole.
struct MeshFace {
    uint16_t flags = 0;
    uint16_t cornerCount = 0; // 3 or 4
    uint32_t vertexIndex[4] = {0, 0, 0, 0};
    float normals[4][3] = {};
    float s[4] = {0, 0, 0, 0};
    float t[4] = {0, 0, 0, 0};
    uint32_t smoothingGroup = 0;
    uint32_t groupIndex = 0;
    int32_t materialIndex = 0; // -1 for a group without material
};

struct MeshGroup {
    uint8_t flags = 0;
    char name[32] = {};
    uint32_t faceCount = 0;
    std::vector<uint32_t> faceIndices;
    int8_t materialIndex = -1;
    std::string comment;
};

struct Material {
    char name[32] = {};
    float ambient[4] = {0, 0, 0, 0};
    float diffuse[4] = {0, 0, 0, 0};
    float specular[4] = {0, 0, 0, 0};
    float emissive[4] = {0, 0, 0, 0};
    float shininess = 0;
    float transparency = 0;
    int8_t mode = 0;
    // File names of the maps as the material writes them, whole; for a material without a
    // diffuse picture, the colour name of its diffuse colour.
    std::string diffuseMapName;
    std::string alphaMapName;
    std::string specularMapName;
    std::string environmentMapName;
    std::string normalMapName;
    std::string comment;
};

// A key: frame number (file time times the file's frame rate), then x, y, z.
struct Keyframe {
    float frame = 0, x = 0, y = 0, z = 0;
};

struct Joint {
    uint8_t flags = 0;
    char name[32] = {};
    char parentName[32] = {};
    float rotation[3] = {0, 0, 0};
    float position[3] = {0, 0, 0};
    uint16_t translationKeyCount = 0;
    uint16_t rotationKeyCount = 0;
    std::vector<Keyframe> rotationKeys;
    std::vector<Keyframe> translationKeys;
    std::string comment;
    float colour[3] = {0, 0, 0};
    // working fields of the skeleton
    int32_t parentIndex = -1;
    Matrix34 localMatrix = {};
    Matrix34 bindMatrix = {};
    Matrix34 localPoseMatrix = {};
    Matrix34 poseMatrix = {};
    std::vector<Quaternion> rotationQuats; // one per rotation key, at least one
};

// Map kinds, indices into MaterialMaps.
enum MapKind {
    kDiffuseMap = 0,
    kAlphaMap = 1,
    kSpecularMap = 2,
    kEnvironmentMap = 3,
    kNormalMap = 4
};

struct MaterialMaps {
    int32_t sizeIndex[kMapKinds] = {0, 0, 0, 0, 0}; // side = 2 << sizeIndex
    const uint32_t* maps[kMapKinds] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

// What the renderers read of a face, kept in drawing order (slot k = the face drawn k-th) so
// that a frame whose order has not changed reads its faces in sequence rather than scattered
// through the face list: its corners, its diffuse map, and the corner shades that hold while the
// mesh neither turns nor bends (its normals are read from the face record when the shades
// are made). Filled by the render-mode dispatch; face is -1 where a slot is stale.
struct MeshDrawFace {
    uint32_t vertexIndex[4];
    float s[4];
    float t[4];
    const uint32_t* texels; // the face's diffuse map
    float shades[4];        // the corners' diffuse shades, made in shade epoch shadeEpoch
    uint16_t shadeEpoch;    // 0: none made
    int8_t sizeClass;       // the diffuse map's size class
    int8_t cornerCount;     // 3 or 4 (a record claiming more gives 4)
    int32_t face;           // the face this slot holds, or -1
};

// A face's sort key beside it, so that the face ordering reads its keys in order.
struct FaceSortKey {
    float key;
    int32_t face;
};

// Scratch of the face ordering: the keyed order, and for each position the number of equal
// neighbours before it. An ordering fills what it reads before reading it, so nothing passes
// from one ordering to the next, and the meshes of a frame share one scratch, grown to the
// largest of them.
struct FaceOrderScratch {
    std::vector<FaceSortKey> keyed;
    std::vector<int32_t> ties;
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<VertexInfluences> influences; // one per vertex with joints, none without
    std::vector<MeshFace> faces;
    std::vector<MeshGroup> groups;
    std::vector<Material> materials;
    float scale = 0;
    float animFps = 0;
    float currentTime = 0;
    int32_t totalFrames = 0;
    std::vector<Joint> joints;
    std::string modelComment;
    std::string fileName;
    // The model's own name as the file gives it: its base name without the extension, any
    // characters; the exact SVG's layer of the mesh is labelled with it.
    std::string label;
    int32_t meshIndex = 0;
    int32_t isMs3d = 0;
    float jointSize = 0;
    int32_t transparencyMode = 0;
    float alphaRef = 0;
    double lastAnimTime = 0;
    float animFrame = 0;
    float shadowPlaneOffset = 0;
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
    uint32_t groupCount = 0;
    uint32_t materialCount = 0;
    uint32_t jointCount = 0;
    float boundsMin[3] = {0, 0, 0};
    float boundsMax[3] = {0, 0, 0};
    float animBounds[6] = {0, 0, 0, 0, 0, 0};
    float viewCorners[8][3] = {};
    std::vector<float> viewVertices; // 3 per vertex
    // 12 per face: slot k = face drawn k-th, 4 corners x 3; sized by the geometry stage that
    // asks for them (the renderers light each drawn face from normals of its own).
    std::vector<float> worldNormals;
    std::vector<MaterialMaps> materialMaps;
    // The built-in maps of the cache that filled materialMaps, for faces without a material;
    // null before a load (the process's own built-in maps serve then).
    const MaterialMaps* builtinMaps = nullptr;
    std::vector<int32_t> faceOrder;
    std::vector<float> faceDepth;
    std::vector<MeshDrawFace> drawFaces; // by drawing position, for the renderers
    // The orientation and light the slots' shades were made under; the epoch (1 to 65535)
    // changes with them, and a slot's shades hold only within its epoch.
    uint32_t shadeEpoch = 0;
    float shadeRotation[12] = {};
    float shadeLight[3] = {};
    Matrix34 viewMatrix = {};
    Matrix34 rotationMatrix = {};
    float rotation[3] = {0, 0, 0}; // radians
    float position[3] = {0, 0, 0};
    float viewPosition[3] = {0, 0, 0};
    float viewUp[3] = {0, 0, 0};
    float shadowPlaneDistance = 0;
    int32_t renderMode = 0;
    int32_t onScreen = 0;
    uint32_t shadowColour = 0;
    int32_t visible = 0;
};

// The per-frame arrays of the transform stage at their final sizes, allocated once at load,
// and the faces in the order they were made: what every reader leaves a mesh with.
inline void sizeFrameArrays(Mesh& mesh) {
    mesh.viewVertices.assign(3 * size_t{mesh.vertexCount}, 0.0f);
    mesh.faceDepth.assign(mesh.faceCount, 0.0f);
    mesh.faceOrder.resize(mesh.faceCount);
    for (uint32_t i = 0; i < mesh.faceCount; ++i) mesh.faceOrder[i] = static_cast<int32_t>(i);
}
