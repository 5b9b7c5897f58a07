// The scripted window layer: checking scripts, key names, the key table, the virtual clock,
// the mouse rectangle, PNG shots, and the ways qmvector-script ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "picture.h"
#include "platform/file_io.h"
#include "platform/script_layer.h"
#include "platform/window.h"
#include "test_util.h"

namespace {

// Reads a shot back into pic: a 24-bit RGB PNG (bit depth 8, colour type 2, truecolour
// without alpha, as its header says) of width x height, or a failure saying what it is.
testing::AssertionResult readShot(const std::string& path, int width, int height,
                                  testpicture::Picture& pic) {
    const std::string bytes = testutil::readFile(path);
    if (bytes.size() < 33 || bytes.compare(12, 4, "IHDR") != 0)
        return testing::AssertionFailure() << path << ": no PNG header";
    const int bitDepth = uint8_t(bytes[24]), colourType = uint8_t(bytes[25]);
    if (bitDepth != 8 || colourType != 2)
        return testing::AssertionFailure()
               << path << ": bit depth " << bitDepth << ", colour type " << colourType;
    pic = testpicture::readPicture(path);
    if (pic.width != width || pic.height != height)
        return testing::AssertionFailure() << path << ": " << pic.width << " x " << pic.height;
    return testing::AssertionSuccess();
}

const uint32_t kBlack[320 * 240] = {};

Script parsed(const std::string& text) {
    Script script;
    std::string error;
    EXPECT_EQ(parseScript("t.txt", text, script, error), 1) << error;
    return script;
}

// Every script in these tests ends in a long run of frames so that the layer never reaches
// the end of the script, which would end the test process.
void start(const std::string& text, int width = 320, int height = 240) {
    installScript(parsed(text));
    ASSERT_EQ(createAppWindow("qmVector", width, height), 1);
}

std::string repeated(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(ScriptParse, FaultsNameScriptAndLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"frames 1\n\n# a comment\nfoo 3\n", "demo.txt:4: unknown command 'foo'"},
        {"frames 0", "demo.txt:1: number '0' out of range (1 to 1000000)"},
        {"frames 1000001", "demo.txt:1: number '1000001' out of range (1 to 1000000)"},
        {"frames x", "demo.txt:1: bad number 'x'"},
        {"frames 1.5", "demo.txt:1: bad number '1.5'"},
        {"frames", "demo.txt:1: 'frames' takes 1 argument"},
        {"frames 1 2", "demo.txt:1: 'frames' takes 1 argument"},
        {"step 10001", "demo.txt:1: number '10001' out of range (1 to 10000)"},
        {"step 0", "demo.txt:1: number '0' out of range (1 to 10000)"},
        {"step 99999999999999999999", "demo.txt:1: number '99999999999999999999' out of range "
                                      "(1 to 10000)"},
        {"# one\n\n\t \npress F1\npress\n", "demo.txt:5: 'press' takes at least one key"},
        {"a\n", "demo.txt:1: unknown command 'a'"},
        {"press A\n\n\n\n\n\npress SHIFT SHFT\n", "demo.txt:7: unknown key name 'SHFT'"},
        {"release 256", "demo.txt:1: key code '256' out of range (1 to 255)"},
        {"press 0", "demo.txt:1: key code '0' out of range (1 to 255)"},
        {"press 1x", "demo.txt:1: unknown key name '1x'"},
        {"mouse 5", "demo.txt:1: 'mouse' takes 2 arguments"},
        {"mouse 5 y", "demo.txt:1: bad number 'y'"},
        {"mouse -1000001 0", "demo.txt:1: number '-1000001' out of range (-1000000 to 1000000)"},
        {"type xy", "demo.txt:1: 'type' needs one printable character, not 'xy'"},
        // Quoted text is plain ASCII: other bytes are written as \xHH.
        {"type \xc3\xa9", "demo.txt:1: 'type' needs one printable character, not '\\xc3\\xa9'"},
        {"press A\x01"
         "B",
         "demo.txt:1: unknown key name 'A\\x01B'"},
        {"type", "demo.txt:1: 'type' takes 1 argument"},
        {"button left", "demo.txt:1: 'button' needs down or up, not 'left'"},
        {"shot", "demo.txt:1: 'shot' takes 1 argument"},
        {"stats now", "demo.txt:1: 'stats' takes no arguments"},
        {"quit 0", "demo.txt:1: 'quit' takes no arguments"},
        // CR LF line ends count one line each and leave no stray character in the word.
        {"frames 1\r\nstep 20\r\nbogus\r\n", "demo.txt:3: unknown command 'bogus'"},
        // A lone CR ends a line as well; LF, CR LF and CR mixed count one line each.
        {"frames 1\rstep 20\r\nframes 2\nbogus\r", "demo.txt:4: unknown command 'bogus'"},
        {"\r\r\n\n\rbogus", "demo.txt:5: unknown command 'bogus'"},
        // A byte-order mark before the first line is no part of it.
        {"\xef\xbb\xbf"
         "bogus\n",
         "demo.txt:1: unknown command 'bogus'"},
        {"frames 1\n\xef\xbb\xbf"
         "frames 1\n",
         "demo.txt:2: unknown command '\\xef\\xbb\\xbfframes'"},
        // Every faulty line is reported, each with its first fault.
        {"frames 1 # fine\nstep x\npress NOPE\n",
         "demo.txt:2: bad number 'x'\ndemo.txt:3: unknown key name 'NOPE'"},
        {"press NOPE NADA\nfrms 2\nframes 1\nmouse 1\n",
         "demo.txt:1: unknown key name 'NOPE'\ndemo.txt:2: unknown command 'frms'\n"
         "demo.txt:4: 'mouse' takes 2 arguments"},
        // Quoted text is cut after 60 bytes.
        {"press " + std::string(61, 'K'),
         "demo.txt:1: unknown key name '" + std::string(60, 'K') + "...'"},
        {"press " + std::string(60, 'K'),
         "demo.txt:1: unknown key name '" + std::string(60, 'K') + "'"},
        {"type " + std::string(30, '\x7f'),
         "demo.txt:1: 'type' needs one printable character, not '" + repeated("\\x7f", 30) + "'"},
    };
    for (const Case& c : cases) {
        Script script;
        std::string error;
        EXPECT_EQ(parseScript("demo.txt", c.text, script, error), 0) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(script.commands.empty()) << c.text;
    }
}

