// render_output_files.h: the files the user asked for, each written under a hidden name in its own
// folder and given its name only once every file of the run is whole, so a failure leaves
// none behind and never a cut-off one.
#pragma once

#include <string>

struct OutputFile {
    std::string given; // the path as the user gave it, for messages
    std::string path;  // the same, absolute
    std::string temp;  // the hidden file beside it, until committed
};

// Makes the hidden file ".NAME.qmvector-render-XXXXXX" beside path (mkstemp), with the
// permissions a new file of the user's gets; 0 with reason set when its folder cannot take it.
int reserveOutput(const std::string& given, OutputFile& file, std::string& reason);
int writeOutput(const OutputFile& file, const std::string& bytes, std::string& reason);
// Writes bytes as the whole file at path, opened with the stdio mode given ("wb", or "wbx"
// for a file that must be new); 0 with reason set to the system's words.
int writeWholeFile(const std::string& path, const std::string& bytes, const char* mode,
                   std::string& reason);
// Gives the hidden file its name, replacing a file of that name.
int commitOutput(OutputFile& file, std::string& reason);

// Reads a whole file; 0 with reason set.
int readWholeFile(const std::string& path, std::string& bytes, std::string& reason);
// The path made absolute against the working folder.
std::string absolutePath(const std::string& path);
