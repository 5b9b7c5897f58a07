// file_io.h: the one place where a path of the viewer's own form (with `\` separators)
// becomes a file of the host system.
#pragma once

#include <cstdio>
#include <string>

struct stat;

// The host form of a path: every `\` becomes `/`.
std::string hostPath(const char* path);
// The same into out, which keeps its storage.
void hostPathInto(const char* path, std::string& out);
// A host path made absolute against the working folder.
std::string absolutePath(const std::string& path);
// Whether two host paths name one place, however each reaches it ("./", "..", links): the
// same file where both exist, else the same name in the same folder.
bool samePlace(const std::string& a, const std::string& b);
// The viewer's form of a host path, in place: every `/` becomes `\`.
void toBackslashes(char* text);
// fopen on the host form of path.
FILE* openFile(const char* path, const char* mode);

// Why openInputFile gave no file.
struct OpenProblem {
    int notOpened = 0;       // 1 when the system refused to open it (missing, no access, ...)
    const char* reason = ""; // the system's message, or what kind of file it is instead
};

// Opens path for reading as raw bytes when it is a regular file. A folder, a device or a pipe
// is refused without reading from it (a pipe with no writer would wait for ever); problem
// then says why.
FILE* openInputFile(const char* path, OpenProblem& problem);
// Called with user, the host path and the status of every file openInputFile opens, for a
// program that must never write over what it read; none by default (record null).
void setInputRecorder(void (*record)(void* user, const std::string& hostPath,
                                     const struct stat& st),
                      void* user);

// For a path whose file does not exist, the name of an entry of its folder that differs from
// its last part only in the case of letters (a texture named on Windows), to be told as
// ", but NAME differs only in case"; empty when there is none.
std::string caseOnlyMatchNote(const char* path);

// Whether a viewer path is absolute: it starts with a separator once `/` is `\`.
bool isAbsolutePath(const std::string& path);
// A file named by an absolute path lies where it says, any other in folder (empty, or ending
// in a separator; none when null).
std::string pathInFolder(const char* folder, const std::string& name);

// Whether a file name contains part (an extension such as ".obj"), letters compared without
// regard to case: files named on Windows often carry upper-case extensions.
bool nameContains(const std::string& name, const char* part);

// The process's working directory, every character copied, followed by `\`; empty when it
// cannot be determined. Mesh paths and export paths are built on it.
std::string makeWorkingDir();
// The same into out, which keeps its storage: once it has held the directory, no further
// call allocates. 0 (out empty) when the directory cannot be determined.
int workingDirInto(std::string& out);

// Creates a new file for writing at the host form of path, never replacing one: -1 with errno
// set (EEXIST for any name that exists, even a dangling link) when it cannot. Returns the file
// descriptor. The path's host form is made in storage kept for the next call.
int createNewFile(const char* path);
