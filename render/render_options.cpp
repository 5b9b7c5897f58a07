// render_options.cpp: reads qmvector-render's command line into its options, each checked against
// its bounds, and holds the --help text with every option's default.
#include "render/render_options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_formats.h"
#include "platform/file_io.h"
#include "platform/option_values.h"

#ifndef QMV_VERSION
// Turns an argument list into a RenderOptions and answers the questions about it that decide file
// names and output forms. parseRenderOptions works in two stages: a loop over getopt_long stores
// and range-checks one option at a time, then the code after the loop settles defaults and refuses
// combinations that depend on several options. That second stage leans on playsInOneFile,
// writesSvg, drawingKind and defaultOutputName, which other callers can use too. Errors come back
// as one line of text instead of being printed. Parsing goes through getopt's global variables, so
// two parses must not run at the same time.
#define QMV_VERSION "unknown"
#endif

namespace {

// Accepts six hex digits with or without a leading '#': "#ff8000" and "ff8000" both give 0xff8000.
// An empty text is fine to index, as text[0] is then the terminator, and fails on its length. out
// is written only on success.
bool hexColour(const std::string& text, uint32_t& out) {
    std::string digits = text[0] == '#' ? text.substr(1) : text;
    if (digits.size() != 6) return false;
    // strtoul alone would also take a sign, leading blanks or a "0x" prefix, and "0x12ab" has the
    // right length, so each character is tested first. The cast keeps a negative char out of
    // isxdigit, where it would be undefined.
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    out = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
}

// Width and height have separate lower bounds but share one upper bound.
bool frameSize(const std::string& text, int& width, int& height) {
    return frameSizeValue(text, QMV_MIN_WIDTH, QMV_MIN_HEIGHT, QMV_MAX_SIDE, width, height);
}

// Reads into a local array first, so light keeps its earlier value unless the whole text is
// accepted.
bool lightPosition(const std::string& text, float light[3]) {
    float v[3];
    if (!threeNumbersValue(text, v)) return false;
    // A light at the origin has no direction to come from.
    if (v[0] == 0 && v[1] == 0 && v[2] == 0) return false;
    for (int k = 0; k < 3; ++k) light[k] = v[k];
    return true;
}

// Whether name ends in extension (".svg"), letters compared without regard to case.
bool endsWithExtension(const std::string& name, const char* extension) {
    const size_t n = std::strlen(extension);
    // The size test comes first because substr would throw on a start position wrapped below zero.
    // The tail is exactly as long as extension, so containing it can only mean being equal to it.
    return name.size() >= n && nameContains(name.substr(name.size() - n), extension);
}

// Long-only options get codes above every character.
enum LongOnly {
    // Starting at 256 keeps these codes apart from the letters that short options return and from
    // getopt's own ':' and '?'. spelling relies on the same limit to know that a code has no
    // letter.
    kOptPng = 256,
    kOptYaw,
    kOptPitch,
    kOptWireframe,
    kOptCull,
    kOptFrames,
    kOptEvery,
    kOptBackground,
    kOptShadow,
    kOptLight,
    kOptVerbose,
    kOptVersion,
    kOptView,
    kOptUp,
    kOptTurn,
    kOptAa,
    kOptFov,
    kOptZoom,
    kOptAmbient,
    kOptTransparent,
    kOptEach,
    kOptPainter,
    kOptTurntable,
    kOptAnimate,
    kOptFps,
    kOptIndex,
};

// An option with a short twin returns that letter, so one case in the switch serves both
// spellings. The null entry ends the table for getopt_long, and loops over the array test name
// because they reach that entry too. A new option needs an entry here, a code, a case in the
// switch and its lines in the help text.
const struct option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"png", required_argument, nullptr, kOptPng},
    {"mode", required_argument, nullptr, 'm'},
    {"size", required_argument, nullptr, 's'},
    {"yaw", required_argument, nullptr, kOptYaw},
    {"pitch", required_argument, nullptr, kOptPitch},
    {"wireframe", no_argument, nullptr, kOptWireframe},
    {"cull", required_argument, nullptr, kOptCull},
    {"frames", required_argument, nullptr, kOptFrames},
    {"every", required_argument, nullptr, kOptEvery},
    {"background", required_argument, nullptr, kOptBackground},
    {"shadow", required_argument, nullptr, kOptShadow},
    {"light", required_argument, nullptr, kOptLight},
    {"view", required_argument, nullptr, kOptView},
    {"up", required_argument, nullptr, kOptUp},
    {"turn", required_argument, nullptr, kOptTurn},
    {"aa", required_argument, nullptr, kOptAa},
    {"fov", required_argument, nullptr, kOptFov},
    {"zoom", required_argument, nullptr, kOptZoom},
    {"ambient", required_argument, nullptr, kOptAmbient},
    {"transparent", no_argument, nullptr, kOptTransparent},
    {"each", no_argument, nullptr, kOptEach},
    {"painter", no_argument, nullptr, kOptPainter},
    {"turntable", required_argument, nullptr, kOptTurntable},
    {"animate", no_argument, nullptr, kOptAnimate},
    {"fps", required_argument, nullptr, kOptFps},
    {"index", no_argument, nullptr, kOptIndex},
    {"verbose", no_argument, nullptr, kOptVerbose},
    {"jobs", required_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kOptVersion},
    {nullptr, 0, nullptr, 0},
};
// The leading ':' has a missing value reported as ':' rather than as an unknown option.
const char kShortOptions[] = ":o:m:s:j:h";

