// input_files.cpp: the list of files read, filled through openInputFile's recorder.
#include "platform/input_files.h"

#include <sys/stat.h>

#include "platform/file_io.h"

namespace {

// Collects the files opened for reading and tells whether an output path would land on one of
// them. Files are matched by device and inode, so a second name for the same file adds no entry
// and the first path stays.
void remember(void* user, const std::string& hostPath, const struct stat& st) {
    std::vector<InputFile>& files = static_cast<InputFiles*>(user)->files;
    for (const InputFile& in : files)
        if (in.device == st.st_dev && in.inode == st.st_ino) return;
    files.push_back(InputFile{st.st_dev, st.st_ino, hostPath});
}

} // namespace

void recordInputs(InputFiles& inputs) {
    setInputRecorder(remember, &inputs);
}

InputFiles& processInputs() {
    static InputFiles inputs;
    return inputs;
}

void stopInputs() {
    setInputRecorder(nullptr, nullptr);
}

// An output that does not exist yet fails stat and counts as no input; input is then left
// unchanged.
int pathIsInput(const InputFiles& inputs, const std::string& hostPath, std::string& input) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) return 0;
    for (const InputFile& in : inputs.files) {
        if (in.device != st.st_dev || in.inode != st.st_ino) continue;
        input = in.path;
        return 1;
    }
    return 0;
}
