// Whole runs of qmvector-script with files a user can get wrong: each gives its one line on
// standard error, naming the file as the system sees it and what is wrong, and the rest of
// the scene still loads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "bmp_builder.h"
#include "ms3d_builder.h"
#include "test_util.h"

namespace {

const char* kTriangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// A folder with config.txt naming scene.txt, and a mesh that loads.
std::string viewerFolder() {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/config.txt", "scene.txt 320 240\n");
    testutil::writeFile(dir + "/good.obj", kTriangleObj);
    return dir;
}

// Replaces every DIR in text by the folder of the run.
std::string inDir(std::string text, const std::string& dir) {
    for (size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at))
        text.replace(at, 3, dir), at += dir.size();
    return text;
}

// A JFIF-less JPEG start: SOI, then an APP1 segment named Exif, as cameras write.
std::string exifJpegStart() {
    return std::string("\xFF\xD8\xFF\xE1\x00\x10"
                       "Exif\0\0",
                       12) +
           std::string(64, '\0');
}

// An MS3D file whose header claims 5,000 triangles while the bytes left hold 1,024 of them
// and 10 bytes more: 1,024 whole records of 70 bytes fit.
std::string truncatedMs3d() {
    ms3dtest::Model m = ms3dtest::triangleModel();
    m.triangles.resize(1024);
    ms3dtest::Layout at;
    std::string bytes = ms3dtest::build(m, &at);
    ms3dtest::putU16(bytes, at.triangleCount, 5000);
    return bytes.substr(0, at.firstTriangle + 1024 * 70 + 10);
}

struct Case {
    const char* what;
    const char* object; // the m line's file name of the second object
    std::vector<std::pair<std::string, std::string>> files; // name, bytes ("/" a folder)
    const char* err;     // standard error, DIR standing for the folder
    bool loads;          // whether the second object loads
    const char* outPart; // a line standard output must hold, or "" (DIR as above)
};

