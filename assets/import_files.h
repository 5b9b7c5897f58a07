// import_files.h: the files the importer opens, through a file system of ours given to it:
// only regular files are read (a FIFO or a device named by a glTF's buffer is refused at
// once, never waited on), and every file read is remembered for the run's list of inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Assimp {
class IOSystem;
}

// A file the importer read, known by device and inode, with its path as it was opened.
struct ImportedFile {
    std::string path;
    uint64_t device = 0;
    uint64_t inode = 0;
};

struct ImportFiles {
    std::vector<ImportedFile> reads;
    std::string refused; // "PATH: reason" of the first file refused, for the model's message
};

// A file system for one Assimp::Importer (SetIOHandler takes it over and deletes it), which
// opens files as the viewer's readers do and notes each in files, which must outlive it.
Assimp::IOSystem* newImportFileSystem(ImportFiles& files);
// The files read handed to the process's input recorder (platform/file_io.h): the reads of an
// import made in a child process, told to the parent that records its run's inputs.
void recordImportedFiles(const ImportFiles& files);