// After 20 faulty lines the rest are counted, not listed.
TEST(ScriptParse, TwentyFaultsThenTheirCount) {
    struct Case {
        int faulty;
        const char* last; // the line after the twentieth message, or "" for none
    };
    const Case cases[] = {
        {20, ""}, {21, "demo.txt: 1 more faulty line"}, {25, "demo.txt: 5 more faulty lines"}};
    for (const Case& c : cases) {
        std::string text = "frames 1\n";
        for (int i = 0; i < c.faulty; ++i) text += "bogus" + std::to_string(i + 1) + "\n";
        Script script;
        std::string error;
        EXPECT_EQ(parseScript("demo.txt", text, script, error), 0);
        EXPECT_TRUE(script.commands.empty());
        std::string expected;
        // Fault k (from 1) is on line k + 1.
        for (int k = 1; k <= 20; ++k)
            expected += (k > 1 ? "\n" : "") + std::string("demo.txt:") + std::to_string(k + 1) +
                        ": unknown command 'bogus" + std::to_string(k) + "'";
        if (c.last[0] != '\0') expected += std::string("\n") + c.last;
        EXPECT_EQ(error, expected) << c.faulty;
    }
}

TEST(ScriptParse, ReadsEveryCommandWithItsLine) {
    const Script s = parsed("press shift a 65 Lbracket # held keys\n"
                            "\n"
                            "release\tTAB  27\n"
                            "mouse -5 7\n"
                            "button down\n"
                            "frames 1000000\n"
                            "step 40\n"
                            "shot out/a#b.png\n"
                            "stats\n"
                            "type X\n"
                            "button up\n"
                            "quit\n");
    ASSERT_EQ(s.commands.size(), 11u);
    const ScriptCommand* c = s.commands.data();
    EXPECT_EQ(c[0].op, kOpPress);
    EXPECT_EQ(c[0].values, (std::vector<int>{16, 65, 65, 219}));
    EXPECT_EQ(c[1].op, kOpRelease);
    EXPECT_EQ(c[1].line, 3);
    EXPECT_EQ(c[1].values, (std::vector<int>{9, 27}));
    EXPECT_EQ(c[2].values, (std::vector<int>{-5, 7}));
    EXPECT_EQ(c[3].values, std::vector<int>{1});
    EXPECT_EQ(c[4].op, kOpFrames);
    EXPECT_EQ(c[4].values, std::vector<int>{1000000});
    EXPECT_EQ(c[5].values, std::vector<int>{40});
    EXPECT_EQ(c[6].op, kOpShot);
    EXPECT_EQ(c[6].file, "out/a"); // `#` starts a comment anywhere on the line
    EXPECT_EQ(c[7].op, kOpStats);
    EXPECT_EQ(c[8].values, std::vector<int>{'X'});
    EXPECT_EQ(c[9].values, std::vector<int>{0});
    EXPECT_EQ(c[10].op, kOpQuit);
    EXPECT_EQ(c[10].line, 12);
}

