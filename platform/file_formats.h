// file_formats.h: the file formats the programs read, each with its extensions: the one list
// that the help texts print, the shell completion offers (the build reads the extensions from
// the tables below, one format a line) and the README's table of formats follows.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

struct FileFormat {
    const char* name;       // as the help texts and the README name it
    const char* extensions; // lower case, without the dot, separated by blanks
    int named;              // 1: named in the help; 0: one of "the other formats assimp reads"
};

// Models: OBJ and MS3D by the viewer's own readers (assets/mesh_loader.cpp), all others by
// assimp, which takes every extension listed here (the tests hold the list to assimp's own).
// clang-format off
inline constexpr FileFormat kModelFormats[] = {
    {"Wavefront OBJ", "obj", 1},
    {"MilkShape 3D", "ms3d", 1},
    {"glTF 2.0", "gltf glb", 1},
    {"STL", "stl", 1},
    {"PLY", "ply", 1},
    {"3DS", "3ds", 1},
    {"COLLADA", "dae", 1},
    {"FBX", "fbx", 1},
    {"OFF", "off", 1},
    {"DirectX", "x", 1},
    {"3D Manufacturing Format", "3mf", 0},
    {"3D Studio project", "prj", 0},
    {"3D GameStudio", "mdl hmp", 0},
    {"AC3D", "ac ac3d acc", 0},
    {"Additive Manufacturing", "amf", 0},
    {"ASCII Scene Export", "ase ask", 0},
    {"assimp binary", "assbin", 0},
    {"Biovision BVH", "bvh", 0},
    {"Blender", "blend", 0},
    {"BlitzBasic 3D", "b3d", 0},
    {"Character Studio Motion", "csm", 0},
    {"COLLADA, zipped", "zae", 0},
    {"Doom 3", "md5mesh md5anim md5camera", 0},
    {"DXF", "dxf", 0},
    {"IFC", "ifc ifczip step stp", 0},
    {"Inter-Quake Model", "iqm", 0},
    {"Irrlicht", "irr irrmesh xml", 0},
    {"LightWave", "lwo lws lxo mot", 0},
    {"MikuMikuDance", "pmx", 0},
    {"Neutral File Format", "nff enff", 0},
    {"Nendo", "ndo", 0},
    {"Ogre", "mesh mesh.xml", 0},
    {"Open Game Engine Exchange", "ogex", 0},
    {"Quake", "md2 md3 bsp pk3", 0},
    {"Quick3D", "q3o q3s", 0},
    {"raw triangles", "raw", 0},
    {"Return to Castle Wolfenstein", "mdc", 0},
    {"Silo", "sib", 0},
    {"Terragen", "ter", 0},
    {"trueSpace", "cob scn", 0},
    {"Unreal", "3d uc", 0},
    {"Valve", "smd vta", 0},
    {"X3D", "x3d x3db", 0},
    {"XGL", "xgl zgl", 0},
};

// Textures, by the viewer's own readers (PNG through libpng).
inline constexpr FileFormat kTextureFormats[] = {
    {"BMP", "bmp", 1},
    {"JPEG", "jpg jpeg", 1},
    {"PNG", "png", 1},
    {"TGA", "tga", 1},
};
// clang-format on

namespace file_formats_detail {

constexpr size_t kHelpWidth = 80;

// Appends word to text, starting a new line where the line would grow past the help's width.
inline void addWord(std::string& text, size_t& lineStart, const std::string& word) {
    if (text.size() > lineStart && text.size() - lineStart + 1 + word.size() > kHelpWidth) {
        text += '\n';
        lineStart = text.size();
    } else if (text.size() > lineStart) {
        text += ' ';
    }
    text += word;
}

// "Name (.a, .b)" as words, the last one with its trailing punctuation.
inline void addFormat(std::string& text, size_t& lineStart, const FileFormat& f,
                      const char* after) {
    std::string name = f.name;
    for (size_t blank; (blank = name.find(' ')) != std::string::npos; name.erase(0, blank + 1))
        addWord(text, lineStart, name.substr(0, blank));
    addWord(text, lineStart, name);
    std::string list = f.extensions;
    std::string words = "(";
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(' ', start);
        if (end == std::string::npos) end = list.size();
        if (words.size() > 1) {
            addWord(text, lineStart, words + ",");
            words.clear();
        }
        words += "." + list.substr(start, end - start);
        start = end + 1;
    }
    addWord(text, lineStart, words + ")" + after);
}

} // namespace file_formats_detail

// The help texts' paragraphs of the formats, wrapped to lines of at most 80 characters:
// "Models (the extension picks the reader, whatever its case): Wavefront OBJ (.obj) with its
// MTL library, ..., DirectX (.x) and the other formats assimp reads: .3mf .prj ..." and
// "Textures: BMP (.bmp), ...".
inline std::string modelFormatsHelp() {
    using namespace file_formats_detail;
    std::string text;
    size_t lineStart = 0;
    for (const char* w :
         {"Models", "(the", "extension", "picks", "the", "reader,", "whatever", "its", "case):"})
        addWord(text, lineStart, w);
    size_t lastNamed = 0;
    const size_t count = sizeof kModelFormats / sizeof kModelFormats[0];
    for (size_t i = 0; i < count; ++i)
        if (kModelFormats[i].named) lastNamed = i;
    for (size_t i = 0; i <= lastNamed; ++i) {
        const FileFormat& f = kModelFormats[i];
        if (!f.named) continue;
        const bool obj = std::string(f.extensions) == "obj";
        addFormat(text, lineStart, f, obj || i == lastNamed ? "" : ",");
        if (obj)
            for (const char* w : {"with", "its", "MTL", "library,"}) addWord(text, lineStart, w);
    }
    for (const char* w : {"and", "the", "other", "formats", "assimp", "reads:"})
        addWord(text, lineStart, w);
    std::vector<std::string> others;
    for (const FileFormat& f : kModelFormats) {
        if (f.named) continue;
        const std::string list = f.extensions;
        for (size_t start = 0; start <= list.size();) {
            size_t end = list.find(' ', start);
            if (end == std::string::npos) end = list.size();
            others.push_back("." + list.substr(start, end - start));
            start = end + 1;
        }
    }
    std::sort(others.begin(), others.end());
    for (const std::string& e : others) addWord(text, lineStart, e);
    text += '\n';
    return text;
}

inline std::string textureFormatsHelp() {
    using namespace file_formats_detail;
    std::string text;
    size_t lineStart = 0;
    addWord(text, lineStart, "Textures:");
    const size_t count = sizeof kTextureFormats / sizeof kTextureFormats[0];
    for (size_t i = 0; i < count; ++i)
        addFormat(text, lineStart, kTextureFormats[i], i + 1 < count ? "," : ".");
    text += '\n';
    return text;
}