TEST(FileProblems, EachFailureGivesOneLineAndTheRestLoads) {
    const std::string mtl = "mtllib box.mtl\nusemtl m\n";
    const std::string withMap = "newmtl m\nKd 1 1 1\nmap_Kd ";
    std::string badIndex;
    {
        ms3dtest::Model m = ms3dtest::triangleModel();
        m.triangles.resize(2);
        m.triangles[1].vertices[2] = 7; // three vertices: 0, 1, 2
        badIndex = ms3dtest::build(m);
    }
    std::string version3;
    {
        ms3dtest::Model m = ms3dtest::triangleModel();
        m.version = 3;
        version3 = ms3dtest::build(m);
    }
    // 4 x 4 pixels of 24 bits: rows of 12 bytes, 48 after the 54-byte headers, so the rows
    // end at byte 102; the file is cut to 70 bytes.
    const std::string shortBmp = bmptest::solidBmp(4, 4, 0x123456).substr(0, 70);
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, '\0');
    const Case cases[] = {
        {"a mesh file that is not there",
         "models/gone.obj",
         {},
         "qmvector: models/gone.obj: No such file or directory\n",
         false,
         ""},
        {"a folder in a mesh file's place",
         "crate.obj",
         {{"crate.obj", "/"}},
         "qmvector: crate.obj: Is a directory\n",
         false,
         ""},
        {"a name neither reader takes",
         "notes.txt",
         {{"notes.txt", kTriangleObj}},
         "qmvector: notes.txt: not a mesh file name: no reader takes .txt files\n",
         false,
         ""},
        {"no MilkShape file",
         "fake.ms3d",
         {{"fake.ms3d", "hello, world\n"}},
         "qmvector: fake.ms3d: not a MilkShape 3D file\n",
         false,
         ""},
        {"another MilkShape version",
         "old.ms3d",
         {{"old.ms3d", version3}},
         "qmvector: old.ms3d: MilkShape 3D version 3: only version 4 is read\n",
         false,
         ""},
        {"a MilkShape file cut short",
         "cut.ms3d",
         {{"cut.ms3d", truncatedMs3d()}},
         "qmvector: cut.ms3d: truncated after 1,024 of 5,000 triangles\n",
         false,
         ""},
        {"a triangle naming a vertex that is not there",
         "bad.ms3d",
         {{"bad.ms3d", badIndex}},
         "qmvector: bad.ms3d: 1 triangle skipped, naming what the file does not hold (the "
         "first names vertex 7 of a list of 3)\n",
         true,
         "mesh[1] bad.ms3d visible 1 mode 1 vertices 3 faces 1 "},
        {"an OBJ face naming a vertex that is not there",
         "box.obj",
         {{"box.obj", std::string(kTriangleObj) + "f 1 2 7\n"}},
         "qmvector: box.obj: 1 face skipped, naming what the file does not hold (the first "
         "names vertex 7 of a list of 3)\n",
         true,
         "mesh[1] box.obj visible 1 mode 1 vertices 3 faces 1 "},
        {"an OBJ without vertices",
         "empty.obj",
         {{"empty.obj", "# nothing\n"}},
         "qmvector: empty.obj: no vertex (v) lines: nothing to draw\n",
         true,
         ""},
        {"a material library that is not there",
         "box.obj",
         {{"box.obj", mtl + kTriangleObj}},
         "qmvector: DIR/box.mtl: No such file or directory (the Default material is used)\n",
         true,
         ""},
        {"a material library without materials",
         "box.obj",
         {{"box.obj", mtl + kTriangleObj}, {"box.mtl", "Kd 1 0 0\n"}},
         "qmvector: DIR/box.mtl: no newmtl line (the Default material is used)\n",
         true,
         ""},
        {"a texture that is not there",
         "box.obj",
         {{"box.obj", mtl + kTriangleObj}, {"box.mtl", withMap + "wood.bmp\n"}},
         "qmvector: DIR/wood.bmp: No such file or directory (drawn grey)\n",
         true,
         // Standard output keeps its line as it always was, in the viewer's own path form.
         "file: DIR\\wood.bmp does not exist\n"},
        {"a folder in a texture's place",
         "box.obj",
         {{"box.obj", mtl + kTriangleObj}, {"box.mtl", withMap + "wood.bmp\n"}, {"wood.bmp", "/"}},
         "qmvector: DIR/wood.bmp: Is a directory (drawn grey)\n",
         true,
         ""},
        {"a PNG renamed .bmp",
         "box.obj",
         {{"box.obj", mtl + kTriangleObj}, {"box.mtl", withMap + "wood.bmp\n"}, {"wood.bmp", png}},
         "qmvector: DIR/wood.bmp: PNG data in a .bmp file: the name picks the decoder "
         "(drawn grey)\n",
         true,
         ""},
        // The extension is compared whole: "f" is not one of TIFF's own ("tif", "tiff").
        {"TIFF data under a name that only contains .bmp",
         "box.obj",
         {{"box.obj", mtl + kTriangleObj},
          {"box.mtl", withMap + "wood.bmp.f\n"},
          {"wood.bmp.f", std::string("II*\0", 4) + std::string(32, '\0')}},
         "qmvector: DIR/wood.bmp.f: TIFF data in a .f file: only BMP, JPEG, PNG and TGA "
         "textures are read (drawn grey)\n",
         true,
         ""},
        {"an Exif JPEG",
         "box.obj",
         {{"box.obj", mtl + kTriangleObj},
          {"box.mtl", withMap + "photo.jpg\n"},
          {"photo.jpg", exifJpegStart()}},
         "qmvector: DIR/photo.jpg: an Exif JPEG file: only JFIF JPEG textures are read (drawn "
         "grey)\n",
         true,
         ""},
        // libjpeg's own message: its "Not a JPEG file" with the first two bytes, B and M.
        {"BMP data named .jpg",
         "box.obj",
         {{"box.obj", mtl + kTriangleObj},
          {"box.mtl", withMap + "photo.jpg\n"},
          {"photo.jpg", bmptest::solidBmp(2, 2, 0xFF0000)}},
         "qmvector: DIR/photo.jpg: Not a JPEG file: starts with 0x42 0x4d (drawn grey)\n",
         true,
         ""},
        {"a BMP cut short",
         "box.obj",
         {{"box.obj", mtl + kTriangleObj},
          {"box.mtl", withMap + "wood.bmp\n"},
          {"wood.bmp", shortBmp}},
         "qmvector: DIR/wood.bmp: truncated: 4 x 4 pixels of 24 bits end at byte 102, the file "
         "has 70 (drawn grey)\n",
         true,
         ""},
        {"a diffuse map in a format no reader takes",
         "box.obj",
         {{"box.obj", mtl + kTriangleObj}, {"box.mtl", withMap + "stone.gif\n"}},
         "qmvector: DIR/stone.gif: only .bmp, .jpg, .jpeg, .png and .tga textures are read "
         "(drawn in the material's diffuse colour)\n",
         true,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = viewerFolder();
        testutil::writeFile(dir + "/scene.txt", std::string("g mesh\nm good.obj 1 0\n") +
                                                    "g mesh\nm " + c.object + " 1 0\n");
        for (const auto& f : c.files) {
            if (f.second == "/") {
                ASSERT_EQ(mkdir((dir + "/" + f.first).c_str(), 0755), 0);
            } else {
                testutil::writeFile(dir + "/" + f.first, f.second);
            }
        }
        const testutil::RunResult r = testutil::runScript(dir, "stats\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, inDir(c.err, dir));
        EXPECT_NE(r.out.find("mesh[0] good.obj visible 1 "), std::string::npos) << r.out;
        const bool loaded = r.out.find("mesh[1] not loaded\n") == std::string::npos;
        EXPECT_EQ(loaded, c.loads) << r.out;
        if (c.outPart[0] != '\0') {
            EXPECT_NE(r.out.find(inDir(c.outPart, dir)), std::string::npos) << r.out;
        }
    }
}

// A skipped face is told on standard error alone: what the viewer writes on standard output
// is the same, byte for byte, as for the file without that face.
TEST(FileProblems, SkippedFacesLeaveStandardOutputAsItWas) {
    std::string out[2];
    for (int bad = 0; bad < 2; ++bad) {
        const std::string dir = viewerFolder();
        testutil::writeFile(dir + "/scene.txt", "g mesh\nm box.obj 1 0\n");
        testutil::writeFile(dir + "/box.obj",
                            std::string(kTriangleObj) + (bad ? "f 1 2 7\nf -9 1 2\n" : ""));
        const testutil::RunResult r = testutil::runScript(dir, "frames 2\n");
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.err.empty(), bad == 0) << r.err;
        out[bad] = r.out;
    }
    EXPECT_FALSE(out[0].empty());
    EXPECT_EQ(out[1], out[0]);
}

