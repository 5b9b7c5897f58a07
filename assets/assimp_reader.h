// assimp_reader.h: every model format other than OBJ and MS3D, through the assimp importer.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "assets/image.h"
#include "assets/import_files.h"
#include "assets/load_options.h"
#include "assets/mesh.h"
#include "assets/texture_cache.h"

// Animation keys become frame numbers at this rate, the default playback rate, so that an
// animation plays at its own speed until the rate is changed.
constexpr float kAssimpFramesPerSecond = 12.0f;

// Whether the importer takes a file of this name: one of its extensions, in any case, or no
// extension at all (the importer then tells the format by the content).
bool isAssimpModelName(const std::string& name);
// What an import gives besides the mesh: the embedded pictures the materials name, and the
// lines to say about the file (its reason when it cannot be read).
struct ImportResult {
    std::vector<std::pair<std::string, Image>> pictures;
    std::vector<std::string> messages;
    ImportFiles files; // every file the importer read, and the first it refused
};

// Reads the model at path (the maps it names lie in textureDir) in this process. 1 when read;
// the record's counts and per-frame arrays are left to the load that hands it on.
int importModel(Mesh& mesh, ImportResult& result, const char* path, const char* textureDir);
// Reads the model in a child process under the time and memory limits of options, so that an
// importer that crashes, hangs or grows without end on a damaged file cannot take the program
// with it; keeps its embedded pictures in the texture cache, hands the files it read to the
// input recorder and says its lines. Returns 1 when read; 0 with the reason said (which
// limit stopped it, when one did).
int readAssimp(Mesh& mesh, TextureCache& textures, const char* path, const char* textureDir,
               const LoadOptions& options);
