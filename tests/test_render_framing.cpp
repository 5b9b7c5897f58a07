// test_render_framing.cpp: qmvector-render's own rules: the row on one ground, the camera
// framing, the command line, the output names and the SVG's shadows-first order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/framing.h"
#include "core/svg_layers.h"
#include "math/camera.h"
#include "math/vecmath.h"
#include "raster/lighting.h"
#include "raster/render_context.h"
#include "render/render_job.h"
#include "render/render_options.h"

namespace {

TEST(RenderFraming, RowStandsOnOneGroundInOrder) {
    // A is 2 wide, B 4 wide: the gap is a tenth of 4. A starts at 0 (x = 0 - (-1) = 1), the
    // cursor moves to 2 + 0.4 = 2.4, where B starts (x = 2.4 - 0). The row ends at
    // 2.4 + 4 = 6.4, so both move left by 3.2: A 1 - 3.2 = -2.2, B 2.4 - 3.2 = -0.8. Each
    // lowest point goes to y = 0 (A 0, B +3), the shadow plane half a thousandth of the larger
    // model's size (B's 4) above it (offsets 0.002 and -2.998), and each depth is centred
    // (A 0, B -(5 + 7) / 2 = -6).
    const std::vector<Box> boxes = {Box{{-1, 0, -1}, {1, 2, 1}}, Box{{0, -3, 5}, {4, 1, 7}}};
    std::vector<Placement> placed;
    layOutRow(boxes, placed);
    ASSERT_EQ(placed.size(), 2u);
    const float expected[2][4] = {{-2.2f, 0, 0, 0.002f}, {-0.8f, 3, -6, -2.998f}};
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(placed[i].position[k], expected[i][k], 1e-5f) << i << " axis " << k;
        EXPECT_NEAR(placed[i].shadowPlaneOffset, expected[i][3], 1e-6f) << i;
        // The shadow plane of every model is the one ground y = 0.002.
        EXPECT_NEAR(placed[i].position[1] + placed[i].shadowPlaneOffset, 0.002f, 1e-6f);
    }
    // After placement A spans y 0..2 and B 0..4, both z -1..1: the extent is the width 6.4.
    EXPECT_NEAR(rowExtent(boxes, placed), 6.4f, 1e-5f);
    EXPECT_FLOAT_EQ(rowScale(6.4f), 100.0f / 6.4f);
    EXPECT_EQ(rowScale(0.0f), 1.0f);
}

TEST(RenderFraming, CubeOfHundredFacingTheCamera) {
    // Pitch 0, fov 45: the half-width tangent is 45 / 90 = 0.5, the half-height one
    // 0.5 * 300 / 400 = 0.375, fill 1. For the cube [-50, 50]^3 the side planes touch when
    // e + t ez = max (x + t z) = 50 + 50 t: ez = 50 / t + 50, 150 across and
    // 50 / 0.375 + 50 = 183.33 up and down; the taller need wins. By symmetry the camera is
    // on the axis: (0, 0, 183.33).
    std::vector<float> points;
    for (int c = 0; c < 8; ++c) {
        points.push_back(c & 1 ? 50.0f : -50.0f);
        points.push_back(c & 2 ? 50.0f : -50.0f);
        points.push_back(c & 4 ? 50.0f : -50.0f);
    }
    float eye[3];
    ASSERT_EQ(fitCamera(points, ViewShape{800, 600, 45, 0, 1}, eye), 1);
    EXPECT_NEAR(eye[0], 0.0f, 1e-3f);
    EXPECT_NEAR(eye[1], 0.0f, 1e-3f);
    EXPECT_NEAR(eye[2], 50.0f / 0.375f + 50.0f, 1e-2f);
    // A cube of 1 would be framed closer than the near plane allows: the camera stays
    // kNearestPoint in front of its nearest face (0.5 + 15).
    for (float& v : points) v *= 0.01f;
    ASSERT_EQ(fitCamera(points, ViewShape{800, 600, 45, 0, 1}, eye), 1);
    EXPECT_NEAR(eye[2], 15.5f, 1e-4f);
    EXPECT_EQ(fitCamera({}, ViewShape{800, 600, 45, 0, 1}, eye), 0);
}

