// api_svg.cpp: the frame written as an SVG drawing in either form or as a PNG picture, gathered
// in memory and put at the caller's path whole, by the output rules of a run.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "api/api_world.h"
#include "core/drawing.h"
#include "core/output_checks.h"
#include "core/output_files.h"
#include "core/picture.h"
#include "core/svg_layers.h"
#include "platform/png_writer.h"
#include "qmvector/qmvector.h"

namespace {

// The exact form's background rectangle, the first element of its drawing, taken out.
void dropBackground(std::string& svg, int width, int height) {
    const std::string start = "<rect fill=\"#";
    const size_t at = svg.find(start);
    if (at == std::string::npos) return;
    const std::string rest = "\" width=\"" + std::to_string(width) + "\" height=\"" +
                             std::to_string(height) + "\" />\r\n";
    const size_t colour = at + start.size();
    if (svg.compare(colour + 6, rest.size(), rest) != 0) return;
    svg.erase(at, start.size() + 6 + rest.size());
}

// The drawing of the world's frame in the form asked for, in the file's order: 0 with reason.
int svgBytes(QmvWorld& w, int form, int flags, std::string& layered, std::string& reason) {
    if (!prepareFrame(w)) {
        reason = w.error;
        return 0;
    }
    // The document is gathered in a file of memory: nothing on disk but the caller's file.
    if (w.drawing < 0) w.drawing = memfd_create("qmvector-drawing", MFD_CLOEXEC);
    if (w.drawing < 0) {
        reason = std::strerror(errno);
        return 0;
    }
    std::string bytes;
    w.view.facingForEveryMesh = w.facingAll;
    const bool wireframe = (flags & QMV_SVG_WIREFRAME) != 0;
    const DrawingForm drawing{w.cull == kCullFront, w.cull == kCullNone, wireframe,
                              form == QMV_SVG_EXACT};
    HeldMessages held;
    holdMessages(held, w);
    const int drawn =
        drawExportIntoMemory(w.view, w.drawing, drawing, 0.0, held.stream, bytes, reason);
    releaseMessages(held);
    if (!drawn) return 0;
    w.frameDrawn = 1;
    const bool transparent = (flags & QMV_SVG_TRANSPARENT) != 0;
    if (form == QMV_SVG_EXACT) {
        layered.swap(bytes); // the exact form is in its order already
        if (transparent) dropBackground(layered, w.width, w.height);
        return 1;
    }
    // A row of models keeps its own shadow colour; a scene its own blend.
    const uint32_t* shadow = w.models.empty() ? nullptr : &w.look.shadow;
    const uint32_t* background = w.backgroundGiven && !transparent ? &w.look.background : nullptr;
    if (!putShadowsFirst(bytes, w.width, w.height, background, layered, shadow)) {
        reason = "the drawing was not written whole";
        return 0;
    }
    return 1;
}

// The picture of the world's frame: the frame an SVG of it drew, else one drawn now.
int pngBytes(QmvWorld& w, bool transparent, std::string& bytes, std::string& reason) {
    if (!prepareFrame(w)) {
        reason = w.error;
        return 0;
    }
    WorldView& s = w.view;
    const RenderContext& rc = s.render;
    const int* b = rc.backgroundColour;
    const uint32_t background =
        static_cast<uint32_t>((b[0] & 255) << 16 | (b[1] & 255) << 8 | (b[2] & 255));
    const int factor = std::min(w.antialias, QMV_MAX_SIDE / std::max(w.width, w.height));
    if (factor >= 2) {
        s.facingForEveryMesh = w.facingAll;
        if (!drawSupersampled(s, w.cull, factor, QMV_MAX_SIDE, w.smooth, w.coverage)) {
            reason = "the frame could not be drawn larger";
            return 0;
        }
        w.frameDrawn = 0; // the frame's own buffers are empty now
        if (transparent
                ? !coveragePng(w.smooth.data(), w.coverage.data(), w.width, w.height, background,
                               bytes)
                : !encodeFramePng(w.smooth.data(), w.width, w.height, w.pngRows, bytes, reason)) {
            if (reason.empty()) reason = "the PNG could not be encoded";
            return 0;
        }
        return 1;
    }
    if (!w.frameDrawn) {
        s.facingForEveryMesh = w.facingAll;
        drawCulledFrame(s, w.cull, 0.0);
        w.frameDrawn = 1;
    }
    if (transparent) {
        if (!transparentPng(rc.frameBuffer, rc.depthBuffer, rc.screenWidth, rc.screenHeight,
                            background, bytes)) {
            reason = "the PNG could not be encoded";
            return 0;
        }
        return 1;
    }
    // The picture a script's shot takes of the frame, byte for byte.
    return encodeFramePng(rc.frameBuffer, rc.screenWidth, rc.screenHeight, w.pngRows, bytes,
                          reason);
}

int outputsFail(QmvOutputs& o, const std::string& path, const std::string& reason) {
    o.errorPath = path;
    o.error = reason;
    return 0;
}

bool validOutput(const QmvOutputs* o, int index) {
    return o && index >= 0 && static_cast<size_t>(index) < o->files.size();
}

} // namespace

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
    std::string layered, reason;
    if (!svgBytes(w, form, 0, layered, reason)) return failWith(w, "%s: %s", path, reason.c_str());
    if (!reserveOutput(w.outputFiles, out, reason) || !writeOutput(out, layered, reason) ||
        !commitOutput(w.outputFiles, out, reason)) {
        discardOutput(w.outputFiles, out);
        // A hidden name the commit gave the drawing before its rename failed goes too.
        removeKeptPaths(w.outputFiles);
        return failWith(w, "%s: %s", path, reason.c_str());
    }
    return 1;
}

