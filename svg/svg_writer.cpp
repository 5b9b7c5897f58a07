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

namespace {

// Every writing operation is silent unless an export runs and its file is still there (or its
// text is gathered for a part of the frame's export).
bool exporting(const SvgWriter& writer) {
    return writer.exportState != 0 && (writer.file >= 0 || writer.gathered != nullptr);
}

// Once a write has failed the rest of the document is dropped: the file is removed at its close.
void flushOutput(SvgWriter& writer) {
    size_t done = 0;
    while (done < writer.outputUsed && writer.error == 0) {
        const ssize_t n = ::write(writer.file, writer.output + done, writer.outputUsed - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            writer.error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    writer.outputUsed = 0;
}

// Removes the cut file at the export path, when it is still the file written (a plain file),
// and says so.
void removeCutExport(SvgWriter& writer, const struct stat* written) {
    const std::string host = hostPath(writer.pathText.c_str());
    struct stat named;
    if (written && S_ISREG(written->st_mode) && lstat(host.c_str(), &named) == 0 &&
        named.st_dev == written->st_dev && named.st_ino == written->st_ino)
        unlink(host.c_str());
    reportFile(writer.pathText.c_str(), "%s (export not written)", std::strerror(writer.error));
}

void put(SvgWriter& writer, const char* text, size_t length) {
    if (writer.gathered) {
        writer.gathered->append(text, length);
        return;
    }
    while (length > 0) {
        if (writer.outputUsed == kSvgOutputSize) flushOutput(writer);
        const size_t room = kSvgOutputSize - writer.outputUsed;
        const size_t n = length < room ? length : room;
        memcpy(writer.output + writer.outputUsed, text, n);
        writer.outputUsed += n;
        text += n;
        length -= n;
    }
}
void put(SvgWriter& writer, const char* text) {
    put(writer, text, strlen(text));
}

// "%.6x" of the colour, of which the last six digits count: the red, green and blue bytes.
void formatColour(SvgWriter& writer, uint32_t colour) {
    static const char digits[] = "0123456789abcdef";
    for (int i = 5; i >= 0; --i) {
        writer.colourText[i] = digits[colour & 0xFu];
        colour >>= 4;
    }
    writer.colourText[6] = '\0';
}

// Copies a piece of text, known to fit, without its terminator.
template <size_t N> char* appendText(char* out, const char (&piece)[N]) {
    memcpy(out, piece, N - 1);
    return out + (N - 1);
}

// Plain decimal, independent of the process locale.
void putInt(SvgWriter& writer, int value) {
    char buf[16];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    put(writer, buf, static_cast<size_t>(r.ptr - buf));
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
    buildExportPath(writer, writer.sceneName.c_str(), 0);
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
    auto putPiece = [&](const char* piece, size_t count) {
        for (size_t i = 0; i < count && n + 1 < size; ++i) out[n++] = piece[i];
    };
    putPiece(name, stem);
    putPiece(digits, digitCount);
    putPiece(".svg", 4);
    out[n] = '\0';
    return total;
}

namespace {

// The export file's name into writer.nameText, which keeps its storage.
const std::string& exportFileNameText(SvgWriter& writer, const char* sceneName, int number) {
    writer.nameText.resize(exportFileName(nullptr, 0, sceneName, number));
    exportFileName(writer.nameText.data(), writer.nameText.size() + 1, sceneName, number);
    return writer.nameText;
}

} // namespace

int buildExportPath(SvgWriter& writer, const char* sceneName, int number) {
    const std::string& name = exportFileNameText(writer, sceneName, number);
    if (isAbsolutePath(name)) {
        writer.pathText.assign(name);
        return 1;
    }
    if (!workingDirInto(writer.dirText)) return 0; // the previous path stays
    writer.pathText.assign(writer.dirText);
    writer.pathText.append(name);
    return 1;
}

const std::string& exportPath(const SvgWriter& writer) {
    return writer.pathText;
}

int openExportFile(SvgWriter& writer) {
    // An earlier document still open would leak its file; end it before replacing it.
    if (writer.file >= 0) {
        flushOutput(writer);
        ::close(writer.file);
        writer.file = -1;
    }
    writer.outputUsed = 0;
    writer.error = 0;
    if (writer.pathText.empty()) {
        errno = ENOENT;
        return 0;
    }
    // Created, never truncated: a name that exists, even a dangling link, is refused.
    writer.file = createNewFile(writer.pathText.c_str());
    return writer.file >= 0 ? 1 : 0;
}

int openExportInto(SvgWriter& writer, int fd) {
    if (writer.file >= 0) {
        flushOutput(writer);
        ::close(writer.file);
    }
    writer.outputUsed = 0;
    writer.error = 0;
    writer.file = fd;
    return fd >= 0 ? 1 : 0;
}

int openNextExportFile(SvgWriter& writer, const char* sceneName, int& number) {
    for (;;) {
        if (!buildExportPath(writer, sceneName, number)) {
            reportFile(exportFileNameText(writer, sceneName, number).c_str(),
                       "the working folder cannot be determined (no export)");
            return 0;
        }
        if (openExportFile(writer)) return 1;
        if (errno != EEXIST) break;
        if (number == INT_MAX) {
            reportFile(writer.pathText.c_str(), "no export number is left (no export)");
            return 0;
        }
        ++number;
    }
    reportFile(writer.pathText.c_str(), "%s (no export)", std::strerror(errno));
    return 0;
}

void writeSvgHeader(SvgWriter& writer, int width, int height, int editorLayers) {
    if (!exporting(writer)) return;
    put(writer, "<svg version=\"1.1\" id=\"svglayer\" xmlns=\"http://www.w3.org/2000/svg\" "
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" ");
    if (editorLayers)
        put(writer, "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
                    "xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\" ");
    put(writer, "\r\n viewBox=\"0 0 ");
    putInt(writer, width);
    put(writer, " ");
    putInt(writer, height);
    put(writer, "\" x=\"0px\" y=\"0px\" width=\"");
    putInt(writer, width);
    put(writer, "px\" height=\"");
    putInt(writer, height);
    put(writer, "px\" xml:space=\"preserve\">\r\n");
}

void setGroupId(SvgWriter& writer, const char* fileName, int isMs3d) {
    char* id = writer.groupId;
    const size_t limit = sizeof writer.groupId - 1; // 32 characters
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
    put(writer, "<g id=\"");
    put(writer, writer.groupId);
    if (writer.exportState >= 2) {
        // Wire-frame form: the group strokes all its polygons in the mesh's shadow fill.
        formatColour(writer, writer.colour);
        put(writer, "\" stroke=\"#");
        put(writer, writer.colourText, 6);
    }
    put(writer, "\" stroke-width=\"1\" stroke-miterlimit=\"1\">\r\n");
}

void openShadowGroup(SvgWriter& writer) {
    if (!exporting(writer)) return;
    formatColour(writer, writer.colour);
    put(writer, "<g id=\"");
    put(writer, writer.groupId);
    put(writer, "-shadow\" fill=\"#");
    put(writer, writer.colourText, 6);
    put(writer, "\" stroke=\"#");
    put(writer, writer.colourText, 6);
    put(writer, "\" stroke-width=\"1\" stroke-miterlimit=\"1\">\r\n");
}

void endGroup(SvgWriter& writer) {
    if (!exporting(writer)) return;
    put(writer, "</g>");
}

void writePolygon(SvgWriter& writer, int withFill, int withStroke) {
    if (!exporting(writer)) return;
    // Longest element: the attributes plus 12 points of two 40-character coordinates.
    char text[1280];
    char* const end = text + sizeof text;
    char* out = text;
    if (withFill == 1) {
        formatColour(writer, writer.colour);
        out = appendText(out, "<polygon fill=\"#");
        out = appendText(out, writer.colourText);
        if (withStroke == 1 && writer.exportState < 2) {
            out = appendText(out, "\" stroke=\"#");
            out = appendText(out, writer.colourText);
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
    put(writer, text, static_cast<size_t>(out - text));
}

void writeSvgText(SvgWriter& writer, const char* text, size_t size) {
    if (!exporting(writer)) return;
    put(writer, text, size);
}

void writeSvgFooter(SvgWriter& writer) {
    if (!exporting(writer)) return;
    put(writer, "</svg>");
}

void closeExportFile(SvgWriter& writer) {
    if (writer.file >= 0) {
        flushOutput(writer);
        struct stat written;
        const bool known = fstat(writer.file, &written) == 0;
        if (::close(writer.file) != 0 && writer.error == 0 && errno != EINTR) writer.error = errno;
        writer.file = -1;
        if (writer.error != 0) removeCutExport(writer, known ? &written : nullptr);
    }
    writer.exportState = 0;
}

const char* exportFailure(const SvgWriter& writer) {
    return writer.error != 0 ? std::strerror(writer.error) : nullptr;
}

void finishExport(SvgWriter& writer) {
    if (writer.exportState == 0) return;
    writeSvgFooter(writer);
    closeExportFile(writer);
}