// The screen position of a world point as the viewer's camera and projection give it;
// returns its distance in front of the camera.
float project(const Camera& camera, const float* p, const ViewShape& shape, float& sx, float& sy) {
    const float* r = camera.cameraMatrix.m;
    const float d[3] = {p[0] - r[3], p[1] - r[7], p[2] - r[11]};
    float v[3];
    for (int row = 0; row < 3; ++row)
        v[row] = r[4 * row] * d[0] + r[4 * row + 1] * d[1] + r[4 * row + 2] * d[2];
    projectPoint(static_cast<float>(shape.width >> 1), static_cast<float>(shape.height >> 1),
                 projectionScaleFor(shape.fov), v[0], v[1], v[2], sx, sy);
    return -v[2];
}

TEST(RenderFraming, ModelsCentredAndInsideAtEveryYaw) {
    struct Model {
        const char* name;
        float lo[3], hi[3];
    };
    // Boxes as the files give them: a unit cube, a long thin box, and a cube far from its own
    // origin; each is turned as qmvector-render turns a model, scaled to the row size, laid
    // out and framed with its shadow under the default light.
    const Model models[] = {
        {"unit cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"long thin box", {-20, -0.25f, -0.25f}, {20, 0.25f, 0.25f}},
        {"far from the origin", {990, 480, -310}, {1010, 520, -290}},
    };
    const RenderOptions defaults;
    for (const Model& m : models) {
        for (int yaw = 0; yaw < 360; yaw += 15) {
            for (float pitch : {0.0f, 20.0f, 60.0f}) {
                SCOPED_TRACE(std::string(m.name) + " yaw " + std::to_string(yaw) + " pitch " +
                             std::to_string(pitch));
                const float angles[3] = {0, yaw * kDegToRad, 0};
                Matrix34 turn;
                eulerToMatrix(angles, turn);
                Box box = emptyBox();
                for (int c = 0; c < 8; ++c) {
                    const float p[3] = {c & 1 ? m.hi[0] : m.lo[0], c & 2 ? m.hi[1] : m.lo[1],
                                        c & 4 ? m.hi[2] : m.lo[2]};
                    float q[3];
                    rotateVector(p, turn, q);
                    extendBox(box, q);
                }
                std::vector<Box> boxes = {box};
                std::vector<Placement> placed;
                layOutRow(boxes, placed);
                const float scale = rowScale(rowExtent(boxes, placed));
                for (int k = 0; k < 3; ++k) {
                    boxes[0].lo[k] *= scale;
                    boxes[0].hi[k] *= scale;
                }
                layOutRow(boxes, placed);
                std::vector<float> points;
                framedPoints(boxes, placed, defaults.light, points);
                ASSERT_EQ(points.size(), 16u * 3u); // 8 corners and their 8 shadows
                const ViewShape shape{800, 600, 40, pitch, 0.9f};
                float eye[3];
                ASSERT_EQ(fitCamera(points, shape, eye), 1);
                Camera camera;
                initCamera(camera, 0, -pitch, 0, eye[0], eye[1], -eye[2]);
                float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f}, nearest = 1e9f;
                for (size_t i = 0; i < points.size(); i += 3) {
                    float s[2];
                    nearest = std::fmin(nearest, project(camera, &points[i], shape, s[0], s[1]));
                    for (int a = 0; a < 2; ++a) {
                        lo[a] = std::fmin(lo[a], s[a]);
                        hi[a] = std::fmax(hi[a], s[a]);
                    }
                }
                // Inside the 5 % border on every side, centred to a tenth of a pixel, and
                // one direction filled to its 90 % (720 of 800, or 540 of 600), unless the
                // camera had to stay kNearestPoint away (the thin box seen end on).
                EXPECT_GE(lo[0], 40.0f - 0.05f);
                EXPECT_LE(hi[0], 760.0f + 0.05f);
                EXPECT_GE(lo[1], 30.0f - 0.05f);
                EXPECT_LE(hi[1], 570.0f + 0.05f);
                EXPECT_NEAR(0.5f * (lo[0] + hi[0]), 400.0f, 0.1f);
                EXPECT_NEAR(0.5f * (lo[1] + hi[1]), 300.0f, 0.1f);
                const bool filled = std::fabs(hi[0] - lo[0] - 720.0f) < 0.1f ||
                                    std::fabs(hi[1] - lo[1] - 540.0f) < 0.1f ||
                                    std::fabs(nearest - kNearestPoint) < 1e-3f;
                EXPECT_TRUE(filled) << (hi[0] - lo[0]) << " x " << (hi[1] - lo[1]);
            }
        }
    }
}

