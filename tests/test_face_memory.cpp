// The bytes each face of a mesh holds once frames of every render mode have been drawn, on
// one worker and on several: the face record and what the frames keep of it, and the vertex.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/viewer.h"
#include "platform/script_layer.h"
#include "platform/window.h"
#include "platform/parallel_passes.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"

namespace {

template <class T> double bytesOf(const std::vector<T>& v) {
    return static_cast<double>(v.size()) * sizeof(T);
}

// The per-face arrays of a mesh, in bytes: the face records, the drawing slots, the world
// normals, and the depths and order of the face ordering.
double perFaceArrayBytes(const Mesh& m) {
    return bytesOf(m.faces) + bytesOf(m.drawFaces) + bytesOf(m.worldNormals) +
           bytesOf(m.faceDepth) + bytesOf(m.faceOrder);
}

TEST(FaceMemory, EveryModeKeepsTheRecordsOfAFaceWithinItsBudget) {
    SceneFolder folder;
    ASSERT_EQ(enterSceneFolder(folder, true), 1);

    std::unique_ptr<ViewerState> s(new ViewerState());
    ASSERT_EQ(startViewer(*s), 1);
    for (int workers : {1, 3})
        for (int mode = 1; mode <= 10; ++mode) {
            setRowBandWorkers(workers);
            for (int i = 0; i < s->view.world.meshCount; ++i)
                s->view.world.meshes[i].renderMode = mode;
            drawFrame(s->view, 5000.0 + 20.0 * mode);
        }
    setRowBandWorkers(folder.workersBefore);

    // Budget, by hand: the face record (flags and count 4, four vertex indices 16, four
    // normals 48, s and t 32, smoothing group, group and material 12: 112), its drawing slot
    // (four vertex indices 16, s and t 32, map pointer 8, four shades 16, shade epoch 2, size
    // class 1, corner count 1, face 4: 80), its depth 4 and order 4: 200. The renderers light
    // each face from normals of its own, so no world normals are kept. The sorting scratch
    // (key and face 8, ties 4: 12 a face) is one for the frame, as long as the largest mesh.
    constexpr double kBudget = 112 + 80 + 4 + 4;
    constexpr double kScratchBudget = 8 + 4;
    double faces = 0, bytes = 0, largest = 0;
    for (int i = 0; i < s->view.world.meshCount; ++i) {
        const Mesh& m = s->view.world.meshes[i];
        ASSERT_GT(m.faceCount, 0u) << "mesh " << i;
        EXPECT_EQ(m.drawFaces.size(), m.faceCount) << "mesh " << i << ": one slot a face";
        EXPECT_TRUE(m.worldNormals.empty()) << "mesh " << i;
        faces += m.faceCount;
        if (m.faceCount > largest) largest = m.faceCount;
        bytes += perFaceArrayBytes(m);
    }
    EXPECT_LE(bytes / faces, kBudget);
    const FaceOrderScratch& scratch = s->view.render.faceOrder;
    EXPECT_LE(bytesOf(scratch.keyed) + bytesOf(scratch.ties), kScratchBudget * largest);

    // A vertex, by hand: flags 1 (and 3 of padding before the floats), position 12, bone,
    // reference count, three more bones and three weights 8, extra 4: 28. Its skinning
    // influences (count 4, four bones 16, four weights 16: 36) are kept only where the mesh
    // has joints to follow.
    EXPECT_LE(sizeof(MeshVertex), 28u);
    for (int i = 0; i < s->view.world.meshCount; ++i) {
        const Mesh& m = s->view.world.meshes[i];
        EXPECT_EQ(m.influences.size(), m.jointCount == 0 ? 0u : m.vertices.size()) << "mesh " << i;
    }
}

} // namespace