QmvOutputs* qmvCreateOutputs(void) {
    return new (std::nothrow) QmvOutputs();
}

void qmvDestroyOutputs(QmvOutputs* outputs) {
    if (!outputs) return;
    // Nothing of a run that was not committed is left: its unnamed files vanish, its hidden
    // names go.
    for (OutputFile& f : outputs->files) discardOutput(outputs->run, f);
    removeKeptPaths(outputs->run);
    if (outputs->standardOutputTaken && outputs->run.standardOutputFd > 2)
        close(outputs->run.standardOutputFd);
    delete outputs;
}

const char* qmvOutputsError(const QmvOutputs* outputs) {
    return outputs ? outputs->error.c_str() : "no outputs";
}

const char* qmvOutputsErrorPath(const QmvOutputs* outputs) {
    return outputs ? outputs->errorPath.c_str() : "";
}

int qmvAddOutput(QmvOutputs* outputs, const char* path, int kind) {
    if (!outputs) return -1;
    QmvOutputs& o = *outputs;
    if (!path || !*path) return outputsFail(o, "", "no output path given"), -1;
    if (kind != QMV_OUTPUT_SVG && kind != QMV_OUTPUT_PNG)
        return outputsFail(o, path, "is of no kind an output can hold"), -1;
    const char* extension = kind == QMV_OUTPUT_SVG ? ".svg" : ".png";
    OutputFile file;
    std::string why, named;
    if (!placeOutput(path, file, why)) return outputsFail(o, path, why), -1;
    if (file.kind != kOutputStandard && !extensionFits(path, extension, named))
        return outputsFail(o, path,
                           "names " + named + ", but " + formatName(extension) +
                               " would be written there"),
               -1;
    if (file.kind == kOutputStandard && !o.standardOutputTaken) {
        // The drawing goes where standard output went as it was added.
        std::fflush(stdout);
        const int fd = fcntl(1, F_DUPFD_CLOEXEC, 3);
        o.run.standardOutputFd = fd >= 0 ? fd : 1;
        o.standardOutputTaken = fd >= 0;
    }
    o.files.push_back(file);
    o.kinds.push_back(kind);
    return static_cast<int>(o.files.size() - 1);
}

