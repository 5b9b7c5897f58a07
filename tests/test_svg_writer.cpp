// test_svg_writer.cpp: export file names, group ids and the exact bytes of exported documents.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/file_io.h"
#include "platform/report.h"
#include "svg/svg_writer.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"

namespace {

std::string currentDir() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// Runs a test inside a fresh temporary folder and returns to the previous folder after it.
class SvgWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous = currentDir();
        dir = testutil::makeTempDir();
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // The folder as the process sees it, and in the form export paths are built on.
        here = currentDir();
        wd = makeWorkingDir();
        ASSERT_FALSE(wd.empty());
    }
    void TearDown() override {
        closeExportFile(testWriter);
        if (!previous.empty()) {
            EXPECT_EQ(chdir(previous.c_str()), 0);
        }
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir, ec);
    }

    // Opens the export file for path's scene and number, made anew (the writer never
    // replaces a file); the writer gets the state given.
    void startExport(SvgWriter& writer, const char* sceneName, int number, uint8_t state) {
        buildExportPath(writer, sceneName, number);
        std::remove(hostPath(exportPath(writer).c_str()).c_str());
        ASSERT_EQ(openExportFile(writer), 1) << exportPath(writer);
        writer.exportState = state;
    }

    std::string previous;
    std::string dir;
    std::string here;
    std::string wd;
};

const char kHeader640x480[] =
    "<svg version=\"1.1\" id=\"svglayer\" xmlns=\"http://www.w3.org/2000/svg\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" \r\n"
    " viewBox=\"0 0 640 480\" x=\"0px\" y=\"0px\" width=\"640px\" height=\"480px\" "
    "xml:space=\"preserve\">\r\n";

// The triangle (10.26, 3.74), (20.0, 3.0), (15.0, 9.96).
void setTriangle(SvgWriter& w) {
    w.pointCount = 3;
    w.pointX[0] = 10.26f;
    w.pointY[0] = 3.74f;
    w.pointX[1] = 20.0f;
    w.pointY[1] = 3.0f;
    w.pointX[2] = 15.0f;
    w.pointY[2] = 9.96f;
}

// The export file's name as the writer forms it, whole.
std::string nameOf(const char* sceneName, int number) {
    char name[4096];
    const size_t length = exportFileName(name, sizeof name, sceneName, number);
    EXPECT_EQ(length, std::strlen(name));
    return name;
}

TEST_F(SvgWriterTest, ExportPathIsWorkingDirSceneStemAndNumber) {
    struct Case {
        const char* sceneName;
        int number;
        const char* fileName;
    };
    const Case cases[] = {
        {"scene.txt", 0, "scene0000.svg"},
        {"scene.txt", 12, "scene0012.svg"},
        {"scene.txt", 9999, "scene9999.svg"},
        {"scene.txt", 12345, "scene12345.svg"},
        {"scene.txt", 1234567, "scene1234567.svg"},
        {"scenes\\room.txt", 1, "scenes\\room0001.svg"}, // a relative folder is kept
        // Only an extension is dropped: a name without one is kept whole.
        {"room", 5, "room0005.svg"},
        {"abc", 3, "abc0003.svg"},
        {"demo", 0, "demo0000.svg"},
        {"", 7, "0007.svg"},
        {"a.txt", 0, "a0000.svg"},
        {"city.scene", 2, "city0002.svg"},           // an extension of any length
        {"city.v2.txt", 2, "city.v20002.svg"},       // only the last one
        {".scene", 1, ".scene0001.svg"},             // a leading dot starts no extension
        {"maps.d\\room", 4, "maps.d\\room0004.svg"}, // a dot in a folder is no extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sceneName) + " " + std::to_string(c.number));
        EXPECT_EQ(nameOf(c.sceneName, c.number), c.fileName);
        EXPECT_EQ(buildExportPath(testWriter, c.sceneName, c.number), 1);
        EXPECT_EQ(exportPath(testWriter), wd + c.fileName);
    }
    // An absolute scene name exports beside the scene file, not below the working folder.
    EXPECT_EQ(buildExportPath(testWriter, "\\data\\scenes\\hall.txt", 3), 1);
    EXPECT_EQ(exportPath(testWriter), "\\data\\scenes\\hall0003.svg");
    EXPECT_EQ(nameOf("\\data\\scenes\\hall.txt", 3), "\\data\\scenes\\hall0003.svg");
}