TEST(RenderFraming, LightFromBelowFramesNoShadow) {
    const std::vector<Box> boxes = {Box{{-1, 0, -1}, {1, 2, 1}}};
    std::vector<Placement> placed;
    layOutRow(boxes, placed);
    std::vector<float> points;
    const float below[3] = {0, -1, 0}, grazing[3] = {10, 0.5f, 0}, above[3] = {0, 4, 0};
    framedPoints(boxes, placed, below, points);
    EXPECT_EQ(points.size(), 8u * 3u);
    framedPoints(boxes, placed, grazing, points); // 0.5 / 10.01 is below kLowestLight
    EXPECT_EQ(points.size(), 8u * 3u);
    framedPoints(boxes, placed, above, points);
    ASSERT_EQ(points.size(), 16u * 3u);
    // Straight above, the shadow of the top corner (1, 2, 1) is its foot (1, 0, 1).
    EXPECT_FLOAT_EQ(points[7 * 6 + 3], 1.0f);
    EXPECT_FLOAT_EQ(points[7 * 6 + 4], 0.0f);
    EXPECT_FLOAT_EQ(points[7 * 6 + 5], 1.0f);
}

int parse(std::vector<std::string> args, RenderOptions& o, std::string& error) {
    args.insert(args.begin(), "qmvector-render");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return parseRenderOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(RenderOptionsTest, ValuesAndDefaults) {
    RenderOptions o;
    std::string error;
    ASSERT_EQ(parse({"models/house.obj"}, o, error), 1) << error;
    EXPECT_EQ(o.output, "house.svg");
    EXPECT_EQ(o.mode, 7);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.yaw, 30.0f);
    EXPECT_EQ(o.pitch, 20.0f);
    EXPECT_EQ(o.cull, kCullBack);
    EXPECT_EQ(o.frames, 1);
    EXPECT_EQ(o.every, 1);
    EXPECT_FALSE(o.backgroundGiven);

    ASSERT_EQ(
        parse({"-o",       "a b.svg",   "--png=x.png", "-m",        "3",           "--size",
               "1024x768", "--yaw",     "-45.5",       "--pitch=0", "--wireframe", "--cull",
               "none",     "--frames",  "4",           "--every",   "10",          "--background",
               "#102030",  "--shadow",  "AbCdEf",      "--light",   "1,-2,3.5",    "--verbose",
               "--",       "-odd.ms3d", "b.obj"},
              o, error),
        1)
        << error;
    EXPECT_EQ(o.output, "a b.svg");
    EXPECT_EQ(o.png, "x.png");
    EXPECT_EQ(o.mode, 3);
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.height, 768);
    EXPECT_EQ(o.yaw, -45.5f);
    EXPECT_EQ(o.pitch, 0.0f);
    EXPECT_TRUE(o.wireframe);
    EXPECT_EQ(o.cull, kCullNone);
    EXPECT_EQ(o.frames, 4);
    EXPECT_EQ(o.every, 10);
    EXPECT_EQ(o.background, 0x102030u);
    EXPECT_TRUE(o.backgroundGiven);
    EXPECT_EQ(o.shadow, 0xabcdefu);
    EXPECT_EQ(o.light[1], -2.0f);
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.models, (std::vector<std::string>{"-odd.ms3d", "b.obj"}));

    // The painter form of modes 1 and 10 has no polygons, so no SVG; the exact form has.
    ASSERT_EQ(parse({"--mode", "10", "--png", "p.png", "a.obj", "--painter"}, o, error), 1)
        << error;
    EXPECT_TRUE(o.painter);
    EXPECT_TRUE(o.output.empty());
    for (const char* mode : {"1", "10"}) {
        RenderOptions exact;
        ASSERT_EQ(parse({"--mode", mode, "a.obj"}, exact, error), 1) << error;
        EXPECT_FALSE(exact.painter);
        EXPECT_EQ(exact.output, "a.svg");
    }
    ASSERT_EQ(parse({"a.obj", "--help", "--bogus"}, o, error), 1);
    EXPECT_EQ(o.action, kActionHelp);
}