// The option as the user wrote it, for messages: "--mode" or "-m".
std::string spelling(int code, int longIndex, bool isLong) {
    // An index is there only when getopt_long matched a long name. The table's full name is used,
    // so an abbreviation such as "--back" is reported as "--background".
    if (longIndex >= 0) return std::string("--") + kLongOptions[longIndex].name;
    // Without an index the code has to be looked up. The code 'm' gives "--mode" when isLong is
    // set and "-m" otherwise; a code from 256 up has no letter and takes the long name either way.
    if (isLong || code >= 256)
        for (const struct option& o : kLongOptions)
            if (o.name && o.val == code) return std::string("--") + o.name;
    return std::string("-") + static_cast<char>(code);
}

} // namespace

// Resets the options first, so nothing carries over from an earlier parse. A repeated option
// overwrites its earlier value: "-m 3 -m 5" leaves mode 5. getopt_long may reorder argv while it
// runs. After a return of 0 the options can be half filled and even hold the rejected value, so a
// caller should use only error. A return of 1 also covers help and version, which the caller tells
// apart by action.
int parseRenderOptions(int argc, char** argv, RenderOptions& o, std::string& error) {
    o = RenderOptions{};
    error.clear();
    bool outputGiven = false, everyGiven = false, framesGiven = false;
    bool yawGiven = false, pitchGiven = false;
    // The view's angles are kept aside and begin as the default yaw and pitch, so that without
    // --view the assignments after the loop change nothing.
    float viewYaw = o.yaw, viewPitch = o.pitch;
    // getopt_long keeps its place in globals: 0 starts it afresh, for a caller that parses
    // more than one command line.
    optind = 0;
    // Stops getopt from printing its own messages; the text goes into error and the caller decides
    // where it is shown.
    opterr = 0;
    for (;;) {
        // Reset for every option, since getopt_long leaves it untouched for a short one and a
        // stale index would name the wrong option in a message.
        int longIndex = -1;
        const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, &longIndex);
        if (code == -1) break;
        if (code == ':') {
            // The option stands last; it was long when written with two dashes.
            const bool isLong = std::strncmp(argv[optind - 1], "--", 2) == 0;
            // optopt holds the code of the option that lacks its value. For "--output" that code
            // is 'o', so isLong is what makes the message say "--output" and not "-o".
            error = "option " + spelling(optopt, -1, isLong) + " needs a value";
            return 0;
        }
        // getopt gives '?' for two different mistakes: a flag written with a value, and an option
        // it does not know. optopt tells them apart.
        if (code == '?') {
            bool flagWithValue = false;
            // For "--animate=yes" optopt is the flag's own code, which the table turns back into
            // its name. An unknown or ambiguous long name leaves optopt at 0 and so matches
            // nothing here.
            for (const struct option& l : kLongOptions)
                if (l.name && optopt != 0 && l.val == optopt && l.has_arg == no_argument &&
                    std::strncmp(argv[optind - 1], "--", 2) == 0) {
                    error = std::string("option --") + l.name + " takes no value";
                    flagWithValue = true;
                }
            if (flagWithValue) return 0;
            // A nonzero optopt is now the unknown short letter. It is taken from there and not
            // from argv because letters can be bundled in one word.
            if (optopt != 0) {
                error = std::string("unknown option -") + static_cast<char>(optopt);
            } else {
                // getopt has already stepped past the unknown long option, so it is the word
                // before optind. Cutting at '=' makes "--colour=red" read "unknown option
                // --colour".
                std::string word = argv[optind - 1];
                word = word.substr(0, word.find('='));
                error = "unknown option " + word;
            }
            return 0;
        }
        const std::string name = spelling(code, longIndex, false);
        // optarg is null for an option that takes no value; the empty string stands in for it.
        const std::string v = optarg ? optarg : "";
        // Returns 0 so that a case can fill error and leave the parser in one statement. "-m 11"
        // gives "option -m: '11' is not a render mode from 1 to 10".
        auto bad = [&](const char* wanted) {
            error = "option " + name + ": '" + v + "' is not " + wanted;
            return 0;
        };
        switch (code) {
        case 'h':
            // Help and version end the parse at once: later words are not looked at and no model
            // is needed. A mistake that stands before them on the command line is still reported
            // first.
            o.action = kActionHelp;
            return 1;
        case kOptVersion:
            o.action = kActionVersion;
            return 1;
        case 'o':
            if (v.empty()) return bad("a file name");
            o.output = v;
            outputGiven = true;
            break;
        case kOptPng:
            if (v.empty()) return bad("a file name");
            o.png = v;
            break;
        case 'm':
            // The ranges in these messages are written out as text, here and in the help. When a
            // bound or a QMV_ limit changes, the message and the help line must change with it.
            if (!wholeNumberValue(v, 1, 10, o.mode)) return bad("a render mode from 1 to 10");
            break;
        case 's':
            if (!frameSize(v, o.width, o.height))
                return bad("a frame size WxH from 320x240 to 8192x8192");
            break;
        case 'j':
            if (!wholeNumberValue(v, 1, 256, o.jobs))
                return bad("a number of threads from 1 to 256");
            break;
        case kOptYaw:
            // The number lands in the options before its range is tested, so a refused angle may
            // remain there. The limit allows a hundred whole turns either way.
            if (!finiteNumberValue(v, o.yaw) || std::fabs(o.yaw) > 36000.0f)
                return bad("an angle in degrees");
            yawGiven = true;
            break;
        case kOptPitch:
            if (!finiteNumberValue(v, o.pitch) || std::fabs(o.pitch) > QMV_MAX_PITCH)
                return bad("an angle from -89 to 89 degrees");
            pitchGiven = true;
            break;
        case kOptView:
            // Seen level from a side, or from straight above; --yaw and --pitch still
            // override either angle. Left and right are the sides drawn on the left and
            // on the right in the front view.
            if (!viewValue(v, QMV_MAX_PITCH, viewYaw, viewPitch))
                return bad("front, back, left, right or top");
            break;
        case kOptUp:
            if (!upAxisValue(v, o.up)) return bad("+x, -x, +y, -y, +z or -z");
            break;
        case kOptTurn:
            if (!turnValue(v, o.turn)) return bad("three angles X,Y,Z in degrees");
            break;
        case kOptAa:
            if (!wholeNumberValue(v, 1, QMV_MAX_ANTIALIAS, o.aa))
                return bad("a count from 1 to 16");
            break;
        case kOptFov: {
            // A local takes the number because 0 in fovDegrees means the framing's own angle; the
            // field changes only for a value within the bounds.
            float degrees = 0;
            if (!finiteNumberValue(v, degrees) || degrees < QMV_MIN_FOV || degrees > QMV_MAX_FOV)
                return bad("a field of view from 10 to 120 degrees");
            o.fovDegrees = degrees;
            break;
        }
        case kOptZoom:
            if (!finiteNumberValue(v, o.zoom) || o.zoom < QMV_MIN_ZOOM || o.zoom > QMV_MAX_ZOOM)
                return bad("a zoom factor from 0.1 to 10");
            break;
        case kOptAmbient:
            if (!finiteNumberValue(v, o.ambient) || o.ambient < 0 || o.ambient > 1)
                return bad("an ambient level from 0 to 1");
            break;
        case kOptTransparent:
            o.transparent = true;
            break;
        case kOptEach:
            o.each = true;
            break;
        case kOptPainter:
            o.painter = true;
            break;
        case kOptWireframe:
            o.wireframe = true;
            break;
        case kOptCull:
            if (v == "back")
                o.cull = QMV_CULL_BACK;
            else if (v == "none")
                o.cull = QMV_CULL_NONE;
            else if (v == "front")
                o.cull = QMV_CULL_FRONT;
            else
                return bad("none, back or front");
            break;
        case kOptFrames:
            if (!wholeNumberValue(v, 1, QMV_MAX_FRAMES, o.frames))
                return bad("a count from 1 to 10000");
            framesGiven = true;
            break;
        case kOptEvery:
            if (!wholeNumberValue(v, 1, QMV_MAX_EVERY, o.every))
                return bad("a frame step from 1 to 1000000");
            everyGiven = true;
            break;
        case kOptTurntable:
            // The least count is 2 because 1 is the field's value for no turntable.
            if (!wholeNumberValue(v, 2, QMV_MAX_FRAMES, o.turntable))
                return bad("a count from 2 to 10000");
            break;
        case kOptAnimate:
            o.animate = true;
            break;
        case kOptIndex:
            o.index = true;
            break;
        case kOptFps:
            if (!finiteNumberValue(v, o.fps) || o.fps < QMV_MIN_FPS || o.fps > QMV_MAX_FPS)
                return bad("a rate from 0.01 to 1000 frames a second");
            break;
        case kOptBackground:
            if (!hexColour(v, o.background)) return bad("a colour rrggbb");
            // Recorded apart from the colour, since giving the default ffffff must still count as
            // giving a background.
            o.backgroundGiven = true;
            break;
        case kOptShadow:
            if (!hexColour(v, o.shadow)) return bad("a colour rrggbb");
            break;
        case kOptLight:
            if (!lightPosition(v, o.light)) return bad("a position X,Y,Z other than 0,0,0");
            break;
        case kOptVerbose:
            o.verbose = true;
            break;
        default:
            break;
        }
    }
    // A turntable without --frames is one whole turn.
    if (o.turntable > 1 && !framesGiven) o.frames = o.turntable;
    // Keeps what was asked for, not the count: "--turntable 36" alone sets frames to 36 but leaves
    // this false, which marks a series that only turns the models.
    o.framesGiven = framesGiven;
    // Settled after the loop so that the order of options does not matter: "--yaw 45 --view top"
    // and "--view top --yaw 45" both keep yaw 45 and take the pitch from the view.
    if (!yawGiven) o.yaw = viewYaw;
    if (!pitchGiven) o.pitch = viewPitch;
    // GNU getopt has moved every operand behind the options, in their order.
    for (int i = optind; i < argc; ++i) o.models.push_back(argv[i]);
    if (o.models.empty()) {
        error = "no model given";
        return 0;
    }
    // The limit is for models sharing one frame; with --each they are drawn alone, so any number
    // may be listed.
    if (o.models.size() > 16 && !o.each) {
        error = "at most 16 models can be drawn together";
        return 0;
    }
    // A turntable's own frame count does not satisfy this, because framesGiven is true only for an
    // explicit --frames.
    if (everyGiven && !framesGiven) {
        error = "option --every needs --frames: it spaces the frames of a series";
        return 0;
    }
    // An empty output counts as SVG here and passes; the case of --animate without any -o is
    // caught further down, once defaults have been filled in.
    if (o.animate && drawingKind(o.output) != QMV_OUTPUT_SVG) {
        error = "a PDF, EPS or PostScript page holds one frame: --animate joins SVG drawings";
        return 0;
    }
    if (o.painter && drawingKind(o.output) != QMV_OUTPUT_SVG) {
        error = "a PDF, EPS or PostScript page holds the exact drawing: leave out --painter";
        return 0;
    }
    // Two files written to the same stream would run into each other.
    if (o.output == "-" && o.png == "-") {
        error = "only one of -o and --png can go to standard output";
        return 0;
    }
    // -o NAME.webp or NAME.gif of a series is an animated picture of the frames.
    if (o.frames > 1 && !o.each && endsWithExtension(o.output, ".webp"))
        o.animatedPicture = QMV_OUTPUT_WEBP;
    // With --each the name of -o is a folder, so its ending means nothing. This must follow the
    // turntable's frame count, which can make frames exceed 1, and come before the tests below
    // that call playsInOneFile.
    if (o.frames > 1 && !o.each && endsWithExtension(o.output, ".gif"))
        o.animatedPicture = QMV_OUTPUT_GIF;
    if (o.index && !o.each) {
        error = "option --index needs --each: it is the page of a batch";
        return 0;
    }
    // A turntable has already set frames to at least 2 by now, unless --frames 1 was given with
    // it.
    if (o.animate && o.frames == 1) {
        error = "option --animate needs a series: give --frames or --turntable";
        return 0;
    }
    // An fps of 0 means the option was not given, since the accepted range starts above 0.
    if (o.fps != 0 && !playsInOneFile(o)) {
        error = "option --fps needs --animate or -o FILE.webp or FILE.gif of a series: it is the "
                "animated file's rate";
        return 0;
    }
    // Frames that lie further apart in the animation are shown for longer, which keeps its speed:
    // with --every 3 the rate is 12 / 3 = 4 frames a second. Runs without a single animated file
    // keep 0.
    if (playsInOneFile(o) && o.fps == 0) o.fps = 12.0f / static_cast<float>(o.every);
    if ((o.output == "-" || o.png == "-") && o.each) {
        error = "--each writes a file for every model, which cannot all go to standard output: "
                "give -o FOLDER/";
        return 0;
    }
    // Separate frames need separate names, which one stream cannot give. An --animate drawing is a
    // single file and may go to "-", but the PNG files of a series stay numbered even then, so
    // "--png -" is refused.
    if (((o.output == "-" && !playsInOneFile(o)) || o.png == "-") && o.frames > 1) {
        error = "a series of frames cannot go to standard output: give -o FILE";
        return 0;
    }
    // Reached by --painter with mode 1 or 10. An animated picture is exempt because it is made of
    // the frames' pictures and needs no polygons. When only --png is given the run goes on with
    // output left empty.
    if (!writesSvg(o) && !o.animatedPicture) {
        if (outputGiven) {
            error = "mode " + std::to_string(o.mode) +
                    " writes no SVG polygons with --painter (only modes 2 to 9 do): "
                    "give --png FILE instead of -o";
            return 0;
        }
        if (o.png.empty()) {
            error = "mode " + std::to_string(o.mode) +
                    " writes no SVG polygons with --painter (only modes 2 to 9 do): "
                    "give --png FILE";
            return 0;
        }
    } else if (!outputGiven && o.png.empty()) {
        // The default name is used only when neither output was asked for, so --png alone writes
        // no drawing. A batch gets the working folder in place of a file name.
        o.output = o.each ? "." : defaultOutputName(o.models[0]);
    }
    // By now output is empty only when --png was given without -o, which leaves no drawing to hold
    // the series.
    if (o.animate && o.output.empty()) {
        error = "option --animate needs -o FILE: it joins the series' SVG drawings";
        return 0;
    }
    // With --each, -o and --png name folders; each model's own name is given there.
    if (o.each) return 1;
    // A name ending in '/' is a folder: the default name goes into it.
    if (!o.output.empty() && o.output.back() == '/') o.output += defaultOutputName(o.models[0]);
    // The default name ends in ".svg", so dropping four characters leaves the stem: "out/" with
    // the model "house.obj" becomes "out/house.png".
    if (!o.png.empty() && o.png.back() == '/') {
        std::string name = defaultOutputName(o.models[0]);
        o.png += name.substr(0, name.size() - 4) + ".png";
    }
    return 1;
}

