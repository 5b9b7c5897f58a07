// load_options.h: how a world's models are loaded, set by whoever builds the world: the
// importer's isolation and limits, and what a load says beyond its failures.
#pragma once

#include <cstdint>

struct LoadOptions {
    // The importer of the formats other than OBJ and MS3D runs in a child process, so that a
    // file that crashes or hangs it costs one line; off only where a caller reads in its own
    // process (a fuzz target).
    bool importIsolated = true;
    // Real time one import may take, in seconds, before the child is stopped.
    int importSeconds = 60;
    // Memory one import may take beyond what the program held when it began, in MiB: a
    // hostile file whose nodes name each other many times would grow without end.
    uint32_t importMegabytes = 1536;
    // Says, as one line each, a texture whose path leaves the model's folder (an absolute path
    // or one that climbs out with ".."): a run that wants to see what a model reaches.
    bool sayMapsOutsideFolder = false;
};
