// render_options.cpp: reads qmvector-render's command line into its options, each checked against
// its bounds, and holds the --help text with every option's default.
#include "app/render_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"

#ifndef QMV_VERSION
// The build can define the version as a string literal; without it --version prints "unknown".
#define QMV_VERSION "unknown"
#endif

namespace {

// Decimal only, and the whole text has to be the number: strtol stops at the first character it
// cannot use, so "12px" leaves end on the 'p' and is refused. Both bounds are included. On failure
// out keeps its old value, so a default survives a bad argument.
bool wholeInt(const std::string& text, long lo, long hi, int& out) {
    if (text.empty() || text.size() > 12) return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and never clears it, so an error left by an
    // earlier call would otherwise count as this one's.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Takes whatever strtof reads, provided nothing follows it. The isfinite test refuses "nan" and
// "inf" as well as numbers too large for a float, which strtof returns as infinity.
bool finiteFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Exactly six hex digits with an optional '#', red in the highest byte: "#ff8000" gives 0xFF8000.
// An empty text is refused by the length test.
bool hexColour(const std::string& text, uint32_t& out) {
    std::string digits = text[0] == '#' ? text.substr(1) : text;
    if (digits.size() != 6) return false;
    // Each character is tested because strtoul would also accept a sign or a 0x prefix: "0x12ab"
    // has six characters, but its 'x' ends it here.
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    out = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
}

// Splits at the first x of either case: "800x600" gives 800 and 600. A further x stays in the
// height part, where wholeInt refuses it, and a missing side is an empty text, refused too. The
// width may already be stored when the height fails, so the caller has to give up on a false
// result.
bool frameSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return wholeInt(text.substr(0, x), kMinWidth, kMaxSide, width) &&
           wholeInt(text.substr(x + 1), kMinHeight, kMaxSide, height);
}

// Reads three numbers parted by commas into a local array first, so light is either replaced whole
// or left alone.
bool lightPosition(const std::string& text, float light[3]) {
    float v[3];
    size_t start = 0;
    for (int k = 0; k < 3; ++k) {
        // The third number runs to the end of the text, so "1,2,3,4" hands "3,4" to finiteFloat,
        // which refuses it for the comma.
        const size_t comma = k < 2 ? text.find(',', start) : text.size();
        if (comma == std::string::npos) return false;
        if (!finiteFloat(text.substr(start, comma - start), v[k])) return false;
        start = comma + 1;
    }
    // A light at the origin has no direction to come from.
    if (v[0] == 0 && v[1] == 0 && v[2] == 0) return false;
    for (int k = 0; k < 3; ++k) light[k] = v[k];
    return true;
}

} // namespace