// Depends on animatedPicture, which parseRenderOptions sets only after its loop; asked earlier, it
// would miss a .webp or .gif series.
bool playsInOneFile(const RenderOptions& o) {
    return o.animate || o.animatedPicture != 0;
}

bool modeHasSvg(int mode) {
    return mode >= 2 && mode <= 9;
}

bool writesSvg(const RenderOptions& o) {
    return !o.painter || modeHasSvg(o.mode);
}

// Looks at the name alone. An empty name, "-", a folder or an animated picture's name all count as
// SVG, so callers must handle those cases themselves. The order of the tests does not matter:
// "page.eps" ends in "eps" and not in ".ps".
int drawingKind(const std::string& name) {
    if (endsWithExtension(name, ".pdf")) return QMV_OUTPUT_PDF;
    if (endsWithExtension(name, ".eps")) return QMV_OUTPUT_EPS;
    if (endsWithExtension(name, ".ps")) return QMV_OUTPUT_PS;
    return QMV_OUTPUT_SVG;
}

const char* drawingExtension(int kind) {
    // Every kind not named here falls through to ".svg", the animated picture kinds included.
    return kind == QMV_OUTPUT_PDF   ? ".pdf"
           : kind == QMV_OUTPUT_EPS ? ".eps"
           : kind == QMV_OUTPUT_PS  ? ".ps"
                                    : ".svg";
}

