// test_exact_export.cpp: the exact SVG form ('e') of scenes a painter's order gets wrong: the
// document read as text, and rendered by rsvg-convert and held against the frame it came from.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "core/drawing.h"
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
    // Whether the exact file must not be larger than the painter file. The painter form
    // leaves out meshes in modes 1 and 10, so beside one of those it holds less than the
    // frame shows, and the exact file is the larger. Where the painter form hides only a face
    // or two, the exact form's underlaps (each piece runs a pixel and a half under the pieces
    // written after it) and its layers outweigh them.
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
    // Three boxes crossing each other and the ground, the ground in mode 3: a beam along x, a
    // block along z sunk a quarter into the ground and casting a shadow, and a bar tilted by
    // 30 degrees that passes through both and into the ground.
    const double tilt = 0.5235988; // 30 degrees
    f.push_back(
        {"ThreeBoxesCrossingTheGround",
         kCamera,
         {{"ground", groundObj("ground", 150, 0), mtl("ground", 0.55, 0.75, 0.45), 3},
          {"beam", boxObj("beam", -70, 10, -20, 70, 30, 20), mtl("beam", 0.9, 0.45, 0.2), 5},
          {"block", boxObj("block", -12, -15, -60, 12, 45, 60), mtl("block", 0.3, 0.6, 0.9), 7,
           "v 0 0 0\nv 0 0 0\n", 1},
          {"tilted",
           hexahedronObj("tilted",
                         [=](double u, double v, double w) {
                             // 100 long along its x, 14 by 14 across, centred at
                             // (10, 20, 5), then turned about z (det +1).
                             const double lx = (u - 0.5) * 100, ly = (v - 0.5) * 14;
                             return Point{10 + lx * std::cos(tilt) - ly * std::sin(tilt),
                                          20 + lx * std::sin(tilt) + ly * std::cos(tilt),
                                          5 + (w - 0.5) * 14};
                         }),
           mtl("tilted", 0.8, 0.8, 0.3), 4}},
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

std::string writeFixture(const Fixture& f, int width = 320, int height = 240) {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/config.txt",
                        "scene.txt " + std::to_string(width) + " " + std::to_string(height) + "\n");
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

// The contours of a path element, as written: "M x y", then steps from the point before
// ("l dx dy", "h dx", "v dy", a letter repeated implicitly), "z" ending each contour; false
// when the element is not formed as the exact form writes it.
bool readContours(const std::string& line, std::vector<std::vector<std::pair<double, double>>>& out,
                  std::string& why) {
    out.clear();
    if (line.compare(0, 6, "<path ") != 0) return why = "not a path", false;
    const std::string key = " d=\"";
    const size_t start = line.find(key);
    if (start == std::string::npos) return why = "no d", false;
    const size_t end = line.find('"', start + key.size());
    const std::string body = line.substr(start + key.size(), end - start - key.size());
    const char* at = body.c_str();
    auto number = [&](double& v) {
        while (*at == ' ') ++at;
        char* next = nullptr;
        v = std::strtod(at, &next);
        if (next == at) return false;
        // Tenths, written without a needless zero: no "12.0", no "0.5" (".5"), no "-0.5".
        const std::string text(at, static_cast<size_t>(next - at));
        const size_t point = text.find('.');
        if (point != std::string::npos &&
            (point + 2 != text.size() || text[point + 1] == '0' ||
             (point > 0 && text[point - 1] == '0' &&
              (point == 1 || !std::isdigit(static_cast<unsigned char>(text[point - 2]))))))
            return false;
        at = next;
        return true;
    };
    char command = 0;
    double x = 0, y = 0;
    while (*at != 0) {
        while (*at == ' ') ++at;
        if (std::isalpha(static_cast<unsigned char>(*at))) command = *at++;
        if (command == 'z') {
            command = 0;
            continue;
        }
        double a = 0, b = 0;
        if (command == 'M') {
            if (!number(a) || !number(b)) return why = "bad M", false;
            x = std::round(a * 10);
            y = std::round(b * 10);
            out.emplace_back();
            command = 0; // the exact form names every step after it
        } else if (command == 'l') {
            if (!number(a) || !number(b)) return why = "bad l", false;
            x += std::round(a * 10);
            y += std::round(b * 10);
        } else if (command == 'h') {
            if (!number(a)) return why = "bad h", false;
            x += std::round(a * 10);
        } else if (command == 'v') {
            if (!number(b)) return why = "bad v", false;
            y += std::round(b * 10);
        } else {
            return why = "bad command", false;
        }
        if (out.empty()) return why = "no M", false;
        out.back().push_back({x / 10, y / 10});
    }
    if (body.empty() || body.back() != 'z') return why = "not closed", false;
    return true;
}

// No contour with fewer than three points, a point repeated after itself, or no area; a
// hole (a contour turning against another) only under the even-odd rule, which the
// default rule would fill.
bool wellFormed(const std::string& line, std::string& why) {
    std::vector<std::vector<std::pair<double, double>>> contours;
    if (!readContours(line, contours, why)) return false;
    if (contours.empty()) return why = "empty", false;
    bool clockwise = false, counter = false;
    for (const auto& c : contours) {
        double area2 = 0;
        for (size_t i = 0; i < c.size(); ++i)
            area2 += c[i].first * c[(i + 1) % c.size()].second -
                     c[(i + 1) % c.size()].first * c[i].second;
        (area2 > 0 ? counter : clockwise) = true;
    }
    if (clockwise && counter && line.find("fill-rule=\"evenodd\"") == std::string::npos)
        return why = "a hole without the even-odd rule", false;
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

// The frame's top lines hold the viewer's overlay, which the file does not: the frame and
// the file are compared below them.
constexpr int kBelowOverlay = 64;

// The pixels inside the frame's silhouette, two pixels in from its outline, that change when
// the document without its background is drawn on white and then on magenta: where pieces
// meet, their anti-aliased edges must hide what lies behind them.
int seamPixels(const std::string& dir, std::string svg, const testpicture::Picture& frame,
               uint32_t background) {
    const size_t rect = svg.find("<rect ");
    if (rect != std::string::npos) svg.erase(rect, svg.find("/>", rect) + 2 - rect);
    testutil::writeFile(dir + "/bare.svg", svg);
    for (const char* colour : {"white", "magenta"})
        if (testutil::exitStatus("rsvg-convert -b " + std::string(colour) + " -o '" + dir + "/" +
                                 colour + ".png' '" + dir + "/bare.svg'") != 0)
            return -1;
    const testpicture::Picture white = testpicture::readPicture(dir + "/white.png");
    const testpicture::Picture magenta = testpicture::readPicture(dir + "/magenta.png");
    if (white.width != frame.width || magenta.width != frame.width) return -1;
    int seams = 0;
    for (int y = kBelowOverlay + 2; y + 2 < frame.height; ++y)
        for (int x = 2; x + 2 < frame.width; ++x) {
            bool inside = true;
            for (int dy = -2; dy <= 2 && inside; ++dy)
                for (int dx = -2; dx <= 2 && inside; ++dx)
                    inside = frame.at(x + dx, y + dy) != background;
            seams += inside && white.at(x, y) != magenta.at(x, y);
        }
    return seams;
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

    // The header, with the namespaces of Inkscape's layers, then the background, (0.6, 0.7,
    // 0.9) * 255, in a locked layer of its own.
    const std::string header =
        "<svg version=\"1.1\" id=\"svglayer\" xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
        "xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\" \r\n viewBox=\"0 0 "
        "320 240\" x=\"0px\" y=\"0px\" width=\"320px\" height=\"240px\" "
        "xml:space=\"preserve\">\r\n";
    const size_t headerEnd = header.size();
    ASSERT_EQ(exact.compare(0, headerEnd, header), 0);
    const std::string background =
        "<g id=\"background\" inkscape:groupmode=\"layer\" inkscape:label=\"background\" "
        "sodipodi:insensitive=\"true\">\r\n<rect fill=\"#99b2e5\" width=\"320\" height=\"240\" "
        "/>\r\n</g>";
    EXPECT_EQ(exact.compare(headerEnd, background.size(), background), 0)
        << exact.substr(headerEnd, 80);
    // One layer per mesh, in drawing order, named and labelled after its model, each element
    // in it well formed; the fixtures' meshes all show.
    size_t last = 0;
    for (const FixtureMesh& m : f.meshes) {
        const size_t at = exact.find("<g id=\"" + m.name +
                                     "\" inkscape:groupmode=\"layer\" "
                                     "inkscape:label=\"" +
                                     m.name + "\">\r\n<path ");
        ASSERT_NE(at, std::string::npos) << m.name;
        EXPECT_GT(at, last);
        last = at;
    }
    EXPECT_EQ(exact.compare(exact.size() - 10, 10, "</g></svg>"), 0);
    // No empty group: every start tag is followed by a shape or a layer of its own.
    for (size_t at = exact.find("<g "); at != std::string::npos; at = exact.find("<g ", at + 1)) {
        const size_t next = exact.find(">\r\n", at) + 3;
        EXPECT_TRUE(exact.compare(next, 6, "<path ") == 0 || exact.compare(next, 3, "<g ") == 0 ||
                    exact.compare(next, 6, "<rect ") == 0)
            << exact.substr(at, next - at + 20);
    }
    int elements = 0;
    for (const std::string& line : lines(exact)) {
        const size_t lt = line.find('<', line.compare(0, 4, "</g>") == 0 ? 4 : 0);
        if (lt == std::string::npos) continue;
        const std::string element = line.substr(lt);
        if (element.compare(0, 9, "<polygon ") == 0) ADD_FAILURE() << "a polygon: " << element;
        if (element.compare(0, 6, "<path ") != 0) continue;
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
    EXPECT_EQ(seamPixels(dir, exact, frame, 0x99b2e5u), 0);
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
    EXPECT_NE(
        exact.find("<g id=\"box\" inkscape:groupmode=\"layer\" inkscape:label=\"box\">\r\n<path"),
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

namespace {

// Where a drawing lies: its area in pixels, its centroid, and the length of its outline.
struct Silhouette {
    double area = 0, x = 0, y = 0, outline = 0;
};

// The frame's silhouette: every pixel not of the background, each the unit square from
// (x, y) to (x + 1, y + 1), its centre at (x + 0.5, y + 0.5). The outline is counted in pixel
// sides, which a slanted edge of length l crosses about l (|cos| + |sin|) times, 4 / pi on
// average over the directions: so that many sides make one pixel of outline.
Silhouette frameSilhouette(const testpicture::Picture& p, uint32_t background) {
    Silhouette s;
    auto inside = [&](int x, int y) {
        return x >= 0 && y >= kBelowOverlay && x < p.width && y < p.height &&
               p.at(x, y) != background;
    };
    for (int y = kBelowOverlay; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (!inside(x, y)) continue;
            s.area += 1;
            s.x += x + 0.5;
            s.y += y + 0.5;
            s.outline +=
                !inside(x - 1, y) + !inside(x + 1, y) + !inside(x, y - 1) + !inside(x, y + 1);
        }
    s.x /= s.area;
    s.y /= s.area;
    s.outline *= std::acos(-1.0) / 4;
    return s;
}

// The union of every path element's contours, below the overlay's lines, in thousandths of
// a pixel.
ClipperLib::Paths drawnUnion(const std::string& svg) {
    constexpr double k = 1000;
    ClipperLib::Clipper clipper;
    for (const std::string& line : lines(svg)) {
        const size_t at = line.find("<path ");
        if (at == std::string::npos) continue;
        std::vector<std::vector<std::pair<double, double>>> contours;
        std::string why;
        if (!readContours(line.substr(at), contours, why)) continue;
        for (const auto& c : contours) {
            ClipperLib::Path p;
            for (const auto& q : c)
                p.push_back(
                    ClipperLib::IntPoint(std::llround(q.first * k), std::llround(q.second * k)));
            clipper.AddPath(p, ClipperLib::ptSubject, true);
        }
    }
    const ClipperLib::cInt big = 1 << 30;
    clipper.AddPath(
        {{-big, kBelowOverlay * 1000}, {big, kBelowOverlay * 1000}, {big, big}, {-big, big}},
        ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    clipper.Execute(ClipperLib::ctIntersection, out, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    return out;
}

// The union's area, centroid and outline, each contour (holes turning the other way) adding
// its signed share.
Silhouette drawnSilhouette(const ClipperLib::Paths& region) {
    Silhouette s;
    for (const ClipperLib::Path& p : region)
        for (size_t i = 0; i < p.size(); ++i) {
            const double x0 = p[i].X / 1000.0, y0 = p[i].Y / 1000.0;
            const double x1 = p[(i + 1) % p.size()].X / 1000.0,
                         y1 = p[(i + 1) % p.size()].Y / 1000.0;
            const double cross = x0 * y1 - x1 * y0;
            s.area += cross / 2;
            s.x += (x0 + x1) * cross / 6;
            s.y += (y0 + y1) * cross / 6;
            s.outline += std::hypot(x1 - x0, y1 - y0);
        }
    s.x /= s.area;
    s.y /= s.area;
    return s;
}

// The pixels the frame draws and the union does not, or the other way round, of those whose
// centre lies farther than `margin` from the union's outline: the frame draws a pixel where
// its centre lies inside the face, so none, where the two planes are one.
int silhouetteMisses(const testpicture::Picture& p, uint32_t background,
                     const ClipperLib::Paths& region, double margin) {
    int misses = 0;
    for (int y = kBelowOverlay; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const ClipperLib::IntPoint c(x * 1000 + 500, y * 1000 + 500);
            int winding = 0;
            for (const ClipperLib::Path& q : region) {
                const int at = ClipperLib::PointInPolygon(c, q);
                winding += at == 0 ? 0 : (ClipperLib::Orientation(q) ? 1 : -1);
            }
            if ((winding > 0) == (p.at(x, y) != background)) continue;
            double nearest = 1e9;
            for (const ClipperLib::Path& q : region)
                for (size_t i = 0; i < q.size(); ++i) {
                    const ClipperLib::IntPoint &a = q[i], &b = q[(i + 1) % q.size()];
                    const double ex = double(b.X - a.X), ey = double(b.Y - a.Y);
                    const double len2 = ex * ex + ey * ey;
                    double t = len2 > 0 ? ((c.X - a.X) * ex + (c.Y - a.Y) * ey) / len2 : 0;
                    t = t < 0 ? 0 : (t > 1 ? 1 : t);
                    nearest = std::min(nearest, std::hypot(c.X - a.X - t * ex, c.Y - a.Y - t * ey));
                }
            misses += nearest > margin * 1000;
        }
    return misses;
}

// The exact form's plane is the frame's: pixel (x, y) of the frame is the square (x, y) to
// (x + 1, y + 1) of the file, at every frame size (an odd size puts the frame's centre on
// half a pixel). The silhouette: every pixel whose centre lies more than 0.06 px (the file's
// tenths, rounded, and the float corners) from the union's outline is drawn in the frame
// exactly when it lies inside. The centroid: the union's against the frame's pixels', on
// the slanted sticks, whose edges cut the pixels at many phases; the pixels' own steps along
// an edge still leave the two some hundredths apart (an upright edge's, up to a quarter of a
// pixel on the boxes), so the centroid is held within a tenth of a pixel, a fifth of the half
// pixel a misplaced plane gives; the silhouette test above is the fine one.
TEST(ExactExportPlane, SilhouetteAndCentroidAreTheFramesAtEverySize) {
    const std::vector<Fixture> all = fixtures();
    const int sizes[][2] = {{320, 240}, {401, 301}, {640, 480}};
    for (const char* name : {"BarThroughBlock", "DoorInFrontOfWall", "ThreeSticksInACycle"}) {
        const Fixture* f = nullptr;
        for (const Fixture& k : all)
            if (std::string(k.name) == name) f = &k;
        ASSERT_NE(f, nullptr) << name;
        for (const auto& size : sizes) {
            const std::string dir = writeFixture(*f, size[0], size[1]);
            const testutil::RunResult r = testutil::runScript(dir, script(*f));
            ASSERT_EQ(r.status, 0) << r.err;
            if (std::getenv("QMV_KEEP"))
                std::system(
                    ("cp -r " + dir + " /tmp/keep-plane-" + name + "-" + std::to_string(size[0]))
                        .c_str());
            // The scenes' background (0.6, 0.7, 0.9) * 255.
            const testpicture::Picture shot = testpicture::readPicture(dir + "/frame.png");
            const ClipperLib::Paths region = drawnUnion(testutil::readFile(dir + "/scene0000.svg"));
            const Silhouette frame = frameSilhouette(shot, 0x99b2e5u);
            const Silhouette drawn = drawnSilhouette(region);
            ASSERT_GT(frame.area, 100) << name;
            const std::string at =
                std::string(name) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]);
            EXPECT_EQ(silhouetteMisses(shot, 0x99b2e5u, region, 0.06), 0) << at;
            if (std::string(name) != "ThreeSticksInACycle") continue;
            EXPECT_NEAR(drawn.x, frame.x, 0.1) << at;
            EXPECT_NEAR(drawn.y, frame.y, 0.1) << at;
            // Nor does the outline grow or shrink: the mean distance between the two
            // outlines, the difference of the areas over the outline's length.
            EXPECT_NEAR((drawn.area - frame.area) / frame.outline, 0.0, 0.05) << at;
        }
    }
}

} // namespace

namespace {

// What the exact form's progress hook was told.
void noteProgress(void* user, double done) {
    static_cast<std::vector<double>*>(user)->push_back(done);
}

// The exact export's work as its owner sees it: the hook hears the share done rising to 1,
// and a frame whose cuts would take more memory than the budget is refused, the document not
// written and the reason the system's own for memory that ran out.
TEST(ExactExportWork, ProgressRisesToTheEndAndABudgetRefuses) {
    std::unique_ptr<WorldView> view(new WorldView());
    ASSERT_EQ(startWorldScene(*view, (std::string(QMV_SOURCE_DIR) + "/examples/demo").c_str(),
                              "demo.txt", 320, 240),
              1);
    std::vector<double> shares;
    view->exact.progress = noteProgress;
    view->exact.progressUser = &shares;
    const DrawingForm exact{false, false, false, true};
    std::string bytes, reason;
    const int fd = memfd_create("exact-work", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(drawExportIntoMemory(*view, fd, exact, 5000.0, stderr, bytes, reason), 1) << reason;
    EXPECT_NE(bytes.find("<path "), std::string::npos);
    ASSERT_GE(shares.size(), 3u);
    for (size_t i = 1; i < shares.size(); ++i) EXPECT_GE(shares[i], shares[i - 1]) << i;
    EXPECT_GT(shares.front(), 0.0);
    EXPECT_EQ(shares.back(), 1.0);

    // A budget below one record's share: refused before any cut.
    view->exact.memoryBudget = 1;
    EXPECT_EQ(drawExportIntoMemory(*view, fd, exact, 5000.0, stderr, bytes, reason), 0);
    EXPECT_EQ(reason, std::strerror(ENOMEM));
    close(fd);
}

} // namespace
