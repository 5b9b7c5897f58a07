// test_up_and_turn.cpp: the files' up axis and the models' own turn before the framing
// (qmvector-render --up and --turn, qmvSetUpAxis and qmvSetTurn).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/framing.h"
#include "math/vecmath.h"
#include "tests/picture.h"
#include "tests/test_util.h"

namespace {

using testpicture::Picture;

// A row model's turn is the yaw alone, to the bit, without a turn or another up axis (the
// frames qmvector-render has always drawn); otherwise its angles build the turn asked for: the
// point p goes to Ry(yaw) U T p, T the own turn (x, then y, then z), U the up axis's.
TEST(UpAndTurn, AnglesBuildTheTurnAskedFor) {
    const float none[3] = {0, 0, 0};
    float angles[3];
    modelTurn(kUpPlusY, none, 30.0f, angles);
    EXPECT_EQ(angles[0], 0.0f);
    EXPECT_EQ(angles[1], 30.0f * kDegToRad);
    EXPECT_EQ(angles[2], 0.0f);
    struct Case {
        int up;
        float turn[3];
        float yaw;
        float point[3];
        float expected[3];
    };
    // By hand: +z up is about x by -90 degrees, (x, y, z) to (x, z, -y); +x up about z by 90,
    // (x, y, z) to (-y, x, z); a turn of 90 about y takes (x, y, z) to (z, y, -x), one about x
    // (x, -z, y), and yaw 90 is the turn about y again.
    const Case cases[] = {
        {kUpPlusZ, {0, 0, 0}, 0, {1, 2, 3}, {1, 3, -2}},
        {kUpMinusZ, {0, 0, 0}, 0, {1, 2, 3}, {1, -3, 2}},
        {kUpPlusX, {0, 0, 0}, 0, {1, 2, 3}, {-2, 1, 3}},
        {kUpMinusX, {0, 0, 0}, 0, {1, 2, 3}, {2, -1, 3}},
        {kUpMinusY, {0, 0, 0}, 0, {1, 2, 3}, {-1, -2, 3}},
        {kUpPlusY, {0, 90, 0}, 0, {1, 2, 3}, {3, 2, -1}},
        // x first: (1, 2, 3) to (1, -3, 2), then about y to (2, -3, -1).
        {kUpPlusY, {90, 90, 0}, 0, {1, 2, 3}, {2, -3, -1}},
        // The up axis after the own turn: about y to (3, 2, -1), z up to (3, -1, -2), yaw
        // 90 to (-2, -1, -3).
        {kUpPlusZ, {0, 90, 0}, 90, {1, 2, 3}, {-2, -1, -3}},
    };
    for (const Case& c : cases) {
        modelTurn(c.up, c.turn, c.yaw, angles);
        Matrix34 m;
        eulerToMatrix(angles, m);
        float out[3];
        rotateVector(c.point, m, out);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], c.expected[k], 1e-5f) << "up " << c.up << " axis " << k;
    }
}

// A cube whose six faces have six colours, seen from the front (the face towards +z after the
// turn) and from the top (the face towards +y): the face at the picture's middle.
const char* kCubeObj =
    "mtllib c.mtl\n"
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    // Each face counter-clockwise seen from outside.
    "usemtl px\nf 2 3 7 6\nusemtl nx\nf 1 5 8 4\nusemtl py\nf 4 8 7 3\n"
    "usemtl ny\nf 1 2 6 5\nusemtl pz\nf 5 6 7 8\nusemtl nz\nf 1 4 3 2\n";
const char* kCubeMtl = "newmtl px\nKd 1 0 0\nnewmtl nx\nKd 0 1 1\nnewmtl py\nKd 0 1 0\n"
                       "newmtl ny\nKd 1 0 1\nnewmtl pz\nKd 0 0 1\nnewmtl nz\nKd 1 1 0\n";

