// output_files.h: the files the user asked for: a regular file written whole under no
// name (or a hidden one of this run's) and put in place only once every file of the run is
// whole; a device, a FIFO or standard output written straight through at that moment.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/file_io.h"

enum OutputKind {
    kOutputFile,     // a regular file, new or replaced
    kOutputStream,   // a character or block device, or a FIFO: written into, never replaced
    kOutputStandard, // "-": standard output
};

struct OutputFile {
    std::string given; // the path as the user gave it, for messages
    std::string path;  // the file written: absolute, symbolic links followed
    int kind = kOutputFile;
    bool exists = false; // a regular file is there, to be replaced keeping its mode and owner
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    int fd = -1;        // the file being filled, or the stream opened
    std::string temp;   // its hidden name beside path, when the folder offers no unnamed file
    std::string stream; // what a stream output is given, held until the commit
};

// What one run's outputs share, owned by the run: the hidden names it has made and not yet put
// in place or removed (so that each way out removes them), the folders already swept of stale
// hidden files, and where "-" is written.
struct OutputRun {
    std::vector<std::string> keptPaths;
    std::vector<std::string> sweptFolders;
    unsigned serial = 0;      // the next hidden name's unique part starts with it
    int standardOutputFd = 1; // standard output as the run began
};

// Where the output given goes, before anything is made: 1 with file.path and file.kind set;
// 0 with reason set for a path that must not be written (a folder, a socket, a loop of
// links), which the run refuses as a bad command line.
int placeOutput(const std::string& given, OutputFile& file, std::string& reason);
// Makes the unnamed file in the folder of a regular output (O_TMPFILE), or where that is not
// offered the hidden file ".NAME.qmvector-render-PID-XXXXXX", with the mode a new file of
// the user's gets or the replaced file's own; 0 with reason set when the folder cannot take
// it. Nothing is made for a stream.
int reserveOutput(OutputRun& run, OutputFile& file, std::string& reason);
// The whole content of the output; 0 with reason set when it cannot be written whole.
int writeOutput(OutputFile& file, const std::string& bytes, std::string& reason);
// Puts the file in place (replacing a file of that name), or writes a stream through.
int commitOutput(OutputRun& run, OutputFile& file, std::string& reason);
// Drops what was made for an output that is not committed.
void discardOutput(OutputRun& run, OutputFile& file);
// Removes the hidden files of earlier runs in path's folder whose process is gone: what a run
// killed outright left when the folder offered no unnamed file. Each folder once a run.
void removeStaleOutputs(OutputRun& run, const std::string& path);
// The run's hidden names: kept, forgotten once renamed or removed, removed all at once.
void keepPath(OutputRun& run, const std::string& path);
void forgetPath(OutputRun& run, const std::string& path);
void removeKeptPaths(OutputRun& run);

// Writes bytes as the whole file at path, opened with the stdio mode given ("wb", or "wbx"
// for a file that must be new); 0 with reason set to the system's words.
int writeWholeFile(const std::string& path, const std::string& bytes, const char* mode,
                   std::string& reason);
// Writes all of bytes to fd; 0 with reason set.
int writeAll(int fd, const std::string& bytes, std::string& reason);

// Reads a whole file; 0 with reason set.
int readWholeFile(const std::string& path, std::string& bytes, std::string& reason);