TEST(RenderOptionsTest, BadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{}, "no model given"},
        {{"--bogus", "a.obj"}, "unknown option --bogus"},
        {{"a.obj", "-o"}, "option -o needs a value"},
        {{"a.obj", "-m", "11"}, "option -m: '11' is not a render mode from 1 to 10"},
        {{"a.obj", "-m", "7x"}, "option -m: '7x' is not a render mode from 1 to 10"},
        {{"a.obj", "--size", "319x600"}, "option --size: '319x600' is not a frame size WxH"},
        {{"a.obj", "--size", "800x8193"}, "is not a frame size"},
        {{"a.obj", "--size", "800"}, "is not a frame size"},
        {{"a.obj", "--pitch", "90"}, "is not an angle from -89 to 89 degrees"},
        {{"a.obj", "--yaw", "nan"}, "is not an angle in degrees"},
        {{"a.obj", "--cull", "both"}, "is not none, back or front"},
        {{"a.obj", "--frames", "0"}, "is not a count from 1 to 10000"},
        {{"a.obj", "--every", "-1"}, "is not a frame step"},
        {{"a.obj", "--background", "fff"}, "is not a colour rrggbb"},
        {{"a.obj", "--shadow", "12345g"}, "is not a colour rrggbb"},
        {{"a.obj", "--light", "0,0,0"}, "other than 0,0,0"},
        {{"a.obj", "--light", "1,2"}, "is not a position X,Y,Z"},
        {{"a.obj", "--wireframe=yes"}, "option --wireframe takes no value"},
        {{"a.obj", "--mode"}, "option --mode needs a value"},
        {{"a.obj", "-m"}, "option -m needs a value"},
        {{"a.obj", "--mode=x"}, "option --mode: 'x' is not a render mode"},
        {{"a.obj", "-mx"}, "option -m: 'x' is not a render mode"},
        {{"-x", "a.obj"}, "unknown option -x"},
        {{"--bogus=3", "a.obj"}, "unknown option --bogus"},
        {{"a.obj", "--every", "2"}, "option --every needs --frames"},
        {{"a.obj", "--view", "side"}, "is not front, back, left, right or top"},
        {{"a.obj", "--fov", "9"}, "is not a field of view from 10 to 120 degrees"},
        {{"a.obj", "--fov", "121"}, "is not a field of view"},
        {{"a.obj", "--zoom", "0"}, "is not a zoom factor from 0.1 to 10"},
        {{"a.obj", "--zoom", "inf"}, "is not a zoom factor"},
        {{"a.obj", "--ambient", "1.5"}, "is not an ambient level from 0 to 1"},
        {{"a.obj", "--ambient", "-0.1"}, "is not an ambient level"},
        {{"a.obj", "-o", "-", "--png", "-"}, "only one of -o and --png"},
        {{"a.obj", "--frames", "2", "-o", "-"}, "cannot go to standard output"},
        {{"a.obj", "--mode", "1", "--painter"}, "mode 1 writes no SVG polygons"},
        {{"a.obj", "--mode", "10", "-o", "x.svg", "--png", "x.png", "--painter"}, "instead of -o"},
        {{"a.obj", "--painter=yes"}, "option --painter takes no value"},
        {{"a.obj", "-j", "0"}, "option -j: '0' is not a number of threads from 1 to 256"},
        {{"a.obj", "--jobs", "257"}, "is not a number of threads"},
        {{"a.obj", "-jx"}, "option -j: 'x' is not a number of threads"},
        {{"a.obj", "-j"}, "option -j needs a value"},
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q"},
         "at most 16 models"},
    };
    for (const Case& c : cases) {
        RenderOptions o;
        std::string error;
        EXPECT_EQ(parse(c.args, o, error), 0) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(RenderOptionsTest, ThreadCountSpellings) {
    RenderOptions unset;
    std::string error;
    ASSERT_EQ(parse({"a.obj"}, unset, error), 1) << error;
    EXPECT_EQ(unset.jobs, 0); // left to QMV_THREADS or the machine
    const std::vector<std::vector<std::string>> spellings = {
        {"-j3", "a.obj"}, {"-j", "3", "a.obj"}, {"--jobs=3", "a.obj"}, {"a.obj", "--jobs", "3"}};
    for (const std::vector<std::string>& args : spellings) {
        RenderOptions o;
        ASSERT_EQ(parse(args, o, error), 1) << error;
        EXPECT_EQ(o.jobs, 3) << args[0];
    }
    for (const char* count : {"1", "256"}) {
        RenderOptions o;
        ASSERT_EQ(parse({"a.obj", "-j", count}, o, error), 1) << error;
        EXPECT_EQ(o.jobs, std::stoi(count));
    }
}

// Every spelling GNU getopt_long accepts gives the same value; operands may stand anywhere,
// and after "--" everything is a model.
TEST(RenderOptionsTest, GnuSpellingsOfOneOption) {
    const std::vector<std::vector<std::string>> spellings = {
        {"-m7", "a.obj"},         {"-m", "7", "a.obj"},     {"--mode=7", "a.obj"},
        {"--mode", "7", "a.obj"}, {"a.obj", "--mode", "7"}, {"--mo=7", "a.obj"},
    };
    for (const auto& args : spellings) {
        RenderOptions o;
        std::string error;
        ASSERT_EQ(parse({"-m", "3"}, o, error), 0); // a different value first, then reset
        ASSERT_EQ(parse(args, o, error), 1) << args[0] << ": " << error;
        EXPECT_EQ(o.mode, 7) << args[0];
        EXPECT_EQ(o.models, (std::vector<std::string>{"a.obj"})) << args[0];
    }
    RenderOptions o;
    std::string error;
    ASSERT_EQ(parse({"-oout.svg", "-s640x480", "--", "--mode", "-"}, o, error), 1) << error;
    EXPECT_EQ(o.output, "out.svg");
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.models, (std::vector<std::string>{"--mode", "-"}));
}