// The extension written is the one passed in, so "House.SVG" becomes "House0002.svg". A name with
// another ending keeps it as part of the stem: "out.v1" gives "out.v10002.svg".
std::string frameFileName(const std::string& name, const char* extension, int index, int count) {
    if (count <= 1) return name;
    const std::string stem = endsWithExtension(name, extension)
                                 ? name.substr(0, name.size() - std::strlen(extension))
                                 : name;
    char number[16];
    // The number is padded to four digits, not cut to them: index 7 gives "0007" and 12345 would
    // give "12345". The buffer has room for any 32-bit int with its sign.
    std::snprintf(number, sizeof number, "%.4d", index);
    return stem + number + extension;
}

// Drops the folder and the last extension: "models/house.obj" gives "house.svg" and "a.b.obj"
// gives "a.b.svg". The result always ends in ".svg", which the PNG name in parseRenderOptions
// relies on. Models of the same name in different folders get the same result.
std::string defaultOutputName(const std::string& model) {
    const size_t slash = model.rfind('/');
    std::string base = slash == std::string::npos ? model : model.substr(slash + 1);
    const size_t dot = base.rfind('.');
    // A dot in first place belongs to the name and is kept, so ".obj" becomes ".obj.svg" and not a
    // bare ".svg".
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    // A path that ends in '/' leaves nothing after the last slash.
    if (base.empty()) base = "model";
    return base + ".svg";
}

