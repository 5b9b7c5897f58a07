// output_checks.h: what qmvector-render refuses to write: an output named for another
// format than the one written, and any file the run has read.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "core/output_files.h"

// Whether the output name's extension fits the format written there (".svg" or ".png"): a
// name without an extension, or with one that names no picture, drawing or model format,
// fits. Otherwise 0, with named set to what the extension names ("a PNG picture").
int extensionFits(const std::string& name, const char* written, std::string& named);
// What a format written is called in messages: "an SVG drawing", "a PNG picture".
const char* formatName(const char* written);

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
// The input that output would write over, by the file itself (however the paths reach it);
// 0 when it is none of them, 1 with input set to its path as the user knows it.
int outputIsInput(const InputFiles& inputs, const OutputFile& output, std::string& input);
