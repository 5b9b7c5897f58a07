// test_export_end_to_end.cpp: a whole export through qmvector-script: a box in mode 7 casting
// its shadow onto a ground in mode 3, 'v' pressed; the document read as text, checked by
// xmllint, and rendered by rsvg-convert to compare with the frame it came from.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "picture.h"
#include "test_util.h"

namespace {

// A 300 x 300 ground at y = 0 and a 60-unit box standing on it, both as OBJ files with
// counter-clockwise faces seen from outside.
const char kGroundObj[] = "mtllib ground.mtl\nusemtl ground\n"
                          "v -150 0 -150\nv 150 0 -150\nv 150 0 150\nv -150 0 150\n"
                          "vn 0 1 0\nf 1//1 4//1 3//1 2//1\n";
const char kGroundMtl[] = "newmtl ground\nKd 0.55 0.75 0.45\n";
const char kBoxObj[] = "mtllib box.mtl\nusemtl box\n"
                       "v -30 0 -30\nv 30 0 -30\nv 30 0 30\nv -30 0 30\n"
                       "v -30 60 -30\nv 30 60 -30\nv 30 60 30\nv -30 60 30\n"
                       "vn 0 -1 0\nvn 0 1 0\nvn 0 0 -1\nvn 0 0 1\nvn -1 0 0\nvn 1 0 0\n"
                       "f 1//1 2//1 3//1 4//1\nf 5//2 8//2 7//2 6//2\n"
                       "f 1//3 5//3 6//3 2//3\nf 4//4 3//4 7//4 8//4\n"
                       "f 1//5 4//5 8//5 5//5\nf 2//6 6//6 7//6 3//6\n";
const char kBoxMtl[] = "newmtl box\nKd 0.9 0.45 0.2\n";

// The camera 70 above the ground, 220 in front of the box; the light high on the left and
// behind the box, so the shadow falls to the front right.
const char kScene[] = "o 0 70 -220\nf 60\nc -200 300 150\nl 1 1 1\na 0.3 0.3 0.3\n"
                      "b 0.6 0.7 0.9\nk 0.2 0.2 0.2\n"
                      "g mesh\nm ground.obj 1 0\nv 0 0 0\nv 0 0 0\n"
                      "g mesh\nm box.obj 1 1\nv 0 0 0\nv 0 30 0\n";

// The full stop once, then frames enough for the key timer to pass half a second.
const char kNextMode[] = "press PERIOD\nframes 1\nrelease PERIOD\nframes 30\n";

std::string script() {
    std::string s = "frames 30\n";
    s += std::string(kNextMode) + kNextMode; // the ground: 1 -> 3
    s += "press F12\nframes 1\nrelease F12\nframes 30\n";
    for (int i = 0; i < 6; ++i) s += kNextMode; // the box: 1 -> 7
    s += "press V\nframes 1\nrelease V\nshot frame.png\nstats\n";
    return s;
}

// The share of the pixels the rendered document covers fully whose colour is within three
// levels of the frame's.
double agreement(const testpicture::Picture& svg, const testpicture::Picture& frame, int& covered) {
    int agree = 0;
    covered = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            if (svg.alpha(x, y) != 255) continue;
            ++covered;
            const uint32_t s = svg.at(x, y), f = frame.at(x, y);
            bool same = true;
            for (int shift = 0; shift <= 16; shift += 8)
                same = same && std::abs(int((s >> shift) & 0xFF) - int((f >> shift) & 0xFF)) <= 3;
            agree += same;
        }
    return covered ? double(agree) / covered : 0.0;
}

// Whether t at `at` holds a number with one decimal ("-12.5"); moves `at` past it.
bool readNumber(const std::string& t, size_t& at) {
    if (at < t.size() && t[at] == '-') ++at;
    const size_t digits = at;
    while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at]))) ++at;
    if (at == digits || at + 1 >= t.size() || t[at] != '.' ||
        !std::isdigit(static_cast<unsigned char>(t[at + 1])))
        return false;
    at += 2;
    return true;
}

// Whether a line is one polygon element as the writer forms it: 3 to 12 points "x,y" of one
// decimal each, a blank after any of them; when filled, the fill colour given again as the
// stroke.
bool isPolygonLine(const std::string& line, bool filled) {
    std::string head = "<polygon ";
    if (filled) {
        const std::string fill = "<polygon fill=\"#";
        if (line.compare(0, fill.size(), fill) != 0 || line.size() < fill.size() + 6) return false;
        const std::string colour = line.substr(fill.size(), 6);
        for (char c : colour)
            if (!std::isxdigit(static_cast<unsigned char>(c)) ||
                std::isupper(static_cast<unsigned char>(c)))
                return false;
        head = fill + colour + "\" stroke=\"#" + colour + "\" ";
    }
    head += "points=\"";
    if (line.compare(0, head.size(), head) != 0) return false;
    size_t at = head.size();
    int points = 0;
    while (at < line.size() && line[at] != '"') {
        if (!readNumber(line, at) || at >= line.size() || line[at++] != ',' ||
            !readNumber(line, at))
            return false;
        ++points;
        if (at < line.size() && line[at] == ' ') ++at;
    }
    return points >= 3 && points <= 12 && line.compare(at, std::string::npos, "\" />") == 0;
}

