// exact_fixtures.h: small scenes whose faces a painter's order cannot get right (bodies that
// pass through each other, a face just in front of another, sticks overlapping in a cycle),
// written as OBJ files, and the measure that holds a rendered SVG against the frame.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "picture.h"

namespace exactfixture {

struct Point {
    double x, y, z;
};

// A hexahedron as an OBJ file: the corners of the unit box [0,1]^3 mapped by `at`, which must
// keep the orientation (a positive determinant), so that every face stays counter-clockwise
// seen from outside as in the axis-aligned box.
inline std::string hexahedronObj(const std::string& material,
                                 const std::function<Point(double, double, double)>& at) {
    const double c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                            {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    std::string s = "mtllib " + material + ".mtl\nusemtl " + material + "\n";
    char line[128];
    for (const auto& k : c) {
        const Point p = at(k[0], k[1], k[2]);
        std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", p.x, p.y, p.z);
        s += line;
    }
    s += "vn 0 -1 0\nvn 0 1 0\nvn 0 0 -1\nvn 0 0 1\nvn -1 0 0\nvn 1 0 0\n"
         "f 1//1 2//1 3//1 4//1\nf 5//2 8//2 7//2 6//2\n"
         "f 1//3 5//3 6//3 2//3\nf 4//4 3//4 7//4 8//4\n"
         "f 1//5 4//5 8//5 5//5\nf 2//6 6//6 7//6 3//6\n";
    return s;
}

// An axis-aligned box from (x0, y0, z0) to (x1, y1, z1).
inline std::string boxObj(const std::string& material, double x0, double y0, double z0, double x1,
                          double y1, double z1) {
    return hexahedronObj(material, [=](double u, double v, double w) {
        return Point{x0 + u * (x1 - x0), y0 + v * (y1 - y0), z0 + w * (z1 - z0)};
    });
}

// A flat quad facing up (normal +y) at height y, counter-clockwise seen from above.
inline std::string groundObj(const std::string& material, double half, double y) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "mtllib %s.mtl\nusemtl %s\nv %g %g %g\nv %g %g %g\nv %g %g %g\nv %g %g %g\n"
                  "vn 0 1 0\nf 1//1 4//1 3//1 2//1\n",
                  material.c_str(), material.c_str(), -half, y, -half, half, y, -half, half, y,
                  half, -half, y, half);
    return text;
}

inline std::string mtl(const std::string& material, double r, double g, double b) {
    char text[128];
    std::snprintf(text, sizeof text, "newmtl %s\nKd %g %g %g\n", material.c_str(), r, g, b);
    return text;
}

// The share of pixels of `svg` whose every channel lies within 8 levels of the range that the
// frame's pixel and its eight neighbours span in that channel: an anti-aliased edge, a blend
// of the colours beside it, agrees; a wrong colour inside a face does not.
inline double agreement(const testpicture::Picture& svg, const testpicture::Picture& frame) {
    if (svg.width != frame.width || svg.height != frame.height || frame.width == 0) return 0.0;
    long agree = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t s = svg.at(x, y);
            bool ok = true;
            for (int shift = 0; shift <= 16 && ok; shift += 8) {
                int lo = 255, hi = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= frame.width || ny >= frame.height) continue;
                        const int v = int((frame.at(nx, ny) >> shift) & 0xFF);
                        lo = v < lo ? v : lo;
                        hi = v > hi ? v : hi;
                    }
                const int v = int((s >> shift) & 0xFF);
                ok = v >= lo - 8 && v <= hi + 8;
            }
            agree += ok;
        }
    return double(agree) / (double(frame.width) * frame.height);
}

} // namespace exactfixture
