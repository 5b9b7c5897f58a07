// embed.cpp: draws one model as qmvector-render frames it and writes the exact SVG drawing,
// through the installed qmVector library: embed MODEL OUT.svg
#include <cstdio>

#include <qmvector/qmvector.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: embed MODEL OUT.svg\n");
        return 2;
    }
    QmvWorld* world = qmvCreateWorld();
    if (!world) {
        std::fprintf(stderr, "embed: out of memory\n");
        return 1;
    }
    // qmvector-render's own framing: 20 degrees down, 30 round, zoom 1, its field of view.
    const int ok = qmvLoadModel(world, argv[1]) && qmvFrameModels(world, 20, 30, 1, 0) &&
                   qmvWriteSvg(world, argv[2], QMV_SVG_EXACT);
    if (!ok) std::fprintf(stderr, "embed: %s\n", qmvLastError(world));
    qmvDestroyWorld(world);
    return ok ? 0 : 1;
}