// A small buffer takes what fits, as snprintf does, and the whole length is returned.
TEST(ExportFileName, FillsABufferAsFarAsItGoes) {
    const struct {
        size_t size;
        const char* text;
    } cases[] = {{14, "scene0012.svg"}, {13, "scene0012.sv"}, {8, "scene00"}, {1, ""}};
    for (const auto& c : cases) {
        char out[32];
        std::memset(out, 'z', sizeof out);
        EXPECT_EQ(exportFileName(out, c.size, "scene.txt", 12), 13u) << c.size;
        EXPECT_STREQ(out, c.text) << c.size;
    }
    EXPECT_EQ(exportFileName(nullptr, 0, "scene.txt", 12), 13u);
    EXPECT_EQ(exportFileName(nullptr, 0, nullptr, 12345), 9u); // "12345.svg"
}

TEST_F(SvgWriterTest, ExportLandsInTheWorkingDirAndInTheSceneFolder) {
    SvgWriter w;
    startExport(w, "scene.txt", 12, 1);
    closeExportFile(w);
    EXPECT_TRUE(testutil::fileExists(here + "/scene0012.svg"));

    ASSERT_EQ(mkdir("scenes", 0755), 0);
    startExport(w, "scenes\\room.txt", 4, 1);
    closeExportFile(w);
    EXPECT_TRUE(testutil::fileExists(here + "/scenes/room0004.svg"));
    EXPECT_FALSE(testutil::fileExists(here + "/scenes\\room0004.svg"));
}

TEST_F(SvgWriterTest, UnknownWorkingDirLeavesThePathAsItWas) {
    buildExportPath(testWriter, "scene.txt", 2);
    const std::string before = exportPath(testWriter);
    ASSERT_EQ(mkdir("gone", 0755), 0);
    ASSERT_EQ(chdir("gone"), 0);
    ASSERT_EQ(rmdir((here + "/gone").c_str()), 0);
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) != nullptr) GTEST_SKIP() << "a removed folder still has a path";
    buildExportPath(testWriter, "other.txt", 9);
    EXPECT_EQ(exportPath(testWriter), before);
}

TEST_F(SvgWriterTest, InitSetsStateFlagsSceneNameAndFirstPath) {
    SvgWriter w;
    w.exportState = 3;
    w.frontFaces = 0;
    w.twoSided = 1;
    initSvgWriter(w, "scene.txt");
    EXPECT_EQ(w.exportState, 0);
    EXPECT_EQ(w.frontFaces, 1);
    EXPECT_EQ(w.twoSided, 0);
    EXPECT_EQ(w.sceneName, "scene.txt");
    EXPECT_EQ(exportPath(w), wd + "scene0000.svg");

    // A long scene name is kept whole, and so is the path built on it.
    const std::string longName(200, 'n');
    initSvgWriter(w, (longName + ".txt").c_str());
    EXPECT_EQ(w.sceneName, longName + ".txt");
    EXPECT_EQ(exportPath(w), wd + longName + "0000.svg");
}

TEST_F(SvgWriterTest, HeaderFor640x480) {
    SvgWriter w;
    startExport(w, "scene.txt", 0, 1);
    writeSvgHeader(w, 640, 480);
    closeExportFile(w);
    EXPECT_EQ(testutil::readFile(here + "/scene0000.svg"), kHeader640x480);
}

