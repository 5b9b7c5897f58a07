// render_job.cpp: qmvector-render's run on the viewer core: the models checked, a world built
// of them in memory, turned, placed and framed, then one export frame after another drawn as
// the viewer draws it, each kept in memory and put in place once all are whole.
#include "render/render_job.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "anim/skeleton.h"
#include "anim/transform.h"
#include "assets/assimp_reader.h"
#include "assets/mesh_loader.h"
#include "assets/ms3d_reader.h"
#include "assets/obj_reader.h"
#include "assets/png_writer.h"
#include "assets/world.h"
#include "core/drawing.h"
#include "core/frame.h"
#include "core/framing.h"
#include "core/names.h"
#include "core/output_checks.h"
#include "core/output_files.h"
#include "core/picture.h"
#include "core/svg_layers.h"
#include "math/vecmath.h"
#include "platform/file_io.h"
#include "platform/report.h"
#include "platform/window.h"
#include "raster/render_context.h"
#include "render/render_progress.h"
#include "svg/exact_export.h"
#include "svg/svg_writer.h"

namespace {

struct Run {
    const RenderOptions* options = nullptr;
    std::vector<std::string> plainNames; // each model's mesh name, its SVG group id
    std::vector<OutputFile> svgs, pngs;
    int drawing = -1; // the file in memory each export is written into
    std::vector<unsigned char> pngRows;
    bool standardOutput = false; // an output is "-"
    // The viewer core's messages about the files, held so that each goes out once, after the
    // run's own (they go out as they come with --verbose).
    char* heldText = nullptr;
    size_t heldSize = 0;
    FILE* held = nullptr;
    Progress progress;
    // The viewer core's state for the run: the world of the models, its frame and export.
    std::unique_ptr<WorldView> viewer;
    OutputRun outputFiles; // the hidden names made, the folders swept, where "-" goes
    InputFiles inputs;     // every file the run has read, which no output may replace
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

// The held messages end, going out when emit says so; from now on every message goes straight
// to standard error.
void closeHeld(Run& run, bool emit) {
    if (!run.held) return;
    std::fclose(run.held);
    run.held = nullptr;
    setReportStream(nullptr);
    if (emit) std::fwrite(run.heldText, 1, run.heldSize, stderr);
    std::free(run.heldText);
    run.heldText = nullptr;
}

// Every output of the run given up: nothing of it is put in place.
void discardOutputs(Run& run) {
    for (std::vector<OutputFile>* files : {&run.svgs, &run.pngs})
        for (OutputFile& f : *files) discardOutput(run.outputFiles, f);
}

// Ends the run with a status: what was held, then the message naming path (or the reason
// alone when there is no path; nothing when there is no reason either: the held messages
// said it), and nothing of the run left on disk.
int fail(Run& run, int status, const std::string* path, const std::string& reason) {
    endProgress(run.progress);
    closeHeld(run, true);
    discardOutputs(run);
    if (path)
        reportFile(path->c_str(), "%s", reason.c_str());
    else if (!reason.empty())
        std::fprintf(stderr, "qmvector-render: %s\n", reason.c_str());
    removeKeptPaths(run.outputFiles);
    return status;
}

int checkModels(const RenderOptions& o) {
    for (const std::string& model : o.models) {
        const std::string base = model.substr(model.rfind('/') + 1);
        if (!hasExtension(model, ".ms3d") && !hasExtension(model, ".obj") &&
            !isAssimpModelName(base)) {
            reportFile(model.c_str(), "not a model file name: no reader takes %s files",
                       modelExtension(model).c_str());
            return 0;
        }
        OpenProblem problem;
        FILE* f = openInputFile(model.c_str(), problem);
        if (!f) {
            reportFile(model.c_str(), "%s", problem.reason);
            return 0;
        }
        std::fclose(f);
    }
    return 1;
}

bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether two paths name one place, however each reaches it ("./", "..", links): the same
// file where both exist, else the same name in the same folder.
bool samePlace(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) return sameEntry(sa, sb);
    const std::string pa = absolutePath(a), pb = absolutePath(b);
    const size_t ca = pa.rfind('/'), cb = pb.rfind('/');
    if (pa.compare(ca + 1, std::string::npos, pb, cb + 1, std::string::npos) != 0) return false;
    const std::string fa = pa.substr(0, ca + 1), fb = pb.substr(0, cb + 1);
    if (stat(fa.c_str(), &sa) == 0 && stat(fb.c_str(), &sb) == 0) return sameEntry(sa, sb);
    return fa == fb;
}

// The file of frame k: standard output stays itself.
std::string outputName(const std::string& name, const char* extension, int k, int frames) {
    return name == "-" ? name : frameFileName(name, extension, k, frames);
}

// An output named like a model (or the SVG like the PNG) would replace the file the run reads
// or the one it writes first: refused as a bad command line.
int outputsSpareTheModels(const RenderOptions& o) {
    for (int k = 0; k < o.frames; ++k) {
        const std::string svg = o.output.empty() ? "" : outputName(o.output, ".svg", k, o.frames);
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

// Where every output of the run goes, before anything is made: 0 (said) for one that must
// not be written.
int placeOutputs(Run& run, const RenderOptions& o) {
    for (int k = 0; k < o.frames; ++k) {
        for (const char* extension : {".svg", ".png"}) {
            const bool svg = extension[1] == 's';
            if (svg ? o.output.empty() : o.png.empty()) continue;
            const std::string name = outputName(svg ? o.output : o.png, extension, k, o.frames);
            std::vector<OutputFile>& files = svg ? run.svgs : run.pngs;
            files.emplace_back();
            std::string why;
            if (!placeOutput(name, files.back(), why)) return refuseOutput(name, why);
            std::string named;
            if (name != "-" && !extensionFits(name, extension, named))
                return refuseOutput(name, "names " + named + ", but " + formatName(extension) +
                                              " would be written there");
            if (name == "-") run.standardOutput = true;
        }
    }
    return 1;
}

// Every regular output file of the run, unnamed (or hidden) in its folder until all are
// whole; 0 with name and reason set for the first that cannot be.
int reserveOutputs(Run& run, std::string& name, std::string& reason) {
    // Each unnamed file is held open until it is put in place: room for a long series.
    struct rlimit limit;
    const rlim_t wanted = static_cast<rlim_t>(run.svgs.size() + run.pngs.size() + 64);
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < wanted) {
        limit.rlim_cur = limit.rlim_max < wanted ? limit.rlim_max : wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    for (std::vector<OutputFile>* files : {&run.svgs, &run.pngs})
        for (OutputFile& f : *files) {
            name = f.given;
            if (!reserveOutput(run.outputFiles, f, reason)) return 0;
        }
    return 1;
}

// No output may replace a file the run has read: a model, an MTL file, a texture.
int outputsSpareTheInputs(const Run& run) {
    for (const std::vector<OutputFile>* files : {&run.svgs, &run.pngs})
        for (const OutputFile& f : *files) {
            std::string input;
            if (outputIsInput(run.inputs, f, input))
                return refuseOutput(f.given, "is " + input + ", which the run reads");
        }
    return 1;
}

// Reads a model for its extent, saying what the reader says only when the reading fails: the
// viewer's own load says the rest once more.
int readModelForBox(Run& run, int i, Mesh& mesh) {
    const std::string& name = run.options->models[i];
    // The texture folder in the viewer's form, '\' separators, as the load dispatch builds it.
    std::string folder = name.substr(0, name.rfind('/') + 1);
    toBackslashes(folder.data());
    char* text = nullptr;
    size_t size = 0;
    FILE* own = open_memstream(&text, &size);
    if (own) setReportStream(own);
    // Pictures the file holds are kept only for this read: the viewer loads the model anew.
    TextureCache pictures;
    const int ok = readModelFile(mesh, pictures, name, folder.c_str());
    if (!own) return ok;
    std::fclose(own);
    setReportStream(run.held);
    if (!ok) std::fwrite(text, 1, size, run.held ? run.held : stderr);
    std::free(text);
    return ok;
}

// A model's box after the turn, from the positions the file gives (before any scale).
int readModelBox(Run& run, int i, float yawDegrees, Box& box) {
    Mesh mesh;
    const std::string& name = run.options->models[i];
    if (!readModelForBox(run, i, mesh)) return 0;
    // A file of points and lines only would give an empty drawing without a word.
    if (mesh.faces.empty()) {
        reportFile(name.c_str(), "holds no faces to draw");
        return 0;
    }
    box = turnedBox(mesh, yawDegrees);
    return 1;
}

// The world of the run: the light, the colours and the field of view the options give, then
// every model scaled so that the row is kRowSize across, each standing at the origin until
// the framing places it. 0 when a model cannot be loaded (every one is tried, each told).
int buildWorld(Run& run, const RenderOptions& o, float scale) {
    WorldView& s = *run.viewer;
    resetWorldView(s);
    World& w = s.world;
    SceneLook look;
    look.fov = o.fov;
    for (int k = 0; k < 3; ++k) look.light[k] = o.light[k];
    look.ambient = o.ambient;
    look.background = o.background;
    look.shadow = o.shadow;
    setRenderScene(w, look);
    int all = 1;
    for (size_t i = 0; i < o.models.size(); ++i) {
        const int index = w.meshCount;
        if (!addWorldMesh(w, o.models[i].c_str(), sceneValue(scale))) {
            all = 0;
            continue;
        }
        w.meshes[index].fileName = run.plainNames[i];
    }
    printSceneInfo(w.scene);
    if (!all) return 0;
    startWorldRender(s, o.width, o.height, "scene.txt");
    return 1;
}

// The export of frame k, written into the file in memory: 1 with bytes set to the document.
int drawIntoMemory(Run& run, const RenderOptions& o, std::string& bytes, std::string& reason) {
    WorldView& viewer = *run.viewer;
    if (o.output.empty()) {
        drawFrame(viewer, clockMs());
        return 1;
    }
    const DrawingForm form{o.cull == kCullFront, o.cull == kCullNone, o.wireframe, !o.painter};
    return drawExportIntoMemory(viewer, run.drawing, form, clockMs(), run.held, bytes, reason);
}

// Turns, places and frames the loaded models; the facing and the render mode for every one.
void setUpScene(Run& run, const RenderOptions& o) {
    WorldView& s = *run.viewer;
    const FramingSettings settings{s.render.screenWidth,
                                   s.render.screenHeight,
                                   o.mode,
                                   o.pitch,
                                   o.yaw,
                                   o.zoom,
                                   o.fov,
                                   o.cull,
                                   {o.light[0], o.light[1], o.light[2]},
                                   o.frames,
                                   o.every};
    float eye[3];
    frameModels(s.world, settings, eye);
    updateLightDirectionView(s.render, s.world.camera.cameraMatrix);
    s.facingForEveryMesh = 1;
    verbose(run, "camera at %.3f %.3f %.3f, looking %g degrees down, field of view %g", eye[0],
            eye[1], eye[2], o.pitch, o.fov);
}

// One export frame: drawn, its SVG rewritten with the shadows first, its PNG taken. 0 with
// path and reason set when a file cannot be written.
int exportFrameFiles(Run& run, const RenderOptions& o, int k, std::string& path,
                     std::string& reason) {
    WorldView& viewer = *run.viewer;
    for (int i = 0; i < viewer.world.meshCount; ++i)
        viewer.world.meshes[i].animFrame =
            static_cast<float>(exportFrame(k, o.every, viewer.world.meshes[i].totalFrames));
    const bool svg = !o.output.empty();
    std::string bytes;
    if (!drawIntoMemory(run, o, bytes, reason)) {
        if (svg) path = run.svgs[k].given;
        return 0;
    }
    if (svg) {
        std::string layered;
        const uint32_t* background = o.backgroundGiven ? &o.background : nullptr;
        // The exact form is in its order already.
        if (!o.painter) {
            layered.swap(bytes);
        } else if (!putShadowsFirst(bytes, viewer.render.screenWidth, viewer.render.screenHeight,
                                    background, layered, &o.shadow)) {
            reason = "the drawing was not written whole";
            return 0;
        }
        OutputFile& out = run.svgs[k];
        path = out.given;
        if (!writeOutput(out, layered, reason)) return 0;
        verbose(run, "%s: %d polygons", out.given.c_str(), countPolygons(layered));
    }
    if (!o.png.empty() && o.transparent) {
        const int* b = viewer.render.backgroundColour;
        const uint32_t background =
            static_cast<uint32_t>((b[0] & 255) << 16 | (b[1] & 255) << 8 | (b[2] & 255));
        path = run.pngs[k].given;
        if (!transparentPng(viewer.render.frameBuffer, viewer.render.depthBuffer,
                            viewer.render.screenWidth, viewer.render.screenHeight, background,
                            bytes)) {
            reason = "the PNG could not be encoded";
            return 0;
        }
    } else if (!o.png.empty()) {
        // The picture a script's shot takes of the frame, byte for byte.
        path = run.pngs[k].given;
        if (!encodeFramePng(viewer.render.frameBuffer, viewer.render.screenWidth,
                            viewer.render.screenHeight, run.pngRows, bytes, reason))
            return 0;
    }
    if (!o.png.empty()) {
        OutputFile& out = run.pngs[k];
        path = out.given;
        if (!writeOutput(out, bytes, reason)) return 0;
    }
    return 1;
}

// A series that shows the same picture again says so: a model without animation gives the
// same frame every time, and an animation shorter than the series starts over.
void sayHowTheSeriesRuns(const Run& run, const RenderOptions& o) {
    if (o.frames <= 1) return;
    const WorldView& viewer = *run.viewer;
    for (int i = 0; i < viewer.world.meshCount; ++i) {
        const Mesh& m = viewer.world.meshes[i];
        const char* model = o.models[i].c_str();
        if (m.jointCount == 0 || m.totalFrames <= 1)
            std::fprintf(stderr,
                         "qmvector-render: %s has no animation: all %d frames are the same\n",
                         model, o.frames);
        else if (static_cast<long long>(o.frames - 1) * o.every >= m.totalFrames)
            std::fprintf(stderr,
                         "qmvector-render: %s: its animation is %d frames long; the series "
                         "wraps round to its start after frame %d\n",
                         model, m.totalFrames, m.totalFrames - 1);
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
    recordInputs(run.inputs);

    if (!checkModels(o)) return 1;
    if (!outputsSpareTheModels(o) || !placeOutputs(run, o)) return 2;
    if (run.standardOutput) {
        // The drawing goes where standard output went as the run began.
        std::fflush(stdout);
        const int fd = fcntl(1, F_DUPFD_CLOEXEC, 3);
        run.outputFiles.standardOutputFd = fd >= 0 ? fd : 1;
    }
    std::string path, reason;
    if (!reserveOutputs(run, path, reason)) return fail(run, 3, &path, reason);
    run.plainNames = plainModelNames(o.models);
    if (!o.output.empty()) {
        // Each export is written into memory, a file of no folder.
        run.drawing = memfd_create("qmvector-render-drawing", MFD_CLOEXEC);
        if (run.drawing < 0) return fail(run, 3, nullptr, std::strerror(errno));
    }
    if (!o.verbose) {
        run.held = open_memstream(&run.heldText, &run.heldSize);
        setReportStream(run.held);
    }

    // The files' own extent decides the scale that brings the row to kRowSize.
    std::vector<Box> boxes(o.models.size());
    for (size_t i = 0; i < o.models.size(); ++i)
        if (!readModelBox(run, static_cast<int>(i), o.yaw, boxes[i]))
            return fail(run, 1, nullptr, "");
    std::vector<Placement> placed;
    layOutRow(boxes, placed);
    const float extent = rowExtent(boxes, placed);
    const float scale = rowScale(extent);
    verbose(run, "scale %g (the files' row is %g across)", scale, extent);

    silenceStandardOutput(run, o.verbose);
    run.viewer.reset(new WorldView());
    if (!buildWorld(run, o, scale)) return fail(run, 1, nullptr, "");
    if (!outputsSpareTheInputs(run)) return fail(run, 2, nullptr, "");
    setUpScene(run, o);

    sayHowTheSeriesRuns(run, o);
    startProgress(run.progress, o.frames, "frame", o.progress);
    for (int k = 0; k < o.frames; ++k) {
        if (!exportFrameFiles(run, o, k, path, reason)) return fail(run, 3, &path, reason);
        showProgress(run.progress, k + 1);
    }
    endProgress(run.progress);
    for (std::vector<OutputFile>* files : {&run.svgs, &run.pngs})
        for (OutputFile& f : *files)
            if (!commitOutput(run.outputFiles, f, reason)) return fail(run, 3, &f.given, reason);
    removeKeptPaths(run.outputFiles);
    // A missing MTL file or texture is told even though the picture is made.
    closeHeld(run, true);
    return 0;
}

} // namespace

int renderModels(const RenderOptions& o) {
    // The run's whole state lives here: no signal handler or exit path needs it, as the
    // outputs are unnamed files until they are put in place, which vanish with the process
    // however it ends (the hidden names of a folder without them are swept by the next run).
    Run run;
    const int status = renderRun(run, o);
    // The list the reads went into ends with the run.
    stopInputs();
    if (run.drawing >= 0) close(run.drawing);
    return status;
}