// The scene file itself: missing, empty, a folder, a pipe (which must not be waited on), and
// an object that names no mesh file.
TEST(FileProblems, TheSceneFileThatCannotBeUsed) {
    struct SceneCase {
        const char* what;
        const char* kind; // "text", "none", "folder", "pipe"
        const char* text;
        const char* err;
    };
    const SceneCase cases[] = {
        {"no scene file", "none", "",
         "qmvector: scene.txt: No such file or directory (no meshes)\n"},
        {"an empty scene file", "text", "", "qmvector: scene.txt: empty file (no meshes)\n"},
        {"a folder", "folder", "", "qmvector: scene.txt: Is a directory (no meshes)\n"},
        {"a pipe", "pipe", "", "qmvector: scene.txt: not a regular file (no meshes)\n"},
        {"an object without an m line", "text", "g mesh\nm good.obj 1 0\ng mesh\nv 0 0 0\n",
         "qmvector: scene.txt: object[1] names no mesh file (not drawn)\n"},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = viewerFolder();
        const std::string kind = c.kind;
        const std::string scene = dir + "/scene.txt";
        if (kind == "text") testutil::writeFile(scene, c.text);
        if (kind == "folder") {
            ASSERT_EQ(mkdir(scene.c_str(), 0755), 0);
        }
        if (kind == "pipe") {
            ASSERT_EQ(mkfifo(scene.c_str(), 0644), 0);
        }
        const testutil::RunResult r = testutil::runScript(dir, "frames 1\nstats\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.err);
        if (std::string(c.text).find("good.obj") != std::string::npos) {
            EXPECT_NE(r.out.find("mesh[0] good.obj visible 1 "), std::string::npos) << r.out;
        }
    }
}

} // namespace