// The face a colour belongs to: each channel counted as on when it is over half the largest.
std::string faceOf(uint32_t rgb) {
    const int c[3] = {int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255)};
    const int top = std::max(c[0], std::max(c[1], c[2]));
    const int bits = (c[0] * 2 > top) << 2 | (c[1] * 2 > top) << 1 | (c[2] * 2 > top);
    switch (bits) {
    case 4:
        return "+x";
    case 3:
        return "-x";
    case 2:
        return "+y";
    case 5:
        return "-y";
    case 1:
        return "+z";
    case 6:
        return "-z";
    default:
        return "?";
    }
}

TEST(UpAndTurn, TheCubeShowsTheFaceTurnedToTheViewer) {
    const std::string dir = testutil::makeWorkDir();
    testutil::writeFile(dir + "/c.obj", kCubeObj);
    testutil::writeFile(dir + "/c.mtl", kCubeMtl);
    struct Case {
        std::vector<std::string> options;
        const char* front; // the file's face seen from the front
        const char* top;   // and from above
    };
    // By hand, as in AnglesBuildTheTurnAskedFor: the face whose normal the turn takes to +z
    // (+y); about y by 90, n to (nz, ny, -nx): -x to the front; about x by 90, n to (nx, -nz,
    // ny): +y to the front and -z to the top; about z by 90, n to (-ny, nx, nz): +x on top;
    // 90,90,0 (x first): n to (ny, -nz, -nx): -x in front, -z on top; +z up, n to
    // (nx, nz, -ny): -y in front, +z on top; +x up, n to (-ny, nx, nz): +x on top.
    const Case cases[] = {
        {{}, "+z", "+y"},
        {{"--turn", "0,90,0"}, "-x", "+y"},
        {{"--turn", "90,0,0"}, "+y", "-z"},
        {{"--turn", "0,0,90"}, "+z", "+x"},
        {{"--turn", "90,90,0"}, "-x", "-z"},
        {{"--up", "+z"}, "-y", "+z"},
        {{"--up", "+x"}, "+z", "+x"},
    };
    for (const Case& c : cases) {
        for (int top = 0; top < 2; ++top) {
            std::vector<std::string> args = {
                "c.obj", "--view", top ? "top" : "front", "-s", "320x240", "--png", "c.png"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const testutil::RunResult r = testutil::runRender(dir, args);
            ASSERT_EQ(r.status, 0) << r.err;
            const Picture pic = testpicture::readPicture(dir + "/c.png");
            ASSERT_EQ(pic.width, 320);
            const std::string seen = faceOf(pic.at(160, 120));
            EXPECT_EQ(seen, top ? c.top : c.front)
                << (c.options.empty() ? "" : c.options[1]) << (top ? " top" : " front");
        }
    }
}

// Spider_binary.stl is z-up: 6.2 wide (x), 8 deep (y), 3.3 high (z). Seen from the front with
// --up +z its picture is its width by its height, about twice as wide as high; without it the
// front view shows its width by its depth, higher than wide (perspective moves both a little).
TEST(UpAndTurn, TheStlSpiderStandsOnItsLegs) {
    const std::string spider = "/usr/share/assimp/models/STL/Spider_binary.stl";
    if (!testutil::fileExists(spider)) GTEST_SKIP() << spider << " is missing";
    const std::string dir = testutil::makeWorkDir();
    auto extent = [&](const std::vector<std::string>& more, int box[4]) {
        std::vector<std::string> args = {spider, "--view", "front", "--png", "s.png"};
        args.insert(args.end(), more.begin(), more.end());
        const testutil::RunResult r = testutil::runRender(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        const Picture pic = testpicture::readPicture(dir + "/s.png");
        box[0] = pic.width, box[1] = pic.height, box[2] = -1, box[3] = -1;
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                if (pic.at(x, y) != 0xffffffu) {
                    box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
                }
        return pic;
    };
    int lying[4], standing[4];
    extent({}, lying);
    extent({"--up", "+z"}, standing);
    const double lyingRatio = double(lying[2] - lying[0]) / (lying[3] - lying[1]);
    const double standingRatio = double(standing[2] - standing[0]) / (standing[3] - standing[1]);
    EXPECT_LT(lyingRatio, 1.0);
    EXPECT_GT(standingRatio, 1.5);
}

} // namespace
