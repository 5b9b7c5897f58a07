// test_model_start.cpp: qmvector MODEL... opens the window on the models, framed and lit as
// qmvector-render frames them; its command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/model_start.h"
#include "app/viewer.h"
#include "platform/script_layer.h"
#include "platform/window.h"
#include "tests/picture.h"
#include "tests/test_util.h"

namespace {

// The second test changes into a new folder before it opens these models, so the paths still lead
// to them only if QMV_SOURCE_DIR is an absolute path.
const std::string kModels = QMV_SOURCE_DIR "/examples/demo/models";

// Builds an argument vector as main receives it: the program name first, a null pointer last, and
// a count that leaves the null out. The words are taken by value so that argv can point at
// writable characters. The name is inserted before any pointer is taken, since inserting moves the
// strings.
int parse(std::vector<std::string> words, ModelStart& start, std::string& error) {
    words.insert(words.begin(), "qmvector");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    return parseModelStart(static_cast<int>(words.size()), argv.data(), start, error);
}

TEST(ModelStart, CommandLine) {
    ModelStart s;
    std::string error;
    ASSERT_EQ(parse({"a.obj", "-m", "3", "b.stl", "-s", "400x300", "--view", "top", "--up", "+z",
                     "--turn", "10,-20,30.5"},
                    s, error),
              1)
        << error;
    // Models keep their order although options stand between them.
    EXPECT_EQ(s.models, (std::vector<std::string>{"a.obj", "b.stl"}));
    EXPECT_EQ(s.mode, 3);
    EXPECT_EQ(s.width, 400);
    EXPECT_EQ(s.height, 300);
    // The top view is yaw 0 and pitch 89, one degree short of straight down.
    EXPECT_EQ(s.yaw, 0.0f);
    EXPECT_EQ(s.pitch, 89.0f);
    EXPECT_EQ(s.up, kUpPlusZ);
    EXPECT_EQ(s.turn[2], 30.5f);
    // Without options, qmvector-render's defaults.
    ASSERT_EQ(parse({"a.ms3d"}, s, error), 1);
    // s still holds the first command line's values (mode 3, width 400, pitch 89), so these lines
    // also show that a parse sets every option checked here back to its default.
    EXPECT_EQ(s.mode, 7);
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.yaw, 30.0f);
    EXPECT_EQ(s.pitch, 20.0f);
    // Each row must be refused with a message that contains the given fragment. The last row has a
    // valid option but names no model.
    const struct {
        std::vector<std::string> words;
        const char* said;
    } bad[] = {
        {{"scene.txt"}, "unknown argument 'scene.txt'"},
        {{"a.obj", "-m", "11"}, "is not a render mode from 1 to 10"},
        {{"a.obj", "-s", "100x100"}, "is not a frame size"},
        {{"a.obj", "--up", "z+"}, "is not +x, -x, +y, -y, +z or -z"},
        {{"a.obj", "--turn", "1,2"}, "is not three angles"},
        {{"a.obj", "--bogus"}, "unknown option '--bogus'"},
        {{"-m", "3"}, "need a MODEL"},
    };
    for (const auto& b : bad) {
        // Cleared so that a message left by the row before cannot satisfy the search below.
        error.clear();
        EXPECT_EQ(parse(b.words, s, error), 0) << b.said;
        EXPECT_NE(error.find(b.said), std::string::npos) << error;
    }
}

// The viewer started on models under the scripted window layer draws the frame qmvector-render
// draws of them with the same options (--aa 1: exactly as drawn), byte for byte.
TEST(ModelStart, TheWindowShowsTheModelsAsQmvectorRenderFramesThem) {
    const std::string dir = testutil::makeWorkDir();
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const std::vector<std::vector<std::string>> cases = {
        {kModels + "/house.obj"},
        {kModels + "/house.obj", kModels + "/tree.obj", "--view", "front", "-m", "3", "-s",
         "400x300"},
        {kModels + "/robot_arm.ms3d", "--up", "+z", "--turn", "10,20,30", "-s", "320x240"},
    };
    for (const std::vector<std::string>& c : cases) {
        SCOPED_TRACE(c[0] + " and " + std::to_string(c.size() - 1) + " more");
        ModelStart start;
        std::string error;
        ASSERT_EQ(parse(c, start, error), 1) << error;
        Script script;
        ASSERT_EQ(parseScript("frames.txt", "frames 1000000\n", script, error), 1) << error;
        // Installed before startViewer, so that the viewer comes up on the scripted window layer.
        installScript(script);
        std::unique_ptr<ViewerState> s(new ViewerState());
        ASSERT_EQ(startViewer(*s, &start), 1);
        drawFrame(s->view, 0.0);
        // Both hooks are taken away before this pass ends and destroys the viewer state.
        setQuitHook(nullptr, nullptr);
        setStatsHook(nullptr, nullptr);
        // The renderer gets the same words as the viewer, so both sides work from one set of
        // options. It runs in dir, which is why the bare name r.png is read back from there.
        std::vector<std::string> args = c;
        args.insert(args.end(), {"--png", "r.png", "--aa", "1"});
        const testutil::RunResult r = testutil::runRender(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const testpicture::Picture pic = testpicture::readPicture(dir + "/r.png");
        ASSERT_EQ(pic.width, start.width);
        ASSERT_EQ(pic.height, start.height);
        // Mismatches are summed into one number, so a wrong frame gives one failure and not one
        // per pixel. The mask drops the top byte of the frame buffer's pixel, leaving the 24
        // colour bits to compare.
        int differ = 0;
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                differ +=
                    (s->view.render.frameBuffer[y * pic.width + x] & 0xffffffu) != pic.at(x, y);
        EXPECT_EQ(differ, 0);
        // The exports are named after the first model.
        EXPECT_EQ(s->sceneFileName, c[0].substr(c[0].rfind('/') + 1));
    }
    ASSERT_EQ(chdir(previous), 0);
}

} // namespace
