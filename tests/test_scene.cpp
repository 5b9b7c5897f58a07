// test_scene.cpp: the scene file reader: keywords, objects, diagnostics and malformed files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "assets/scene.h"
#include "test_util.h"

namespace {

// What one load left behind. The path outlives the file itself, which loadText has deleted by
// then, because the messages on standard error quote it.
struct Loaded {
    Scene scene;
    std::string out;
    std::string err;  // the messages on standard error
    std::string path; // the scene file's path
};

// Writes text as a scene file of its own and loads it, capturing the diagnostics.
Loaded loadText(const std::string& text) {
    const std::string dir = testutil::makeTempDir();
    const std::string path = dir + "/scene.txt";
    testutil::writeFile(path, text);
    Loaded r;
    r.path = path;
    // Both captures begin just before the load and end just after it, so out and err hold what
    // loadScene wrote and nothing of the set-up. GoogleTest allows one capture of a stream at a
    // time, so a caller must not have one open.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.scene = loadScene(path.c_str());
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    // The file goes first, since rmdir removes a folder only when it is empty.
    std::remove(path.c_str());
    rmdir(dir.c_str());
    return r;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The search resumes one character after the start of a match, not after its end, so overlapping
// matches count too: "aa" is found twice in "aaa".
int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Compares exactly, without a tolerance: a decimal such as 0.2 in a file has to arrive as the same
// float that the literal 0.2f gives. got must point to at least three floats.
void expectTriple(const float* got, float x, float y, float z) {
    EXPECT_EQ(got[0], x);
    EXPECT_EQ(got[1], y);
    EXPECT_EQ(got[2], z);
}

// A well-formed scene that several tests share: the diagnostics test spells out its whole output,
// the skipped-lines test expects no message for it, and the line-end test rewrites it with CR LF.
// The g line has to stay above the m and v lines, which belong to the object it opens.
const char* const kExample = "o 0 1 -8\n"
                             "f 60\n"
                             "c 10 20 -10\n"
                             "l 1 1 1\n"
                             "a 0.2 0.2 0.2\n"
                             "b 0.5 0.6 0.8\n"
                             "k 0.3 0.3 0.3\n"
                             "g mesh\n"
                             "m models/ship.obj 1.5 0.0\n"
                             "v 0 0 0\n"
                             "v 0 45 0\n";

} // namespace

TEST(SceneFile, ExampleFileGivesEveryDiagnosticAndValue) {
    const Loaded r = loadText(kExample);
    // The object count is printed first although the g line is the eighth of the file, so the
    // objects are counted before the values are read. The whole text is compared, which also fixes
    // the order of the lines.
    EXPECT_EQ(r.out, "Scene info: object count 1\n"
                     "Scene info: origin 0.000000 1.000000 -8.000000\n"
                     "Scene info: fov 60.000000\n"
                     "Scene info: lightPos 10.000000 20.000000 -10.000000\n"
                     "Scene info: lightCol 1.000000 1.000000 1.000000\n"
                     "Scene info: ambcol 0.200000 0.200000 0.200000\n"
                     "Scene info: backCol 0.500000 0.600000 0.800000\n"
                     "Scene info: shadowCol 0.300000 0.300000 0.300000\n"
                     "Scene info: object[0] of type mesh\n"
                     "Scene info: mesh[0] name models/ship.obj\n"
                     "Scene info: mesh[0] 1.500000 0.000000 0.000000\n"
                     "Scene info: mesh[0] v 0.000000 0.000000 0.000000\n"
                     "Scene info: mesh[0] v 0.000000 45.000000 0.000000\n"
                     "Scene info: end of file\n"
                     "Scene: mesh loaded...\n"
                     "Scene: world loaded...\n");
    const Scene& s = r.scene;
    EXPECT_EQ(s.objcount, 1);
    expectTriple(s.origin, 0, 1, -8);
    EXPECT_EQ(s.fov, 60.0f);
    expectTriple(s.lightPos, 10, 20, -10);
    expectTriple(s.lightCol, 1, 1, 1);
    expectTriple(s.ambcol, 0.2f, 0.2f, 0.2f);
    expectTriple(s.backCol, 0.5f, 0.6f, 0.8f);
    expectTriple(s.shadowCol, 0.3f, 0.3f, 0.3f);
    EXPECT_EQ(s.atmos, 0);
    // The first v line of an object gives its position and the second its rotation, hence 45 in
    // the rotation.
    const SceneObject& o = s.objects[0];
    EXPECT_EQ(o.name, "models/ship.obj");
    EXPECT_EQ(o.scale, 1.5f);
    EXPECT_EQ(o.secondValue, 0.0f);
    EXPECT_EQ(o.shadowPlaneOffset, 0.0f);
    expectTriple(o.position, 0, 0, 0);
    expectTriple(o.rotation, 0, 45, 0);
}

TEST(SceneFile, ScaleKeywordDiagnostics) {
    // "s3" has no blank between keyword and value and still reads as 3. The d value is octal: 17
    // is 1 * 8 + 7 = 15. "meshes" is accepted as a mesh and printed as written.
    const Loaded r = loadText("g meshes\np 2\ns3\nt 4 5\nd 17\n");
    EXPECT_EQ(r.out, "Scene info: object count 1\n"
                     "Scene info: object[0] of type meshes\n"
                     "Scene info: meshes[0] p 2.000000\n"
                     "Scene info: meshes[0] s 3.000000\n"
                     "Scene info: meshes[0] t 4.000000 5.000000\n"
                     "Scene info: atmos 15\n"
                     "Scene info: end of file\n"
                     "Scene: mesh loaded...\n"
                     "Scene: world loaded...\n");
    // p, s and t all write the scale, so it goes 2, 3, 4 and the last one stays; the second number
    // of t goes to secondValue.
    EXPECT_EQ(r.scene.objects[0].scale, 4.0f);
    EXPECT_EQ(r.scene.objects[0].secondValue, 5.0f);
}

TEST(SceneFile, EdgeCases) {
    struct Case {
        const char* what;
        std::string text;
        // A plain function pointer, so the lambdas below cannot capture anything. That is why a
        // check that needs the long name builds it again instead of using longName.
        void (*check)(const Scene& s, const std::string& out);
    };
    const std::string longName(80, 'x');
    const Case cases[] = {
        {"empty file", "",
         [](const Scene& s, const std::string& out) {
             // An empty file still gets its count and end-of-file lines, unlike a missing one,
             // which gives just the closing "world loaded" line.
             EXPECT_EQ(s.objcount, 0);
             EXPECT_EQ(out, "Scene info: object count 0\nScene info: end of file\n"
                            "Scene: world loaded...\n");
         }},
        {"d is octal", "d 10\n",
         [](const Scene& s, const std::string& out) {
             EXPECT_EQ(s.atmos, 8);
             EXPECT_TRUE(contains(out, "Scene info: atmos 8\n"));
         }},
        {"d 9 is no octal number and keeps the earlier value", "d 9\nf 1\nd 7\nd 9\n",
         [](const Scene& s, const std::string& out) {
             // The value is printed after each d line: 0 after the first 9, because nothing was
             // set yet, then 7 after d 7 and 7 again after the second 9. That makes one line with
             // 0 and two with 7.
             EXPECT_EQ(s.atmos, 7);
             EXPECT_EQ(countOf(out, "Scene info: atmos 0\n"), 1);
             EXPECT_EQ(countOf(out, "Scene info: atmos 7\n"), 2);
         }},
        {"lines beginning with # or a blank are comments", "#g mesh\n g mesh\n#m a.obj 1 0\n",
         [](const Scene& s, const std::string& out) {
             // Neither the counting nor the reading may take these lines; a disagreement would
             // show as a wrong count or as an object message.
             EXPECT_EQ(s.objcount, 0);
             EXPECT_FALSE(contains(out, "object["));
             EXPECT_FALSE(contains(out, "name"));
         }},
        {"another letter before g still opens an object", "xg mesh\nm a.obj 2 0\n",
         [](const Scene& s, const std::string& out) {
             // The count and the reader both have to look past the x to the g, or the count would
             // not match the object opened.
             EXPECT_EQ(s.objcount, 1);
             EXPECT_EQ(s.objects[0].name, "a.obj");
             EXPECT_TRUE(contains(out, "Scene info: object[0] of type mesh\n"));
         }},
        {"three v lines", "g mesh\nv 1 2 3\nv 90 0 0\nv 7 8 9\n",
         [](const Scene& s, const std::string& out) {
             // The third v line is printed but stored nowhere: position and rotation keep the
             // first two.
             expectTriple(s.objects[0].position, 1, 2, 3);
             expectTriple(s.objects[0].rotation, 90, 0, 0);
             EXPECT_TRUE(contains(out, "Scene info: mesh[0] v 7.000000 8.000000 9.000000\n"));
         }},
        {"v counting starts again for each object", "g mesh\nv 1 1 1\nv 2 2 2\ng mesh\nv 3 3 3\n",
         [](const Scene& s, const std::string&) {
             // Had the count of v lines run on from the first object, 3 3 3 would have been its
             // third and been dropped, leaving this position at zero.
             expectTriple(s.objects[1].position, 3, 3, 3);
             expectTriple(s.objects[1].rotation, 0, 0, 0);
         }},
        {"m scale overrides t", "g mesh\nt 2 7\nm a.obj 3\n",
         [](const Scene& s, const std::string& out) {
             // m replaces the scale that t set, 2 by 3, but not the 7. The printed line holds
             // scale, secondValue and shadowPlaneOffset in that order, so the second number of an
             // m line belongs to the last of them.
             EXPECT_EQ(s.objects[0].scale, 3.0f);
             EXPECT_EQ(s.objects[0].secondValue, 7.0f);
             EXPECT_TRUE(contains(out, "Scene info: mesh[0] 3.000000 7.000000 0.000000\n"));
         }},
        {"m with only a name keeps the t scale", "g mesh\nt 2 7\nm a.obj\n",
         [](const Scene& s, const std::string&) {
             EXPECT_EQ(s.objects[0].scale, 2.0f);
             EXPECT_EQ(s.objects[0].name, "a.obj");
         }},
        {"last scale wins", "g mesh\nm a.obj 3 0.5\np 4\n",
         [](const Scene& s, const std::string&) {
             // The order in the file decides, not the keyword: p comes after m and replaces its
             // scale, while the offset from m stays.
             EXPECT_EQ(s.objects[0].scale, 4.0f);
             EXPECT_EQ(s.objects[0].shadowPlaneOffset, 0.5f);
         }},
        {"last line without a line end", "g mesh\nv 1 2 3",
         [](const Scene& s, const std::string&) { expectTriple(s.objects[0].position, 1, 2, 3); }},
        {"a missing field does not read the next line", "o 1 2\nf 60\ng mesh\nt 2\nv 1 2 3\n",
         [](const Scene& s, const std::string&) {
             // If the search for a third number ran past the line end, it would meet the f of the
             // next line and fov could be lost. The same holds for t 2 followed by a v line.
             expectTriple(s.origin, 1, 2, 0);
             EXPECT_EQ(s.fov, 60.0f);
             EXPECT_EQ(s.objects[0].scale, 2.0f);
             EXPECT_EQ(s.objects[0].secondValue, 0.0f);
             expectTriple(s.objects[0].position, 1, 2, 3);
         }},
        {"a malformed value stops the fields of its line", "b 0.5 x 0.7\n",
         [](const Scene& s, const std::string& out) {
             // The x ends the line's values, so 0.7 is not moved up into the second field nor read
             // as the third.
             expectTriple(s.backCol, 0.5f, 0, 0);
             EXPECT_TRUE(contains(out, "Scene info: backCol 0.500000 0.000000 0.000000\n"));
         }},
        {"a keyword given twice keeps its last values", "f 30\nf 75\n",
         [](const Scene& s, const std::string&) { EXPECT_EQ(s.fov, 75.0f); }},
        {"object keywords before the first g are ignored", "p 5\nv 1 2 3\nm a.obj 2 0\ng mesh\n",
         [](const Scene& s, const std::string& out) {
             // The later g must open a fresh object that has none of the earlier values. Before it
             // there is no current object, and an index of -1 must not show up in the messages.
             EXPECT_EQ(s.objects[0].scale, 0.0f);
             expectTriple(s.objects[0].position, 0, 0, 0);
             EXPECT_EQ(s.objects[0].name, "");
             EXPECT_FALSE(contains(out, "[-1]"));
         }},
        {"m is honoured only once some object was a mesh",
         "g box\nm a.obj 2 0\ng mesh\ng box\nm b.obj 3 0\n",
         [](const Scene& s, const std::string& out) {
             // Having seen a mesh is remembered for the whole file, not for one object: the m line
             // of object 0 comes too early and is dropped, while that of object 2, also a box, is
             // taken because object 1 was a mesh.
             EXPECT_EQ(s.objcount, 3);
             EXPECT_EQ(s.objects[0].name, "");
             EXPECT_EQ(s.objects[0].scale, 0.0f);
             EXPECT_EQ(s.objects[2].name, "b.obj");
             EXPECT_FALSE(contains(out, "of type box"));
             EXPECT_TRUE(contains(out, "Scene info: box[2] name b.obj\n"));
         }},
        {"g without a type opens an object that is no mesh", "g\nm a.obj 1 0\n",
         [](const Scene& s, const std::string&) {
             EXPECT_EQ(s.objcount, 1);
             EXPECT_EQ(s.objects[0].name, "");
         }},
        {"a zero byte ends the reading of values", std::string("f 10\n\0o 1 2 3\ng mesh\n", 21),
         [](const Scene& s, const std::string& out) {
             // The text has its length given, 21 bytes, as a string built from the bare literal
             // would stop at the zero byte. The o and g lines lie behind that byte and give no
             // values.
             EXPECT_EQ(s.fov, 10.0f);
             expectTriple(s.origin, 0, 0, 0);
             EXPECT_EQ(s.objcount, 1); // the count still sees the g line
             EXPECT_FALSE(contains(out, "object[0]"));
             EXPECT_TRUE(contains(out, "Scene info: end of file\n"));
         }},
        {"numbers that are not finite become 0", "o nan inf -inf\nf 1e99\ng mesh\nt 1e40 -nan\n",
         [](const Scene& s, const std::string& out) {
             // 1e99 and 1e40 are beyond the largest float, about 3.4e38, and become 0 like the
             // written nan and inf. A NaN left in a field would fail these checks, since it equals
             // nothing.
             expectTriple(s.origin, 0, 0, 0);
             EXPECT_EQ(s.fov, 0.0f);
             EXPECT_EQ(s.objects[0].scale, 0.0f);
             EXPECT_EQ(s.objects[0].secondValue, 0.0f);
             EXPECT_TRUE(contains(out, "Scene info: origin 0.000000 0.000000 0.000000\n"));
             EXPECT_TRUE(contains(out, "Scene info: fov 0.000000\n"));
             EXPECT_TRUE(contains(out, "Scene info: mesh[0] t 0.000000 0.000000\n"));
         }},
        {"a long file name is kept whole, and the values after it read",
         "g mesh\nm " + longName + " 2 1\n",
         [](const Scene& s, const std::string& out) {
             // The 2 and the 1 after the name show that the scan goes on at the right place and
             // does not take leftover characters of the name as numbers.
             EXPECT_EQ(s.objects[0].name, std::string(80, 'x'));
             EXPECT_EQ(s.objects[0].scale, 2.0f);
             EXPECT_EQ(s.objects[0].shadowPlaneOffset, 1.0f);
             EXPECT_TRUE(contains(out, "Scene info: mesh[0] name " + std::string(80, 'x') + "\n"));
         }},
        {"a too long type word is cut and its rest dropped",
         "g mesh" + std::string(59, 'q') + "gmesh\nv 1 2 3\n",
         [](const Scene& s, const std::string& out) {
             // The type is 4 + 59 + 5 = 68 characters long and 63 of them are kept. The dropped
             // rest is "gmesh", chosen so that reading it as a new line would open a second
             // object.
             EXPECT_EQ(s.objcount, 1);
             EXPECT_TRUE(
                 contains(out, "Scene info: object[0] of type mesh" + std::string(59, 'q') + "\n"));
             EXPECT_FALSE(contains(out, "object[1]"));
             expectTriple(s.objects[0].position, 1, 2, 3);
         }},
        {"a long line is read whole",
         "o 1 2 3" + std::string(70, ' ') + "f 60\na 0.1 0.2" + std::string(60, ' ') + "0.3\n",
         [](const Scene& s, const std::string&) {
             // The wide gaps catch a reader that takes lines in short pieces: a piece starting
             // near "f 60" would set fov to 60, and one ending before 0.3 would lose the last
             // ambient value.
             expectTriple(s.origin, 1, 2, 3);
             EXPECT_EQ(s.fov, 0.0f); // an f inside a line is no keyword
             expectTriple(s.ambcol, 0.1f, 0.2f, 0.3f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded r = loadText(c.text);
        c.check(r.scene, r.out);
    }
}

// Stops at no first difference, so one failing run names all the fields that differ.
void expectSameScene(const Scene& a, const Scene& b) {
    // The two lists are paired by index, so they must name the same fields in the same order, and
    // the loop bound below must match their length.
    const float* fieldsA[] = {a.ambcol, a.shadowCol, a.backCol, a.lightCol, a.lightPos, a.origin};
    const float* fieldsB[] = {b.ambcol, b.shadowCol, b.backCol, b.lightCol, b.lightPos, b.origin};
    for (int i = 0; i < 6; ++i)
        expectTriple(fieldsA[i], fieldsB[i][0], fieldsB[i][1], fieldsB[i][2]);
    EXPECT_EQ(a.atmos, b.atmos);
    EXPECT_EQ(a.fov, b.fov);
    EXPECT_EQ(a.objcount, b.objcount);
    // Goes through all the slots, not just the first objcount, so a value written into an unused
    // slot is noticed as well.
    for (int i = 0; i < kMaxSceneObjects; ++i) {
        const SceneObject& p = a.objects[i];
        const SceneObject& q = b.objects[i];
        EXPECT_EQ(p.scale, q.scale);
        EXPECT_EQ(p.secondValue, q.secondValue);
        EXPECT_EQ(p.shadowPlaneOffset, q.shadowPlaneOffset);
        expectTriple(p.position, q.position[0], q.position[1], q.position[2]);
        expectTriple(p.rotation, q.rotation[0], q.rotation[1], q.rotation[2]);
        EXPECT_EQ(p.name, q.name);
    }
}

// Lines that give nothing are named with their number, why, and their text; comments, blank
// lines and the lines the reader takes say nothing.
TEST(SceneFile, SkippedLinesAreReported) {
    struct Case {
        const char* what;
        std::string text;
        // One message a line, each ending in a line end, because the loop below steps from one
        // line end to the next to put the prefix in front.
        std::string err; // the messages after "qmvector: PATH: "
    };
    // Twenty-five bad lines against a limit of twenty messages: x1 to x20 are named one by one,
    // and the remaining five are summed up in a single line.
    std::string junk;
    for (int i = 1; i <= 25; ++i) junk += "x" + std::to_string(i) + "\n";
    std::string junkMessages;
    for (int i = 1; i <= 20; ++i)
        junkMessages +=
            "line " + std::to_string(i) + " skipped (no keyword): 'x" + std::to_string(i) + "'\n";
    const Case cases[] = {
        {"a well-formed file", kExample, ""},
        {"comments and blank lines", "# one\n  indented\n\n\t\nf 60\n", ""},
        {"a line without a keyword", "f 60\nx 1 2 3\n", "line 2 skipped (no keyword): 'x 1 2 3'\n"},
        // A keyword further in counts: the scanner looks at every character up to a blank.
        {"a keyword after other letters", "zzf 60\n", ""},
        {"object values before the first g line", "v 1 2 3\np 2\ng mesh\nv 0 0 0\n",
         "line 1 skipped (an object's value before the first g line): 'v 1 2 3'\n"
         "line 2 skipped (an object's value before the first g line): 'p 2'\n"},
        {"an m line for an object that is not a mesh", "g light\nm lamp.obj 1 0\n",
         "line 2 skipped (an m line of an object that is not a mesh): 'm lamp.obj 1 0'\n"},
        {"CR LF, LF and CR lines are counted alike", "f 60\r\nq\nf 1\rq\r\n",
         "line 2 skipped (no keyword): 'q'\nline 4 skipped (no keyword): 'q'\n"},
        // Within a keyword's values a zero byte only ends them; where a line starts, it ends
        // the reading.
        {"a zero byte ends the reading", std::string("f 7\0 x\nf 60\n\0x\nf 80\n", 21),
         "line 3 holds a zero byte: the rest of the file is not read\n"},
        {"a long line is quoted up to 60 bytes", "x" + std::string(70, 'y') + "\n",
         "line 1 skipped (no keyword): 'x" + std::string(59, 'y') + "...'\n"},
        {"twenty lines and how many more", junk, junkMessages + "5 more lines skipped\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded r = loadText(c.text);
        std::string expected;
        for (size_t at = 0; at < c.err.size();) {
            const size_t end = c.err.find('\n', at);
            // end + 1 - at takes the line end along, so the pieces join up exactly as they were
            // printed.
            expected += "qmvector: " + r.path + ": " + c.err.substr(at, end + 1 - at);
            at = end + 1;
        }
        // Whole texts are compared, so an extra message fails the test just as a missing one does.
        EXPECT_EQ(r.err, expected);
    }
}

TEST(SceneFile, CrLfAndLfReadAlike) {
    std::string crlf;
    for (const char* p = kExample; *p; ++p) {
        // The CR goes in before the LF is copied, turning each LF of the example into CR LF.
        if (*p == '\n') crlf += '\r';
        crlf += *p;
    }
    const Loaded lf = loadText(kExample);
    const Loaded dos = loadText(crlf);
    // The printed names and numbers have to match too, so a CR that stayed at the end of a word or
    // value would be seen here.
    EXPECT_EQ(dos.out, lf.out);
    expectSameScene(dos.scene, lf.scene);
    EXPECT_EQ(dos.scene.objects[0].name, "models/ship.obj");
}

TEST(SceneFile, SeventeenObjectsKeepSixteen) {
    std::string text;
    // The number i goes into both the name and the x position, so a value that lands in the wrong
    // object gives itself away.
    for (int i = 0; i < 17; ++i) {
        text += "g mesh\nm obj" + std::to_string(i) + ".obj 1 0\nv " + std::to_string(i) + " 0 0\n";
    }
    const Loaded r = loadText(text);
    EXPECT_EQ(r.scene.objcount, 16);
    EXPECT_TRUE(contains(r.out, "Scene info: object count 16\n"));
    // Object 15 is the last one kept. Were the m and v lines of the seventeenth applied to it, it
    // would be called obj16.obj and stand at x = 16.
    EXPECT_EQ(r.scene.objects[15].name, "obj15.obj");
    EXPECT_EQ(r.scene.objects[15].position[0], 15.0f);
    // The seventeenth g line is mentioned in the output, but not as an opened mesh, and its name
    // and position lines leave no trace there.
    EXPECT_TRUE(contains(r.out, "Scene info: object[16]"));
    EXPECT_FALSE(contains(r.out, "Scene info: object[16] of type mesh\n"));
    EXPECT_FALSE(contains(r.out, "obj16.obj"));
    EXPECT_FALSE(contains(r.out, "[16] v"));
    EXPECT_EQ(countOf(r.out, "Scene: mesh loaded...\n"), 16);
}

// Every field of the scene as a fresh record holds it: zero, and no names.
void expectEmptyScene(const Scene& s) {
    expectSameScene(s, Scene{});
}

TEST(SceneFile, MissingFileGivesAnEmptyScene) {
    testing::internal::CaptureStdout();
    // The backslash gives the path the same mixed separators that scene files may carry; no such
    // file is expected under either spelling.
    const Scene s = loadScene("/nonexistent-folder\\no-scene.txt");
    const std::string out = testing::internal::GetCapturedStdout();
    // Without a file there are no "Scene info" lines at all, not even a count of 0.
    EXPECT_EQ(out, "Scene: world loaded...\n");
    expectEmptyScene(s);

    Scene untouched{};
    // The result is 0 here and also for the file read in the next test, so it does not tell a
    // caller whether anything was loaded; the unchanged record does.
    EXPECT_EQ(readSceneFile("", untouched), 0);
    expectEmptyScene(untouched);
    testing::internal::CaptureStdout();
    const Scene fromEmptyName = loadScene("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Scene: world loaded...\n");
    EXPECT_EQ(fromEmptyName.objcount, 0);
}

TEST(SceneFile, BackslashPathsOpenTheFile) {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/scene.txt", "f 42\n");
    // On a POSIX system a backslash is an ordinary character in a name, so this path opens the
    // file only if the reader turns it into a slash.
    std::string path = dir + "\\scene.txt";
    Scene s{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(readSceneFile(path.c_str(), s), 0);
    // Ends the capture and drops the text, which keeps the diagnostics out of the test's own
    // output.
    testing::internal::GetCapturedStdout();
    // This is the real proof that the file was opened, as the result above would be 0 without it.
    EXPECT_EQ(s.fov, 42.0f);
    std::remove((dir + "/scene.txt").c_str());
    rmdir(dir.c_str());
}
