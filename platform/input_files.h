// input_files.h: the files a run has read, known by device and inode, which no output of the
// run may replace.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A file read, known by device and inode, with its path as the user knows it.
struct InputFile {
    dev_t device;
    ino_t inode;
    std::string path;
};
// The files a run has read, each once.
struct InputFiles {
    std::vector<InputFile> files;
};

// From now on every file the viewer core opens for reading is added to inputs, which must
// outlive the recording (stopInputs, or another list recorded, ends it).
void recordInputs(InputFiles& inputs);
// No file opened from now on is remembered.
void stopInputs();
// The input that a file written at hostPath would write over, by the file itself (however
// the paths reach it: links followed); 0 when it is none of them (or no file is there), 1
// with input set to its path as the user knows it.
int pathIsInput(const InputFiles& inputs, const std::string& hostPath, std::string& input);

// The process's own list, for a library whose worlds come and go: every file any of them has
// read, which none of them may write over. Kept for the process's life.
InputFiles& processInputs();
