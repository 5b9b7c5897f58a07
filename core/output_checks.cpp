// output_checks.cpp: the extensions each output may carry, and the files read by the run,
// known by device and inode, which no output may replace.
#include "core/output_checks.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "core/names.h"
#include "platform/file_io.h"

namespace {

struct Format {
    const char* extension;
    const char* name;
};

// The formats an output's extension can name; any other extension is the user's own choice.
const Format kFormats[] = {
    {".svg", "an SVG drawing"},          {".svgz", "a compressed SVG drawing"},
    {".png", "a PNG picture"},           {".jpg", "a JPEG picture"},
    {".jpeg", "a JPEG picture"},         {".bmp", "a BMP picture"},
    {".gif", "a GIF picture"},           {".tif", "a TIFF picture"},
    {".tiff", "a TIFF picture"},         {".webp", "a WebP picture"},
    {".pdf", "a PDF document"},          {".eps", "a PostScript document"},
    {".ps", "a PostScript document"},    {".obj", "a Wavefront OBJ model"},
    {".mtl", "an MTL material library"}, {".ms3d", "a MilkShape 3D model"},
};

// Receives the InputFiles that recordInputs registered as user. A file read again, even through
// another path, is kept once, under the path seen first.
void remember(void* user, const std::string& hostPath, const struct stat& st) {
    std::vector<InputFile>& files = static_cast<InputFiles*>(user)->files;
    for (const InputFile& in : files)
        if (in.device == st.st_dev && in.inode == st.st_ino) return;
    files.push_back(InputFile{st.st_dev, st.st_ino, hostPath});
}

} // namespace

int extensionFits(const std::string& name, const char* written, std::string& named) {
    const size_t slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    for (const Format& f : kFormats) {
        // A base that is nothing but the extension, such as ".png", is a hidden file's name
        // without an extension, so it fits any format.
        if (!hasExtension(base, f.extension) || base.size() == std::strlen(f.extension)) continue;
        // The table's spelling is compared, not the user's: "plan.PNG" matches ".png", so it fits
        // when ".png" is written; for ".svg" it returns 0 with named set to "a PNG picture".
        if (std::strcmp(f.extension, written) == 0) return 1;
        named = f.name;
        return 0;
    }
    return 1;
}

const char* formatName(const char* written) {
    for (const Format& f : kFormats)
        if (std::strcmp(f.extension, written) == 0) return f.name;
    return written;
}

void recordInputs(InputFiles& inputs) {
    // The recorder keeps the address of inputs, so inputs must stay alive and in place until
    // stopInputs.
    setInputRecorder(remember, &inputs);
}

void stopInputs() {
    setInputRecorder(nullptr, nullptr);
}

int outputIsInput(const InputFiles& inputs, const OutputFile& output, std::string& input) {
    // Standard output has "-" as its path, which stat would take for a file of that name.
    if (output.kind == kOutputStandard) return 0;
    struct stat st;
    // stat follows symbolic links, so a link to an input is caught like the input itself, and a
    // hard link shares its inode. A path that cannot be examined, such as a file not made yet,
    // counts as no input.
    if (stat(output.path.c_str(), &st) != 0) return 0;
    for (const InputFile& in : inputs.files) {
        if (in.device != st.st_dev || in.inode != st.st_ino) continue;
        input = in.path;
        return 1;
    }
    return 0;
}
