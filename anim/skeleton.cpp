// skeleton.cpp: links MilkShape joints to their parents, builds their rest matrices and
// poses them at an animation frame from their translation and rotation keys.
#include "anim/skeleton.h"

#include <algorithm>
#include <cstring>

namespace {

size_t jointTotal(const Mesh& mesh) {
    return std::min(static_cast<size_t>(mesh.jointCount), mesh.joints.size());
}

// The first segment [k[i], k[i+1]) that holds the frame, or -1. Keys are searched from the
// start every time; a joint has few keys.
int findSegment(const std::vector<Keyframe>& keys, size_t n, float frame, float& u) {
    for (size_t i = 0; i + 1 < n; ++i) {
        if (keys[i].frame <= frame && frame < keys[i + 1].frame) {
            u = (frame - keys[i].frame) / (keys[i + 1].frame - keys[i].frame);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void translationAt(const Joint& joint, float frame, float* out) {
    out[0] = out[1] = out[2] = 0.0f;
    const size_t n =
        std::min(static_cast<size_t>(joint.translationKeyCount), joint.translationKeys.size());
    if (n == 0) return;
    const std::vector<Keyframe>& k = joint.translationKeys;
    float u = 0.0f;
    const int i = findSegment(k, n, frame, u);
    if (i >= 0) {
        const Keyframe& a = k[static_cast<size_t>(i)];
        const Keyframe& b = k[static_cast<size_t>(i) + 1];
        out[0] = a.x + u * (b.x - a.x);
        out[1] = a.y + u * (b.y - a.y);
        out[2] = a.z + u * (b.z - a.z);
    } else if (frame < k[0].frame) {
        out[0] = k[0].x;
        out[1] = k[0].y;
        out[2] = k[0].z;
    } else if (frame >= k[n - 1].frame) {
        out[0] = k[n - 1].x;
        out[1] = k[n - 1].y;
        out[2] = k[n - 1].z;
    }
}

void rotationAt(const Joint& joint, float frame, Quaternion& out) {
    out = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    // Every rotation key needs its quaternion; keys without one are not used.
    const size_t n = std::min({static_cast<size_t>(joint.rotationKeyCount),
                               joint.rotationKeys.size(), joint.rotationQuats.size()});
    if (n == 0) return;
    float u = 0.0f;
    const int i = findSegment(joint.rotationKeys, n, frame, u);
    if (i >= 0) {
        // Interpolating towards a copy leaves the stored key untouched when the shorter arc
        // needs the end negated; the rotation is the same either way.
        Quaternion to = joint.rotationQuats[static_cast<size_t>(i) + 1];
        slerpQuaternion(joint.rotationQuats[static_cast<size_t>(i)], to, u, out);
    } else if (frame < joint.rotationKeys[0].frame) {
        out = joint.rotationQuats[0];
    } else if (frame >= joint.rotationKeys[n - 1].frame) {
        out = joint.rotationQuats[n - 1];
    }
}

} // namespace

int findJoint(const Mesh& mesh, const char* name) {
    const size_t n = jointTotal(mesh);
    for (size_t i = 0; i < n; ++i)
        if (std::memcmp(mesh.joints[i].name, name, sizeof mesh.joints[i].name) == 0)
            return static_cast<int>(i);
    return -1;
}

// Joints are set up and posed in index order, each from its parent's finished matrices. A
// joint whose parent comes at or after it in the list (a damaged file, or a joint that is
// its own parent) would read a matrix not yet made, so it becomes a root.
void setupJoints(Mesh& mesh) {
    const size_t n = jointTotal(mesh);
    for (size_t j = 0; j < n; ++j) {
        Joint& joint = mesh.joints[j];
        const int parent = findJoint(mesh, joint.parentName);
        joint.parentIndex = parent >= 0 && static_cast<size_t>(parent) < j ? parent : -1;
    }
    for (size_t j = 0; j < n; ++j) {
        Joint& joint = mesh.joints[j];
        eulerToMatrix(joint.rotation, joint.localMatrix);
        for (int k = 0; k < 3; ++k) joint.localMatrix.m[4 * k + 3] = joint.position[k];
        if (joint.parentIndex < 0)
            joint.bindMatrix = joint.localMatrix;
        else
            multiplyMatrix(mesh.joints[static_cast<size_t>(joint.parentIndex)].bindMatrix,
                           joint.localMatrix, joint.bindMatrix);
    }
}

void poseSkeleton(Mesh& mesh, float frame) {
    const int n = static_cast<int>(jointTotal(mesh));
    for (int j = 0; j < n; ++j) poseJoint(mesh, j, frame);
}

// The keys are offsets on top of the bind pose, in the joint's own frame.
void poseJoint(Mesh& mesh, int j, float frame) {
    if (j < 0 || static_cast<size_t>(j) >= jointTotal(mesh)) return;
    Joint& joint = mesh.joints[static_cast<size_t>(j)];

    float t[3];
    translationAt(joint, frame, t);
    Quaternion q;
    rotationAt(joint, frame, q);

    Matrix34 a;
    quaternionToMatrix(q, a);
    for (int k = 0; k < 3; ++k) a.m[4 * k + 3] = t[k];
    multiplyMatrix(joint.localMatrix, a, joint.localPoseMatrix);

    const int parent = joint.parentIndex;
    if (parent < 0 || parent >= j)
        joint.poseMatrix = joint.localPoseMatrix;
    else
        multiplyMatrix(mesh.joints[static_cast<size_t>(parent)].poseMatrix, joint.localPoseMatrix,
                       joint.poseMatrix);
}