// Returns 1 when the options can be used, 0 with the reason in error. Options may stand before,
// between or after the models; an option given twice keeps its last value, while models add up in
// the order given. Checks that depend on several options wait until the loop is over.
int parseRenderOptions(int argc, char** argv, RenderOptions& o, std::string& error) {
    // Starts from the defaults, so nothing remains from an earlier call, the list of models
    // included.
    o = RenderOptions{};
    error.clear();
    bool onlyModels = false;
    bool outputGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The empty test comes before arg[0] is looked at. A lone "-" counts as a model name, and
        // so does everything after "--", which is how a model whose name begins with '-' can be
        // given.
        if (onlyModels || arg.empty() || arg[0] != '-' || arg == "-") {
            o.models.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyModels = true;
            continue;
        }
        // --name=value is the same as --name value.
        std::string value;
        bool inlineValue = false;
        const size_t eq = arg.find('=');
        // Only the long form is split, and at its first '=': "--png=a=b.png" has the value
        // "a=b.png". A short "-o=x" stays whole and ends as an unknown option. Cutting the value
        // off arg lets the comparisons below and the error messages use the bare name.
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        // Refuses a value on an option that is only a switch, such as "--wireframe=1".
        auto flag = [&](const char* name) {
            if (!inlineValue) return true;
            error = std::string("option ") + name + " takes no value";
            return false;
        };
        // The option's value, from after '=' or the next argument.
        auto take = [&](std::string& out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            // Moving the loop's own index keeps the value from being read again as a model. The
            // value may begin with '-', so "--yaw -30" works.
            out = argv[++i];
            return true;
        };
        // Always returns 0, so that a branch can set the message and leave parseRenderOptions in
        // one statement.
        auto bad = [&](const std::string& v, const char* wanted) {
            error = "option " + arg + ": '" + v + "' is not " + wanted;
            return 0;
        };
        std::string v;
        if (arg == "-h" || arg == "--help") {
            if (!flag("--help")) return 0;
            // Help and version return at once, before the check for models, so they need none;
            // arguments after them are not looked at, but an error before them still wins.
            o.action = kActionHelp;
            return 1;
        } else if (arg == "--version") {
            if (!flag("--version")) return 0;
            o.action = kActionVersion;
            return 1;
        } else if (arg == "-o" || arg == "--output") {
            if (!take(v)) return 0;
            if (v.empty()) return bad(v, "a file name");
            o.output = v;
            outputGiven = true;
        } else if (arg == "--png") {
            if (!take(v)) return 0;
            if (v.empty()) return bad(v, "a file name");
            o.png = v;
        } else if (arg == "-m" || arg == "--mode") {
            if (!take(v)) return 0;
            if (!wholeInt(v, 1, 10, o.mode)) return bad(v, "a render mode from 1 to 10");
        } else if (arg == "-s" || arg == "--size") {
            if (!take(v)) return 0;
            if (!frameSize(v, o.width, o.height))
                return bad(v, "a frame size WxH from 320x240 to 8192x8192");
        } else if (arg == "--yaw") {
            if (!take(v)) return 0;
            // finiteFloat has to run first, as fabs looks at the value it stored. The limit is a
            // hundred full turns either way.
            if (!finiteFloat(v, o.yaw) || std::fabs(o.yaw) > 36000.0f)
                return bad(v, "an angle in degrees");
        } else if (arg == "--pitch") {
            if (!take(v)) return 0;
            if (!finiteFloat(v, o.pitch) || std::fabs(o.pitch) > kMaxPitch)
                return bad(v, "an angle from -89 to 89 degrees");
        } else if (arg == "--wireframe") {
            if (!flag("--wireframe")) return 0;
            o.wireframe = true;
        } else if (arg == "--cull") {
            if (!take(v)) return 0;
            if (v == "back")
                o.cull = kCullBack;
            else if (v == "none")
                o.cull = kCullNone;
            else if (v == "front")
                o.cull = kCullFront;
            else
                return bad(v, "none, back or front");
        } else if (arg == "--frames") {
            if (!take(v)) return 0;
            if (!wholeInt(v, 1, kMaxFrameCount, o.frames)) return bad(v, "a count from 1 to 10000");
        } else if (arg == "--every") {
            if (!take(v)) return 0;
            if (!wholeInt(v, 1, kMaxEvery, o.every))
                return bad(v, "a frame step from 1 to 1000000");
        } else if (arg == "--background") {
            if (!take(v)) return 0;
            if (!hexColour(v, o.background)) return bad(v, "a colour rrggbb");
            // The colour alone cannot tell a white that was asked for from the white default, and
            // only a background that was given becomes a rectangle in the SVG.
            o.backgroundGiven = true;
        } else if (arg == "--shadow") {
            if (!take(v)) return 0;
            if (!hexColour(v, o.shadow)) return bad(v, "a colour rrggbb");
        } else if (arg == "--light") {
            if (!take(v)) return 0;
            if (!lightPosition(v, o.light)) return bad(v, "a position X,Y,Z other than 0,0,0");
        } else if (arg == "--verbose") {
            if (!flag("--verbose")) return 0;
            o.verbose = true;
        } else {
            error = "unknown option " + arg;
            return 0;
        }
    }
    if (o.models.empty()) {
        error = "no model given";
        return 0;
    }
    if (o.models.size() > 16) {
        error = "at most 16 models can be drawn together";
        return 0;
    }
    // Tested after the loop because -m may follow -o: "-o a.svg -m 1" and "-m 1 -o a.svg" are
    // refused alike. A mode without SVG polygons needs --png, or the run would have nothing to
    // write.
    if (!modeHasSvg(o.mode)) {
        if (outputGiven) {
            error = "mode " + std::to_string(o.mode) +
                    " writes no SVG polygons (only modes 2 to 9 do): "
                    "give --png FILE instead of -o";
            return 0;
        }
        if (o.png.empty()) {
            error = "mode " + std::to_string(o.mode) +
                    " writes no SVG polygons (only modes 2 to 9 do): "
                    "give --png FILE";
            return 0;
        }
    } else if (!outputGiven) {
        o.output = defaultOutputName(o.models[0]);
    }
    return 1;
}

// The tail compared is as long as the extension itself, so containing it means being equal to it.
// The length test keeps the subtraction from wrapping on a shorter name.
bool hasExtension(const std::string& name, const char* extension) {
    const size_t n = std::strlen(extension);
    return name.size() >= n && nameContains(name.substr(name.size() - n), extension);
}

// The error texts in parseRenderOptions and the help name this same range, so they change
// together.
bool modeHasSvg(int mode) {
    return mode >= 2 && mode <= 9;
}

