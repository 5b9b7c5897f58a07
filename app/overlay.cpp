// overlay.cpp: what is drawn over the finished picture: the start-up logo, the frame-rate
// line, the status lines of the last command, the export messages, the help screen and the
// start-up hint.
#include "app/overlay.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "anim/transform.h"
#include "app/viewer.h"
#include "raster/render_context.h"
#include "svg/svg_writer.h"
#include "text/font.h"

namespace {

constexpr uint32_t kTextColour = 0x6E6E6E;
constexpr uint32_t kHiddenMeshColour = 0x2E2020; // the "not drawing" lines
constexpr int kMaxLineChars = 100;
constexpr int kLineSpacing = 14;
constexpr int kFirstStatusRow = 14; // under the frame-rate line
// A key command's line lasts this long after the last command that acted.
constexpr float kKeyLineSeconds = 1.5f;
// The start-up hint, the logo and the export messages last this long.
constexpr float kStatusSeconds = 2.5f;

constexpr int kHelpLeft = 6;
constexpr int kHelpTopBelowHint = 16;
constexpr int kHelpTop = 2;

// The key list under the program's own name; the README says which key really turns
// back-face culling off (CTRL).
const char* const kHelpLines[] = {
    "qmVector 3D to SVG",
    "[F12] : select next shape",
    "[.] : next render mode",
    "[,] : previous render mode",
    "[v] : write SVG output, [e] : exact",
    "    + [SHIFT] : wireframe output",
    "    + [CAPSLOCK] : no backface cull",
    "    or [TAB] : backface only",
    "[MOUSE] : rotate camera",
    "[MOUSE] + [SHIFT] : rotate current shape (y axis)",
    "               + [CAPSLOCK] : rotate current shape (z axis)",
    "               or [TAB] : rotate current shape (x axis)",
    "[w] : push camera z axis",
    "[s] : push camera -z axis",
    "[d] : push camera x axis",
    "[a] : push camera -x axis",
    "[y] : push camera y axis",
    "[Y] : push camera -y axis",
    "[UP] : push shape z axis",
    "[DOWN] : push shape -z axis",
    "[LEFT] : push shape -x axis",
    "[RIGHT] : push shape x axis",
    "[PGUP] : push shape y axis",
    "[PGDN] : push shape -y axis",
    "[r] : reset shape position, rotation",
    "+ [CTRL]: fine control",
    "[h]: toggle shape visibility",
    "[f] : apply action to all shapes",
    "ms3d only:",
    "[[]: decrease fps",
    "[]]: increase fps",
    "[{]: pause animation",
    "[}]: set fps default",
};

// Formats the line to draw next into the loop state's status text, cut to its size.
__attribute__((format(printf, 2, 3))) void formatStatus(ViewerState& s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(s.statusText, sizeof s.statusText, format, args);
    va_end(args);
}

// "exporting NAME to file.", NAME the file the export of that number really wrote, its
// folders parted by '/' as on this system (the scene name keeps the viewer's '\'); once a
// write of it has failed, the warning that it was not written, and why.
void formatExportMessage(ViewerState& s, const char* sceneName, int number) {
    char name[sizeof s.statusText];
    exportFileName(name, sizeof name, sceneName, number);
    for (char* c = name; *c; ++c)
        if (*c == '\\') *c = '/';
    if (const char* failure = exportFailure(s.view.writer))
        formatStatus(s, "WARNING: %s not written: %s", name, failure);
    else
        formatStatus(s, "exporting %s to file.", name);
}

// What each render mode draws, for the line after '.' or ','.
const char* renderModeName(int mode) {
    static const char* const kNames[] = {
        "textured, unlit",
        "lit flat polygons, light capped",
        "lit flat polygons",
        "face colours, light capped",
        "face colours",
        "lit flat polygons, light capped, with shadows",
        "lit flat polygons with shadows",
        "face colours, light capped, with shadows",
        "face colours with shadows",
        "lit texture with shadows",
    };
    return mode >= 1 && mode <= 10 ? kNames[mode - 1] : "";
}

void drawCentred(const ViewerState& s, int y, uint32_t colour, uint32_t* frame) {
    drawText(s.view.render, s.statusText, 0, y, kMaxLineChars, colour, kAlignCentre, frame);
}

// A key command's line: drawn on the next row, and ended only after it has been drawn, so
// that it shows at least once.
void keyLine(ViewerState& s, int32_t& flag, int& y, uint32_t* frame) {
    drawCentred(s, y, kTextColour, frame);
    y += kLineSpacing;
    if (s.keyTimer > kKeyLineSeconds) flag = 0;
}

} // namespace

