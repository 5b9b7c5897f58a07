// stats.cpp: the mesh records as the scripted layer's `stats` command reports them.
#include "app/stats.h"

#include <cstdio>

#include "app/viewer.h"

// Prints one line per mesh slot to standard output, in index order, only reading the state.
void printMeshStats(const ViewerState& state) {
    for (int i = 0; i < state.view.world.meshCount; ++i) {
        const Mesh& m = state.view.world.meshes[i];
        // An unloaded slot still gets its line, so indices stay in step with the world's.
        if (!state.view.world.meshLoaded[i]) {
            std::printf("mesh[%d] not loaded\n", i);
            continue;
        }
        std::printf("mesh[%d] %s visible %d mode %d vertices %u faces %u groups %u materials %u "
                    "joints %u frames %d\n",
                    i, m.fileName.c_str(), m.visible, m.renderMode, m.vertexCount, m.faceCount,
                    m.groupCount, m.materialCount, m.jointCount, m.totalFrames);
    }
    // Into a pipe, stdout is block-buffered: unflushed, a waiting script might not see the lines.
    std::fflush(stdout);
}
