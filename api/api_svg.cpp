// api_svg.cpp: the frame written as an SVG drawing in either form, gathered in memory and put
// at the caller's path whole, by the same output rules as qmvector-render.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "api/api_world.h"
#include "core/drawing.h"
#include "core/framing.h"
#include "core/output_checks.h"
#include "core/output_files.h"
#include "core/svg_layers.h"
#include "qmvector/qmvector.h"
#include "svg/svg_writer.h"

extern "C" {

int qmvWriteSvg(QmvWorld* world, const char* path, int form) {
    if (!world) return 0;
    QmvWorld& w = *world;
    if (!path || !*path) return failWith(w, "no SVG path given");
    if (form != QMV_SVG_EXACT && form != QMV_SVG_PAINTER)
        return failWith(w, "SVG form %d is neither QMV_SVG_EXACT nor QMV_SVG_PAINTER", form);
    OutputFile out;
    std::string why, named;
    if (std::strcmp(path, "-") == 0) return failWith(w, "%s: not a file name", path);
    if (!placeOutput(path, out, why)) return failWith(w, "%s %s", path, why.c_str());
    if (out.kind != kOutputFile) return failWith(w, "%s is not a regular file", path);
    std::string input;
    if (outputIsInput(libraryInputs(), out, input))
        return failWith(w, "%s is %s, which the world reads", path, input.c_str());
    if (!extensionFits(path, ".svg", named))
        return failWith(w, "%s names %s, but an SVG drawing would be written there", path,
                        named.c_str());

    prepareFrame(w);
    // The document is gathered in a file of memory: nothing on disk but the caller's file.
    const int fd = memfd_create("qmvector-svg", MFD_CLOEXEC);
    if (fd < 0) return failWith(w, "%s: %s", path, std::strerror(errno));
    std::string bytes, reason;
    // Back faces culled, as qmvector-render's default --cull back, in the filled form.
    w.view.facingForEveryMesh = w.facingAll;
    const DrawingForm drawing{false, false, false, form == QMV_SVG_EXACT};
    const int drawn = drawExportIntoMemory(w.view, fd, drawing, 0.0, nullptr, bytes, reason);
    close(fd);
    if (!drawn) return failWith(w, "%s: %s", path, reason.c_str());

    std::string layered;
    if (form == QMV_SVG_EXACT) {
        layered.swap(bytes); // the exact form is in its order already
    } else {
        const SceneLook defaults;
        // A row of models keeps qmvector-render's shadow colour; a scene its own.
        const uint32_t* shadow = w.models.empty() ? nullptr : &defaults.shadow;
        if (!putShadowsFirst(bytes, w.width, w.height, nullptr, layered, shadow))
            return failWith(w, "%s: the drawing was not written whole", path);
    }
    if (!reserveOutput(w.outputFiles, out, reason) || !writeOutput(out, layered, reason) ||
        !commitOutput(w.outputFiles, out, reason)) {
        discardOutput(w.outputFiles, out);
        // A hidden name the commit gave the drawing before its rename failed goes too.
        removeKeptPaths(w.outputFiles);
        return failWith(w, "%s: %s", path, reason.c_str());
    }
    return 1;
}

} // extern "C"