void drawOverlay(ViewerState& s, uint32_t* frame) {
    RenderContext& rc = s.view.render;
    StatusFlags& f = s.status;
    const Mesh& mesh = s.view.world.meshes[s.currentMesh];

    if (s.startupOverlay) {
        // Centred across, a quarter of the free height from the top.
        drawImageBlended(s.logo, rc.screenWidth, rc.screenHeight,
                         (rc.screenWidth >> 1) - (s.logo.width >> 1),
                         (rc.screenHeight - s.logo.height) >> 2, frame);
    }
    // The frame rate, formatted when the frame began.
    drawCentred(s, 0, kTextColour, frame);

    int y = kFirstStatusRow;
    if (f.showMeshLine) {
        formatStatus(s, "current mesh : %d, %s", s.currentMesh, mesh.fileName.c_str());
        keyLine(s, f.showMeshLine, y, frame);
    }
    if (f.showModeLine) {
        const int mode = mesh.renderMode;
        formatStatus(s, "mesh[%d] mode %d: %s", s.currentMesh, mode, renderModeName(mode));
        keyLine(s, f.showModeLine, y, frame);
    }
    if (f.showFaceLine) {
        formatStatus(s, "current face : %d", s.currentFace);
        keyLine(s, f.showFaceLine, y, frame);
    }
    if (f.showAnimFpsLine) {
        formatStatus(s, "animation fps : %f", s.animFpsSetting);
        keyLine(s, f.showAnimFpsLine, y, frame);
    }
    if (f.showRotationLine) {
        // One frame only: a drag raises it again in every frame it turns the mesh.
        static const char kAxisNames[] = "xyz";
        formatStatus(s, "mesh[%d].rotation.%c : %f", s.currentMesh, kAxisNames[s.rotationAxis],
                     getMeshRotationDegrees(mesh, s.rotationAxis));
        drawCentred(s, y, kTextColour, frame);
        f.showRotationLine = 0;
        y += kLineSpacing;
    }
    if (f.showXLine) {
        formatStatus(s, "mesh[%d].x : %f", s.currentMesh, getMeshPosition(mesh, 0));
        keyLine(s, f.showXLine, y, frame);
    }
    if (f.showYLine) {
        formatStatus(s, "mesh[%d].y : %f", s.currentMesh, getMeshPosition(mesh, 1));
        keyLine(s, f.showYLine, y, frame);
    }
    if (f.showZLine) {
        // Mesh z is stored negated: the line shows the sign of the scene file.
        formatStatus(s, "mesh[%d].z : %f", s.currentMesh, -getMeshPosition(mesh, 2));
        keyLine(s, f.showZLine, y, frame);
    }
    if (rc.hiddenMeshBits != 0) {
        const int reported = s.view.world.meshCount < kReportedHiddenMeshes ? s.view.world.meshCount
                                                                            : kReportedHiddenMeshes;
        for (int j = 0; j < reported; ++j) {
            if (((rc.hiddenMeshBits >> (4 * j)) & 0xFu) == 0) continue;
            formatStatus(s, "not drawing mesh[%d]", j);
            drawCentred(s, y, kHiddenMeshColour, frame);
            y += kLineSpacing;
        }
        rc.hiddenMeshBits = 0;
    }
    // The export message and warning share the next row.
    if (f.showExportLine) {
        formatExportMessage(s, s.view.writer.sceneName.c_str(), s.exportNumber - 1);
        drawCentred(s, y, kTextColour, frame);
        if (s.statusTimer > kStatusSeconds) f.showExportLine = 0;
    }
    if (f.showExportWarning) {
        formatStatus(s, "%s", "WARNING: Select render mode '.' or ',' to export file!");
        drawCentred(s, y, kTextColour, frame);
        if (s.statusTimer > kStatusSeconds) f.showExportWarning = 0;
    }
    if (f.helpRequested) {
        drawHelpScreen(rc, frame, s.startupOverlay);
        f.helpRequested = 0;
    }
    if (s.startupOverlay) {
        formatStatus(s, "%s", "F1: key commands");
        drawText(rc, s.statusText, 2, 0, kMaxLineChars, kTextColour, 0, frame);
        // Ends the logo too, from the next frame on.
        if (s.statusTimer > kStatusSeconds) s.startupOverlay = 0;
    }
}

void drawHelpScreen(const RenderContext& rc, uint32_t* frame, int startupShown) {
    const int top = startupShown ? kHelpTopBelowHint : kHelpTop;
    int y = top;
    for (const char* line : kHelpLines) {
        drawText(rc, line, kHelpLeft, y, kMaxLineChars, kTextColour, 0, frame);
        y += kLineSpacing;
    }
}

void mergeAlpha(Image& image, const Image& mask) {
    // A mask smaller than the picture (or missing) leaves the rest of it transparent.
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t& p = image.pixels[static_cast<size_t>(y) * image.width + x];
            const uint32_t a = (x < mask.width && y < mask.height)
                                   ? mask.pixels[static_cast<size_t>(y) * mask.width + x] & 0xFF
                                   : 0;
            p = (a << 24) | (p & 0x00FFFFFFu);
        }
    }
}

int drawImageBlended(const Image& image, int width, int height, int x, int y, uint32_t* frame) {
    for (int r = 0; r < image.height; ++r) {
        const int row = y + (image.height - 1 - r);
        if (row < 0 || row >= height) continue;
        for (int j = 0; j < image.width; ++j) {
            const int col = x + j;
            if (col < 0 || col >= width) continue;
            const uint32_t s = image.pixels[static_cast<size_t>(r) * image.width + j];
            uint32_t& d = frame[static_cast<size_t>(row) * width + col];
            const uint32_t a = s >> 24;
            uint32_t out = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t dk = (d >> shift) & 0xFF, sk = (s >> shift) & 0xFF;
                out |= (((dk * (255 - a)) >> 8) + ((sk * a) >> 8)) << shift;
            }
            d = out;
        }
    }
    return 1;
}
