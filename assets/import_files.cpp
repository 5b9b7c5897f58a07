// import_files.cpp: the importer's file system: files opened by openInputFile (regular files
// only, each handed to the input recorder) and read through a stdio stream of ours. Classes
// derived from assimp's because its interface takes nothing else.
#include "assets/import_files.h"

#include <sys/stat.h>

#include <cstdio>

#include <assimp/DefaultIOSystem.h>
#include <assimp/IOStream.hpp>

#include "platform/file_io.h"

namespace {

class ImportStream : public Assimp::IOStream {
  public:
    ImportStream(FILE* file, size_t size) : file_(file), size_(size) {}
    ~ImportStream() override { std::fclose(file_); }
    size_t Read(void* buffer, size_t size, size_t count) override {
        return size == 0 || count == 0 ? 0 : std::fread(buffer, size, count, file_);
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        const int whence = origin == aiOrigin_CUR   ? SEEK_CUR
                           : origin == aiOrigin_END ? SEEK_END
                                                    : SEEK_SET;
        return fseeko(file_, static_cast<off_t>(offset), whence) == 0 ? aiReturn_SUCCESS
                                                                      : aiReturn_FAILURE;
    }
    size_t Tell() const override {
        const off_t at = ftello(file_);
        return at < 0 ? 0 : static_cast<size_t>(at);
    }
    size_t FileSize() const override { return size_; }
    void Flush() override {}

  private:
    FILE* file_;
    size_t size_;
};

class ImportFileSystem : public Assimp::DefaultIOSystem {
  public:
    explicit ImportFileSystem(ImportFiles& files) : files_(files) {}
    // Whether a name is there, without opening it: opening a FIFO would wait for a writer.
    bool Exists(const char* path) const override {
        struct stat st;
        return path && stat(hostPath(path).c_str(), &st) == 0;
    }
    Assimp::IOStream* Open(const char* path, const char* mode) override {
        // The importer only reads; nothing it names is ever written.
        if (!path || !mode || mode[0] != 'r') return nullptr;
        OpenProblem problem;
        FILE* file = openInputFile(path, problem);
        if (!file) {
            if (files_.refused.empty()) files_.refused = std::string(path) + ": " + problem.reason;
            return nullptr;
        }
        struct stat st;
        if (fstat(fileno(file), &st) != 0) {
            std::fclose(file);
            return nullptr;
        }
        files_.reads.push_back(
            ImportedFile{path, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
        return new ImportStream(file, static_cast<size_t>(st.st_size));
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

  private:
    ImportFiles& files_;
};

} // namespace

Assimp::IOSystem* newImportFileSystem(ImportFiles& files) {
    return new ImportFileSystem(files);
}

void recordImportedFiles(const ImportFiles& files) {
    for (const ImportedFile& f : files.reads) {
        struct stat st {};
        st.st_dev = static_cast<dev_t>(f.device);
        st.st_ino = static_cast<ino_t>(f.inode);
        st.st_mode = S_IFREG;
        recordInputFile(f.path, st);
    }
}