TEST(ScriptParse, KeyNames) {
    struct Case {
        const char* word;
        int code;
    };
    const Case cases[] = {
        {"TAB", 9},      {"SHIFT", 16},     {"CTRL", 17},      {"CAPSLOCK", 20}, {"ESC", 27},
        {"PGUP", 33},    {"PGDN", 34},      {"LEFT", 37},      {"UP", 38},       {"RIGHT", 39},
        {"DOWN", 40},    {"F1", 112},       {"F2", 113},       {"F12", 123},     {"COMMA", 188},
        {"PERIOD", 190}, {"LBRACKET", 219}, {"RBRACKET", 221}, {"esc", 27},      {"CapsLock", 20},
        {"A", 65},       {"z", 90},         {"1", 1},          {"255", 255},     {"007", 7},
        {"0", 0},        {"256", 0},        {"-1", 0},         {"SHFT", 0},      {"AB", 0},
        {"F3", 0},       {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(keyCodeFromName(c.word), c.code) << c.word;
}

TEST(ScriptLayer, KeyTableRisesToHeldAndFallsOnRelease) {
    start("press A\nframes 1\npress A\nframes 1\nrelease A\nframes 1000000\n");
    EXPECT_EQ(keyState('A'), 1);
    EXPECT_EQ(keyState('B'), 0);
    presentFrame(kBlack);
    EXPECT_EQ(keyState('A'), 2);
    presentFrame(kBlack);
    EXPECT_EQ(keyState('A'), 0);

    scriptPressKey(kVkShift);
    scriptPressKey(kVkShift);
    scriptPressKey(kVkShift);
    EXPECT_EQ(keyState(kVkShift), 2);
    scriptReleaseKey(kVkShift);
    EXPECT_EQ(keyState(kVkShift), 0);
    EXPECT_EQ(keyState(-1), 0);
    EXPECT_EQ(keyState(256), 0);
}

// The clock advances once at creation and at every frame, and a step given before
// `frames N` already holds for the first of those frames.
TEST(ScriptLayer, VirtualClockAndFrameCounts) {
    start("frames 2\nstep 50\nframes 1\npress B\nframes 1000000\n");
    EXPECT_EQ(clockMs(), 20u);
    presentFrame(kBlack); // first of the two frames: no command runs
    EXPECT_EQ(clockMs(), 40u);
    EXPECT_EQ(keyState('B'), 0);
    presentFrame(kBlack); // `step 50`, then one frame
    EXPECT_EQ(clockMs(), 90u);
    EXPECT_EQ(keyState('B'), 0);
    presentFrame(kBlack);
    EXPECT_EQ(clockMs(), 140u);
    EXPECT_EQ(keyState('B'), 1);
}

TEST(ScriptLayer, ButtonHeldOnlyInsideWindowRectangle) {
    struct Case {
        int x, y, down;
    };
    // The rectangle of a 320 x 240 window runs from (0, 0) to (320, 240), edges included.
    const Case cases[] = {{10, 10, 1}, {0, 0, 1},   {320, 240, 1}, {321, 10, 0},
                          {-1, 5, 0},  {5, 241, 0}, {5, -1, 0}};
    for (const Case& c : cases) {
        start("mouse " + std::to_string(c.x) + " " + std::to_string(c.y) +
              "\nbutton down\nframes 1000000\n");
        EXPECT_EQ(mouseX(), c.x);
        EXPECT_EQ(mouseY(), c.y);
        EXPECT_EQ(mouseButtonDown(), c.down) << c.x << "," << c.y;
    }

    // A drag that leaves the window lets go of the button; coming back does not press it.
    start("mouse 10 10\nbutton down\nframes 1\nmouse 400 10\nframes 1\nmouse 20 20\n"
          "frames 1000000\n");
    EXPECT_EQ(mouseButtonDown(), 1);
    presentFrame(kBlack);
    EXPECT_EQ(mouseX(), 400);
    EXPECT_EQ(mouseButtonDown(), 0);
    presentFrame(kBlack);
    EXPECT_EQ(mouseX(), 20);
    EXPECT_EQ(mouseButtonDown(), 0);
}

int statsCalls = 0;
void countStats(void*) {
    ++statsCalls;
}

TEST(ScriptLayer, StatsCallsTheHookEachTime) {
    statsCalls = 0;
    setStatsHook(countStats, nullptr);
    start("stats\nstats\nframes 1\nstats\nframes 1000000\n");
    EXPECT_EQ(statsCalls, 2);
    presentFrame(kBlack);
    EXPECT_EQ(statsCalls, 3);
    setStatsHook(nullptr, nullptr);
}

TEST(ScriptLayer, ShotWritesLastFrameAsRgbTopRowFirst) {
    const std::string dir = testutil::makeTempDir();
    start("shot " + dir + "/before.png\nframes 1\nshot " + dir + "/after.png\nframes 1000000\n", 3,
          2);
    // Top byte ignored; row 0 is the top row of the picture.
    const uint32_t frame[6] = {0x00FF0000, 0x0000FF00, 0x000000FF,
                               0xFF123456, 0x00000000, 0x00FFFFFF};
    presentFrame(frame);

    testpicture::Picture before, after;
    ASSERT_TRUE(readShot(dir + "/before.png", 3, 2, before));
    EXPECT_EQ(before.rgb, std::vector<unsigned char>(18, 0));

    ASSERT_TRUE(readShot(dir + "/after.png", 3, 2, after));
    const std::vector<unsigned char> expected = {255,  0,    0,    0, 255, 0, 0,   0,   255,
                                                 0x12, 0x34, 0x56, 0, 0,   0, 255, 255, 255};
    EXPECT_EQ(after.rgb, expected);
}

TEST(FileIo, HostPathsAndWorkingDir) {
    EXPECT_EQ(hostPath("a\\b\\c.obj"), "a/b/c.obj");
    EXPECT_EQ(hostPath("\\\\x/y\\"), "//x/y/");
    EXPECT_EQ(hostPath(""), "");

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(makeWorkingDir(), std::string(cwd) + "\\");

    // A viewer path built on the working directory opens the host file.
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/mesh.obj", "v 0 0 0\n");
    FILE* f = openFile((dir + "\\mesh.obj").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[16] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 8u);
    std::fclose(f);
    EXPECT_STREQ(text, "v 0 0 0\n");
    EXPECT_EQ(openFile((dir + "\\missing.obj").c_str(), "rb"), nullptr);
}

// ---- The real program ----

// A folder whose scene has no objects: the viewer has nothing to say about it.
std::string viewerFolder() {
    const std::string dir = testutil::makeTempDir();
    testutil::writeFile(dir + "/config.txt", "none.txt 320 240");
    testutil::writeFile(dir + "/none.txt", "# no objects\n");
    return dir;
}

TEST(ScriptBinary, RefusesBadScriptsBeforeStartUp) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"frames 1\n\n# next line is wrong\nfrmes 2\n", "script.txt:4: unknown command 'frmes'"},
        {"press A\n\n\n\n\n\npress SHFT\n", "script.txt:7: unknown key name 'SHFT'"},
        {"shot a.png\nstep 10001\n", "script.txt:2: number '10001' out of range (1 to 10000)"},
        {"frmes 2\r\nshot a.png\r\npress SHFT\r\n",
         "script.txt:1: unknown command 'frmes'\nscript.txt:3: unknown key name 'SHFT'"},
    };
    for (const Case& c : cases) {
        const std::string dir = viewerFolder();
        const testutil::RunResult r = testutil::runScript(dir, c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_EQ(r.err, std::string(c.error) + "\n") << c.script;
        EXPECT_EQ(r.out, "") << c.script; // nothing ran
        EXPECT_FALSE(testutil::fileExists(dir + "/a.png"));
    }
}

