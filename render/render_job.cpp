// render_job.cpp: qmvector-render's run, on the library's public interface alone: the models
// checked, the outputs placed and reserved, the models read, framed and drawn one export frame
// after another, each output kept in memory and put in place once all are whole.
#include "render/render_job.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/report.h"
#include "qmvector/qmvector.h"
#include "render/render_progress.h"

namespace {

struct Run {
    const RenderOptions* options = nullptr;
    QmvWorld* world = nullptr;
    QmvOutputs* outputs = nullptr;
    std::vector<int> svgs, pngs; // each frame's outputs in the run
    bool standardOutput = false; // an output is "-"
    // The library's messages about the files, held so that each goes out once, after the run's
    // own (they go out as they come with --verbose, or before the outputs are reserved).
    bool holding = false;
    std::string held;
    Progress progress;
    Progress drawing; // a single frame's exact drawing, by its share done
};

void verbose(const Run& run, const char* format, ...) __attribute__((format(printf, 2, 3)));
void verbose(const Run& run, const char* format, ...) {
    if (!run.options->verbose) return;
    va_list args;
    va_start(args, format);
    std::fputs("qmvector-render: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputs("\n", stderr);
    va_end(args);
}

void onDrawingProgress(void* user, double done) {
    showShare(static_cast<Run*>(user)->drawing, done);
}

void onMessage(void* user, const char* text) {
    Run& run = *static_cast<Run*>(user);
    if (run.holding)
        run.held += text;
    else
        std::fputs(text, stderr);
}

// The held messages end, going out when emit says so; from now on every message goes straight
// to standard error.
void closeHeld(Run& run, bool emit) {
    if (!run.holding) return;
    run.holding = false;
    if (emit) std::fwrite(run.held.data(), 1, run.held.size(), stderr);
    run.held.clear();
}

// Ends the run with a status: what was held, then the message naming path (or the reason
// alone when there is no path; nothing when there is no reason either: the held messages
// said it), and nothing of the run left on disk.
int fail(Run& run, int status, const std::string* path, const std::string& reason) {
    endProgress(run.drawing);
    endProgress(run.progress);
    closeHeld(run, true);
    // Every output given up: nothing of the run is put in place.
    qmvDestroyOutputs(run.outputs);
    run.outputs = nullptr;
    if (path)
        reportFile(path->c_str(), "%s", reason.c_str());
    else if (!reason.empty())
        std::fprintf(stderr, "qmvector-render: %s\n", reason.c_str());
    return status;
}

// The failure of an output of the run, as the run's outputs say it.
int failOutput(Run& run, int status) {
    const std::string path = qmvOutputsErrorPath(run.outputs);
    return fail(run, status, &path, qmvOutputsError(run.outputs));
}

// The file of frame k: standard output stays itself.
std::string outputName(const std::string& name, const char* extension, int k, int frames) {
    return name == "-" ? name : frameFileName(name, extension, k, frames);
}

// The SVG file of frame k: the one animated file of every frame with --animate or an animated
// picture.
std::string svgName(const RenderOptions& o, int k) {
    return playsInOneFile(o)
               ? o.output
               : outputName(o.output, drawingExtension(drawingKind(o.output)), k, o.frames);
}

// An output named like a model (or the SVG like the PNG) would replace the file the run reads
// or the one it writes first: refused as a bad command line.
int outputsSpareTheModels(const RenderOptions& o) {
    for (int k = 0; k < o.frames; ++k) {
        const std::string svg = o.output.empty() ? "" : svgName(o, k);
        const std::string png = o.png.empty() ? "" : outputName(o.png, ".png", k, o.frames);
        for (const std::string& out : {svg, png}) {
            if (out.empty() || out == "-") continue;
            for (const std::string& model : o.models) {
                if (!samePlace(out, model)) continue;
                std::fprintf(stderr, "qmvector-render: the output %s is the model %s\n%s\n",
                             out.c_str(), model.c_str(), renderUsage());
                return 0;
            }
        }
        if (!svg.empty() && !png.empty() && samePlace(svg, png)) {
            std::fprintf(stderr, "qmvector-render: the SVG and the PNG are both %s\n%s\n",
                         svg.c_str(), renderUsage());
            return 0;
        }
    }
    return 1;
}

// A bad output refused as a bad command line: the message and the usage line, status 2.
int refuseOutput(const std::string& name, const std::string& why) {
    std::fprintf(stderr, "qmvector-render: the output %s %s\n%s\n", name.c_str(), why.c_str(),
                 renderUsage());
    return 0;
}

// What to do instead, after why an output was refused: a folder takes the default name when
// written with a '/', a picture's name goes with --png and a drawing's with -o.
std::string withHint(const std::string& name, bool svg, const std::string& why) {
    if (why == "is a folder")
        return why + ": give " + name + "/ to write " + (svg ? "the drawing" : "the picture") +
               " into it";
    const std::string other = svg ? ".png" : ".svg";
    std::string end = name.size() >= 4 ? name.substr(name.size() - 4) : "";
    for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (end == other)
        return why + (svg ? ": give --png " : ": give -o ") + name + " to write " +
               (svg ? "the picture" : "the drawing");
    return why;
}

// Where every output of the run goes, before anything is made: 0 (said) for one that must
// not be written.
int placeOutputs(Run& run, const RenderOptions& o) {
    for (int k = 0; k < o.frames; ++k) {
        for (const bool svg : {true, false}) {
            if (svg ? o.output.empty() : o.png.empty()) continue;
            if (svg && playsInOneFile(o) && k > 0) continue; // one file plays them all
            const std::string name = svg ? svgName(o, k) : outputName(o.png, ".png", k, o.frames);
            const int kind = !svg                ? QMV_OUTPUT_PNG
                             : o.animatedPicture ? o.animatedPicture
                                                 : drawingKind(o.output);
            const int index = qmvAddOutput(run.outputs, name.c_str(), kind);
            if (index < 0)
                return refuseOutput(name, withHint(name, svg, qmvOutputsError(run.outputs)));
            (svg ? run.svgs : run.pngs).push_back(index);
            if (name == "-") run.standardOutput = true;
        }
    }
    return 1;
}

// The PNG's samples a pixel across: as asked, else 4, fewer where the frame drawn that much
// larger would hold more than 4096 x 4096 samples (an 800 x 600 frame takes 4, 1920 x 1080 2).
int antialiasFactor(const RenderOptions& o) {
    if (o.aa > 0) return o.aa;
    int factor = 4;
    const long long samples = static_cast<long long>(o.width) * o.height;
    while (factor > 1 && samples * factor * factor > 4096LL * 4096LL) --factor;
    return factor;
}

// The settings of the options, which the framing and every frame take.
int applySettings(Run& run, const RenderOptions& o) {
    QmvWorld* w = run.world;
    const int cull = o.cull;
    return qmvSetFrameSize(w, o.width, o.height) && qmvSetRenderMode(w, o.mode) &&
           qmvSetLight(w, o.light[0], o.light[1], o.light[2]) && qmvSetAmbient(w, o.ambient) &&
           (!o.backgroundGiven || qmvSetBackground(w, o.background)) &&
           qmvSetShadowColour(w, o.shadow) && qmvSetCull(w, cull) &&
           qmvSetSeries(w, o.framesGiven ? o.frames : 1, o.every) &&
           qmvSetTurntable(w, o.turntable) && qmvShowDiagnostics(w, o.verbose ? 1 : 0) &&
           qmvSetUpAxis(w, o.up) && qmvSetAntialias(w, antialiasFactor(o)) &&
           qmvSetTurn(w, o.turn[0], o.turn[1], o.turn[2]);
}

// One export frame: drawn, its SVG written in the form asked for (or added to the animation),
// its PNG taken. 0 (with the run's outputs saying which and why) when a file cannot be
// written, -1 (the world saying why) when the animation cannot take the frame.
int exportFrameFiles(Run& run, const RenderOptions& o, int k) {
    if (!qmvSetAnimationFrame(run.world, k)) return 0;
    if (o.animatedPicture) {
        if (!qmvAddAnimationPicture(run.world, run.outputs, run.svgs[0], o.fps)) return 0;
    } else if (!o.output.empty() && drawingKind(o.output) != QMV_OUTPUT_SVG) {
        if (!qmvWritePageOutput(run.world, run.outputs, run.svgs[k])) return 0;
    } else if (!o.output.empty()) {
        const int form = o.painter ? QMV_SVG_PAINTER : QMV_SVG_EXACT;
        int polygons = 0;
        const int flags =
            (o.wireframe ? QMV_SVG_WIREFRAME : 0) | (o.transparent ? QMV_SVG_TRANSPARENT : 0);
        const char* counted = o.painter ? "polygons" : "polygons and paths";
        if (o.animate) {
            if (!qmvAddAnimationFrame(run.world, form, flags, &polygons)) return -1;
            verbose(run, "%s: frame %d: %d %s", o.output.c_str(), k, polygons, counted);
        } else {
            if (!qmvWriteSvgOutput(run.world, run.outputs, run.svgs[k], form, flags, &polygons))
                return 0;
            verbose(run, "%s: %d %s", outputName(o.output, ".svg", k, o.frames).c_str(), polygons,
                    counted);
        }
    }
    if (o.png.empty()) return 1;
    if (!qmvWritePngOutput(run.world, run.outputs, run.pngs[k], o.transparent ? 1 : 0)) return 0;
    verbose(run, "%s: a PNG of %d x %d pixels", outputName(o.png, ".png", k, o.frames).c_str(),
            o.width, o.height);
    return 1;
}

// The series' drawings joined into the one animated SVG; --verbose says what that saved.
int writeAnimation(Run& run, const RenderOptions& o) {
    int64_t frames = 0, file = 0;
    if (!qmvWriteAnimationOutput(run.world, run.outputs, run.svgs[0], o.fps, &frames, &file))
        return 0;
    if (o.animatedPicture)
        verbose(run, "%s: %d frames at %g a second, %lld bytes", o.output.c_str(), o.frames, o.fps,
                static_cast<long long>(file));
    else
        verbose(run,
                "%s: %d frames at %g a second, %lld bytes where the frames take %lld (%.1f %%)",
                o.output.c_str(), o.frames, o.fps, static_cast<long long>(file),
                static_cast<long long>(frames), frames > 0 ? 100.0 * file / frames : 0.0);
    return 1;
}

// A series that shows the same picture again says so: a model without animation gives the
// same frame every time, and an animation shorter than the series starts over.
void sayHowTheSeriesRuns(const Run& run, const RenderOptions& o) {
    if (o.frames <= 1) return;
    for (size_t i = 0; i < o.models.size(); ++i) {
        const int length = qmvAnimationLength(run.world, static_cast<int>(i));
        const char* model = o.models[i].c_str();
        // The turn tells the frames apart; a turntable alone shows the first animation frame.
        if (o.turntable > 1 && (length == 0 || !o.framesGiven)) continue;
        if (length == 0)
            std::fprintf(stderr,
                         "qmvector-render: %s has no animation: all %d frames are the same\n",
                         model, o.frames);
        else if (static_cast<long long>(o.frames - 1) * o.every >= length)
            std::fprintf(stderr,
                         "qmvector-render: %s: its animation is %d frames long; the series "
                         "wraps round to its start after frame %d\n",
                         model, length, length - 1);
    }
}

// The viewer's standard output goes nowhere unless --verbose asks for it; then, when the drawing
// goes to standard output, to standard error, so that the two never mix.
void silenceStandardOutput(const Run& run, bool verbose) {
    std::fflush(stdout);
    if (verbose) {
        if (run.standardOutput) dup2(2, 1);
        return;
    }
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    dup2(null, 1);
    close(null);
}

// The run itself, on the state its caller owns.
int renderRun(Run& run, const RenderOptions& o) {
    run.options = &o;
    setReportProgram("qmvector-render");
    // A reader that goes away is a write that fails, said as such, not a silent end.
    signal(SIGPIPE, SIG_IGN);
    run.world = qmvCreateWorld();
    run.outputs = qmvCreateOutputs();
    if (!run.world || !run.outputs) return fail(run, 3, nullptr, "out of memory");
    qmvSetMessageHandler(run.world, onMessage, &run);
    if (!applySettings(run, o)) return fail(run, 2, nullptr, qmvLastError(run.world));

    for (const std::string& model : o.models)
        if (!qmvCheckModel(run.world, model.c_str())) return fail(run, 1, nullptr, "");
    if (!outputsSpareTheModels(o) || !placeOutputs(run, o)) return fail(run, 2, nullptr, "");
    if (!qmvReserveOutputs(run.outputs)) return failOutput(run, 3);
    run.holding = !o.verbose;

    for (const std::string& model : o.models)
        if (!qmvLoadModel(run.world, model.c_str())) return fail(run, 1, nullptr, "");
    float scale = 1, extent = 0;
    qmvMeasureRow(run.world, o.yaw, &scale, &extent);
    verbose(run, "scale %g (the files' row is %g across)", scale, extent);

    silenceStandardOutput(run, o.verbose);
    if (!qmvFrameModels(run.world, o.pitch, o.yaw, o.zoom, o.fovDegrees))
        return fail(run, 1, nullptr, "");
    if (!qmvOutputsSpareReads(run.outputs)) {
        refuseOutput(qmvOutputsErrorPath(run.outputs), qmvOutputsError(run.outputs));
        return fail(run, 2, nullptr, "");
    }
    QmvFraming framing;
    qmvGetFraming(run.world, &framing);
    // The field of view in degrees, as --help gives it: the f form is 90 times the half-width
    // tangent.
    const double degrees = 2 * std::atan(framing.fov / 90.0) * 57.29577951308232;
    verbose(run, "camera at %.3f %.3f %.3f, looking %g degrees down, field of view %.1f degrees",
            framing.eye[0], framing.eye[1], framing.eye[2], o.pitch, degrees);

    if (!(o.light[1] > 0) && o.mode >= 6 && o.mode <= 9)
        verbose(run,
                "the light comes from below the ground: it casts no shadows (mode %d is "
                "drawn as %d)",
                o.mode, o.mode - 4);
    sayHowTheSeriesRuns(run, o);
    startProgress(run.progress, o.frames, "frame", o.progress);
    // A single frame whose drawing takes long shows its share done instead.
    if (o.frames == 1) {
        startShare(run.drawing, "drawing", o.progress);
        qmvSetProgressHandler(run.world, onDrawingProgress, &run);
    }
    for (int k = 0; k < o.frames; ++k) {
        const int done = exportFrameFiles(run, o, k);
        if (done < 0) return fail(run, 3, &o.output, qmvLastError(run.world));
        if (!done) return failOutput(run, 3);
        showProgress(run.progress, k + 1);
    }
    endProgress(run.drawing);
    endProgress(run.progress);
    if (playsInOneFile(o) && !o.output.empty() && !writeAnimation(run, o))
        return failOutput(run, 3);
    if (!qmvCommitOutputs(run.outputs)) return failOutput(run, 3);
    // A missing MTL file or texture is told even though the picture is made.
    closeHeld(run, true);
    return 0;
}

} // namespace

int renderModels(const RenderOptions& o, RunSummary* summary) {
    // The run's whole state lives here: no signal handler or exit path needs it, as the
    // outputs are unnamed files until they are put in place, which vanish with the process
    // however it ends (the hidden names of a folder without them are swept by the next run).
    Run run;
    const int status = renderRun(run, o);
    if (summary) {
        summary->faces = 0;
        for (size_t i = 0; i < o.models.size(); ++i)
            summary->faces += qmvFaceCount(run.world, static_cast<int>(i));
    }
    qmvDestroyOutputs(run.outputs);
    qmvDestroyWorld(run.world);
    return status;
}