const char* renderUsage() {
    return "usage: qmvector-render [options] MODEL [MODEL...] (qmvector-render --help tells more)";
}

// Prints in three parts, as the list of formats in the middle is built at run time. The defaults
// in brackets are plain text, so a changed default in RenderOptions must be changed here as well.
void printRenderHelp() {
    // This text is the printf format itself, as is the longer one below, so a percent sign added
    // to either has to be doubled.
    std::printf(
        "Usage: qmvector-render [options] MODEL [MODEL...]\n"
        "  or:  qmvector-render --each [options] MODEL... [-o DIR]\n"
        "  or:  qmvector-render --help | --version\n"
        "\n"
        "qmvector-render draws Wavefront OBJ (with MTL), MilkShape 3D (.ms3d), glTF, STL, PLY,\n"
        "3DS, COLLADA, FBX, OFF, DirectX and other models with the qmVector viewer's own\n"
        "renderer, without a window, and writes the frame as an SVG drawing. It frames the\n"
        "camera itself: the models stand side by side on one ground, in the order given, each\n"
        "with its shadow under it, and fill the frame, centred. Only the files asked for are\n"
        "written; an existing file of that name is replaced.\n"
        "\n");
    // The formats, from the one list the readers, the completion and the packages share.
    std::printf("%s\n%s\n", modelFormatsHelp().c_str(), textureFormatsHelp().c_str());
    std::printf(
        "Options, with their defaults:\n"
        "  -o, --output FILE     the SVG to write; FILE ending in '/' is a folder that gets the\n"
        "                        default name; - is standard output; FILE ending in .pdf,\n"
        "                        .eps or .ps gets the exact drawing as that page, vectors\n"
        "                        through Cairo, a point a pixel\n"
        "                        (the first MODEL's name with .svg, in the working folder;\n"
        "                        no SVG when only --png is given)\n"
        "      --png FILE        write the frame as a PNG picture too, or alone when -o is not\n"
        "                        given; a folder and - as for -o (none)\n"
        "      --aa N            the PNG's edges smoothed: N x N samples a pixel, the frame\n"
        "                        drawn N times larger and each pixel their mean, up to\n"
        "                        8192 pixels a side; 1 gives the frame exactly as the\n"
        "                        viewer draws it (4; 3 or 2 where the larger frame would\n"
        "                        pass 4096 x 4096 samples, as drawing it takes long)\n"
        "  -m, --mode N          render mode 1 to 10 (7: lit flat polygons with shadows): 2-5\n"
        "                        without and 6-9 with shadows, 1 and 10 textured, written to\n"
        "                        the SVG in each face's average colour\n"
        "  -s, --size WxH        frame size, 320x240 to 8192x8192 (800x600)\n"
        "      --yaw DEG         turns every model about its vertical axis (30)\n"
        "      --pitch DEG       looks down onto the models and their ground from DEG above,\n"
        "                        -89 to 89 (20)\n"
        "      --view WHERE      front, back, left, right (yaw 0, 180, 90, -90, seen level:\n"
        "                        pitch 0) or top (pitch 89); --yaw and --pitch override it;\n"
        "                        left and right are the sides drawn left and right in the\n"
        "                        front view (none)\n"
        "      --up AXIS         the files' axis that points up: +x, -x, +y, -y, +z or -z\n"
        "                        (STL and 3MF files from CAD and printers are often +z)\n"
        "                        (+y)\n"
        "      --turn X,Y,Z      turns every model by X, Y and Z degrees about its own x,\n"
        "                        then y, then z axis, before the framing (0,0,0)\n"
        "      --fov DEG         the horizontal field of view, 10 to 120 degrees (about 48)\n"
        "      --zoom FACTOR     the models and their shadows take FACTOR times 0.9 of the\n"
        "                        frame's tighter direction, 0.1 to 10 (1)\n"
        "      --painter         the SVG in the viewer's v form: every polygon drawn, far to\n"
        "                        near, shadows first, instead of the exact form, which holds\n"
        "                        only what the frame shows (off); modes 1 and 10 then draw no\n"
        "                        SVG polygons and write only the --png file\n"
        "      --wireframe       the SVG's polygons carry only their fill, and each model's\n"
        "                        group outlines them in the shadow colour (off)\n"
        "      --cull WHICH      the faces left out: back, none or front (back)\n"
        "      --frames N        N frames of the models' animation, written as FILE0000.svg,\n"
        "                        FILE0001.svg, ... (and the PNG files likewise) (1)\n"
        "      --every K         K animation frames apart, from frame 0; only with --frames (1)\n"
        "      --turntable N     frame k shows the models turned a further 360 k / N degrees\n"
        "                        about the up axis, each about its own middle, framed once so\n"
        "                        that every turn fits; a series of N frames, or of --frames\n"
        "                        while the animation plays (none)\n"
        "      --animate         the series' SVG drawings joined into FILE alone, one drawing\n"
        "                        that plays them in turn, looping, in a browser or an <img>\n"
        "                        (CSS, no script); a viewer that does not animate shows the\n"
        "                        first frame (off)\n"
        "      --fps F           the rate of the animated file, --animate's or an animated\n"
        "                        picture's (-o FILE.webp or FILE.gif of a series: the frames'\n"
        "                        pictures as --png has them, looping; WebP lossless, GIF with\n"
        "                        each frame's own palette), 0.01 to 1000 frames a second\n"
        "                        (12 / the --every step: the animation's own speed)\n"
        "      --index           with --each, also index.html in the folder of -o (or of\n"
        "                        --png): every drawing at one size, with its model's name,\n"
        "                        folder and faces, a link to its file, and each model that\n"
        "                        failed with its message; plain HTML, nothing fetched (off)\n"
        "      --background RGB  the frame's background, hex rrggbb (ffffff); the exact SVG\n"
        "                        has it as a rectangle behind the drawing; with --painter only\n"
        "                        when given, otherwise its background is left transparent\n"
        "      --shadow RGB      the shadow colour, hex rrggbb (7a7a86): with --painter the\n"
        "                        shadows' fill in the SVG exactly as given, also the\n"
        "                        --wireframe outline; in the PNG and the exact SVG a shadow\n"
        "                        darkens what lies under it by this colour and the ambient\n"
        "      --light X,Y,Z     where the light comes from: X right, Y up, Z towards the\n"
        "                        viewer; only the direction counts; from below the ground\n"
        "                        (Y 0 or less) modes 6 to 9 cast no shadows (-1,4,1.5)\n"
        "      --ambient LEVEL   the light every face gets, also when turned from the light,\n"
        "                        0 to 1 (0.3)\n"
        "      --transparent     the background is left out: the PNG is an RGBA picture in\n"
        "                        which the models and their shadows stay as drawn, the SVG\n"
        "                        has no background rectangle (off)\n"
        "      --each            draws every MODEL alone, framed on its own, into a file named\n"
        "                        after it: -o and --png then name folders (the working\n"
        "                        folder); a MODEL that is a folder gives every model file\n"
        "                        in it, each written under its own sub-folder there; goes\n"
        "                        on after a model that fails (off)\n"
        "  -j, --jobs N          draws each frame on N threads, 1 to 256, with the same result\n"
        "                        on any number (QMV_THREADS, else every core)\n"
        "      --verbose         shows the viewer's diagnostics, the messages about files it\n"
        "                        could not use, the framing and the files written\n"
        "  -h, --help            this text\n"
        "      --version         the program's version\n"
        "\n"
        "Names: FILE is used exactly as given, no extension is added. Only a series\n"
        "(--frames) numbers its files: the number goes before FILE's .svg or .png, and that\n"
        "extension is added when FILE has none (out gives out0000.svg, out0001.svg, ...).\n"
        "Options and models may come in any order; -- ends the options. Long options may be\n"
        "written --name=VALUE or --name VALUE, short ones -mVALUE or -m VALUE.\n"
        "\n"
        "Exit status:\n"
        "  0  the files were written\n"
        "  1  a model cannot be read; its path and the reason are on standard error, and no\n"
        "     file is written\n"
        "  2  the options are not valid, or an output is a folder, a file the run reads or\n"
        "     named for another format (the usage line says so)\n"
        "  3  an output file cannot be written; the message names it, and no file is left\n"
        "With --each the status is the highest of the models' runs.\n"
        "\n"
        "A series or batch that runs longer than a second shows its progress on standard\n"
        "error when that is a terminal.\n");
    std::fflush(stdout);
}

void printRenderVersion() {
    // Shows "unknown" when the build does not define QMV_VERSION.
    std::printf("qmvector-render %s\n", QMV_VERSION);
    std::fflush(stdout);
}