int runBinary(const std::string& dir, const std::string& args) {
    const std::string cmd =
        "cd '" + dir + "' && '" QMV_SCRIPT_BINARY "' " + args + " > out.txt 2> err.txt";
    return testutil::exitStatus(cmd);
}

TEST(ScriptBinary, MissingScriptOrArgumentIsStatus2) {
    const std::string dir = viewerFolder();
    EXPECT_EQ(runBinary(dir, "no-such-script.txt"), 2);
    EXPECT_EQ(testutil::readFile(dir + "/err.txt"),
              "no-such-script.txt: No such file or directory\n");
    EXPECT_EQ(runBinary(dir, ""), 2);
    EXPECT_EQ(runBinary(dir, "."), 2); // a folder is no readable script
    EXPECT_EQ(testutil::readFile(dir + "/err.txt"), ".: Is a directory\n");
    EXPECT_EQ(runBinary(dir, "a.txt b.txt"), 2);
}

// A script may come from a pipe: it is read as it comes, not refused for not being a file.
TEST(ScriptBinary, ScriptFromAPipe) {
    const std::string dir = viewerFolder();
    testutil::writeFile(dir + "/piped.txt", "frames 1\nshot piped.png\n");
    EXPECT_EQ(runBinary(dir, "/dev/stdin < piped.txt"), 0);
    EXPECT_TRUE(testutil::fileExists(dir + "/piped.png"));
}

