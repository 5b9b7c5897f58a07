// help.cpp: the --help and --version texts and the options both viewer programs read; the
// working-folder part of the help and the formats it reads are the same for both.
#include "platform/help.h"

#include "platform/file_formats.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

#ifndef QMV_VERSION
// Reads the options that stand before a viewer program's first operand and builds its help and
// version output. readViewerOptions prints only refusals, on standard error; for help or version
// it returns a code and leaves the printing to its caller. printHelp wraps the program's own texts
// around the shared working-folder block and the format lists.
#define QMV_VERSION "unknown"
#endif

namespace {

const char kWorkingFolder[] =
    "From the working folder it reads:\n"
    "  config.txt    one line: SCENE-FILE WIDTH HEIGHT, for example \"demo.txt 800 600\";\n"
    "                the frame is at least 320 x 240, and 640 x 480 when no size is given\n"
    "  SCENE-FILE    the scene: camera, light, colours and up to 16 meshes\n"
    "  the meshes    the model files the scene names, in the formats below, and their\n"
    "                textures, in each mesh file's folder\n"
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

int readViewerOptions(int argc, char** argv, const char* program, const char* usage,
                      int& firstOperand) {
    static const struct option longOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long's place lives in globals: 0 starts afresh. '+' ends the options at the
    // first operand, so nothing after a script's name is read as an option.
    optind = 0;
    // Silences getopt's own messages, so a refusal is reported once, in the wording below.
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argc, argv, "+h", longOptions, nullptr);
        if (code == -1) break;
        if (code == 'h') return kViewerHelp;
        if (code == 'V') return kViewerVersion;
        const char* word = argv[optind - 1];
        // A known long option given a value, as in --help=1, leaves its code in optopt; an unknown
        // long one leaves 0. For a short option only optopt is reliable: inside a cluster such as
        // -xh, optind has not moved past the word yet.
        if (optopt != 0 && std::strncmp(word, "--", 2) == 0)
            std::fprintf(stderr, "%s: option '%.60s' takes no value\n%s\n", program, word, usage);
        else if (optopt != 0)
            std::fprintf(stderr, "%s: unknown option '-%c'\n%s\n", program, optopt, usage);
        else
            std::fprintf(stderr, "%s: unknown option '%.60s'\n%s\n", program, word, usage);
        return kViewerBadOption;
    }
    // Equals argc when no operand was given, so check it before indexing argv.
    firstOperand = optind;
    return kViewerRun;
}

void printVersion(const char* program) {
    std::printf("%s %s\n", program, QMV_VERSION);
    std::fflush(stdout);
}

void printHelp(const char* usage, const char* about, const char* own) {
    // The format adds no line end after own, which has to bring its own.
    std::printf("%s\n%s\n%s\n%s\n%s\n%s", usage, about, kWorkingFolder, modelFormatsHelp().c_str(),
                textureFormatsHelp().c_str(), own);
    std::fflush(stdout);
}
