// svg_writer.cpp: the SVG export of one frame: export file naming, the document text, the
// mesh and shadow groups and the polygon elements the renderers hand over.
#include "svg/svg_writer.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_io.h"
#include "platform/report.h"

SvgWriter svgWriter;

namespace {

// The export under way (its file descriptor), or none (-1). The document is gathered in the
// writer's own buffer and written out as it fills and when it closes, so that an export, like
// every frame, allocates nothing.
int exportFile = -1;
constexpr size_t kOutputBufferSize = 1 << 16;
char outputBuffer[kOutputBufferSize];
size_t outputUsed = 0;
// Path of the current or next export file; grows as needed so a deep working directory
// still names the right file, and keeps its storage from one export to the next.
std::string exportPathText;
// The export file's name being formed, likewise.
std::string exportNameText;
// The six hexadecimal digits last formatted for a colour attribute.
char colourText[7] = "000000";
// The first write of the export under way (or of the last one) that failed: errno, or 0.
int exportError = 0;

// Every writing operation is silent unless an export runs and its file is still there.
bool exporting(const SvgWriter& writer) {
    return writer.exportState != 0 && exportFile >= 0;
}

// Once a write has failed the rest of the document is dropped: the file is removed at its close.
void flushOutput() {
    size_t done = 0;
    while (done < outputUsed && exportError == 0) {
        const ssize_t n = ::write(exportFile, outputBuffer + done, outputUsed - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            exportError = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    outputUsed = 0;
}

// Removes the cut file at the export path, when it is still the file written (a plain file),
// and says so.
void removeCutExport(const struct stat* written) {
    const std::string host = hostPath(exportPathText.c_str());
    struct stat named;
    if (written && S_ISREG(written->st_mode) && lstat(host.c_str(), &named) == 0 &&
        named.st_dev == written->st_dev && named.st_ino == written->st_ino)
        unlink(host.c_str());
    reportFile(exportPathText.c_str(), "%s (export not written)", std::strerror(exportError));
}

void put(const char* text, size_t length) {
    while (length > 0) {
        if (outputUsed == kOutputBufferSize) flushOutput();
        const size_t room = kOutputBufferSize - outputUsed;
        const size_t n = length < room ? length : room;
        memcpy(outputBuffer + outputUsed, text, n);
        outputUsed += n;
        text += n;
        length -= n;
    }
}
void put(const char* text) {
    put(text, strlen(text));
}

// "%.6x" of the colour, of which the last six digits count: the red, green and blue bytes.
void formatColour(uint32_t colour) {
    static const char digits[] = "0123456789abcdef";
    for (int i = 5; i >= 0; --i) {
        colourText[i] = digits[colour & 0xFu];
        colour >>= 4;
    }
    colourText[6] = '\0';
}

// Copies a piece of text, known to fit, without its terminator.
template <size_t N> char* appendText(char* out, const char (&piece)[N]) {
    memcpy(out, piece, N - 1);
    return out + (N - 1);
}

// Plain decimal, independent of the process locale.
void putInt(int value) {
    char buf[16];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    put(buf, static_cast<size_t>(r.ptr - buf));
}

// One coordinate with one decimal and a point as separator whatever the locale; the
// conversion is exactly that of "%.1f" in the C locale.
char* putCoordinate(char* out, char* end, float value) {
    const std::to_chars_result r =
        std::to_chars(out, end, static_cast<double>(value), std::chars_format::fixed, 1);
    return r.ec == std::errc() ? r.ptr : out;
}

} // namespace

void initSvgWriter(SvgWriter& writer, const char* sceneName) {
    writer.exportState = 0;
    writer.sceneName = sceneName ? sceneName : "";
    writer.frontFaces = 1;
    writer.twoSided = 0;
    buildExportPath(writer.sceneName.c_str(), 0);
}

size_t exportFileName(char* out, size_t size, const char* sceneName, int number) {
    const char* name = sceneName ? sceneName : "";
    const size_t length = strlen(name);
    size_t partStart = 0;
    for (size_t i = 0; i < length; ++i)
        if (name[i] == '\\' || name[i] == '/') partStart = i + 1;
    size_t stem = length;
    for (size_t i = length; i > partStart + 1; --i) {
        if (name[i - 1] == '.') {
            stem = i - 1;
            break;
        }
    }
    char digits[16];
    const int written = snprintf(digits, sizeof digits, "%.4d", number);
    const size_t digitCount = written > 0 ? static_cast<size_t>(written) : 0;
    const size_t total = stem + digitCount + 4;
    if (size == 0 || !out) return total;
    // The pieces one after another, as far as they fit.
    size_t n = 0;
    auto put = [&](const char* piece, size_t count) {
        for (size_t i = 0; i < count && n + 1 < size; ++i) out[n++] = piece[i];
    };
    put(name, stem);
    put(digits, digitCount);
    put(".svg", 4);
    out[n] = '\0';
    return total;
}

namespace {

// The export file's name into exportNameText, which keeps its storage.
const std::string& exportFileNameText(const char* sceneName, int number) {
    exportNameText.resize(exportFileName(nullptr, 0, sceneName, number));
    exportFileName(exportNameText.data(), exportNameText.size() + 1, sceneName, number);
    return exportNameText;
}

} // namespace

int buildExportPath(const char* sceneName, int number) {
    const std::string& name = exportFileNameText(sceneName, number);
    if (isAbsolutePath(name)) {
        exportPathText.assign(name);
        return 1;
    }
    static std::string dir;
    if (!workingDirInto(dir)) return 0; // the previous path stays
    exportPathText.assign(dir);
    exportPathText.append(name);
    return 1;
}

const std::string& exportPath() {
    return exportPathText;
}

int openExportFile() {
    // An earlier document still open would leak its file; end it before replacing it.
    if (exportFile >= 0) {
        flushOutput();
        ::close(exportFile);
        exportFile = -1;
    }
    outputUsed = 0;
    exportError = 0;
    if (exportPathText.empty()) {
        errno = ENOENT;
        return 0;
    }
    // Created, never truncated: a name that exists, even a dangling link, is refused.
    exportFile = createNewFile(exportPathText.c_str());
    return exportFile >= 0 ? 1 : 0;
}

int openNextExportFile(const char* sceneName, int& number) {
    for (;;) {
        if (!buildExportPath(sceneName, number)) {
            reportFile(exportFileNameText(sceneName, number).c_str(),
                       "the working folder cannot be determined (no export)");
            return 0;
        }
        if (openExportFile()) return 1;
        if (errno != EEXIST) break;
        if (number == INT_MAX) {
            reportFile(exportPathText.c_str(), "no export number is left (no export)");
            return 0;
        }
        ++number;
    }
    reportFile(exportPathText.c_str(), "%s (no export)", std::strerror(errno));
    return 0;
}

void writeSvgHeader(SvgWriter& writer, int width, int height) {
    if (!exporting(writer)) return;
    put("<svg version=\"1.1\" id=\"svglayer\" xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" \r\n viewBox=\"0 0 ");
    putInt(width);
    put(" ");
    putInt(height);
    put("\" x=\"0px\" y=\"0px\" width=\"");
    putInt(width);
    put("px\" height=\"");
    putInt(height);
    put("px\" xml:space=\"preserve\">\r\n");
}

void setGroupId(const char* fileName, int isMs3d) {
    char* id = svgWriter.groupId;
    const size_t limit = sizeof svgWriter.groupId - 1; // 32 characters
    size_t n = 0;
    if (fileName) {
        while (n < limit) {
            const unsigned char c = static_cast<unsigned char>(fileName[n]);
            if (c == '~' || c < 32 || c > 127) break;
            id[n] = static_cast<char>(c);
            ++n;
        }
    }
    if (isMs3d == kOtherFormat) {
        // The last dot after the first character of the file's own name starts the extension.
        size_t dot = 0;
        for (size_t i = 1; i < n; ++i) {
            if (id[i] == '\\') dot = 0;
            if (id[i] == '.' && id[i - 1] != '\\') dot = i;
        }
        id[dot > 0 ? dot : n] = '\0';
        return;
    }
    // Drop the extension: ".obj" and the like, or ".ms3d".
    const size_t extension = isMs3d == 1 ? 5 : 4;
    n = n > extension ? n - extension : 0;
    id[n] = '\0';
}

void openMeshGroup(SvgWriter& writer) {
    if (!exporting(writer)) return;
    put("<g id=\"");
    put(writer.groupId);
    if (writer.exportState >= 2) {
        // Wire-frame form: the group strokes all its polygons in the mesh's shadow fill.
        formatColour(writer.colour);
        put("\" stroke=\"#");
        put(colourText, 6);
    }
    put("\" stroke-width=\"1\" stroke-miterlimit=\"1\">\r\n");
}

void openShadowGroup(SvgWriter& writer) {
    if (!exporting(writer)) return;
    formatColour(writer.colour);
    put("<g id=\"");
    put(writer.groupId);
    put("-shadow\" fill=\"#");
    put(colourText, 6);
    put("\" stroke=\"#");
    put(colourText, 6);
    put("\" stroke-width=\"1\" stroke-miterlimit=\"1\">\r\n");
}

void endGroup(SvgWriter& writer) {
    if (!exporting(writer)) return;
    put("</g>");
}

void writePolygon(SvgWriter& writer, int withFill, int withStroke) {
    if (!exporting(writer)) return;
    // Longest element: the attributes plus 12 points of two 40-character coordinates.
    char text[1280];
    char* const end = text + sizeof text;
    char* out = text;
    if (withFill == 1) {
        formatColour(writer.colour);
        out = appendText(out, "<polygon fill=\"#");
        out = appendText(out, colourText);
        if (withStroke == 1 && writer.exportState < 2) {
            out = appendText(out, "\" stroke=\"#");
            out = appendText(out, colourText);
        }
        out = appendText(out, "\" points=\"");
    } else {
        out = appendText(out, "<polygon points=\"");
    }
    int count = writer.pointCount;
    if (count < 0) count = 0;
    if (count > 12) count = 12;
    for (int i = 0; i < count; ++i) {
        if (i > 0) *out++ = ' ';
        out = putCoordinate(out, end, writer.pointX[i]);
        *out++ = ',';
        out = putCoordinate(out, end, writer.pointY[i]);
    }
    out = appendText(out, "\" />\r\n");
    put(text, static_cast<size_t>(out - text));
}

void writeSvgText(SvgWriter& writer, const char* text, size_t size) {
    if (!exporting(writer)) return;
    put(text, size);
}

void writeSvgFooter(SvgWriter& writer) {
    if (!exporting(writer)) return;
    put("</svg>");
}

void closeExportFile(SvgWriter& writer) {
    if (exportFile >= 0) {
        flushOutput();
        struct stat written;
        const bool known = fstat(exportFile, &written) == 0;
        if (::close(exportFile) != 0 && exportError == 0 && errno != EINTR) exportError = errno;
        exportFile = -1;
        if (exportError != 0) removeCutExport(known ? &written : nullptr);
    }
    writer.exportState = 0;
}

const char* exportFailure() {
    return exportError != 0 ? std::strerror(exportError) : nullptr;
}

void finishExport(SvgWriter& writer) {
    if (writer.exportState == 0) return;
    writeSvgFooter(writer);
    closeExportFile(writer);
}