// Camera and light: --view presets turn and pitch, which --yaw and --pitch override in any
// order; --fov's degrees become the scene's f value, 90 tan (degrees / 2).
TEST(RenderOptionsTest, ViewFovZoomAmbient) {
    struct Case {
        std::vector<std::string> args;
        float yaw, pitch;
    };
    const Case views[] = {
        {{"--view", "front"}, 0, 0},
        {{"--view", "back"}, 180, 0},
        {{"--view", "left"}, 90, 0},
        {{"--view=right"}, -90, 0},
        {{"--view", "top"}, 0, 89},
        {{"--pitch", "30", "--view", "top"}, 0, 30},
        {{"--view", "back", "--yaw", "170"}, 170, 0},
        {{}, 30, 20}, // no view: the defaults
    };
    for (const Case& c : views) {
        RenderOptions o;
        std::string error;
        std::vector<std::string> args = c.args;
        args.push_back("a.obj");
        ASSERT_EQ(parse(args, o, error), 1) << error;
        EXPECT_EQ(o.yaw, c.yaw) << args[0];
        EXPECT_EQ(o.pitch, c.pitch) << args[0];
    }
    RenderOptions o;
    std::string error;
    ASSERT_EQ(parse({"a.obj"}, o, error), 1);
    EXPECT_EQ(o.fovDegrees, 0.0f); // the framing's own, f 40
    EXPECT_EQ(o.zoom, 1.0f);
    EXPECT_EQ(o.ambient, 0.3f);
    EXPECT_FALSE(o.transparent);
    ASSERT_EQ(parse({"a.obj", "--fov", "90", "--zoom=2.5", "--ambient", "0", "--png", "p.png",
                     "--transparent"},
                    o, error),
              1)
        << error;
    EXPECT_EQ(o.fovDegrees, 90.0f);
    EXPECT_NEAR(fovFromDegrees(o.fovDegrees), 90.0f, 1e-4f); // tan 45 degrees is 1
    EXPECT_EQ(o.zoom, 2.5f);
    EXPECT_EQ(o.ambient, 0.0f);
    EXPECT_TRUE(o.transparent);
    // 2 atan (40 / 90) = 47.92 degrees: the default f of 40, as the help says "about 48".
    EXPECT_NEAR(fovFromDegrees(47.92f), 40.0f, 0.01f);
}

// Outputs: a folder given with its '/' takes the default name; --png alone writes no SVG;
// "-" is standard output, for one of the two outputs of a single frame.
TEST(RenderOptionsTest, OutputsFoldersAndStandardOutput) {
    struct Case {
        std::vector<std::string> args;
        std::string output, png;
    };
    const Case cases[] = {
        {{"models/house.obj", "-o", "out/"}, "out/house.svg", ""},
        {{"walker.ms3d", "--png", "pictures/"}, "", "pictures/walker.png"},
        {{"house.obj", "--png", "p.png"}, "", "p.png"},
        {{"house.obj", "-o", "d.svg", "--png", "p.png"}, "d.svg", "p.png"},
        {{"house.obj", "-o", "-"}, "-", ""},
        {{"house.obj", "--png", "-"}, "", "-"},
        {{"house.obj", "-m", "1", "--png", "shots/"}, "", "shots/house.png"},
    };
    for (const Case& c : cases) {
        RenderOptions o;
        std::string error;
        ASSERT_EQ(parse(c.args, o, error), 1) << c.args.back() << ": " << error;
        EXPECT_EQ(o.output, c.output) << c.args.back();
        EXPECT_EQ(o.png, c.png) << c.args.back();
    }
}

