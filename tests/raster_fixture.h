// raster_fixture.h: what the renderer tests share: a frame of a chosen size with the frustum
// of a field of view, faces given directly in view space, uniform textures, and an SVG export
// captured in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "raster/lighting.h"
#include "raster/face_inputs.h"
#include "raster/render_context.h"
#include "svg/svg_writer.h"
#include "test_util.h"
#include "tests/viewer_fixture.h"

namespace rastertest {

// A cleared frame of width x height (black, depth -100000) with the frustum of the field of
// view, the default facing flags, no light and no ambient.
inline RenderContext& setUpScreen(int width, int height, float fovDegrees = 90.0f) {
    allocateFrameBuffer(testContext, testFrame, width, height);
    allocateDepthBuffer(testContext, testFrame);
    RenderContext& rc = testContext;
    setProjection(testContext, 10.0f, 3350.0f, fovDegrees);
    for (int k = 0; k < 3; ++k) {
        rc.lightColour[k] = 0;
        rc.ambientColour[k] = 0;
        rc.lightDirection[k] = 0.0f;
        rc.lightDirectionView[k] = 0.0f;
    }
    testWriter.frontFaces = 1;
    testWriter.twoSided = 0;
    clearFrame(rc.frameBuffer, 0, 0, 0, 0, rc.pixelCount);
    clearDepth(testContext, -100000.0f, 0, rc.pixelCount);
    return rc;
}

// A face given directly in view space (x, y, z, s, t per corner), drawn at position 0, with
// every corner normal (0, 1, 0) unless changed.
struct Face {
    std::vector<float> view;
    std::vector<uint32_t> index;
    std::vector<float> normals = std::vector<float>(12, 0.0f);
    float s[4], t[4];
    int corners;

    void setNormals(float x, float y, float z) {
        for (int c = 0; c < 4; ++c) {
            normals[3 * c] = x;
            normals[3 * c + 1] = y;
            normals[3 * c + 2] = z;
        }
    }

    FaceInputs inputs(int sizeClass, const uint32_t* texels) const {
        return FaceInputs{0, corners,      view.data(), normals.data(), s,
                          t, index.data(), sizeClass,   texels,         testContext.frameBuffer};
    }
};

inline Face makeFace(std::initializer_list<std::array<float, 5>> corners) {
    Face f{};
    f.corners = 0;
    for (const auto& c : corners) {
        f.view.insert(f.view.end(), {c[0], c[1], c[2]});
        f.index.push_back(static_cast<uint32_t>(f.corners));
        f.s[f.corners] = c[3];
        f.t[f.corners] = c[4];
        ++f.corners;
    }
    f.setNormals(0.0f, 1.0f, 0.0f);
    return f;
}

// The frame pixel at (x, y).
inline uint32_t pixel(int x, int y) {
    return testContext.frameBuffer[static_cast<size_t>(y) * testContext.screenWidth + x];
}
inline float depthAt(int x, int y) {
    return testContext.depthBuffer[static_cast<size_t>(y) * testContext.screenWidth + x];
}

// The pixels of the frame that differ from colour.
inline int countPixelsNot(uint32_t colour) {
    int n = 0;
    for (int i = 0; i < testContext.pixelCount; ++i) n += testContext.frameBuffer[i] != colour;
    return n;
}

// Runs the writer's export into a temporary folder of its own: begin() opens a document,
// end() completes it and returns its text.
struct ExportCapture {
    std::string previous;
    std::string dir;

    void begin(uint8_t state = 1) {
        char buf[PATH_MAX];
        previous = getcwd(buf, sizeof buf) ? buf : "";
        dir = testutil::makeTempDir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        buildExportPath(testWriter, "capture.txt", 0);
        ASSERT_EQ(openExportFile(testWriter), 1);
        testWriter.exportState = state;
    }

    // What was written between begin() and end(): begin() writes no header and the footer
    // end() completes the document with is left out.
    std::string end() {
        finishExport(testWriter);
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".svg") text = testutil::readFile(entry.path());
        const std::string footer = "</svg>";
        EXPECT_GE(text.size(), footer.size());
        if (text.size() >= footer.size() &&
            text.compare(text.size() - footer.size(), footer.size(), footer) == 0)
            text.resize(text.size() - footer.size());
        if (!previous.empty()) {
            EXPECT_EQ(chdir(previous.c_str()), 0);
        }
        return text;
    }
};

// A square texture of side 2 << sizeClass in one colour.
inline std::vector<uint32_t> uniformTexture(int sizeClass, uint32_t colour) {
    const size_t side = size_t(2) << sizeClass;
    return std::vector<uint32_t>(side * side, colour);
}

} // namespace rastertest
