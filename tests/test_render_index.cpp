// test_render_index.cpp: qmvector-render --each --index: the batch's page lists every model
// with its name, folder and faces, links only files that exist, and lists a model that failed
// with its message; its text and links are safe for any name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/render_index.h"
#include "test_util.h"

namespace {

TEST(RenderIndex, NamesAreSafeInTheTextAndTheLinks) {
    struct Case {
        const char* name;
        const char* html;
        const char* url;
    };
    const Case cases[] = {
        {"house.svg", "house.svg", "house.svg"},
        {"a b&c.svg", "a b&amp;c.svg", "a%20b%26c.svg"},
        {"<x>\"'.svg", "&lt;x&gt;&quot;&#39;.svg", "%3Cx%3E%22%27.svg"},
        // A name that would read as a scheme stays a file's name.
        {"javascript:x.svg", "javascript:x.svg", "javascript%3Ax.svg"},
        {"d\xc3\xa9j\xc3\xa0.svg", "d\xc3\xa9j\xc3\xa0.svg", "d%C3%A9j%C3%A0.svg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(htmlText(c.name), c.html) << c.name;
        EXPECT_EQ(urlPath(c.name), c.url) << c.name;
    }
}

// The values of every attribute name="..." of the page, %XX undone.
std::vector<std::string> links(const std::string& page, const std::string& name) {
    std::vector<std::string> out;
    const std::string open = " " + name + "=\"";
    for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at)) {
        at += open.size();
        const std::string value = page.substr(at, page.find('"', at) - at);
        std::string plain;
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '%' && i + 2 < value.size()) {
                plain +=
                    static_cast<char>(std::strtol(value.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            } else {
                plain += value[i];
            }
        }
        out.push_back(plain);
    }
    return out;
}

TEST(RenderIndex, BatchPageListsEveryModelAndLinksItsFile) {
    // Four models that draw (the demo's house, tree and crate and a square of two triangles
    // whose name needs escaping) and one without faces, which fails. The face counts are the
    // f lines of each file: house 334, tree 96, crate 6, the square 2.
    const std::string dir = testutil::makeTempDir();
    const std::string models = QMV_SOURCE_DIR "/examples/demo/models/";
    const std::string square = dir + "/a & b.obj", empty = dir + "/empty.obj";
    testutil::writeFile(square, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\n");
    testutil::writeFile(empty, "v 0 0 0\nv 1 0 0\n");
    std::filesystem::create_directory(dir + "/out");
    const testutil::RunResult r = testutil::runRender(
        dir, {"--each", "--index", models + "house.obj", models + "tree.obj", square,
              models + "crate.obj", empty, "-o", "out/", "--png", "out", "-s", "400x300"});
    EXPECT_EQ(r.status, 1) << r.err; // the empty model's run failed
    const std::string page = testutil::readFile(dir + "/out/index.html");
    ASSERT_FALSE(page.empty());
    struct Shown {
        const char* name;
        const char* faces;
    };
    for (const Shown& s : {Shown{"house.obj", "334 faces"}, Shown{"tree.obj", "96 faces"},
                           Shown{"a &amp; b.obj", "2 faces"}, Shown{"crate.obj", "6 faces"}}) {
        EXPECT_NE(page.find(std::string("<div class=\"name\">") + s.name + "</div>"),
                  std::string::npos)
            << s.name;
        EXPECT_NE(page.find(std::string("<div class=\"faces\">") + s.faces), std::string::npos)
            << s.faces;
    }
    // The models' folders are shown.
    EXPECT_NE(page.find("<div class=\"folder\">" + models + "</div>"), std::string::npos);
    // Four drawings; the failed model has none, only its message, the one line its run said.
    EXPECT_EQ(links(page, "src").size(), 4u);
    EXPECT_NE(page.find("<div class=\"name\">empty.obj</div>"), std::string::npos);
    const size_t said = r.err.find("empty.obj");
    ASSERT_NE(said, std::string::npos) << r.err;
    std::string line = r.err.substr(r.err.rfind('\n', said) + 1);
    line = line.substr(0, line.find('\n'));
    EXPECT_NE(page.find("<div class=\"failure\">" + htmlText(line) + "</div>"), std::string::npos)
        << line << "\n"
        << page;
    // Every link names a file beside the page: the drawings and the PNG pictures.
    std::vector<std::string> named = links(page, "href");
    EXPECT_EQ(named.size(), 4u * 3u); // the picture's link, the SVG's and the PNG's
    for (const std::string& s : links(page, "src")) named.push_back(s);
    for (const std::string& link : named)
        EXPECT_TRUE(testutil::fileExists(dir + "/out/" + link)) << link;
    // Nothing fetched from elsewhere, no script.
    EXPECT_EQ(page.find("http"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("url("), std::string::npos);
    // Only with --each.
    const testutil::RunResult alone = testutil::runRender(dir, {"--index", models + "crate.obj"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("option --index needs --each"), std::string::npos);
}

} // namespace