// A single frame keeps the name as given. Otherwise the number goes before the extension, which is
// added if the name lacks it: index 3 of 10 turns both "out.svg" and "out" into "out0003.svg".
// Four digits are a minimum, so larger indexes grow longer instead of being cut.
std::string frameFileName(const std::string& name, const char* extension, int index, int count) {
    if (count <= 1) return name;
    const std::string stem =
        hasExtension(name, extension) ? name.substr(0, name.size() - std::strlen(extension)) : name;
    char number[16];
    std::snprintf(number, sizeof number, "%.4d", index);
    return stem + number + extension;
}

// Drops the folder, so the file lands in the working folder: "models/duck.obj" gives "duck.svg".
std::string defaultOutputName(const std::string& model) {
    const size_t slash = model.rfind('/');
    std::string base = slash == std::string::npos ? model : model.substr(slash + 1);
    // Searched in the base name only, so a dot in a folder's name cuts nothing. Only the last
    // extension goes, "a.b.obj" giving "a.b.svg", and a leading dot is kept as part of the name. A
    // path ending in '/' leaves nothing and becomes "model.svg".
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    if (base.empty()) base = "model";
    return base + ".svg";
}

const char* renderUsage() {
    return "usage: qmvector-render [options] MODEL [MODEL...] (qmvector-render --help tells more)";
}

// The defaults and bounds here are plain text, not taken from RenderOptions or the constants, so a
// change there has to be repeated here.
void printRenderHelp() {
    // The text is printf's format string, so a percent sign added to it has to be doubled.
    std::printf(
        "Usage: qmvector-render [options] MODEL [MODEL...]\n"
        "       qmvector-render --help | --version\n"
        "\n"
        "qmvector-render draws Wavefront OBJ (with MTL), MilkShape 3D (.ms3d), glTF, STL, PLY,\n"
        "3DS, COLLADA, FBX, OFF, DirectX and other models (the README lists them) with the\n"
        "qmVector viewer's own renderer, without a window, and writes the frame as an SVG\n"
        "drawing. It frames the camera itself: the models stand side by side on one ground, in\n"
        "the order given, each with its shadow under it, and fill the frame, centred. Only the\n"
        "files asked for are written; an existing file of that name is replaced.\n"
        "\n"
        "Options, with their defaults:\n"
        "  -o, --output FILE     the SVG to write (the first MODEL's name with .svg, in the\n"
        "                        working folder)\n"
        "      --png FILE        also write the frame as a PNG picture (none)\n"
        "  -m, --mode N          render mode 1 to 10 (7: lit flat polygons with shadows); an SVG\n"
        "                        needs 2 to 9: 2-5 without and 6-9 with shadows; modes 1 and 10\n"
        "                        (textured) draw no SVG polygons and write only the --png file\n"
        "  -s, --size WxH        frame size, 320x240 to 8192x8192 (800x600)\n"
        "      --yaw DEG         turns every model about its vertical axis (30)\n"
        "      --pitch DEG       looks down onto the models and their ground from DEG above,\n"
        "                        -89 to 89 (20)\n"
        "      --wireframe       the SVG's polygons carry only their fill, and each model's\n"
        "                        group outlines them in the shadow colour (off)\n"
        "      --cull WHICH      the faces left out: back, none or front (back)\n"
        "      --frames N        N frames of the models' animation, written as FILE0000.svg,\n"
        "                        FILE0001.svg, ... (and the PNG files likewise) (1)\n"
        "      --every K         K animation frames apart, from frame 0 (1)\n"
        "      --background RGB  the frame's background, hex rrggbb (ffffff); when given, the\n"
        "                        SVG gets it as a rectangle behind the drawing, otherwise the\n"
        "                        SVG's background is left transparent\n"
        "      --shadow RGB      the shadows' colour in the SVG, hex rrggbb (7a7a86); in the\n"
        "                        frame a shadow darkens what lies under it\n"
        "      --light X,Y,Z     where the light comes from: X right, Y up, Z towards the\n"
        "                        viewer; only the direction counts (-1,4,1.5)\n"
        "      --verbose         shows the viewer's diagnostics, the messages about files it\n"
        "                        could not use, the framing and the files written\n"
        "  -h, --help            this text\n"
        "      --version         the program's version\n"
        "\n"
        "Exit status:\n"
        "  0  the files were written\n"
        "  1  a model cannot be read; its path and the reason are on standard error, and no\n"
        "     file is written\n"
        "  2  the options are not valid (the usage line says so)\n"
        "  3  an output file cannot be written; the message names it, and no file is left\n");
    std::fflush(stdout);
}

void printRenderVersion() {
    std::printf("qmvector-render %s\n", QMV_VERSION);
    std::fflush(stdout);
}