int qmvReserveOutputs(QmvOutputs* outputs) {
    if (!outputs) return 0;
    QmvOutputs& o = *outputs;
    // Each unnamed file is held open until it is put in place: room for a long series.
    struct rlimit limit;
    const rlim_t wanted = static_cast<rlim_t>(o.files.size() + 64);
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < wanted) {
        limit.rlim_cur = limit.rlim_max < wanted ? limit.rlim_max : wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::string reason;
    // The SVG files first, then the pictures, as a run lists them.
    for (int kind : {QMV_OUTPUT_SVG, QMV_OUTPUT_PNG})
        for (size_t i = 0; i < o.files.size(); ++i)
            if (o.kinds[i] == kind && !reserveOutput(o.run, o.files[i], reason))
                return outputsFail(o, o.files[i].given, reason);
    return 1;
}

int qmvOutputsSpareReads(QmvOutputs* outputs) {
    if (!outputs) return 0;
    QmvOutputs& o = *outputs;
    for (int kind : {QMV_OUTPUT_SVG, QMV_OUTPUT_PNG})
        for (size_t i = 0; i < o.files.size(); ++i) {
            std::string input;
            if (o.kinds[i] == kind && outputIsInput(libraryInputs(), o.files[i], input))
                return outputsFail(o, o.files[i].given, "is " + input + ", which the run reads");
        }
    return 1;
}

int qmvWriteSvgOutput(QmvWorld* world, QmvOutputs* outputs, int index, int form, int flags,
                      int* polygons) {
    if (!world) return 0;
    if (!validOutput(outputs, index))
        return failWith(*world, "output %d is not one of the run", index);
    QmvOutputs& o = *outputs;
    OutputFile& out = o.files[index];
    if (o.kinds[index] != QMV_OUTPUT_SVG) return outputsFail(o, out.given, "is not an SVG output");
    if (form != QMV_SVG_EXACT && form != QMV_SVG_PAINTER)
        return outputsFail(o, out.given, "asks for an SVG form that is neither exact nor painter");
    std::string layered, reason;
    if (!svgBytes(*world, form, flags, layered, reason)) return outputsFail(o, out.given, reason);
    if (!writeOutput(out, layered, reason)) return outputsFail(o, out.given, reason);
    if (polygons) {
        // The exact form draws what the frame shows of a face as a path where it has holes.
        *polygons = countPolygons(layered);
        for (size_t at = layered.find("<path"); form == QMV_SVG_EXACT && at != std::string::npos;
             at = layered.find("<path", at + 1))
            ++*polygons;
    }
    return 1;
}

int qmvWritePngOutput(QmvWorld* world, QmvOutputs* outputs, int index, int transparent) {
    if (!world) return 0;
    if (!validOutput(outputs, index))
        return failWith(*world, "output %d is not one of the run", index);
    QmvOutputs& o = *outputs;
    OutputFile& out = o.files[index];
    if (o.kinds[index] != QMV_OUTPUT_PNG) return outputsFail(o, out.given, "is not a PNG output");
    std::string bytes, reason;
    if (!pngBytes(*world, transparent != 0, bytes, reason))
        return outputsFail(o, out.given, reason);
    if (!writeOutput(out, bytes, reason)) return outputsFail(o, out.given, reason);
    return 1;
}

int qmvCommitOutputs(QmvOutputs* outputs) {
    if (!outputs) return 0;
    QmvOutputs& o = *outputs;
    std::string reason;
    for (int kind : {QMV_OUTPUT_SVG, QMV_OUTPUT_PNG})
        for (size_t i = 0; i < o.files.size(); ++i)
            if (o.kinds[i] == kind && !commitOutput(o.run, o.files[i], reason))
                return outputsFail(o, o.files[i].given, reason);
    removeKeptPaths(o.run);
    return 1;
}

} // extern "C"
