// test_exact_export.cpp: the exact SVG form ('e') of scenes a painter's order gets wrong: the
// document read as text, and rendered by rsvg-convert and held against the frame it came from.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "exact_fixtures.h"
#include "picture.h"
#include "raster/face_record.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"

namespace {

using exactfixture::boxObj;
using exactfixture::groundObj;
using exactfixture::hexahedronObj;
using exactfixture::mtl;
using exactfixture::Point;

struct FixtureMesh {
    std::string name; // the file is name.obj, its material name.mtl
    std::string obj;
    std::string mtl;
    int mode;
    std::string placement = "v 0 0 0\nv 0 0 0\n"; // position, rotation
    double shadowOffset = 0;
};

struct Fixture {
    const char* name;
    std::string camera; // the scene's camera, light and colour lines
    std::vector<FixtureMesh> meshes;
    // Whether the exact file must not be larger than the painter file. In a scene of a few
    // faces that hide nothing, the background rectangle and the coloured shadow pieces can
    // outweigh what hiding saves; the demo scene below holds real scenes to it.
    bool notLarger = true;
};

void PrintTo(const Fixture& f, std::ostream* os) {
    *os << f.name;
}

// Camera 70 above the ground and 220 before the origin, the light high on the left.
const char kCamera[] = "o 0 70 -220\nf 60\nc -200 300 150\nl 1 1 1\na 0.3 0.3 0.3\n"
                       "b 0.6 0.7 0.9\nk 0.2 0.2 0.2\n";
// Straight on from 200 before the origin, level with it.
const char kFrontCamera[] = "o 0 0 -200\nf 60\nc -100 200 -300\nl 1 1 1\na 0.3 0.3 0.3\n"
                            "b 0.6 0.7 0.9\nk 0.2 0.2 0.2\n";

// A stick of the cycle: from corner a of a triangle in the plane z = 0 towards corner b and
// past it, its depth rising by `rise` along its length, so that where two sticks cross, the
// one that starts there is nearer than the one that ends there.
std::string stickObj(const std::string& material, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
    const double ux = dx / len, uy = dy / len;
    return hexahedronObj(material, [=](double u, double v, double w) {
        const double along = -25 + u * (len + 50), across = (w - 0.5) * 14, depth = (v - 0.5) * 4;
        // Local x along the stick, local y the depth, local z across (det +1), then the rise.
        return Point{ax + along * ux + across * uy, ay + along * uy - across * ux,
                     depth + 0.5 * along};
    });
}

std::vector<Fixture> fixtures() {
    std::vector<Fixture> f;
    f.push_back(
        {"BarThroughBlock",
         kCamera,
         {{"block", boxObj("block", -30, 0, -30, 30, 60, 30), mtl("block", 0.9, 0.45, 0.2), 5},
          {"bar", boxObj("bar", -8, 20, -70, 8, 36, 70), mtl("bar", 0.2, 0.5, 0.9), 3}}});
    f.push_back(
        {"BoxSunkInGround",
         kCamera,
         {{"ground", groundObj("ground", 150, 0), mtl("ground", 0.55, 0.75, 0.45), 3},
          {"box", boxObj("box", -30, -30, -30, 30, 30, 30), mtl("box", 0.9, 0.45, 0.2), 4}}});
    f.push_back(
        {"SeatOverLeg",
         kCamera,
         {{"seat", boxObj("seat", -40, 40, -40, 40, 46, 40), mtl("seat", 0.7, 0.5, 0.3), 5},
          {"leg", boxObj("leg", -34, 0, -34, -26, 41, -26), mtl("leg", 0.4, 0.3, 0.2), 5}}});
    f.push_back(
        {"DoorInFrontOfWall",
         kFrontCamera,
         {{"door", boxObj("door", -12, -30, 0.5, 12, 10, 1.5), mtl("door", 0.5, 0.3, 0.1), 3},
          {"wall", boxObj("wall", -60, -30, -10, 60, 40, 0.4), mtl("wall", 0.9, 0.9, 0.8), 5}}});
    // The triangle's corners at 120 degree steps around the origin, 45 out.
    const double r = 45, s = 0.8660254;
    f.push_back(
        {"ThreeSticksInACycle",
         kFrontCamera,
         {{"stick1", stickObj("stick1", 0, r, -s * r, -0.5 * r), mtl("stick1", 0.9, 0.3, 0.3), 5},
          {"stick2", stickObj("stick2", -s * r, -0.5 * r, s * r, -0.5 * r),
           mtl("stick2", 0.3, 0.9, 0.3), 5},
          {"stick3", stickObj("stick3", s * r, -0.5 * r, 0, r), mtl("stick3", 0.3, 0.3, 0.9), 5}}});
    // The light in front of the box, high: its shadow falls behind it, partly hidden by it.
    const std::string frontLight = "o 0 70 -220\nf 60\nc -100 300 -300\nl 1 1 1\na 0.3 0.3 0.3\n"
                                   "b 0.6 0.7 0.9\nk 0.2 0.2 0.2\n";
    f.push_back({"ShadowPartlyHiddenByItsMesh",
                 frontLight,
                 {{"ground", groundObj("ground", 150, 0), mtl("ground", 0.55, 0.75, 0.45), 3},
                  {"box", boxObj("box", -30, 0, -30, 30, 60, 30), mtl("box", 0.9, 0.45, 0.2), 7,
                   "v 0 0 0\nv 0 30 0\n", 1}},
                 false});
    // Shadows of two meshes overlapping on planes at two heights, over a ground drawn after
    // one of them; a textured box and a lit textured one in their average colours.
    f.push_back(
        {"TexturedMeshesAndOverlappingShadows",
         kCamera,
         {{"tall", boxObj("tall", -50, 0, -10, -20, 70, 20), mtl("tall", 0.3, 0.6, 0.9), 8,
           "v 0 0 0\nv 0 0 0\n", 2},
          {"ground", groundObj("ground", 150, 0), mtl("ground", 0.55, 0.75, 0.45), 3},
          {"lit", boxObj("lit", 0, 0, -10, 30, 40, 20), mtl("lit", 0.9, 0.6, 0.3), 10,
           "v 0 0 0\nv 0 0 0\n", 1},
          {"plain", boxObj("plain", 40, 0, -40, 70, 30, -10), mtl("plain", 0.8, 0.8, 0.3), 1}},
         false});
    return f;
}

// Every mesh taken from mode 1 to its own, then 'e' with a shot, then 'v' in the same view.
std::string script(const Fixture& f) {
    const std::string next = "press PERIOD\nframes 1\nrelease PERIOD\nframes 30\n";
    std::string s = "frames 30\n";
    for (size_t j = 0; j < f.meshes.size(); ++j) {
        for (int m = 1; m < f.meshes[j].mode; ++m) s += next;
        s += "press F12\nframes 1\nrelease F12\nframes 30\n";
    }
    s += "press E\nframes 1\nrelease E\nshot frame.png\nframes 30\n";
    s += "press V\nframes 1\nrelease V\nshot painter.png\n";
    return s;
}

std::string writeFixture(const Fixture& f) {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/config.txt", "scene.txt 320 240\n");
    std::string scene = f.camera;
    for (const FixtureMesh& m : f.meshes) {
        testutil::writeFile(dir + "/" + m.name + ".obj", m.obj);
        testutil::writeFile(dir + "/" + m.name + ".mtl", m.mtl);
        char line[128];
        std::snprintf(line, sizeof line, "g mesh\nm %s.obj 1 %g\n", m.name.c_str(), m.shadowOffset);
        scene += line + m.placement;
    }
    testutil::writeFile(dir + "/scene.txt", scene);
    return dir;
}

// The elements of a document, one a line, each with the text between its first '<' and end.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// The points of a polygon element or the contours of a path element, as written; false when
// the element is not formed as the exact form writes it.
bool readContours(const std::string& line, std::vector<std::vector<std::pair<double, double>>>& out,
                  std::string& why) {
    out.clear();
    const bool path = line.compare(0, 6, "<path ") == 0;
    const std::string key = path ? " d=\"" : "points=\"";
    const size_t start = line.find(key);
    if (start == std::string::npos) return why = "no points", false;
    const size_t end = line.find('"', start + key.size());
    std::string body = line.substr(start + key.size(), end - start - key.size());
    if (path) {
        if (line.find("fill-rule=\"evenodd\"") == std::string::npos) return why = "no rule", false;
    } else {
        body = "M" + body + "Z";
    }
    size_t at = 0;
    while (at < body.size()) {
        if (body[at] == ' ') ++at;
        if (body[at] != 'M') return why = "no M", false;
        ++at;
        out.emplace_back();
        while (at < body.size() && body[at] != 'Z') {
            double x, y;
            int used = 0;
            if (std::sscanf(body.c_str() + at, "%lf,%lf%n", &x, &y, &used) != 2)
                return why = "bad number", false;
            out.back().push_back({x, y});
            at += size_t(used);
            if (body[at] == ' ') ++at;
        }
        ++at;
    }
    return true;
}

// No contour with fewer than three points, a point repeated after itself, or no area.
bool wellFormed(const std::string& line, std::string& why) {
    std::vector<std::vector<std::pair<double, double>>> contours;
    if (!readContours(line, contours, why)) return false;
    if (contours.empty()) return why = "empty", false;
    for (const auto& c : contours) {
        if (c.size() < 3) return why = "fewer than 3 points", false;
        double area2 = 0;
        for (size_t i = 0; i < c.size(); ++i) {
            const auto& p = c[i];
            const auto& q = c[(i + 1) % c.size()];
            if (p == q) return why = "repeated point", false;
            area2 += p.first * q.second - q.first * p.second;
        }
        if (std::fabs(area2) < 0.005) return why = "no area", false;
    }
    return true;
}

class ExactExport : public ::testing::TestWithParam<Fixture> {};

TEST_P(ExactExport, FileShowsTheFrame) {
    const Fixture& f = GetParam();
    const std::string dir = writeFixture(f);
    const testutil::RunResult r = testutil::runScript(dir, script(f));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string exact = testutil::readFile(dir + "/scene0000.svg");
    // The painter form needs a mesh in modes 6 to 9; without one 'v' writes nothing.
    const std::string painter = testutil::readFile(dir + "/scene0001.svg");
    ASSERT_FALSE(exact.empty());

    // The header, then the background (0.6, 0.7, 0.9) * 255.
    const std::string header =
        "<svg version=\"1.1\" id=\"svglayer\" xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" \r\n viewBox=\"0 0 320 240\" x=\"0px\" "
        "y=\"0px\" width=\"320px\" height=\"240px\" xml:space=\"preserve\">\r\n";
    const size_t headerEnd = header.size();
    ASSERT_EQ(exact.compare(0, headerEnd, header), 0);
    const std::string background = "<rect fill=\"#99b2e5\" width=\"320\" height=\"240\" />\r\n";
    EXPECT_EQ(exact.compare(headerEnd, background.size(), background), 0)
        << exact.substr(headerEnd, 80);
    // One group per mesh, in drawing order, each element in it well formed.
    size_t last = 0;
    for (const FixtureMesh& m : f.meshes) {
        const size_t at = exact.find("<g id=\"" + m.name + "\" stroke-width=\"1\"");
        ASSERT_NE(at, std::string::npos) << m.name;
        EXPECT_GT(at, last);
        last = at;
    }
    EXPECT_EQ(exact.compare(exact.size() - 10, 10, "</g></svg>"), 0);
    int elements = 0;
    for (const std::string& line : lines(exact)) {
        const size_t lt = line.find('<', line.compare(0, 4, "</g>") == 0 ? 4 : 0);
        if (lt == std::string::npos) continue;
        const std::string element = line.substr(lt);
        if (element.compare(0, 9, "<polygon ") != 0 && element.compare(0, 6, "<path ") != 0)
            continue;
        std::string why;
        EXPECT_TRUE(wellFormed(element, why)) << why << ": " << element;
        ++elements;
    }
    EXPECT_GT(elements, 0);
    // Hidden faces vanish: never larger than the painter form of the same frame.
    if (!painter.empty() && f.notLarger) {
        EXPECT_LE(exact.size(), painter.size());
    }

    if (!testutil::haveTool("rsvg-convert")) GTEST_SKIP() << "rsvg-convert not installed";
    ASSERT_EQ(
        testutil::exitStatus("rsvg-convert -o '" + dir + "/exact.png' '" + dir + "/scene0000.svg'"),
        0);
    const testpicture::Picture frame = testpicture::readPicture(dir + "/frame.png");
    const testpicture::Picture svg = testpicture::readPicture(dir + "/exact.png");
    const double a = exactfixture::agreement(svg, frame);
    if (std::getenv("QMV_KEEP")) std::system(("cp -r " + dir + " /tmp/keep-" + f.name).c_str());
    std::printf("%s: exact %zu bytes, painter %zu bytes, agreement %.4f\n", f.name, exact.size(),
                painter.size(), a);
    EXPECT_GE(a, 0.995);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ExactExport, ::testing::ValuesIn(fixtures()),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// The demo scene as a new user exports it: every mesh in mode 7, and as the README does it
// (the meadow back in mode 3, the house put back with r); each time 'e', then 'v' a moment
// later. The exact file shows the frame and is smaller than the painter file.
TEST(ExactExportDemo, BothExportsShowTheirFrames) {
    const std::string dir = testutil::makeTempDir();
    std::filesystem::copy(std::string(QMV_SOURCE_DIR) + "/examples/demo", dir,
                          std::filesystem::copy_options::recursive);
    const std::string tapAll = "press F PERIOD\nframes 1\nrelease PERIOD F\nframes 29\n";
    const std::string comma = "press COMMA\nframes 1\nrelease COMMA\nframes 29\n";
    const std::string both = "press E\nframes 1\nrelease E\nshot %s.png\nframes 30\n"
                             "press V\nframes 1\nrelease V\nframes 30\n";
    std::string s = "frames 150\n";
    for (int i = 0; i < 6; ++i) s += tapAll;
    char text[160];
    std::snprintf(text, sizeof text, both.c_str(), "all7");
    s += text;
    for (int i = 0; i < 4; ++i) s += comma;
    s += "press F12\nframes 1\nrelease F12\nframes 29\npress R\nframes 1\nrelease R\nframes 15\n";
    std::snprintf(text, sizeof text, both.c_str(), "readme");
    s += text;
    const testutil::RunResult r = testutil::runScript(dir, s);
    ASSERT_EQ(r.status, 0) << r.err;
    const char* const shots[2] = {"all7", "readme"};
    for (int i = 0; i < 2; ++i) {
        char exactName[32], painterName[32];
        std::snprintf(exactName, sizeof exactName, "/demo%04d.svg", 2 * i);
        std::snprintf(painterName, sizeof painterName, "/demo%04d.svg", 2 * i + 1);
        const std::string exact = testutil::readFile(dir + exactName);
        const std::string painter = testutil::readFile(dir + painterName);
        ASSERT_FALSE(exact.empty()) << shots[i];
        ASSERT_FALSE(painter.empty()) << shots[i];
        EXPECT_LT(exact.size(), painter.size()) << shots[i];
        if (!testutil::haveTool("rsvg-convert")) GTEST_SKIP() << "rsvg-convert not installed";
        const std::string png = dir + "/" + shots[i] + "-exact.png";
        ASSERT_EQ(testutil::exitStatus("rsvg-convert -o '" + png + "' '" + dir + exactName + "'"),
                  0);
        const double a = exactfixture::agreement(
            testpicture::readPicture(png), testpicture::readPicture(dir + "/" + shots[i] + ".png"));
        std::printf("demo %s: exact %zu bytes, painter %zu bytes, agreement %.4f\n", shots[i],
                    exact.size(), painter.size(), a);
        EXPECT_GE(a, 0.995) << shots[i];
    }
}

} // namespace

namespace {

// 'e' needs a visible mesh, in any mode: a lone mesh in mode 1, which 'v' refuses, is written
// (the v press spends no number: it exports nothing); once the mesh is hidden, 'e' writes
// nothing either.
TEST(ExactExportKey, NeedsAVisibleMeshInAnyMode) {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/config.txt", "scene.txt 320 240\n");
    testutil::writeFile(dir + "/box.obj", boxObj("box", -30, 0, -30, 30, 60, 30));
    testutil::writeFile(dir + "/box.mtl", mtl("box", 0.9, 0.45, 0.2));
    testutil::writeFile(dir + "/scene.txt",
                        std::string(kCamera) + "g mesh\nm box.obj 1 0\nv 0 0 0\nv 0 30 0\n");
    const std::string s = "frames 30\npress V\nframes 1\nrelease V\nframes 30\n"
                          "press E\nframes 1\nrelease E\nframes 30\n"
                          "press H\nframes 1\nrelease H\nframes 30\n"
                          "press E\nframes 1\nrelease E\nframes 30\nstats\n";
    const testutil::RunResult r = testutil::runScript(dir, s);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("mesh[0] box.obj visible 0 mode 1"), std::string::npos) << r.out;
    const std::string exact = testutil::readFile(dir + "/scene0000.svg");
    // The box in its average texture colour: three faces turned to the camera.
    EXPECT_NE(exact.find("<g id=\"box\" stroke-width=\"1\" stroke-miterlimit=\"1\">\r\n<polygon"),
              std::string::npos)
        << exact;
    EXPECT_FALSE(testutil::fileExists(dir + "/scene0001.svg"));
}

} // namespace