TEST(RenderOptionsTest, HelpNamesEveryOptionWithItsDefault) {
    testing::internal::CaptureStdout();
    printRenderHelp();
    const std::string help = testing::internal::GetCapturedStdout();
    const char* shown[] = {"-o, --output FILE",
                           "the first MODEL's name with .svg",
                           "--png FILE",
                           "(none)",
                           "-m, --mode N",
                           "(7: lit flat",
                           "-s, --size WxH",
                           "(800x600)",
                           "--yaw DEG",
                           "(30)",
                           "--pitch DEG",
                           "(20)",
                           "--wireframe",
                           "(off)",
                           "--cull WHICH",
                           "(back)",
                           "--frames N",
                           "(1)",
                           "--every K",
                           "--background RGB",
                           "(ffffff)",
                           "--shadow RGB",
                           "(7a7a86)",
                           "--light X,Y,Z",
                           "(-1,4,1.5)",
                           "--verbose",
                           "-h, --help",
                           "--version",
                           "--view WHERE",
                           "(none)",
                           "--fov DEG",
                           "(about 48)",
                           "--zoom FACTOR",
                           "(1)",
                           "--ambient LEVEL",
                           "(0.3)",
                           "--transparent",
                           "(off)",
                           "--up AXIS",
                           "(+y)",
                           "--turn X,Y,Z",
                           "(0,0,0)",
                           "--aa N",
                           "(4;",
                           "Exit status"};
    for (const char* s : shown) EXPECT_NE(help.find(s), std::string::npos) << s;
}

TEST(RenderOptionsTest, FileNamesOfFrames) {
    EXPECT_EQ(frameFileName("house.svg", ".svg", 0, 1), "house.svg");
    EXPECT_EQ(frameFileName("house.svg", ".svg", 2, 3), "house0002.svg");
    EXPECT_EQ(frameFileName("out/House.SVG", ".svg", 12, 13), "out/House0012.svg");
    EXPECT_EQ(frameFileName("frame", ".png", 0, 2), "frame0000.png");
    EXPECT_EQ(frameFileName("a.svg", ".svg", 12345, 20000), "a12345.svg");
    EXPECT_EQ(defaultOutputName("models/my house.OBJ"), "my house.svg");
    EXPECT_EQ(defaultOutputName("walker.ms3d"), "walker.svg");
    EXPECT_EQ(defaultOutputName("dir.v2/.hidden"), ".hidden.svg");
    // Animation frames of the exports: index * every, round the animation's frame count.
    EXPECT_EQ(exportFrame(0, 10, 96), 0);
    EXPECT_EQ(exportFrame(2, 10, 96), 20);
    EXPECT_EQ(exportFrame(3, 10, 25), 5); // 30 wraps to 30 - 25
    EXPECT_EQ(exportFrame(5, 7, 0), 0);   // no animation
    EXPECT_EQ(exportFrame(10000, 1000000, 97), static_cast<int>(10000000000LL % 97));
}

TEST(RenderSvgLayers, ShadowsFirstEveryGroupWhole) {
    const std::string header = "<svg id=\"svglayer\" \r\n viewBox=\"0 0 320 240\">\r\n";
    const std::string a = "<g id=\"a\" stroke-width=\"1\">\r\n<polygon points=\"1,2\" />\r\n</g>";
    const std::string as = "<g id=\"a-shadow\" fill=\"#111111\" stroke=\"#111111\">\r\n"
                           "<polygon points=\"3,4\" />\r\n</g>";
    const std::string b = "<g id=\"b\" stroke-width=\"1\">\r\n</g>";
    const std::string c = "<g id=\"c-shadow\" stroke-width=\"1\">\r\n</g>"; // a mesh named c-shadow
    const std::string cs = "<g id=\"c-shadow-shadow\" fill=\"#222222\" stroke=\"#222222\">\r\n</g>";
    std::string out;
    ASSERT_EQ(putShadowsFirst(header + a + as + b + c + cs + "</svg>", 320, 240, nullptr, out), 1);
    EXPECT_EQ(out, header + as + cs + a + b + c + "</svg>");
    EXPECT_EQ(countPolygons(out), 2);
    const uint32_t background = 0x0a0b0c;
    ASSERT_EQ(putShadowsFirst(header + a + as + "</svg>", 320, 240, &background, out), 1);
    EXPECT_EQ(
        out, header + "<rect x=\"0\" y=\"0\" width=\"320\" height=\"240\" fill=\"#0a0b0c\" />\r\n" +
                 as + a + "</svg>");
    // A document cut off anywhere is refused.
    const std::string whole = header + a + as + "</svg>";
    for (size_t cut : {whole.size() - 1, header.size() + a.size() + 5, header.size() + 3})
        EXPECT_EQ(putShadowsFirst(whole.substr(0, cut), 320, 240, nullptr, out), 0) << cut;
}

} // namespace

