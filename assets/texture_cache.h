// texture_cache.h: every texture map of a world, keyed by the name a material writes.
#pragma once

#include <deque>
#include <string>

#include "assets/image.h"
#include "assets/mesh.h"

constexpr int kBuiltinMaps = 5;

struct TextureCache {
    int count = 0;
    std::deque<std::string> names; // full names; grows past 256 entries when it must
    std::deque<Image> images;      // deque: pixels of existing entries never move
    // The five built-in maps (entries 0 to 4), for faces without a usable material.
    MaterialMaps builtin;
    // Pictures of the cache before it was created anew: maps handed out earlier still point
    // at them.
    std::deque<Image> retired;
};

// Makes the cache anew with its five built-in maps (entry k for map kind k); returns it.
TextureCache& createTextureCache(TextureCache& cache);
void loadDiffuseMap(TextureCache& cache, MaterialMaps& maps, const char* textureDir,
                    const char* name, const float* diffuse);
void loadMap(TextureCache& cache, MaterialMaps& maps, int kind, const char* textureDir,
             const char* name);
// Keeps a picture decoded elsewhere (a model's embedded texture) under name, sized as a file's
// would be; a name already kept is left as it is. Materials then name it as a map.
void addPictureMap(TextureCache& cache, const char* name, Image& image);
// The built-in maps of all five kinds, for faces of a mesh that no cache has filled: those of
// a cache made once for the process and never changed.
const MaterialMaps& builtinMaterialMaps();
