// test_vector_page.cpp: the exact drawing as a PDF, EPS or PostScript page: vectors (no
// picture inside), a page of the frame's size in points, the same shapes and colours as the
// SVG, and what qmvector-render does with such a name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/vector_page.h"
#include "exact_fixtures.h"
#include "picture.h"
#include "test_util.h"

namespace {

bool havePoppler() {
    return std::system(
               "command -v pdftoppm >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") == 0;
}

std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
    pclose(p);
    return out;
}

} // namespace

// A white page with a red square of 40 x 40 from (20, 10) and, in a group's blue, a triangle
// drawn with relative and horizontal moves: (100, 100), (140, 100), (100, 140).
TEST(VectorPage, ShapesKeepTheirPlacesAndColours) {
    if (!havePoppler()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const std::string svg =
        "<svg><g id=\"background\"><rect fill=\"#ffffff\" width=\"320\" height=\"240\" /></g>"
        "<g id=\"m\"><path fill=\"#ff0000\" d=\"M20 10h40v40H20z\"/></g>"
        "<g id=\"s\" fill=\"#0000ff\"><path d=\"M100 100l40 0-40 40z\"/></g></svg>";
    std::string pdf, reason;
    ASSERT_EQ(writeVectorPage(svg, 320, 240, kPagePdf, pdf, reason), 1) << reason;
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/page.pdf", pdf);
    EXPECT_NE(commandOutput("pdfinfo '" + dir + "/page.pdf'").find("320 x 240 pts"),
              std::string::npos);
    // At 72 dots an inch a point is a pixel.
    ASSERT_EQ(
        std::system(
            ("pdftoppm -r 72 -png -singlefile '" + dir + "/page.pdf' '" + dir + "/page'").c_str()),
        0);
    const testpicture::Picture page = testpicture::readPicture(dir + "/page.png");
    ASSERT_EQ(page.width, 320);
    ASSERT_EQ(page.height, 240);
    struct Case {
        int x, y;
        uint32_t colour;
    } cases[] = {
        {40, 30, 0xff0000},   // inside the square
        {10, 30, 0xffffff},   // left of it
        {110, 110, 0x0000ff}, // inside the triangle, near its right angle
        {135, 135, 0xffffff}, // beyond its long side (x + y > 240)
    };
    for (const Case& c : cases) EXPECT_EQ(page.at(c.x, c.y), c.colour) << c.x << "," << c.y;

    // An EPS page bounds the frame; a curve is nothing the exact form writes.
    std::string eps;
    ASSERT_EQ(writeVectorPage(svg, 320, 240, kPageEps, eps, reason), 1) << reason;
    EXPECT_EQ(eps.compare(0, 23, "%!PS-Adobe-3.0 EPSF-3.0"), 0);
    EXPECT_NE(eps.find("%%BoundingBox: 0 0 320 240"), std::string::npos);
    EXPECT_EQ(writeVectorPage("<path fill=\"#000000\" d=\"M0 0C1 1 2 2 3 3z\"/>", 320, 240,
                              kPagePdf, pdf, reason),
              0);
}

TEST(VectorPage, TheProgramWritesTheExactDrawingAsAPage) {
    if (!havePoppler()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const std::string dir = testutil::makeTempDir();
    const std::string model = QMV_SOURCE_DIR "/examples/demo/models/house.obj";
    const testutil::RunResult r =
        testutil::runRender(dir, {model, "-s", "400x300", "-o", "house.pdf", "--png", "frame.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Vectors: no picture inside the page.
    const std::string images = commandOutput("pdfimages -list '" + dir + "/house.pdf'");
    EXPECT_EQ(images.find("image"), std::string::npos) << images;
    ASSERT_EQ(
        std::system(
            ("pdftoppm -r 72 -png -singlefile '" + dir + "/house.pdf' '" + dir + "/page'").c_str()),
        0);
    // The page agrees with the frame as the SVG of the same frame does, drawn by rsvg.
    ASSERT_EQ(testutil::runRender(dir, {model, "-s", "400x300", "-o", "house.svg"}).status, 0);
    ASSERT_EQ(
        std::system(("rsvg-convert '" + dir + "/house.svg' -o '" + dir + "/svg.png'").c_str()), 0);
    const testpicture::Picture frame = testpicture::readPicture(dir + "/frame.png");
    const double page = exactfixture::agreement(testpicture::readPicture(dir + "/page.png"), frame);
    const double drawing =
        exactfixture::agreement(testpicture::readPicture(dir + "/svg.png"), frame);
    EXPECT_GE(page, 0.99);
    EXPECT_GE(page, drawing - 0.0005) << "the SVG agrees on " << drawing;
    // A page holds the exact drawing only.
    const testutil::RunResult painter =
        testutil::runRender(dir, {model, "--painter", "-o", "p.pdf"});
    EXPECT_EQ(painter.status, 2);
    EXPECT_NE(painter.err.find("leave out --painter"), std::string::npos) << painter.err;
    const testutil::RunResult eps = testutil::runRender(dir, {model, "-o", "house.EPS"});
    ASSERT_EQ(eps.status, 0) << eps.err;
    EXPECT_EQ(testutil::readFile(dir + "/house.EPS").compare(0, 23, "%!PS-Adobe-3.0 EPSF-3.0"), 0);
}