namespace {

// The points kept are, for each screen axis, each of the 33 edge angles a (-80 to 80 degrees,
// 5 apart) and both signs s, the first point of the cloud furthest along s cos(a) q_axis +
// sin(a) q_z in the camera's turned axes (q = R p), each once, in the cloud's order. The cloud
// is given twice over, so that every greatest value is met twice and the first must be kept.
TEST(RenderFraming, ExtremesAreTheFirstFurthestPointsAlongEveryEdge) {
    std::vector<float> cloud;
    for (int i = 0; i < 500; ++i) {
        const float u = 0.37f * i, w = 0.011f * i;
        cloud.insert(cloud.end(), {30 * std::cos(u) * std::sin(w), 20 * std::cos(w) + 25,
                                   50 * std::sin(u) * std::sin(w)});
    }
    const std::vector<float> once = cloud;
    cloud.insert(cloud.end(), once.begin(), once.end());
    for (float pitch : {0.0f, 35.0f, -30.0f}) {
        SCOPED_TRACE(pitch);
        Camera camera;
        initCamera(camera, 0, -pitch, 0, 0, 0, 0);
        const float* r = camera.cameraMatrix.m;
        std::vector<size_t> chosen;
        for (int axis = 0; axis < 2; ++axis)
            for (int step = -16; step <= 16; ++step)
                for (int sign = -1; sign <= 1; sign += 2) {
                    const double a = step * 5.0 * 0.017453292519943295;
                    size_t best = 0;
                    double bestValue = -1e300;
                    for (size_t i = 0; i < cloud.size() / 3; ++i) {
                        const float* p = &cloud[3 * i];
                        const double qa = double(r[4 * axis]) * p[0] +
                                          double(r[4 * axis + 1]) * p[1] +
                                          double(r[4 * axis + 2]) * p[2];
                        const double qz =
                            double(r[8]) * p[0] + double(r[9]) * p[1] + double(r[10]) * p[2];
                        const double value = sign * std::cos(a) * qa + std::sin(a) * qz;
                        if (value > bestValue) {
                            bestValue = value;
                            best = i;
                        }
                    }
                    chosen.push_back(best);
                }
        std::sort(chosen.begin(), chosen.end());
        chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
        std::vector<float> expected;
        for (size_t i : chosen) {
            EXPECT_LT(i, once.size() / 3) << "a second copy kept";
            expected.insert(expected.end(), &cloud[3 * i], &cloud[3 * i] + 3);
        }
        std::vector<float> kept = {7.0f, 8.0f, 9.0f}; // appended to, not replaced
        addFramingExtremes(cloud, pitch, kept);
        expected.insert(expected.begin(), {7.0f, 8.0f, 9.0f});
        EXPECT_EQ(kept, expected);
    }
}

// The camera fitted to every point and to the points addFramingExtremes keeps: the same to a
// small fraction of the distance, whatever the pitch and the shape of the cloud.
TEST(RenderFraming, ExtremesFrameAsEveryPointDoes) {
    std::vector<float> cloud;
    // A lumpy cloud: points on a sphere stretched and bent, plus a spike, as a tail is.
    for (int i = 0; i < 4000; ++i) {
        const float u = 0.37f * i, w = 0.011f * i;
        const float x = 30 * std::cos(u) * std::sin(w), y = 20 * std::cos(w) + 25;
        const float z = 50 * std::sin(u) * std::sin(w) + 0.01f * x * x;
        cloud.insert(cloud.end(), {x, y, z});
    }
    cloud.insert(cloud.end(), {3.0f, 80.0f, -40.0f});
    for (float pitch : {0.0f, 20.0f, 60.0f, 89.0f, -30.0f}) {
        SCOPED_TRACE(pitch);
        std::vector<float> kept;
        addFramingExtremes(cloud, pitch, kept);
        EXPECT_LT(kept.size(), 3u * 140);
        const ViewShape shape{640, 480, 40.0f, pitch, 0.9f};
        float all[3], few[3];
        ASSERT_EQ(fitCamera(cloud, shape, all), 1);
        ASSERT_EQ(fitCamera(kept, shape, few), 1);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(all[k], few[k], 0.002f * std::fabs(all[2])) << k;
    }
}

} // namespace