// The polygon elements of a part of the document, each on its own line; -1 when one of them
// is not formed as it should be.
int countPolygons(const std::string& text, bool filled) {
    int count = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        if (line.compare(0, 9, "<polygon ") == 0) {
            if (!isPolygonLine(line, filled)) return -1;
            ++count;
        }
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return count;
}

TEST(ExportEndToEnd, ShadowedBoxOnAGround) {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/config.txt", "scene.txt 320 240\n");
    testutil::writeFile(dir + "/scene.txt", kScene);
    testutil::writeFile(dir + "/ground.obj", kGroundObj);
    testutil::writeFile(dir + "/ground.mtl", kGroundMtl);
    testutil::writeFile(dir + "/box.obj", kBoxObj);
    testutil::writeFile(dir + "/box.mtl", kBoxMtl);
    const testutil::RunResult r = testutil::runScript(dir, script());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("mesh[0] ground.obj visible 1 mode 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mesh[1] box.obj visible 1 mode 7"), std::string::npos) << r.out;

    const std::string svgPath = dir + "/scene0000.svg";
    const std::string svg = testutil::readFile(svgPath);
    ASSERT_FALSE(svg.empty());

    // The document: header, the ground's group, the box's, the box's shadow group, footer.
    // The shadow fill is the shadow on the background: ((51 + 76) * (153, 178, 229)) >> 8.
    const std::string header =
        "<svg version=\"1.1\" id=\"svglayer\" xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" \r\n viewBox=\"0 0 320 240\" x=\"0px\" "
        "y=\"0px\" width=\"320px\" height=\"240px\" xml:space=\"preserve\">\r\n";
    ASSERT_EQ(svg.compare(0, header.size(), header), 0) << svg.substr(0, 300);
    const std::string groups = "<g id=\"ground\" stroke-width=\"1\" stroke-miterlimit=\"1\">\r\n";
    const size_t ground = svg.find(groups);
    const size_t box =
        svg.find("</g><g id=\"box\" stroke-width=\"1\" stroke-miterlimit=\"1\">\r\n");
    const size_t shadow =
        svg.find("</g><g id=\"box-shadow\" fill=\"#4b5871\" stroke=\"#4b5871\" stroke-width=\"1\" "
                 "stroke-miterlimit=\"1\">\r\n");
    ASSERT_EQ(ground, header.size());
    ASSERT_NE(box, std::string::npos) << svg;
    ASSERT_NE(shadow, std::string::npos) << svg;
    EXPECT_LT(box, shadow);
    EXPECT_EQ(svg.compare(svg.size() - 10, 10, "</g></svg>"), 0);

    // Every element of the mesh groups is a filled and stroked polygon in one colour, every
    // element of the shadow group a polygon of points only.
    const std::string groundPart = svg.substr(ground + groups.size(), box - ground - groups.size());
    const std::string boxPart = svg.substr(box, shadow - box);
    const std::string shadowPart = svg.substr(shadow);
    EXPECT_EQ(countPolygons(groundPart, true), 1); // the quad, not split by the frustum
    EXPECT_EQ(countPolygons(boxPart, true), 3);    // the three faces turned to the camera
    EXPECT_GE(countPolygons(shadowPart, false), 3);

    if (!testutil::haveTool("xmllint"))
        GTEST_SKIP() << "xmllint not installed (scripts/install-deps)";
    EXPECT_EQ(testutil::exitStatus("xmllint --noout '" + svgPath + "'"), 0);

    if (!testutil::haveTool("rsvg-convert")) GTEST_SKIP() << "rsvg-convert not installed";
    ASSERT_EQ(testutil::exitStatus("rsvg-convert -o '" + dir + "/svg.png' '" + svgPath + "'"), 0);
    // The same document without its shadow group: the meshes alone.
    std::string meshesOnly = svg.substr(0, shadow) + "</g></svg>";
    testutil::writeFile(dir + "/meshes.svg", meshesOnly);
    ASSERT_EQ(
        testutil::exitStatus("rsvg-convert -o '" + dir + "/meshes.png' '" + dir + "/meshes.svg'"),
        0);

    const testpicture::Picture frame = testpicture::readPicture(dir + "/frame.png");
    const testpicture::Picture whole = testpicture::readPicture(dir + "/svg.png", true);
    const testpicture::Picture meshes = testpicture::readPicture(dir + "/meshes.png", true);
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(whole.width, 320);
    ASSERT_EQ(whole.height, 240);
    int coveredWhole = 0, coveredMeshes = 0;
    const double a = agreement(whole, frame, coveredWhole);
    const double b = agreement(meshes, frame, coveredMeshes);
    std::printf("export agreement: %.1f %% of %d pixels the document covers fully; meshes alone "
                "%.1f %% of %d\n",
                100 * a, coveredWhole, 100 * b, coveredMeshes);
    // The meshes are the frame's own flat polygons: they differ only where the frame darkened
    // the ground under the shadow. The shadow polygons carry the shadow's colour on the
    // background, not on the ground, and are painted over the box where the box hides them
    // on screen.
    EXPECT_GT(b, 0.85);
    EXPECT_GT(a, 0.70);
}

} // namespace
