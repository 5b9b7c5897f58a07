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
#include <utility>
#include <vector>

#include "api/api_world.h"
#include "core/drawing.h"
#include "core/output_checks.h"
#include "core/output_files.h"
#include "core/picture.h"
#include "core/svg_animation.h"
#include "core/svg_layers.h"
#include "core/vector_page.h"
#include "platform/png_writer.h"
#include "qmvector/qmvector.h"

namespace {

// The exact form's background rectangle, the first element of its drawing, taken out.
void dropBackground(std::string& svg, int width, int height) {
    // Matches the element by its text, not by parsing: 13 characters of start, six for the colour,
    // then rest. For a 640 x 480 frame rest is 31 characters, so 50 are erased, line end included.
    const std::string start = "<rect fill=\"#";
    const size_t at = svg.find(start);
    if (at == std::string::npos) return;
    const std::string rest = "\" width=\"" + std::to_string(width) + "\" height=\"" +
                             std::to_string(height) + "\" />\r\n";
    const size_t colour = at + start.size();
    // Only the first rectangle found is tried. If it is not exactly the frame's size it belongs to
    // the drawing itself, and svg stays as it was.
    if (svg.compare(colour + 6, rest.size(), rest) != 0) return;
    svg.erase(at, start.size() + 6 + rest.size());
}

// The drawing of the world's frame in the form asked for, in the file's order: 0 with reason.
int svgBytes(QmvWorld& w, int form, int flags, std::string& layered, std::string& reason) {
    if (!prepareFrame(w)) {
        // Copied out of the world, because the callers report it in their own way: some through
        // failWith with the path in front, others into the error of the outputs.
        reason = w.error;
        return 0;
    }
    // The document is gathered in a file of memory: nothing on disk but the caller's file.
    if (w.drawing < 0) w.drawing = memfd_create("qmvector-drawing", MFD_CLOEXEC);
    // The descriptor stays in w.drawing and serves every later drawing of this world. After a
    // failure it is still negative, so the next call tries again.
    if (w.drawing < 0) {
        reason = std::strerror(errno);
        return 0;
    }
    std::string bytes;
    w.view.facingForEveryMesh = w.facingAll;
    const bool wireframe = (flags & QMV_SVG_WIREFRAME) != 0;
    // The first two flags are both false for the remaining cull value, so the three cull modes
    // travel as two booleans.
    const DrawingForm drawing{w.cull == kCullFront, w.cull == kCullNone, wireframe,
                              form == QMV_SVG_EXACT};
    HeldMessages held;
    holdMessages(held, w);
    const int drawn =
        drawExportIntoMemory(w.view, w.drawing, drawing, 0.0, held.stream, bytes, reason);
    // Comes before the result is looked at, so that a failed drawing ends the hold too. The text
    // it returns is dropped, since reason already says what went wrong.
    releaseMessages(held);
    if (!drawn) return 0;
    // Lets framePicture take this frame from the buffer when a PNG of it is asked for next,
    // without drawing it a second time.
    w.frameDrawn = 1;
    const bool transparent = (flags & QMV_SVG_TRANSPARENT) != 0;
    if (form == QMV_SVG_EXACT) {
        // Swapping hands the text over without copying a drawing that may be large; what layered
        // held before goes away with bytes.
        layered.swap(bytes); // the exact form is in its order already
        if (transparent) dropBackground(layered, w.width, w.height);
        return 1;
    }
    // A row of models keeps its own shadow colour; a scene its own blend.
    const uint32_t* shadow = w.models.empty() ? nullptr : &w.look.shadow;
    // A transparent drawing wins over a background that was given: the pointer is null then, just
    // as when the world has no background of its own.
    const uint32_t* background = w.backgroundGiven && !transparent ? &w.look.background : nullptr;
    if (!putShadowsFirst(bytes, w.width, w.height, background, layered, shadow)) {
        reason = "the drawing was not written whole";
        return 0;
    }
    return 1;
}

// The picture of the world's frame: the frame an SVG of it drew, else one drawn now.
// The frame's picture as the PNG takes it, its rows rowPixels apart: drawn larger and made
// smooth when the world asks for samples, else the frame an SVG of it drew, or one drawn now.
int framePicture(QmvWorld& w, const uint32_t*& pixels, int& rowPixels, std::string& reason) {
    if (!prepareFrame(w)) {
        reason = w.error;
        return 0;
    }
    WorldView& s = w.view;
    // The division keeps the longer side of the enlarged drawing within QMV_MAX_SIDE. Were that
    // 8000, a 3000 x 2000 frame asking for 4 samples would get 8000 / 3000 = 2. A factor below 2
    // falls through to the plain frame.
    const int factor = std::min(w.antialias, QMV_MAX_SIDE / std::max(w.width, w.height));
    if (factor >= 2) {
        s.facingForEveryMesh = w.facingAll;
        if (!drawSupersampled(s, w.cull, factor, QMV_MAX_SIDE, w.smooth, w.coverage)) {
            reason = "the frame could not be drawn larger";
            return 0;
        }
        w.frameDrawn = 0; // the frame's own buffers are empty now
        pixels = w.smooth.data();
        rowPixels = w.width;
        return 1;
    }
    // An SVG and a PNG of the same frame share one drawing through this flag; qmvSetAnimationFrame
    // clears it when another frame is to be shown.
    if (!w.frameDrawn) {
        s.facingForEveryMesh = w.facingAll;
        drawCulledFrame(s, w.cull, 0.0);
        w.frameDrawn = 1;
    }
    // Lent from the world's own frame buffer, as the smooth branch lends w.smooth: the caller must
    // be done with the pixels before the world draws again.
    pixels = s.render.frameBuffer;
    rowPixels = s.render.screenWidth;
    return 1;
}

// The picture of the world's frame as a PNG, the background transparent when asked.
int pngBytes(QmvWorld& w, bool transparent, std::string& bytes, std::string& reason) {
    const uint32_t* pixels = nullptr;
    int rowPixels = 0;
    if (!framePicture(w, pixels, rowPixels, reason)) return 0;
    const RenderContext& rc = w.view.render;
    const int* b = rc.backgroundColour;
    // The three components go into the high, middle and low byte: 255, 128, 0 becomes 0xFF8000.
    // The mask keeps a component from spilling into its neighbour.
    const uint32_t background =
        static_cast<uint32_t>((b[0] & 255) << 16 | (b[1] & 255) << 8 | (b[2] & 255));
    // framePicture returns no flag for the branch it took; the address of the pixels tells, since
    // only the supersampled branch lends w.smooth.
    const bool smooth = pixels == w.smooth.data();
    if (transparent) {
        // The two branches learn what is empty from different sources. After supersampling the
        // frame's own depth buffer no longer holds the picture, so the coverage gathered with the
        // smooth pixels is used instead.
        const int encoded =
            smooth ? coveragePng(pixels, w.coverage.data(), w.width, w.height, background, bytes)
                   : transparentPng(pixels, rc.depthBuffer, w.width, w.height, background, bytes);
        if (!encoded) reason = "the PNG could not be encoded";
        return encoded;
    }
    // Without samples, the picture a script's shot takes of the frame, byte for byte.
    if (!encodeFramePng(pixels, w.width, w.height, w.pngRows, bytes, reason)) {
        // Keeps the encoder's own reason where it gave one, so that the caller is not left with an
        // empty message.
        if (reason.empty()) reason = "the PNG could not be encoded";
        return 0;
    }
    return 1;
}

// The path is stored apart from the reason, which is worded to follow it, as in "is not a PNG
// output". The result is 0 so that callers can fail and return in one statement; qmvAddOutput
// replaces it with -1.
int outputsFail(QmvOutputs& o, const std::string& path, const std::string& reason) {
    o.errorPath = path;
    o.error = reason;
    return 0;
}

// The extension a name of each kind of output carries.
const char* kindExtension(int kind) {
    switch (kind) {
    case QMV_OUTPUT_SVG:
        return ".svg";
    case QMV_OUTPUT_PNG:
        return ".png";
    case QMV_OUTPUT_PDF:
        return ".pdf";
    case QMV_OUTPUT_EPS:
        return ".eps";
    case QMV_OUTPUT_PS:
        return ".ps";
    case QMV_OUTPUT_WEBP:
        return ".webp";
    case QMV_OUTPUT_GIF:
        return ".gif";
    case QMV_OUTPUT_TEXT:
        return ".html";
    // Null is how qmvAddOutput recognises a kind it must refuse, so a new kind needs its case here
    // before it can be added.
    default:
        return nullptr;
    }
}

// The order a run's outputs are reserved, checked and put in place: the drawings, then the
// pictures, the animated pictures, the pages of text.
constexpr int kOutputRanks = 5;
// The loops over the ranks stop below kOutputRanks. A kind given rank 5 without raising that
// constant would be skipped when outputs are reserved, checked and committed, with no error.
int outputRank(int kind) {
    switch (kind) {
    case QMV_OUTPUT_PNG:
        return 1;
    case QMV_OUTPUT_WEBP:
        return 2;
    case QMV_OUTPUT_GIF:
        return 3;
    case QMV_OUTPUT_TEXT:
        return 4;
    // SVG, PDF, EPS and PostScript share rank 0, so among themselves they keep the order in which
    // they were added.
    default:
        return 0;
    }
}

bool validOutput(const QmvOutputs* o, int index) {
    return o && index >= 0 && static_cast<size_t>(index) < o->files.size();
}

// Whether the world and output index of the run are there to write: 0, said, when not.
int worldsOutput(QmvWorld* world, const QmvOutputs* outputs, int index) {
    if (!world) return 0;
    // Said on the world, because outputs may be null here. Callers that pass this check report
    // their later failures on the outputs, so the place to look for the reason depends on the step
    // that failed.
    if (!validOutput(outputs, index))
        return failWith(*world, "output %d is not one of the run", index);
    return 1;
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
    // Standard output can be written only through outputs added with qmvAddOutput; a lone dash is
    // refused here before it is looked up as a path.
    if (std::strcmp(path, "-") == 0) return failWith(w, "%s: not a file name", path);
    if (!placeOutput(path, out, why)) return failWith(w, "%s %s", path, why.c_str());
    if (out.kind != kOutputFile) return failWith(w, "%s is not a regular file", path);
    std::string input;
    // Refused before anything is drawn or reserved, since putting the drawing there would replace
    // a file the world was read from.
    if (outputIsInput(libraryInputs(), out, input))
        return failWith(w, "%s is %s, which the world reads", path, input.c_str());
    if (!extensionFits(path, ".svg", named))
        return failWith(w, "%s names %s, but an SVG drawing would be written there", path,
                        named.c_str());
    std::string layered, reason;
    // Drawn before the output is reserved, so a drawing that fails leaves nothing at the path to
    // clean up.
    if (!svgBytes(w, form, 0, layered, reason)) return failWith(w, "%s: %s", path, reason.c_str());
    // The chain stops at the first step that fails, with reason set by that step, and one cleanup
    // serves all three. The file reaches its name only in the commit, after the whole text was
    // written.
    if (!reserveOutput(w.outputFiles, out, reason) || !writeOutput(out, layered, reason) ||
        !commitOutput(w.outputFiles, out, reason)) {
        discardOutput(w.outputFiles, out);
        // A hidden name the commit gave the drawing before its rename failed goes too.
        removeKeptPaths(w.outputFiles);
        return failWith(w, "%s: %s", path, reason.c_str());
    }
    return 1;
}

const char* qmvSvgText(QmvWorld* world, int form, int flags, size_t* size) {
    if (!world) return nullptr;
    QmvWorld& w = *world;
    if (form != QMV_SVG_EXACT && form != QMV_SVG_PAINTER) {
        failWith(w, "SVG form %d is neither QMV_SVG_EXACT nor QMV_SVG_PAINTER", form);
        return nullptr;
    }
    std::string reason;
    // Built straight into w.svgText, which owns the text returned. The next call for this world
    // rewrites it, so a caller that wants to keep the text must copy it first.
    if (!svgBytes(w, form, flags, w.svgText, reason)) {
        failWith(w, "%s", reason.c_str());
        return nullptr;
    }
    if (size) *size = w.svgText.size();
    return w.svgText.c_str();
}

QmvOutputs* qmvCreateOutputs(void) {
    // Gives null when the memory for it cannot be had, instead of throwing through the C
    // interface.
    return new (std::nothrow) QmvOutputs();
}

void qmvDestroyOutputs(QmvOutputs* outputs) {
    if (!outputs) return;
    // Nothing of a run that was not committed is left: its unnamed files vanish, its hidden
    // names go.
    for (OutputFile& f : outputs->files) discardOutput(outputs->run, f);
    for (AnimatedPicture& p : outputs->pictures) dropAnimatedPicture(p);
    removeKeptPaths(outputs->run);
    // Closes only the duplicate made in qmvAddOutput, which is numbered 3 or higher. When
    // duplicating failed, the run writes to descriptor 1 itself, and that must stay open for the
    // process.
    if (outputs->standardOutputTaken && outputs->run.standardOutputFd > 2)
        close(outputs->run.standardOutputFd);
    delete outputs;
}

const char* qmvOutputsError(const QmvOutputs* outputs) {
    // The calls here do not clear the text when they succeed, so it means something only after one
    // that failed. The string belongs to outputs and goes with it.
    return outputs ? outputs->error.c_str() : "no outputs";
}

const char* qmvOutputsErrorPath(const QmvOutputs* outputs) {
    return outputs ? outputs->errorPath.c_str() : "";
}

int qmvAddOutput(QmvOutputs* outputs, const char* path, int kind) {
    if (!outputs) return -1;
    QmvOutputs& o = *outputs;
    // The comma operator records the failure and then yields -1, because 0 is the valid index of
    // the first output.
    if (!path || !*path) return outputsFail(o, "", "no output path given"), -1;
    const char* extension = kindExtension(kind);
    if (!extension) return outputsFail(o, path, "is of no kind an output can hold"), -1;
    OutputFile file;
    std::string why, named;
    if (!placeOutput(path, file, why)) return outputsFail(o, path, why), -1;
    // Standard output has no file name whose extension could contradict the kind.
    if (file.kind != kOutputStandard && !extensionFits(path, extension, named))
        return outputsFail(o, path,
                           "names " + named + ", but " + formatName(extension) +
                               " would be written there"),
               -1;
    if (file.kind == kOutputStandard && !o.standardOutputTaken) {
        // The drawing goes where standard output went as it was added.
        std::fflush(stdout);
        // A duplicate numbered 3 or higher keeps pointing at the present standard output even if
        // descriptor 1 is redirected later. If it cannot be made, descriptor 1 serves, and the
        // flag stays unset so that the next such output tries again.
        const int fd = fcntl(1, F_DUPFD_CLOEXEC, 3);
        o.run.standardOutputFd = fd >= 0 ? fd : 1;
        o.standardOutputTaken = fd >= 0;
    }
    // The three lists grow together, with an empty picture even for kinds that never use one. One
    // index therefore serves all three, and validOutput needs to check only files.
    o.files.push_back(file);
    o.kinds.push_back(kind);
    o.pictures.emplace_back();
    return static_cast<int>(o.files.size() - 1);
}

int qmvReserveOutputs(QmvOutputs* outputs) {
    if (!outputs) return 0;
    QmvOutputs& o = *outputs;
    // Each unnamed file is held open until it is put in place: room for a long series.
    struct rlimit limit;
    // One descriptor for each output and 64 to spare for whatever else the process has open.
    const rlim_t wanted = static_cast<rlim_t>(o.files.size() + 64);
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < wanted) {
        // The soft limit can rise only as far as the hard one: 1000 outputs want 1064, and get 512
        // if that is the hard limit. If too few remain, the failure shows up in reserveOutput, so
        // the result of setrlimit is not needed.
        limit.rlim_cur = limit.rlim_max < wanted ? limit.rlim_max : wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::string reason;
    // One pass over the files for each rank: with a PNG added first and an SVG second, the SVG is
    // reserved first. After a failure the files already reserved stay so until qmvDestroyOutputs
    // discards them.
    for (int rank = 0; rank < kOutputRanks; ++rank)
        for (size_t i = 0; i < o.files.size(); ++i)
            if (outputRank(o.kinds[i]) == rank && !reserveOutput(o.run, o.files[i], reason))
                return outputsFail(o, o.files[i].given, reason);
    return 1;
}

int qmvOutputsSpareReads(QmvOutputs* outputs) {
    if (!outputs) return 0;
    QmvOutputs& o = *outputs;
    // Goes in the order of reservation, so when several outputs clash with inputs, the one named
    // is the first by rank, not by index.
    for (int rank = 0; rank < kOutputRanks; ++rank)
        for (size_t i = 0; i < o.files.size(); ++i) {
            std::string input;
            if (outputRank(o.kinds[i]) == rank && outputIsInput(libraryInputs(), o.files[i], input))
                return outputsFail(o, o.files[i].given, "is " + input + ", which the run reads");
        }
    return 1;
}

int qmvWriteSvgOutput(QmvWorld* world, QmvOutputs* outputs, int index, int form, int flags,
                      int* polygons) {
    if (!worldsOutput(world, outputs, index)) return 0;
    QmvOutputs& o = *outputs;
    OutputFile& out = o.files[index];
    if (o.kinds[index] != QMV_OUTPUT_SVG) return outputsFail(o, out.given, "is not an SVG output");
    if (form != QMV_SVG_EXACT && form != QMV_SVG_PAINTER)
        return outputsFail(o, out.given, "asks for an SVG form that is neither exact nor painter");
    std::string layered, reason;
    if (!svgBytes(*world, form, flags, layered, reason)) return outputsFail(o, out.given, reason);
    // Only fills the output; it appears under its name when qmvCommitOutputs runs, so a run that
    // fails midway can still be discarded.
    if (!writeOutput(out, layered, reason)) return outputsFail(o, out.given, reason);
    // Counting searches the whole text, so it is done only for a caller that wants it. An exact
    // drawing with 120 polygons and 3 paths gives 123; for the painter form the loop condition
    // fails at once and paths are not counted.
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
    if (!worldsOutput(world, outputs, index)) return 0;
    QmvOutputs& o = *outputs;
    OutputFile& out = o.files[index];
    if (o.kinds[index] != QMV_OUTPUT_PNG) return outputsFail(o, out.given, "is not a PNG output");
    std::string bytes, reason;
    if (!pngBytes(*world, transparent != 0, bytes, reason))
        return outputsFail(o, out.given, reason);
    if (!writeOutput(out, bytes, reason)) return outputsFail(o, out.given, reason);
    return 1;
}

int qmvAddAnimationFrame(QmvWorld* world, int form, int flags, int* polygons) {
    if (!world) return 0;
    QmvWorld& w = *world;
    if (form != QMV_SVG_EXACT && form != QMV_SVG_PAINTER)
        return failWith(w, "SVG form %d is neither QMV_SVG_EXACT nor QMV_SVG_PAINTER", form);
    // Checked before drawing, so a full animation costs no wasted frame. The drawings wait in
    // memory until qmvWriteAnimationOutput takes them.
    if (w.animation.size() >= QMV_MAX_FRAMES)
        return failWith(w, "an animation holds at most %d frames", QMV_MAX_FRAMES);
    std::string layered, reason;
    if (!svgBytes(w, form, flags, layered, reason)) return failWith(w, "%s", reason.c_str());
    if (polygons) *polygons = countPolygons(layered);
    w.animation.push_back(std::move(layered));
    return 1;
}

int qmvWritePageOutput(QmvWorld* world, QmvOutputs* outputs, int index) {
    if (!worldsOutput(world, outputs, index)) return 0;
    QmvOutputs& o = *outputs;
    OutputFile& out = o.files[index];
    const int kind = o.kinds[index];
    if (kind != QMV_OUTPUT_PDF && kind != QMV_OUTPUT_EPS && kind != QMV_OUTPUT_PS)
        return outputsFail(o, out.given, "is not a PDF, EPS or PostScript output");
    std::string svg, page, reason;
    // Flags of 0 keep the background rectangle in the drawing the page is made from.
    if (!svgBytes(*world, QMV_SVG_EXACT, 0, svg, reason)) return outputsFail(o, out.given, reason);
    // The check above leaves only three kinds, so the last branch can only be PostScript.
    const int pageKind = kind == QMV_OUTPUT_PDF   ? kPagePdf
                         : kind == QMV_OUTPUT_EPS ? kPageEps
                                                  : kPagePostScript;
    if (!writeVectorPage(svg, world->width, world->height, pageKind, page, reason) ||
        !writeOutput(out, page, reason))
        return outputsFail(o, out.given, reason);
    return 1;
}

int qmvAddAnimationPicture(QmvWorld* world, QmvOutputs* outputs, int index, float fps) {
    if (!worldsOutput(world, outputs, index)) return 0;
    QmvOutputs& o = *outputs;
    OutputFile& out = o.files[index];
    const int kind = o.kinds[index];
    if (kind != QMV_OUTPUT_WEBP && kind != QMV_OUTPUT_GIF)
        return outputsFail(o, out.given, "is not an animated picture");
    // Written as a negated range so that NaN is refused too: each comparison with it is false.
    if (!(fps >= QMV_MIN_FPS && fps <= QMV_MAX_FPS))
        return outputsFail(o, out.given, "cannot play at that rate");
    AnimatedPicture& picture = o.pictures[index];
    if (picture.frames >= QMV_MAX_FRAMES)
        return outputsFail(o, out.given, "holds as many frames as an animation may");
    // The frame's picture as its PNG has it, smooth where the world asks for samples.
    const uint32_t* pixels = nullptr;
    int rowPixels = 0;
    std::string reason;
    if (!framePicture(*world, pixels, rowPixels, reason)) return outputsFail(o, out.given, reason);
    // Neither encoder present means this is the first frame: it fixes the format, size and rate
    // that the checks below hold every later frame to.
    if (!picture.webp && !picture.gif &&
        !startAnimatedPicture(picture, kind == QMV_OUTPUT_GIF ? kAnimatedGif : kAnimatedWebp,
                              world->width, world->height, fps, reason))
        return outputsFail(o, out.given, reason);
    // Exact comparison of floats is meant: the caller passes the same value with each frame. A
    // refusal here leaves the frames gathered so far in place.
    if (picture.fps != fps) return outputsFail(o, out.given, "cannot change its rate");
    if (picture.width != world->width || picture.height != world->height)
        return outputsFail(o, out.given, "cannot take frames of another size");
    if (!addAnimatedFrame(picture, pixels, rowPixels, reason))
        return outputsFail(o, out.given, reason);
    return 1;
}

int qmvWriteAnimationOutput(QmvWorld* world, QmvOutputs* outputs, int index, float fps,
                            int64_t* framesBytes, int64_t* fileBytes) {
    if (!worldsOutput(world, outputs, index)) return 0;
    QmvOutputs& o = *outputs;
    OutputFile& out = o.files[index];
    if (o.kinds[index] == QMV_OUTPUT_WEBP || o.kinds[index] == QMV_OUTPUT_GIF) {
        AnimatedPicture& picture = o.pictures[index];
        if (picture.frames == 0) {
            dropAnimatedPicture(picture);
            return outputsFail(o, out.given, "has no frames added to play");
        }
        if (picture.fps != fps) {
            // Unlike the same refusal in qmvAddAnimationPicture, this one drops the picture, so
            // its frames must be added again.
            dropAnimatedPicture(picture);
            return outputsFail(o, out.given, "cannot change its rate");
        }
        std::string bytes, reason;
        if (!finishAnimatedPicture(picture, bytes, reason) || !writeOutput(out, bytes, reason))
            return outputsFail(o, out.given, reason);
        // The size of the separate frames is told only for SVG animations; here it is set to 0 so
        // that the caller does not read an old value.
        if (framesBytes) *framesBytes = 0;
        if (fileBytes) *fileBytes = static_cast<int64_t>(bytes.size());
        return 1;
    }
    if (o.kinds[index] != QMV_OUTPUT_SVG) return outputsFail(o, out.given, "is not an SVG output");
    std::vector<std::string> frames;
    // Empties the world's list whatever happens next, so the following animation starts from
    // nothing. Failing below, for a bad rate or a failed write, loses these frames; the check of
    // the kind above does not.
    frames.swap(world->animation);
    if (frames.empty()) return outputsFail(o, out.given, "has no frames added to play");
    if (!(fps >= QMV_MIN_FPS && fps <= QMV_MAX_FPS))
        return outputsFail(o, out.given, "cannot play at that rate");
    std::string joined, reason;
    SvgAnimationSizes sizes;
    if (!joinSvgFrames(frames, fps, joined, &sizes))
        return outputsFail(o, out.given, "cannot join drawings of different frames");
    if (!writeOutput(out, joined, reason)) return outputsFail(o, out.given, reason);
    if (framesBytes) *framesBytes = static_cast<int64_t>(sizes.framesBytes);
    if (fileBytes) *fileBytes = static_cast<int64_t>(sizes.fileBytes);
    return 1;
}

int qmvWriteTextOutput(QmvOutputs* outputs, int index, const char* text, size_t length) {
    // Without a world there is nowhere to report a bad index, so 0 comes back with no message.
    if (!validOutput(outputs, index)) return 0;
    QmvOutputs& o = *outputs;
    OutputFile& out = o.files[index];
    if (o.kinds[index] != QMV_OUTPUT_TEXT) return outputsFail(o, out.given, "is not a text output");
    if (!text && length > 0) return outputsFail(o, out.given, "has no text to write");
    std::string reason;
    // Takes length bytes, so the text needs no terminator and may contain zero bytes. A null text
    // with length 0 writes an empty page; the empty literal avoids building a string from a null
    // pointer.
    if (!writeOutput(out, std::string(text ? text : "", length), reason))
        return outputsFail(o, out.given, reason);
    return 1;
}

int qmvCommitOutputs(QmvOutputs* outputs) {
    if (!outputs) return 0;
    QmvOutputs& o = *outputs;
    std::string reason;
    // Stops at the first failure: outputs already committed stay in place, and the rest are
    // discarded by qmvDestroyOutputs, which also removes the kept paths that this early return
    // leaves.
    for (int rank = 0; rank < kOutputRanks; ++rank)
        for (size_t i = 0; i < o.files.size(); ++i)
            if (outputRank(o.kinds[i]) == rank && !commitOutput(o.run, o.files[i], reason))
                return outputsFail(o, o.files[i].given, reason);
    removeKeptPaths(o.run);
    return 1;
}

} // extern "C"
