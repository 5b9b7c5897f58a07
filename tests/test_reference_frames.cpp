// test_reference_frames.cpp: the demo scene in every render mode against the reference frames
// and exported documents in tests/reference, pixel for pixel and byte for byte. They guard
// against unintended change (the renderers' own tests are what shows them right); when a
// change of the pictures is meant, scripts/update-reference-frames makes them anew.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "picture.h"
#include "test_util.h"

namespace {

const std::string kReference = QMV_SOURCE_DIR "/tests/reference";

TEST(ReferenceFrames, DemoInEveryModeIsUnchanged) {
    const std::string dir = testutil::makeTempDir();
    std::filesystem::copy(QMV_SOURCE_DIR "/examples/demo", dir,
                          std::filesystem::copy_options::recursive);
    testutil::writeFile(dir + "/config.txt", "demo.txt 400 300\n");
    const testutil::RunResult r =
        testutil::runScript(dir, testutil::readFile(kReference + "/demo-modes.txt"));
    ASSERT_EQ(r.status, 0) << r.err;

    for (int mode = 1; mode <= 10; ++mode) {
        char name[16];
        std::snprintf(name, sizeof name, "mode%02d", mode);
        const testpicture::Picture shot = testpicture::readPicture(dir + "/" + name + ".png");
        const testpicture::Picture reference =
            testpicture::readPicture(kReference + "/" + name + ".png");
        ASSERT_EQ(reference.width, 400) << name;
        ASSERT_EQ(shot.width, reference.width) << name;
        ASSERT_EQ(shot.height, reference.height) << name;
        int differing = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                if (shot.at(x, y) != reference.at(x, y)) {
                    if (differing++ == 0) firstX = x, firstY = y;
                }
        EXPECT_EQ(differing, 0) << name << ": first difference at " << firstX << "," << firstY;
        if (mode >= 6 && mode <= 9) {
            char svg[24];
            std::snprintf(svg, sizeof svg, "demo%04d.svg", mode - 6);
            const std::string written = testutil::readFile(dir + "/" + svg);
            ASSERT_FALSE(written.empty()) << svg;
            EXPECT_TRUE(written == testutil::readFile(kReference + "/" + name + ".svg"))
                << name << ".svg differs from " << svg;
        }
    }
}

} // namespace
