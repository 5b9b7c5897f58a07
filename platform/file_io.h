// file_io.h: the one place where a path of the viewer's own form (with `\` separators)
// becomes a file of the host system.
#pragma once

#include <cstdio>
#include <string>

// The host form of a path: every `\` becomes `/`.
std::string hostPath(const char* path);
// fopen on the host form of path.
FILE* openFile(const char* path, const char* mode);

// The process's working directory, every character copied, followed by `\`; empty when it
// cannot be determined. Mesh paths and export paths are built on it.
std::string makeWorkingDir();
