// render_options.h: the command line of qmvector-render: what to draw, how, and where to write it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qmvector/qmvector.h"

enum RenderAction { kActionRender, kActionHelp, kActionVersion };

struct RenderOptions {
    int action = kActionRender;
    std::vector<std::string> models;
    std::string output; // the SVG, or its name pattern with --frames; empty: after MODEL
    std::string png;    // empty: no PNG
    int mode = 7;
    int width = 800;
    int height = 600;
    float yaw = 30.0f;
    float pitch = 20.0f;
    int up = QMV_UP_PLUS_Y;    // the files' axis that points up (--up)
    float turn[3] = {0, 0, 0}; // the models' own turn, degrees about x, y, z (--turn)
    bool wireframe = false;    // the writer's wireframe form, as SHIFT at the v key
    bool painter = false;      // the v key's form of the SVG instead of the exact form (e)
    int cull = QMV_CULL_BACK;
    int frames = 1; // the frames written
    int every = 1;
    bool framesGiven = false; // a series of the animation, not only a turntable's turn
    int turntable = 1;        // --turntable: the steps of a whole turn; 1 for none
    bool animate = false;     // --animate: the series' SVG drawings joined into one that plays
    float fps = 0;            // --fps: the animated file's frames a second; 0: 12 / every
    int animatedPicture = 0;  // QMV_OUTPUT_WEBP or _GIF: -o names an animated picture
    bool index = false;       // --index: a batch also writes index.html, a page of its drawings
    uint32_t background = 0xffffff;
    bool backgroundGiven = false;
    uint32_t shadow = 0x7a7a86;
    float light[3] = {-1.0f, 4.0f, 1.5f};
    // The horizontal field of view in degrees; 0 for the framing's own, about 48 degrees.
    float fovDegrees = 0.0f;
    float zoom = 1.0f;        // the share of the frame the models take, times 0.9
    float ambient = 0.3f;     // grey level 0 to 1 that faces turned from the light keep
    bool transparent = false; // the background left out: the PNG's transparent, no SVG rectangle
    int aa = 0; // the PNG's samples a pixel, across and down; 0: 4, fewer for large frames
    bool verbose = false;
    int jobs = 0; // threads each frame is drawn on; 0: QMV_THREADS, else every core
    // --each: every model drawn alone into its own file, named after it; output and png are
    // then folders (empty: the working folder).
    bool each = false;
    bool progress = true; // a batch's own runs leave the progress line to the batch
};

// Reads the command line; 0 with error set to what is wrong (one line, without the usage).
int parseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error);

// The usage line that goes with an error, and the whole --help text.
const char* renderUsage();
void printRenderHelp();
void printRenderVersion();

// Whether the run writes one file that plays the series: --animate, or an animated picture.
bool playsInOneFile(const RenderOptions& o);

// Whether a mode's polygons reach an SVG (modes 2 to 9).
bool modeHasSvg(int mode);
// Whether the run writes an SVG: the exact form shows every mode, the painter form (--painter)
// only the modes whose polygons reach it.
bool writesSvg(const RenderOptions& o);

// The file of frame index of count: the name itself for a single frame, otherwise the name
// less its extension (when it ends in extension, any case) followed by a four-digit number and
// the extension: "house.svg", 2 of 3 gives "house0002.svg".
std::string frameFileName(const std::string& name, const char* extension, int index, int count);

// What -o's name asks for: QMV_OUTPUT_PDF, _EPS or _PS for a name ending in .pdf, .eps or .ps
// (any case), the exact drawing as that page; QMV_OUTPUT_SVG for any other.
int drawingKind(const std::string& name);
// The extension of a drawing of that kind: ".svg", ".pdf", ".eps" or ".ps".
const char* drawingExtension(int kind);

// The SVG written when no -o is given: the first model's name, its extension replaced by
// .svg, in the working folder.
std::string defaultOutputName(const std::string& model);
