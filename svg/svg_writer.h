// svg_writer.h: the SVG export of one frame: file naming, document text, groups, polygons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The size of a writer's output buffer.
constexpr size_t kSvgOutputSize = 1 << 16;

struct SvgWriter {
    uint8_t exportState = 0; // 0 none, 1 open, 3 open in the wireframe form
    char groupId[33] = {};
    std::string sceneName; // as configured, whole; the base of the export file names
    int32_t pointCount = 0;
    float pointX[12] = {};
    float pointY[12] = {};
    uint32_t colour = 0;
    int32_t frontFaces = 1;
    int32_t twoSided = 0;

    // The export under way (its file descriptor), or none (-1). The document is gathered in
    // the writer's own buffer and written out as it fills and when it closes, so that an
    // export, like every frame, allocates nothing.
    int file = -1;
    char output[kSvgOutputSize];
    size_t outputUsed = 0;
    // Path of the current or next export file; grows as needed so a deep working directory
    // still names the right file, and keeps its storage from one export to the next. The
    // working directory and the file's name being formed, likewise.
    std::string pathText;
    std::string dirText;
    std::string nameText;
    // The six hexadecimal digits last formatted for a colour attribute.
    char colourText[7] = "000000";
    // The first write of the export under way (or of the last one) that failed: errno, or 0.
    int error = 0;
    // Where set, the text this writer exports is gathered there, not written to a file: one
    // part of a frame's export, made by a row-band worker and put in the file in its place.
    std::string* gathered = nullptr;
};

// Sets up the writer as start-up does: state 0, the scene name, facing flags 1 and 0, and
// the path of export number 0.
void initSvgWriter(SvgWriter& writer, const char* sceneName);

// The name of the export file of a number, as the viewer writes it (`\` separators): the
// scene name without its extension, the number with at least four digits, ".svg". The
// extension is what follows the last dot of the name's last part, when that dot is not its
// first character: "scene.txt" and 7 give "scene0007.svg", "demo" and 0 "demo0000.svg",
// "scenes\room.txt" and 1 "scenes\room0001.svg". The export path is this name below the
// working directory, or this name itself for an absolute scene name, so the file lands
// beside the scene file.
// Written into out as snprintf writes (at most size - 1 bytes and a terminator; out may be
// null when size is 0), without allocating, so the overlay can form its message every
// frame; returns the name's whole length. To name the file an export really wrote, pass
// the number it used: `exportNumber` - 1 after the export.
size_t exportFileName(char* out, size_t size, const char* sceneName, int number);

// Sets the export path of a number: 1 when set, 0 when the working directory cannot be
// determined (the path then stays as it was).
int buildExportPath(SvgWriter& writer, const char* sceneName, int number);
const std::string& exportPath(const SvgWriter& writer);
// Creates the file at the export path; an existing file is never replaced (0 then).
int openExportFile(SvgWriter& writer);
// Takes fd, a file the caller made (a file in memory, say), as the export file, which the
// writer closes at the end of the export; 1 when fd is one.
int openExportInto(SvgWriter& writer, int fd);
// Opens the export file of the first number from number on whose file does not exist yet,
// and sets number to the number it used: 1 when open. Otherwise 0, number being the one the
// failure was met at, and the failure is reported on standard error.
int openNextExportFile(SvgWriter& writer, const char* sceneName, int& number);
// editorLayers 1 declares the namespaces of Inkscape's layers (the exact form's groups).
void writeSvgHeader(SvgWriter& writer, int width, int height, int editorLayers = 0);
// isMs3d 1 drops the five characters of ".ms3d", 0 the four of ".obj"; kOtherFormat drops
// the extension of any other model format whatever its length (".gltf", ".x"), or nothing.
constexpr int kOtherFormat = 2;
void setGroupId(SvgWriter& writer, const char* fileName, int isMs3d);
void openMeshGroup(SvgWriter& writer);
void openShadowGroup(SvgWriter& writer);
void endGroup(SvgWriter& writer);
void writePolygon(SvgWriter& writer, int withFill, int withStroke);
// Writes text as it stands into the document (the exact form's own elements).
void writeSvgText(SvgWriter& writer, const char* text, size_t size);
void writeSvgFooter(SvgWriter& writer);
// Closes the export file. When any write of the document failed (a full disk, say), the cut
// file is removed and one line on standard error names it and the reason.
void closeExportFile(SvgWriter& writer);
// Why the last export was not written whole (the system's words), or null when it was.
const char* exportFailure(const SvgWriter& writer);
// Ends an export under way: footer and close, when a file is open. Every way of quitting
// calls it so that no export file is left cut off.
void finishExport(SvgWriter& writer);
