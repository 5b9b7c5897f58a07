// texture_cache.cpp: a world's texture cache and the filling of each material's five texture
// maps from it.
#include "assets/texture_cache.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "assets/image_readers.h"
#include "math/colour.h"
#include "platform/file_io.h"
#include "platform/report.h"
#include "platform/resources.h"

namespace {

// A name's length for lookup: its count of leading characters up to a control character.
// Bytes from 128 up are part of the name: file names in UTF-8 must not meet at their first
// accented letter.
size_t printableLength(const char* name) {
    size_t n = 0;
    while (static_cast<unsigned char>(name[n]) >= 32 && static_cast<unsigned char>(name[n]) != 127)
        ++n;
    return n;
}

// Index of the last entry whose name matches, or -1.
int findEntry(const TextureCache& cache, const char* name) {
    const size_t length = printableLength(name);
    for (int i = int(cache.names.size()) - 1; i >= 0; --i) {
        const std::string& entry = cache.names[size_t(i)];
        if (printableLength(entry.c_str()) == length && entry.compare(0, length, name, length) == 0)
            return i;
    }
    return -1;
}

Image& addEntry(TextureCache& cache, const char* name) {
    cache.names.emplace_back(name);
    cache.images.emplace_back();
    cache.count = int(cache.images.size());
    return cache.images.back();
}

void setMap(MaterialMaps& maps, int kind, const Image& image) {
    maps.sizeIndex[kind] = textureSizeIndex(image.width);
    maps.maps[kind] = image.pixels.data();
}

void addBuiltinMaps(TextureCache& cache) {
    makeSolidImage(addEntry(cache, "defaultdmap"), 32, 32, 128, 128, 128);
    makeSolidImage(addEntry(cache, "defaultamap"), 32, 32, 255, 255, 255);
    makeSolidImage(addEntry(cache, "defaultsmap"), 32, 32, 0, 0, 0);
    Image& environment = addEntry(cache, "defaultemap");
    if (!loadResourceImageInto(environment, kResEnvironmentMap) || environment.width <= 0 ||
        environment.height <= 0 ||
        environment.pixels.size() < size_t(environment.width) * size_t(environment.height))
        makeSolidImage(environment, 128, 128, 128, 128, 128);
    makeSolidImage(addEntry(cache, "defaultnmap"), 32, 32, 128, 128, 255);
}

// Drops every entry but keeps the pictures alive, then adds the five built-in maps.
void resetCache(TextureCache& cache) {
    for (Image& image : cache.images) cache.retired.push_back(std::move(image));
    cache.names.clear();
    cache.images.clear();
    cache.count = 0;
    addBuiltinMaps(cache);
    for (int kind = 0; kind < kBuiltinMaps; ++kind)
        setMap(cache.builtin, kind, cache.images[size_t(kind)]);
}

// A cache the loaders are handed always holds the five built-in maps first.
void ensureBuiltinMaps(TextureCache& cache) {
    if (cache.images.size() >= size_t(kBuiltinMaps) && cache.names.size() == cache.images.size())
        return;
    resetCache(cache);
}

bool isEmpty(const char* name) {
    return !name || name[0] == '\0';
}

// The six lower-case hexadecimal digits the dispatch names an untextured material after.
bool isColourName(const char* name) {
    int n = 0;
    for (; name[n] != '\0'; ++n) {
        const char c = name[n];
        if (n >= 6 || !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return n == 6;
}

} // namespace

TextureCache& createTextureCache(TextureCache& cache) {
    // Maps handed out by an earlier cache keep their pictures; only the lookup starts afresh.
    resetCache(cache);
    return cache;
}

void loadDiffuseMap(TextureCache& cache, MaterialMaps& maps, const char* textureDir,
                    const char* name, const float* diffuse) {
    ensureBuiltinMaps(cache);
    if (!isEmpty(name)) {
        const int found = findEntry(cache, name);
        if (found >= 0) {
            setMap(maps, kDiffuseMap, cache.images[size_t(found)]);
            return;
        }
        const std::string file = name;
        if (nameContains(file, ".bmp") || nameContains(file, ".jpg") ||
            nameContains(file, ".jpeg") || nameContains(file, ".png") ||
            nameContains(file, ".tga")) {
            Image& image = addEntry(cache, name);
            loadImageFile(image, pathInFolder(textureDir, name).c_str());
            setMap(maps, kDiffuseMap, image);
            return;
        }
        if (!isColourName(name))
            reportFile(pathInFolder(textureDir, name).c_str(),
                       "only .bmp, .jpg, .jpeg, .png and .tga textures are read (drawn in the "
                       "material's diffuse colour)");
    }
    // No picture: a plain map of the diffuse colour, named after it.
    const int red = diffuse ? colourChannel(diffuse[0]) : 0;
    const int green = diffuse ? colourChannel(diffuse[1]) : 0;
    const int blue = diffuse ? colourChannel(diffuse[2]) : 0;
    char colourName[16];
    std::snprintf(colourName, sizeof colourName, "%.6x",
                  unsigned((red << 16) | (green << 8) | blue));
    Image& image = addEntry(cache, colourName);
    makeSolidImage(image, 128, 128, red, green, blue);
    maps.sizeIndex[kDiffuseMap] = 6;
    maps.maps[kDiffuseMap] = image.pixels.data();
}

void loadMap(TextureCache& cache, MaterialMaps& maps, int kind, const char* textureDir,
             const char* name) {
    if (kind < 1 || kind >= kMapKinds) return;
    ensureBuiltinMaps(cache);
    if (isEmpty(name)) {
        setMap(maps, kind, cache.images[size_t(kind)]);
        return;
    }
    const int found = findEntry(cache, name);
    if (found >= 0) {
        setMap(maps, kind, cache.images[size_t(found)]);
        return;
    }
    // Tried once: an unreadable file is kept as the grey fallback under its name.
    Image& image = addEntry(cache, name);
    loadImageFile(image, pathInFolder(textureDir, name).c_str());
    setMap(maps, kind, image);
}

void addPictureMap(TextureCache& cache, const char* name, Image& image) {
    ensureBuiltinMaps(cache);
    if (findEntry(cache, name) >= 0) return;
    Image& entry = addEntry(cache, name);
    entry = std::move(image);
    resampleToSide(entry);
}

const MaterialMaps& builtinMaterialMaps() {
    // Made at the first call, by whichever thread comes first, and only read after that.
    static TextureCache fallback;
    static const bool made = (resetCache(fallback), true);
    (void)made;
    return fallback.builtin;
}