TEST_F(SvgWriterTest, PolygonElements) {
    struct Case {
        const char* name;
        uint8_t state;
        int withFill;
        int withStroke;
        uint32_t colour;
        const char* expected;
    };
    const Case cases[] = {
        {"filled and stroked", 1, 1, 1, 0xFFA0B0C0u,
         "<polygon fill=\"#a0b0c0\" stroke=\"#a0b0c0\" points=\"10.3,3.7 20.0,3.0 15.0,10.0\" "
         "/>\r\n"},
        {"wire-frame form", 3, 1, 1, 0xFFA0B0C0u,
         "<polygon fill=\"#a0b0c0\" points=\"10.3,3.7 20.0,3.0 15.0,10.0\" />\r\n"},
        {"fill without stroke", 1, 1, 0, 0xFFA0B0C0u,
         "<polygon fill=\"#a0b0c0\" points=\"10.3,3.7 20.0,3.0 15.0,10.0\" />\r\n"},
        {"shadow", 1, 0, 0, 0xFFA0B0C0u, "<polygon points=\"10.3,3.7 20.0,3.0 15.0,10.0\" />\r\n"},
        {"shadow, wire-frame form", 3, 0, 0, 0xFFA0B0C0u,
         "<polygon points=\"10.3,3.7 20.0,3.0 15.0,10.0\" />\r\n"},
        {"orange", 1, 1, 1, 0xFFFF8000u,
         "<polygon fill=\"#ff8000\" stroke=\"#ff8000\" points=\"10.3,3.7 20.0,3.0 15.0,10.0\" "
         "/>\r\n"},
        {"black", 1, 1, 1, 0u,
         "<polygon fill=\"#000000\" stroke=\"#000000\" points=\"10.3,3.7 20.0,3.0 15.0,10.0\" "
         "/>\r\n"},
        {"small value keeps six digits", 1, 1, 1, 0x12u,
         "<polygon fill=\"#000012\" stroke=\"#000012\" points=\"10.3,3.7 20.0,3.0 15.0,10.0\" "
         "/>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SvgWriter w;
        startExport(w, "poly.txt", 0, c.state);
        setTriangle(w);
        w.colour = c.colour;
        writePolygon(w, c.withFill, c.withStroke);
        closeExportFile(w);
        EXPECT_EQ(testutil::readFile(here + "/poly0000.svg"), c.expected);
    }
}

TEST_F(SvgWriterTest, CoordinatesRoundToOneDecimalFromTheExactFloat) {
    // Each value's exact binary form decides: 10.25 and 0.25 are exact ties and round to
    // the even digit, 0.35f lies just below 0.35, 0.05f just above 0.05.
    struct Case {
        float x, y;
        const char* text;
    };
    const Case cases[] = {
        {10.25f, 0.25f, "10.2,0.2"},        {0.75f, -12.5f, "0.8,-12.5"},
        {0.35f, 0.05f, "0.3,0.1"},          {-0.04f, 0.0f, "-0.0,0.0"},
        {1023.96f, 639.0f, "1024.0,639.0"}, {-3.26f, 1e6f, "-3.3,1000000.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SvgWriter w;
        startExport(w, "round.txt", 0, 1);
        w.pointCount = 1;
        w.pointX[0] = c.x;
        w.pointY[0] = c.y;
        writePolygon(w, 0, 0);
        closeExportFile(w);
        EXPECT_EQ(testutil::readFile(here + "/round0000.svg"),
                  std::string("<polygon points=\"") + c.text + "\" />\r\n");
    }
}

TEST_F(SvgWriterTest, PolygonOfTwelvePointsAndNoMore) {
    SvgWriter w;
    startExport(w, "twelve.txt", 0, 1);
    for (int i = 0; i < 12; ++i) {
        w.pointX[i] = static_cast<float>(i);
        w.pointY[i] = static_cast<float>(i) + 0.5f;
    }
    const char* points = "0.0,0.5 1.0,1.5 2.0,2.5 3.0,3.5 4.0,4.5 5.0,5.5 6.0,6.5 7.0,7.5 "
                         "8.0,8.5 9.0,9.5 10.0,10.5 11.0,11.5";
    w.pointCount = 12;
    writePolygon(w, 0, 0);
    // A count beyond the twelve slots of the vertex arrays writes the twelve there are.
    w.pointCount = 40;
    writePolygon(w, 0, 0);
    // A negative count writes an element without points.
    w.pointCount = -1;
    writePolygon(w, 0, 0);
    closeExportFile(w);
    const std::string line = std::string("<polygon points=\"") + points + "\" />\r\n";
    EXPECT_EQ(testutil::readFile(here + "/twelve0000.svg"),
              line + line + "<polygon points=\"\" />\r\n");
}

TEST_F(SvgWriterTest, GroupIdsFromFileNames) {
    struct Case {
        const char* fileName;
        int isMs3d;
        const char* id;
    };
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD.obj";
    const Case cases[] = {
        {"ship.obj", 0, "ship"},
        {"walker.ms3d", 1, "walker"},
        {"walker.ms3d", 0, "walker."},
        {"models\\ship.obj", 0, "models\\ship"},
        {"a.obj", 0, "a"},
        {"x.ms3d", 1, "x"},
        {".obj", 0, ""}, // exactly the extension: nothing left
        {"abc", 0, ""},  // fewer characters than the extension
        {"ms3d", 1, ""},
        {"", 0, ""},
        {"longname~1.obj", 0, "long"}, // the copy ends at '~'
        {"ab~1.obj", 0, ""},
        {"dir\\tab\tname.obj", 0, "dir"}, // ends at a control character
        {"models\xc3\xa9.obj", 0, "mo"},  // ends at a code above 127
        {"a\x7f"
         "b.obj",
         0,
         "a\x7f"
         "b"},                                              // 127 is still copied
        {forty.c_str(), 0, "abcdefghijklmnopqrstuvwxyz01"}, // 32 characters, less four
        {forty.c_str(), 1, "abcdefghijklmnopqrstuvwxyz0"},
        // Other formats lose their whole extension, of any length, or nothing without one.
        {"simple_skin.gltf", kOtherFormat, "simple_skin"},
        {"box.x", kOtherFormat, "box"},
        {"duck.dae", kOtherFormat, "duck"},
        {"scan.v2.ply", kOtherFormat, "scan.v2"},
        {"duck", kOtherFormat, "duck"},
        {".hidden", kOtherFormat, ".hidden"},
        {"models\\scan", kOtherFormat, "models\\scan"},
    };
    testWriter.exportState = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        std::memset(testWriter.groupId, 'z', sizeof testWriter.groupId);
        setGroupId(testWriter, c.fileName, c.isMs3d);
        EXPECT_STREQ(testWriter.groupId, c.id);
    }
}

struct DocumentCase {
    const char* name;
    const char* numericLocale; // nullptr: leave the locale as it is
    uint8_t state;
    const char* expected;
};

void PrintTo(const DocumentCase& c, std::ostream* os) {
    *os << c.name;
}

// Machines often carry no German locale; glibc's localedef can make one in a folder of the
// test's own, found through LOCPATH.
bool buildLocale(const char* name) {
    const std::string dir = testutil::makeTempDir();
    const std::string cmd =
        "localedef -i de_DE -f UTF-8 '" + dir + "/" + name + "' >/dev/null 2>&1";
    if (dir.empty() || std::system(cmd.c_str()) != 0) return false;
    setenv("LOCPATH", dir.c_str(), 1);
    return setlocale(LC_NUMERIC, name) != nullptr;
}

class SvgDocumentTest : public SvgWriterTest, public ::testing::WithParamInterface<DocumentCase> {};

// walker.ms3d in mode 8: its group with one polygon, then its shadow group with one shadow.
TEST_P(SvgDocumentTest, WalkerInModeEight) {
    const DocumentCase& c = GetParam();
    if (c.numericLocale) {
        if (!setlocale(LC_NUMERIC, c.numericLocale) && !buildLocale(c.numericLocale))
            GTEST_SKIP() << c.numericLocale;
        ASSERT_STREQ(localeconv()->decimal_point, ",");
    }
    SvgWriter& w = testWriter;
    startExport(w, "walk.txt", 3, c.state);
    writeSvgHeader(w, 640, 480);
    setGroupId(testWriter, "walker.ms3d", 1);
    w.colour = 0xFF405060u; // the mesh's shadow fill
    openMeshGroup(w);
    setTriangle(w);
    w.colour = 0xFFA0B0C0u;
    writePolygon(w, 1, 1);
    endGroup(w);
    w.colour = 0xFF405060u;
    openShadowGroup(w);
    w.pointCount = 4;
    const float xs[4] = {1.04f, 100.0f, 99.95f, -2.5f};
    const float ys[4] = {2.0f, 2.06f, 50.5f, 48.25f};
    for (int i = 0; i < 4; ++i) {
        w.pointX[i] = xs[i];
        w.pointY[i] = ys[i];
    }
    writePolygon(w, 0, 0);
    endGroup(w);
    writeSvgFooter(w);
    closeExportFile(w);
    if (c.numericLocale) setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(w.exportState, 0);
    EXPECT_EQ(testutil::readFile(here + "/walk0003.svg"), std::string(kHeader640x480) + c.expected);
}

// 99.95f is 99.949997..., 48.25 an exact tie that rounds to the even digit.
const char kStrokedBody[] =
    "<g id=\"walker\" stroke-width=\"1\" stroke-miterlimit=\"1\">\r\n"
    "<polygon fill=\"#a0b0c0\" stroke=\"#a0b0c0\" points=\"10.3,3.7 20.0,3.0 15.0,10.0\" />\r\n"
    "</g><g id=\"walker-shadow\" fill=\"#405060\" stroke=\"#405060\" stroke-width=\"1\" "
    "stroke-miterlimit=\"1\">\r\n"
    "<polygon points=\"1.0,2.0 100.0,2.1 99.9,50.5 -2.5,48.2\" />\r\n"
    "</g></svg>";
const char kWireframeBody[] =
    "<g id=\"walker\" stroke=\"#405060\" stroke-width=\"1\" stroke-miterlimit=\"1\">\r\n"
    "<polygon fill=\"#a0b0c0\" points=\"10.3,3.7 20.0,3.0 15.0,10.0\" />\r\n"
    "</g><g id=\"walker-shadow\" fill=\"#405060\" stroke=\"#405060\" stroke-width=\"1\" "
    "stroke-miterlimit=\"1\">\r\n"
    "<polygon points=\"1.0,2.0 100.0,2.1 99.9,50.5 -2.5,48.2\" />\r\n"
    "</g></svg>";

INSTANTIATE_TEST_SUITE_P(
    Documents, SvgDocumentTest,
    ::testing::Values(DocumentCase{"stroked", nullptr, 1, kStrokedBody},
                      DocumentCase{"wireframe", nullptr, 3, kWireframeBody},
                      DocumentCase{"strokedGerman", "de_DE.UTF-8", 1, kStrokedBody},
                      DocumentCase{"wireframeGerman", "de_DE.UTF-8", 3, kWireframeBody}),
    [](const ::testing::TestParamInfo<DocumentCase>& info) { return info.param.name; });

TEST_F(SvgWriterTest, NothingIsWrittenWithoutAnExport) {
    SvgWriter w;
    startExport(w, "quiet.txt", 0, 1);
    w.exportState = 0; // file open, but this writer has no export under way
    writeSvgHeader(w, 640, 480);
    setGroupId(testWriter, "ship.obj", 0);
    openMeshGroup(w);
    setTriangle(w);
    writePolygon(w, 1, 1);
    endGroup(w);
    openShadowGroup(w);
    writeSvgFooter(w);
    finishExport(w);
    EXPECT_STREQ(testWriter.groupId, "ship"); // the id is set all the same
    w.exportState = 1;
    closeExportFile(w);
    EXPECT_EQ(w.exportState, 0);
    EXPECT_EQ(testutil::readFile(here + "/quiet0000.svg"), "");
}

TEST_F(SvgWriterTest, StateWithoutAFileIsHarmless) {
    SvgWriter w;
    closeExportFile(w);
    EXPECT_EQ(w.exportState, 0);
    w.exportState = 1;
    setTriangle(w);
    writeSvgHeader(w, 640, 480);
    openMeshGroup(w);
    writePolygon(w, 1, 1);
    openShadowGroup(w);
    endGroup(w);
    finishExport(w);
    EXPECT_EQ(w.exportState, 0);
}

// True when a file can be created in folder (a privileged user ignores the mode bits).
bool canCreateIn(const std::string& folder) {
    const std::string probe = folder + "/qmvector-probe";
    FILE* f = fopen(probe.c_str(), "wb");
    if (!f) return false;
    fclose(f);
    remove(probe.c_str());
    return true;
}

TEST_F(SvgWriterTest, ExportIntoMissingFolderFails) {
    SvgWriter w;
    // A scene in a folder that does not exist: no folder is created.
    buildExportPath(w, "missing\\scene.txt", 0);
    w.exportState = static_cast<uint8_t>(openExportFile(w));
    EXPECT_EQ(w.exportState, 0);
    writeSvgHeader(w, 640, 480);
    writeSvgFooter(w);
    closeExportFile(w);
    EXPECT_FALSE(testutil::fileExists(here + "/missing"));
}

TEST_F(SvgWriterTest, ExportIntoReadOnlyFolderFails) {
    ASSERT_EQ(mkdir("locked", 0555), 0);
    std::string folder = here + "/locked";
    // Even a privileged user cannot create files among the kernel's process entries.
    if (canCreateIn(folder)) folder = "/proc";
    if (!testutil::fileExists(folder) || canCreateIn(folder))
        GTEST_SKIP() << "no folder here is read-only for this user";
    ASSERT_EQ(chdir(folder.c_str()), 0);
    SvgWriter w;
    buildExportPath(w, "scene.txt", 0);
    w.exportState = static_cast<uint8_t>(openExportFile(w));
    EXPECT_EQ(w.exportState, 0);
    writeSvgHeader(w, 640, 480);
    closeExportFile(w);
    EXPECT_FALSE(testutil::fileExists(folder + "/scene0000.svg"));
}

TEST_F(SvgWriterTest, ExportNeverReplacesAnExistingFile) {
    const std::string earlier(5000, 'x');
    testutil::writeFile(here + "/again0001.svg", earlier);
    SvgWriter w;
    buildExportPath(w, "again.txt", 1);
    EXPECT_EQ(openExportFile(w), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(testutil::readFile(here + "/again0001.svg"), earlier);

    // The next free number is taken: 1 and 2 exist (2 even as a dangling link), 3 is free.
    ASSERT_EQ(symlink((here + "/nowhere").c_str(), (here + "/again0002.svg").c_str()), 0);
    int number = 1;
    ASSERT_EQ(openNextExportFile(w, "again.txt", number), 1);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(exportPath(w), wd + "again0003.svg");
    w.exportState = 1;
    writeSvgHeader(w, 640, 480);
    finishExport(w);
    EXPECT_EQ(w.exportState, 0);
    EXPECT_EQ(testutil::readFile(here + "/again0003.svg"), std::string(kHeader640x480) + "</svg>");
    EXPECT_EQ(testutil::readFile(here + "/again0001.svg"), earlier);
    EXPECT_FALSE(testutil::fileExists(here + "/nowhere"));
    // A second finish after the close writes nothing more.
    finishExport(w);
    EXPECT_EQ(testutil::readFile(here + "/again0003.svg"), std::string(kHeader640x480) + "</svg>");

    // A free number is used as it is.
    number = 7;
    ASSERT_EQ(openNextExportFile(w, "again.txt", number), 1);
    EXPECT_EQ(number, 7);
    closeExportFile(w);
    EXPECT_TRUE(testutil::fileExists(here + "/again0007.svg"));
}

// A failure other than a taken name stops at its number, with one line on standard error.
TEST_F(SvgWriterTest, AnExportThatCannotBeCreatedIsReported) {
    FILE* messages = std::tmpfile();
    ASSERT_NE(messages, nullptr);
    setReportStream(messages);
    int number = 4;
    EXPECT_EQ(openNextExportFile(testWriter, "missing\\scene.txt", number), 0);
    setReportStream(nullptr);
    EXPECT_EQ(number, 4);
    std::rewind(messages);
    char line[4096] = {};
    ASSERT_NE(std::fgets(line, sizeof line, messages), nullptr);
    std::fclose(messages);
    EXPECT_EQ(std::string(line), "qmvector: " + here +
                                     "/missing/scene0004.svg: No such file or "
                                     "directory (no export)\n");
}

TEST_F(SvgWriterTest, LongPathNamesTheRightFile) {
    const std::string part(60, 'd');
    std::string hostDir = here;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(mkdir(part.c_str(), 0755), 0);
        ASSERT_EQ(chdir(part.c_str()), 0);
        hostDir += "/" + part;
    }
    ASSERT_GT(hostDir.size(), 300u);
    SvgWriter w;
    buildExportPath(w, "scene.txt", 42);
    EXPECT_GT(exportPath(w).size(), 255u);
    EXPECT_EQ(exportPath(w), makeWorkingDir() + "scene0042.svg");

    w.exportState = static_cast<uint8_t>(openExportFile(w));
    ASSERT_EQ(w.exportState, 1);
    writeSvgHeader(w, 640, 480);
    finishExport(w);
    EXPECT_EQ(testutil::readFile(hostDir + "/scene0042.svg"),
              std::string(kHeader640x480) + "</svg>");
}

} // namespace
