// output_checks.h: what qmvector-render refuses to write: an output named for another
// format than the one written, and any file the run has read.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "core/output_files.h"
#include "platform/input_files.h" // InputFiles, recordInputs, stopInputs

// Whether the output name's extension fits the format written there (".svg" or ".png"): a
// name without an extension, or with one that names no picture, drawing or model format,
// fits. Otherwise 0, with named set to what the extension names ("a PNG picture").
int extensionFits(const std::string& name, const char* written, std::string& named);
// What a format written is called in messages: "an SVG drawing", "a PNG picture".
const char* formatName(const char* written);

// The input that output would write over, by the file itself (however the paths reach it);
// 0 when it is none of them, 1 with input set to its path as the user knows it.
int outputIsInput(const InputFiles& inputs, const OutputFile& output, std::string& input);