// As in GNU tools: "-" is standard input, an unknown option is refused with the usage line
// before anything runs, and after "--" any name is a script's, even one starting with '-'.
TEST(ScriptBinary, OptionsAndStandardInput) {
    const std::string dir = viewerFolder();
    testutil::writeFile(dir + "/piped.txt", "frames 1\nshot piped.png\n");
    EXPECT_EQ(runBinary(dir, "- < piped.txt"), 0);
    EXPECT_TRUE(testutil::fileExists(dir + "/piped.png"));
    // Messages about standard input's lines name it as it was given.
    testutil::writeFile(dir + "/bad.txt", "frames 1\nfrmes 2\n");
    EXPECT_EQ(runBinary(dir, "- < bad.txt"), 2);
    EXPECT_EQ(testutil::readFile(dir + "/err.txt"), "-:2: unknown command 'frmes'\n");

    const std::string usage = "usage: qmvector-script SCRIPT (qmvector-script --help tells more)\n";
    struct Case {
        const char* args;
        std::string err;
    };
    const Case refused[] = {
        {"--bogus piped.txt", "qmvector-script: unknown option '--bogus'\n" + usage},
        {"-q piped.txt", "qmvector-script: unknown option '-q'\n" + usage},
        {"--version=2", "qmvector-script: option '--version=2' takes no value\n" + usage},
        {"piped.txt bad.txt", usage},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(runBinary(dir, c.args), 2) << c.args;
        EXPECT_EQ(testutil::readFile(dir + "/err.txt"), c.err) << c.args;
        EXPECT_EQ(testutil::readFile(dir + "/out.txt"), "") << c.args;
    }

    testutil::writeFile(dir + "/-odd.txt", "frames 1\nshot odd.png\n");
    EXPECT_EQ(runBinary(dir, "-- -odd.txt"), 0);
    EXPECT_TRUE(testutil::fileExists(dir + "/odd.png"));

    EXPECT_EQ(runBinary(dir, "--version"), 0);
    const std::string version = testutil::readFile(dir + "/out.txt");
    EXPECT_EQ(version.rfind("qmvector-script ", 0), 0u) << version;
    EXPECT_EQ(version.back(), '\n');
    EXPECT_EQ(testutil::readFile(dir + "/err.txt"), "");
}

