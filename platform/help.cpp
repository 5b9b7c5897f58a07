// help.cpp: the --help text; the working-folder part is the same for both programs.
#include "platform/help.h"

#include <cstdio>
#include <cstring>

namespace {

const char kWorkingFolder[] =
    "From the working folder it reads:\n"
    "  config.txt    one line: SCENE-FILE WIDTH HEIGHT, for example \"demo.txt 800 600\";\n"
    "                the frame is at least 320 x 240, and 640 x 480 when no size is given\n"
    "  SCENE-FILE    the scene: camera, light, colours and up to 16 meshes\n"
    "  the meshes    the Wavefront OBJ (with MTL) and MilkShape 3D (.ms3d) files the scene\n"
    "                names, and their BMP and JFIF JPEG textures in each mesh file's folder\n"
    "A name is one word (it cannot hold a blank); a path is relative to the working folder,\n"
    "or absolute. The key v writes the frame as SCENE0000.svg, SCENE0001.svg, ... beside\n"
    "the scene file, taking the next number whose file does not exist yet; the key e writes\n"
    "it the same way in the exact form: only what the frame shows, hidden parts removed.\n"
    "\n"
    "Standard output carries the viewer's diagnostics while it reads the scene. A file it\n"
    "cannot use is reported on standard error, one line each: \"qmvector: FILE: what is\n"
    "wrong\"; the viewer then goes on without it (no scene, no mesh, a grey texture, the\n"
    "Default material, or no export).\n";

} // namespace

bool asksForHelp(int argc, char** argv) {
    return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

void printHelp(const char* usage, const char* about, const char* own) {
    std::printf("%s\n%s\n%s\n%s", usage, about, kWorkingFolder, own);
    std::fflush(stdout);
}
