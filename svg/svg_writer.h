// svg_writer.h: the SVG export of one frame: file naming, document text, groups, polygons.
#pragma once

#include <cstdint>
#include <string>

struct SvgWriter {
    uint8_t exportState = 0; // 0 none, 1 open, 3 open in the wireframe form
    char groupId[33] = {};
    char sceneName[64] = {};
    int32_t pointCount = 0;
    float pointX[12] = {};
    float pointY[12] = {};
    uint32_t colour = 0;
    int32_t frontFaces = 1;
    int32_t twoSided = 0;
};

// The one writer of the process; the renderers' facing test reads its flags.
extern SvgWriter svgWriter;

// Sets up the writer as start-up does: state 0, the scene name, facing flags 1 and 0, and
// the path of export number 0.
void initSvgWriter(SvgWriter& writer, const char* sceneName);
void buildExportPath(const char* sceneName, int number);
const std::string& exportPath();
int openExportFile();
void writeSvgHeader(SvgWriter& writer, int width, int height);
void setGroupId(const char* fileName, int isMs3d);
void openMeshGroup(SvgWriter& writer);
void openShadowGroup(SvgWriter& writer);
void endGroup(SvgWriter& writer);
void writePolygon(SvgWriter& writer, int withFill, int withStroke);
void writeSvgFooter(SvgWriter& writer);
void closeExportFile(SvgWriter& writer);
// Ends an export under way: footer and close, when a file is open. Every way of quitting
// calls it so that no export file is left cut off.
void finishExport(SvgWriter& writer);