TEST(ScriptBinary, HelpSaysWhatItDoesReadsAndReturns) {
    const std::string dir = viewerFolder();
    for (const char* arg : {"--help", "-h"}) {
        EXPECT_EQ(runBinary(dir, arg), 0) << arg;
        const std::string out = testutil::readFile(dir + "/out.txt");
        EXPECT_EQ(out.rfind("Usage: qmvector-script SCRIPT\n", 0), 0u) << out;
        for (const char* part : {"config.txt", "SCENE0000.svg", "standard error", "Exit status:",
                                 "  0  ", "  1  ", "  2  ", "  3  ", "frames N", "16 MiB"})
            EXPECT_NE(out.find(part), std::string::npos) << part;
        EXPECT_EQ(testutil::readFile(dir + "/err.txt"), "");
        EXPECT_FALSE(testutil::fileExists(dir + "/none0000.svg")); // nothing ran
    }
}

TEST(ScriptBinary, QuitPathsEndWithStatus0AndRunNothingAfter) {
    struct Case {
        const char* script;
        bool afterWritten; // whether the `shot after.png` behind the quit candidate ran
    };
    const Case cases[] = {
        {"frames 2\nquit\nframes 1\nshot after.png\n", false},
        {"frames 1\ntype x\nframes 3\nshot after.png\n", false},
        {"frames 1\npress A esc\nframes 3\nshot after.png\n", false},
        {"press 27\nshot after.png\n", false},
        {"frames 1\ntype X\nframes 1\nshot after.png\n", true},
        {"frames 1\nrelease ESC\npress CTRL\nshot after.png\n", true}, // then the script ends
    };
    for (const Case& c : cases) {
        const std::string dir = viewerFolder();
        const testutil::RunResult r = testutil::runScript(dir, c.script);
        EXPECT_EQ(r.status, 0) << c.script << r.err;
        EXPECT_EQ(r.err, "") << c.script;
        EXPECT_EQ(testutil::fileExists(dir + "/after.png"), c.afterWritten) << c.script;
    }
}

TEST(ScriptBinary, ShotIntoMissingFolderIsStatus3NamingFile) {
    const std::string dir = viewerFolder();
    const testutil::RunResult r =
        testutil::runScript(dir, "frames 1\nshot nowhere/frame.png\nframes 5\nshot late.png\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("script.txt:2:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nowhere/frame.png"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("nowhere"), std::string::npos); // the layer says nothing on stdout
    EXPECT_FALSE(testutil::fileExists(dir + "/late.png"));
}

// With no scene the frame is cleared to black; only the overlay's corner (the start-up logo
// at (42, 7), 236 x 212, and the text line at the top) may hold anything else.
TEST(ScriptBinary, ShotOfEmptySceneIsBlackFrameOfConfigSize) {
    const std::string dir = viewerFolder();
    const testutil::RunResult r = testutil::runScript(dir, "frames 1\nshot frame.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    testpicture::Picture png;
    ASSERT_TRUE(readShot(dir + "/frame.png", 320, 240, png));
    // The frame-rate line and the start-up hint take the top 16 rows (the font's height),
    // the logo its 236 x 212 box at (42, 7).
    int lit = 0;
    for (int y = 16; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (y >= 7 && y < 7 + 212 && x >= 42 && x < 42 + 236) continue;
            if (png.at(x, y) != 0) ++lit;
        }
    }
    EXPECT_EQ(lit, 0);
}

} // namespace