namespace {

// The plane of 1/z through a recorded triangle's corners, worked by hand: corners (0, 0),
// (10, 0) and (0, 10) at 1/z -0.1, -0.2 and -0.3 give 1/z = -0.1 - 0.01 x - 0.02 y, so -0.25
// at (5, 5). A corner without a finite value, or a triangle without area, is not recorded.
TEST(FaceRecords, PlaneOfOneOverZAndRefusedTriangles) {
    testContext.records.records.clear();
    testContext.records.collecting = 1;
    testContext.records.mesh = 3;
    const TriangleCorner c[3] = {
        {0, 0, -0.1f, 0, 0, 0}, {10, 0, -0.2f, 0, 0, 0}, {0, 10, -0.3f, 0, 0, 0}};
    recordDrawnTriangle(testContext, c, 0xFF123456u, 7);
    const float inf = std::numeric_limits<float>::infinity();
    const TriangleCorner far[3] = {{0, 0, -0.1f, 0, 0, 0}, {inf, 0, -0.2f, 0, 0, 0}, c[2]};
    recordDrawnTriangle(testContext, far, 0xFF123456u, 8);
    const TriangleCorner flat[3] = {c[0], c[1], {20, 0, -0.3f, 0, 0, 0}};
    recordDrawnTriangle(testContext, flat, 0xFF123456u, 9);
    testContext.records.collecting = 0;
    recordDrawnTriangle(testContext, c, 0xFF123456u, 10); // not an exact-export frame: nothing kept
    ASSERT_EQ(testContext.records.records.size(), 1u);
    const FaceRecord& r = testContext.records.records[0];
    EXPECT_NEAR(recordDepth(r, 5, 5), -0.25, 1e-7);
    EXPECT_NEAR(recordDepth(r, 10, 0), -0.2, 1e-7);
    EXPECT_EQ(r.colour, 0x123456u);
    EXPECT_EQ(r.face, 7);
    EXPECT_EQ(r.mesh, 3);
    EXPECT_EQ(r.minX, 0.0f);
    EXPECT_EQ(r.maxY, 10.0f);
    testContext.records.records.clear();
}

} // namespace