namespace {

TEST(RenderOptionsTest, TurntableAndAnimation) {
    // A turntable alone is one whole turn of N frames; with --frames the series is as long
    // as --frames says, the turn going on while the animation plays. An animated file plays
    // at the animation's own 12 frames a second, a series K apart (--every K) at 12 / K.
    struct Case {
        std::vector<std::string> args;
        int ok, turntable, frames;
        float fps;
    };
    const Case cases[] = {
        {{"a.obj"}, 1, 1, 1, 0},
        {{"--turntable", "36", "a.obj"}, 1, 36, 36, 0},
        {{"--frames", "48", "--turntable=12", "a.obj"}, 1, 12, 48, 0},
        {{"--turntable", "36", "--animate", "a.obj"}, 1, 36, 36, 12},
        {{"--frames", "8", "--every", "4", "--animate", "a.obj"}, 1, 1, 8, 3},
        {{"--frames", "8", "--animate", "--fps", "2.5", "a.obj"}, 1, 1, 8, 2.5f},
        // The animated file is one: it may go to standard output.
        {{"--turntable", "4", "--animate", "-o", "-", "a.obj"}, 1, 4, 4, 12},
        {{"--turntable", "1", "a.obj"}, 0, 0, 0, 0},
        {{"--turntable", "10001", "a.obj"}, 0, 0, 0, 0},
        {{"--turntable", "x", "a.obj"}, 0, 0, 0, 0},
        {{"--animate", "a.obj"}, 0, 0, 0, 0},
        {{"--turntable", "4", "--fps", "12", "a.obj"}, 0, 0, 0, 0},
        {{"--turntable", "4", "--animate", "--fps", "0", "a.obj"}, 0, 0, 0, 0},
        {{"--turntable", "4", "--animate", "--fps", "1001", "a.obj"}, 0, 0, 0, 0},
        {{"--turntable", "4", "-o", "-", "a.obj"}, 0, 0, 0, 0},
        {{"--turntable", "4", "--animate", "--png", "p.png", "a.obj"}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        RenderOptions o;
        std::string error;
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        ASSERT_EQ(parse(c.args, o, error), c.ok) << line << ": " << error;
        if (!c.ok) continue;
        EXPECT_EQ(o.turntable, c.turntable) << line;
        EXPECT_EQ(o.frames, c.frames) << line;
        EXPECT_EQ(o.fps, c.fps) << line;
    }
}

TEST(RenderOptionsTest, AnimatedPictureOfASeries) {
    // -o NAME.webp or NAME.gif (any case) of a series is one animated picture at --fps; of a
    // single frame it stays a name the run refuses for an SVG.
    struct Case {
        std::vector<std::string> args;
        int kind;
        float fps;
    };
    const Case cases[] = {
        {{"--turntable", "4", "-o", "t.webp", "a.obj"}, QMV_OUTPUT_WEBP, 12},
        {{"--frames", "4", "--every", "2", "-o", "dir/t.GIF", "a.obj"}, QMV_OUTPUT_GIF, 6},
        {{"--frames", "4", "-o", "t.gif", "--fps", "25", "a.obj"}, QMV_OUTPUT_GIF, 25},
        {{"-o", "t.webp", "a.obj"}, 0, 0},
        {{"--frames", "4", "-o", "t.svg", "a.obj"}, 0, 0},
        // A painter-form mode without SVG polygons still has its pictures.
        {{"--turntable", "4", "--painter", "-m", "10", "-o", "t.webp", "a.obj"},
         QMV_OUTPUT_WEBP,
         12},
    };
    for (const Case& c : cases) {
        RenderOptions o;
        std::string error;
        ASSERT_EQ(parse(c.args, o, error), 1) << c.args[c.args.size() - 2] << ": " << error;
        EXPECT_EQ(o.animatedPicture, c.kind) << c.args[c.args.size() - 2];
        EXPECT_EQ(o.fps, c.fps) << c.args[c.args.size() - 2];
    }
}

} // namespace
