// make_demo.cpp: builds the bundled demo scene in examples/demo/: the configuration, the scene
// file, the OBJ/MTL and MS3D models and their BMP and JPEG textures, all painted in code.
//
// Not part of the normal build; see tools/README.md. Run from the repository root.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <sys/stat.h>

#include "tools/bmp_writer.h"

namespace {

const char* kDemoDir = "examples/demo/";
const char* kModelDir = "examples/demo/models/";
const float kPi = 3.14159265f;

// ---------------------------------------------------------------------------------------------
// Pictures

struct Colour {
    float r, g, b;
};

int toByte(float v) {
    const float s = v * 255.0f + 0.5f;
    return s < 0.0f ? 0 : (s > 255.0f ? 255 : static_cast<int>(s));
}

void setPixel(Canvas& c, int x, int y, Colour col) {
    c.pixels[static_cast<size_t>(y) * c.width + x] =
        static_cast<uint32_t>(toByte(col.r) << 16 | toByte(col.g) << 8 | toByte(col.b));
}

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scaled(Colour a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Integer hash to 0..1: the same numbers on every run, so the checked-in files regenerate
// byte for byte.
float hash(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / 16777215.0f;
}

// Value noise on a lattice that repeats every `period` cells, so textures tile seamlessly.
float periodicNoise(float x, float y, int period, int seed) {
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);
    auto at = [&](int cx, int cy) {
        return hash(((cx % period) + period) % period, ((cy % period) + period) % period, seed);
    };
    const float sx = fx * fx * (3.0f - 2.0f * fx);
    const float sy = fy * fy * (3.0f - 2.0f * fy);
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Three octaves of periodic noise over a square picture of `side` pixels; 0..1.
float fractalNoise(float px, float py, int side, int cells, int seed) {
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int octave = 0; octave < 3; ++octave) {
        const float k = static_cast<float>(cells) / static_cast<float>(side);
        sum += weight * periodicNoise(px * k, py * k, cells, seed + octave * 17);
        total += weight;
        weight *= 0.5f;
        cells *= 2;
    }
    return sum / total;
}

bool writeText(const std::string& path, const std::string& text) {
    return writeFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Baseline JFIF: the JFIF marker must directly follow the start of image, which is where the
// viewer's signature check looks for it.
bool writeJpeg(const std::string& path, const Canvas& c, int quality) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "make_demo: cannot write %s\n", path.c_str());
        return false;
    }
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = static_cast<JDIMENSION>(c.width);
    info.image_height = static_cast<JDIMENSION>(c.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.write_JFIF_header = TRUE;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(c.width) * 3);
    while (info.next_scanline < info.image_height) {
        const uint32_t* src = &c.pixels[static_cast<size_t>(info.next_scanline) * c.width];
        for (int x = 0; x < c.width; ++x) {
            row[x * 3 + 0] = static_cast<JSAMPLE>((src[x] >> 16) & 0xFF);
            row[x * 3 + 1] = static_cast<JSAMPLE>((src[x] >> 8) & 0xFF);
            row[x * 3 + 2] = static_cast<JSAMPLE>(src[x] & 0xFF);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(f) == 0;
}

// ---------------------------------------------------------------------------------------------
// Textures

// Red-brown bricks in running bond: 8 courses of 16 pixels, 4 bricks of 32 pixels per course,
// light mortar joints, each brick with its own tint and a darker rim.
Canvas paintBricks() {
    const int side = 128;
    Canvas c = makeCanvas(side, side);
    const Colour brick = {0.63f, 0.29f, 0.19f};
    const Colour burnt = {0.42f, 0.18f, 0.12f};
    const Colour mortar = {0.80f, 0.77f, 0.71f};
    for (int y = 0; y < side; ++y) {
        const int course = y / 16;
        const int inCourseY = y % 16;
        for (int x = 0; x < side; ++x) {
            const int shifted = (x + (course % 2) * 16) % side;
            const int column = shifted / 32;
            const int inBrickX = shifted % 32;
            const float grain =
                fractalNoise(static_cast<float>(x), static_cast<float>(y), side, 16, 3);
            if (inCourseY < 3 || inBrickX < 3) {
                setPixel(c, x, y, scaled(mortar, 0.88f + 0.2f * grain));
                continue;
            }
            const float tint = hash(column, course, 7);
            Colour base = mix(brick, burnt, tint * 0.55f);
            base = mix(base, Colour{0.72f, 0.40f, 0.25f}, hash(column, course, 11) * 0.35f);
            // Distance to the brick's edge: the faces are slightly worn and darker at the rim.
            const int ex = std::min(inBrickX - 3, 31 - inBrickX);
            const int ey = std::min(inCourseY - 3, 15 - inCourseY);
            const float rim =
                0.82f + 0.18f * smoothstep(0.0f, 2.5f, static_cast<float>(std::min(ex, ey)));
            const float speck = hash(x, y, 5) > 0.93f ? 0.85f : 1.0f;
            setPixel(c, x, y, scaled(base, rim * speck * (0.86f + 0.28f * grain)));
        }
    }
    return c;
}

// Rows of wooden roof shingles, staggered by half a shingle, each with a vertical grain and
// the shade of the row that overlaps it.
Canvas paintShingles() {
    const int side = 128;
    Canvas c = makeCanvas(side, side);
    const Colour wood = {0.55f, 0.30f, 0.17f};
    const Colour dark = {0.30f, 0.15f, 0.09f};
    for (int y = 0; y < side; ++y) {
        const int row = y / 16;
        const int inRow = y % 16;
        for (int x = 0; x < side; ++x) {
            const int shifted = (x + (row % 2) * 8) % side;
            const int shingle = shifted / 16;
            const int inShingle = shifted % 16;
            const float tint = hash(shingle, row, 21);
            Colour base = mix(wood, Colour{0.66f, 0.40f, 0.22f}, tint * 0.6f);
            const float grain =
                periodicNoise(static_cast<float>(x) * 0.5f, static_cast<float>(y) * 0.06f, 64, 23);
            base = scaled(base, 0.82f + 0.3f * grain);
            // Shade under the edge of the row above, and a dark gap between shingles.
            base = scaled(base, 0.55f + 0.45f * smoothstep(0.0f, 6.0f, static_cast<float>(inRow)));
            if (inShingle == 0 || inRow == 15) base = mix(base, dark, 0.8f);
            setPixel(c, x, y, base);
        }
    }
    return c;
}

float distanceToSegment(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax;
    const float dy = by - ay;
    const float t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    const float ex = px - (ax + t * dx);
    const float ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// A crate side: vertical pine boards inside a dark frame with nails, stencilled with the
// viewer's emblem, a wire-frame cube in a ring, in worn red paint.
Canvas paintCrate() {
    const int side = 128;
    Canvas c = makeCanvas(side, side);
    const Colour pine = {0.80f, 0.62f, 0.37f};
    const Colour frame = {0.56f, 0.38f, 0.20f};
    const Colour paint = {0.62f, 0.10f, 0.08f};
    const Colour nail = {0.22f, 0.20f, 0.19f};
    // The cube: a hexagon outline with the three edges that meet at the front corner.
    const float cx = 64.0f, cy = 66.0f, r = 24.0f;
    float hx[6], hy[6];
    for (int i = 0; i < 6; ++i) {
        const float a = kPi / 6.0f + static_cast<float>(i) * kPi / 3.0f;
        hx[i] = cx + r * std::cos(a);
        hy[i] = cy + r * std::sin(a);
    }
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float fx = static_cast<float>(x) + 0.5f;
            const float fy = static_cast<float>(y) + 0.5f;
            const bool inFrame = x < 14 || x >= side - 14 || y < 14 || y >= side - 14;
            Colour base;
            if (inFrame) {
                const float grain =
                    periodicNoise(fx * (y < 14 || y >= side - 14 ? 0.08f : 0.6f),
                                  fy * (y < 14 || y >= side - 14 ? 0.6f : 0.08f), 64, 31);
                base = scaled(frame, 0.8f + 0.35f * grain);
                const int edge = std::min(std::min(x, side - 1 - x), std::min(y, side - 1 - y));
                if (edge == 0 || edge == 13) base = scaled(base, 0.6f);
            } else {
                const int board = (x - 14) / 25;
                const int inBoard = (x - 14) % 25;
                const float grain = periodicNoise(fx * 0.7f, fy * 0.05f, 64, 37 + board);
                base = scaled(mix(pine, Colour{0.70f, 0.52f, 0.30f}, hash(board, 0, 41)),
                              0.85f + 0.25f * grain);
                if (inBoard == 0) base = scaled(base, 0.55f);
            }
            // Nails in the frame corners and at mid-sides.
            const float nails[8][2] = {{7, 7},  {121, 7},  {7, 121}, {121, 121},
                                       {64, 7}, {64, 121}, {7, 64},  {121, 64}};
            for (const auto& n : nails) {
                const float d = std::hypot(fx - n[0], fy - n[1]);
                if (d < 2.6f) base = mix(nail, Colour{0.5f, 0.48f, 0.45f}, d < 1.2f ? 0.6f : 0.0f);
            }
            // The stencil: a ring and the cube, slightly worn.
            float ink = 0.0f;
            const float ring = std::fabs(std::hypot(fx - cx, fy - cy) - 38.0f);
            ink = std::max(ink, 1.0f - smoothstep(2.2f, 3.4f, ring));
            float edges = 1e9f;
            for (int i = 0; i < 6; ++i) {
                const int j = (i + 1) % 6;
                edges = std::min(edges, distanceToSegment(fx, fy, hx[i], hy[i], hx[j], hy[j]));
            }
            for (int i = 1; i < 6; i += 2) {
                edges = std::min(edges, distanceToSegment(fx, fy, cx, cy, hx[i], hy[i]));
            }
            ink = std::max(ink, 1.0f - smoothstep(1.6f, 2.8f, edges));
            if (!inFrame && ink > 0.0f) {
                const float wear = fractalNoise(fx, fy, side, 16, 43);
                base = mix(base, paint, ink * smoothstep(0.25f, 0.45f, wear));
            }
            setPixel(c, x, y, base);
        }
    }
    return c;
}

// Meadow checker: squares of 32 pixels in two greens, with tileable noise and darker tufts.
Canvas paintGrass() {
    const int side = 128;
    Canvas c = makeCanvas(side, side);
    const Colour light = {0.40f, 0.62f, 0.27f};
    const Colour deep = {0.29f, 0.50f, 0.21f};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool odd = ((x / 32) + (y / 32)) % 2 == 1;
            const float n = fractalNoise(static_cast<float>(x), static_cast<float>(y), side, 8, 51);
            Colour base = scaled(odd ? deep : light, 0.84f + 0.3f * n);
            const float tuft = hash(x, y, 53);
            if (tuft > 0.92f) base = scaled(base, 0.78f);
            if (tuft < 0.03f) base = mix(base, Colour{0.62f, 0.72f, 0.35f}, 0.6f);
            setPixel(c, x, y, base);
        }
    }
    return c;
}

// The robot arm's painted panels: yellow enamel with an engraved border, four rivets and a
// band of black and yellow hazard stripes along the bottom. armHeightAt gives the relief that
// the normal map is made from.
float armHeightAt(int x, int y) {
    const int side = 64;
    const int edge = std::min(std::min(x, side - 1 - x), std::min(y, side - 1 - y));
    float h = 0.0f;
    if (edge == 3 || edge == 4) h -= 1.0f; // engraved border
    const float rivets[4][2] = {{9.5f, 9.5f}, {54.5f, 9.5f}, {9.5f, 40.5f}, {54.5f, 40.5f}};
    for (const auto& r : rivets) {
        const float d =
            std::hypot(static_cast<float>(x) + 0.5f - r[0], static_cast<float>(y) + 0.5f - r[1]);
        if (d < 2.8f) h += std::sqrt(2.8f * 2.8f - d * d) / 2.8f * 1.5f;
    }
    if (y == 47) h -= 0.6f; // seam above the stripes
    return h;
}

Canvas paintArmPanels() {
    const int side = 64;
    Canvas c = makeCanvas(side, side);
    const Colour enamel = {0.96f, 0.72f, 0.12f};
    const Colour black = {0.12f, 0.12f, 0.13f};
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float n = fractalNoise(static_cast<float>(x), static_cast<float>(y), side, 8, 61);
            Colour base = scaled(enamel, 0.9f + 0.14f * n);
            if (y >= 48 && y < 60 && ((x + y) / 6) % 2 == 0) base = scaled(black, 0.9f + 0.2f * n);
            const float h = armHeightAt(x, y);
            if (h < 0.0f) base = scaled(base, 0.62f);
            if (h > 0.0f) base = mix(base, Colour{1.0f, 0.93f, 0.6f}, clamp01(h * 0.35f));
            setPixel(c, x, y, base);
        }
    }
    return c;
}

// Tangent-space normals of the panel relief, x right and y up in the picture, as
// (n * 0.5 + 0.5) * 255; a flat panel is (128, 128, 255).
Canvas paintArmNormals() {
    const int side = 64;
    Canvas c = makeCanvas(side, side);
    auto h = [&](int x, int y) {
        x = std::max(0, std::min(side - 1, x));
        y = std::max(0, std::min(side - 1, y));
        return armHeightAt(x, y);
    };
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = (h(x + 1, y) - h(x - 1, y)) * 0.5f;
            const float dyUp = (h(x, y - 1) - h(x, y + 1)) * 0.5f;
            float nx = -dx, ny = -dyUp, nz = 1.0f;
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= len;
            ny /= len;
            nz /= len;
            setPixel(c, x, y, {nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, nz * 0.5f + 0.5f});
        }
    }
    return c;
}

// ---------------------------------------------------------------------------------------------
// Geometry, built in the viewer's world orientation: x right, y up, z towards the first view's
// camera; faces run counter-clockwise when seen from outside.

struct V3 {
    float x, y, z;
};

V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
float dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 normalised(V3 a) {
    const float len = std::sqrt(dot(a, a));
    return len > 0.0f ? a * (1.0f / len) : V3{0, 1, 0};
}

// One corner: position, texture coordinate (v up, as in OBJ files) and normal.
struct Corner {
    V3 p;
    float u, v;
    V3 n;
};

struct Poly {
    int count;
    Corner c[4];
    int material;
    int bone;
};

struct MaterialDef {
    std::string name;
    Colour ambient, diffuse, specular;
    float shininess;
    std::string diffuseMap; // empty: colour only
};

struct Model {
    std::vector<MaterialDef> materials;
    std::vector<Poly> polys;
    int bone = -1;     // bone of the polygons being added (MS3D only)
    int badFacing = 0; // polygons whose winding disagrees with the outward direction given
};

int addMaterial(Model& m, const MaterialDef& def) {
    m.materials.push_back(def);
    return static_cast<int>(m.materials.size()) - 1;
}

V3 newellNormal(const Poly& p) {
    V3 n = {0, 0, 0};
    for (int i = 0; i < p.count; ++i) {
        const V3 a = p.c[i].p;
        const V3 b = p.c[(i + 1) % p.count].p;
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return normalised(n);
}

// Adds a flat polygon; `outward` is a direction the face must look along (checked).
void addFlat(Model& m, int material, int count, const V3* p, const float (*uv)[2], V3 outward) {
    Poly poly{};
    poly.count = count;
    poly.material = material;
    poly.bone = m.bone;
    for (int i = 0; i < count; ++i) poly.c[i] = {p[i], uv[i][0], uv[i][1], {0, 0, 0}};
    const V3 n = newellNormal(poly);
    if (dot(n, outward) <= 0.0f) ++m.badFacing;
    for (int i = 0; i < count; ++i) poly.c[i].n = n;
    m.polys.push_back(poly);
}

void addPoly(Model& m, const Poly& poly, V3 outward) {
    if (dot(newellNormal(poly), outward) <= 0.0f) ++m.badFacing;
    m.polys.push_back(poly);
}

// An axis-aligned box. Texture coordinates are planar per face: world units divided by
// `repeat`, measured from the box's minimum corner; a repeat of 0 maps each face once.
void addBox(Model& m, int material, V3 lo, V3 hi, float repeat) {
    const V3 centre = (lo + hi) * 0.5f;
    auto uvOf = [&](float a, float a0, float a1, float b, float b0, float b1, float out[2]) {
        if (repeat > 0.0f) {
            out[0] = (a - a0) / repeat;
            out[1] = (b - b0) / repeat;
        } else {
            out[0] = (a - a0) / (a1 - a0);
            out[1] = (b - b0) / (b1 - b0);
        }
    };
    struct Side {
        V3 p[4];
        int uAxis, vAxis; // 0 x, 1 y, 2 z; u runs along the face's right direction
        bool uFlip;
    };
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    const Side sides[6] = {
        {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, 0, 1, false}, // +z
        {{{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}, 0, 1, true},  // -z
        {{{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}}, 2, 1, true},  // +x
        {{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}, 2, 1, false}, // -x
        {{{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}, 0, 2, false}, // +y
        {{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, 0, 2, false}, // -y
    };
    auto axis = [](V3 v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); };
    for (const Side& s : sides) {
        float uv[4][2];
        for (int i = 0; i < 4; ++i) {
            const float a0 = axis(lo, s.uAxis), a1 = axis(hi, s.uAxis);
            const float b0 = axis(lo, s.vAxis), b1 = axis(hi, s.vAxis);
            float a = axis(s.p[i], s.uAxis);
            if (s.uFlip) a = a0 + a1 - a;
            float b = axis(s.p[i], s.vAxis);
            // Top and bottom faces: v grows away from the viewer (towards -z).
            if (s.vAxis == 2) b = b0 + b1 - b;
            uvOf(a, a0, a1, b, b0, b1, uv[i]);
        }
        const V3 mid = (s.p[0] + s.p[2]) * 0.5f;
        addFlat(m, material, 4, s.p, uv, mid - centre);
    }
}

// A tube (prism or cone frustum) around `axis` through `base`, from s0 to s1 along the axis,
// with radii r0 and r1, `segments` sides and smooth side normals; e1 x e2 must equal axis.
// Caps close the ends; an end radius r1 of 0 makes a cone tip. The texture wraps once around.
void addTube(Model& m, int material, V3 base, V3 axis, V3 e1, V3 e2, float s0, float s1, float r0,
             float r1, int segments, float phase, bool caps, float vRepeat) {
    const float length = s1 - s0;
    const V3 centre = base + axis * ((s0 + s1) * 0.5f);
    for (int i = 0; i < segments; ++i) {
        const float a0 = phase + 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 =
            phase + 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const V3 d0 = e1 * std::cos(a0) + e2 * std::sin(a0);
        const V3 d1 = e1 * std::cos(a1) + e2 * std::sin(a1);
        const float slope = (r0 - r1) / length;
        const V3 n0 = normalised(d0 + axis * slope);
        const V3 n1 = normalised(d1 + axis * slope);
        const float u0 = static_cast<float>(i) / static_cast<float>(segments);
        const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
        const float vTop = vRepeat > 0.0f ? length / vRepeat : 1.0f;
        const V3 b0 = base + axis * s0 + d0 * r0, b1 = base + axis * s0 + d1 * r0;
        const V3 t0 = base + axis * s1 + d0 * r1, t1 = base + axis * s1 + d1 * r1;
        const V3 outward = (d0 + d1) * 0.5f;
        Poly side{};
        side.material = material;
        side.bone = m.bone;
        if (r1 <= 0.0f) {
            side.count = 3;
            const V3 nTip = normalised((d0 + d1) * 0.5f + axis * slope);
            side.c[0] = {b0, u0, 0.0f, n0};
            side.c[1] = {b1, u1, 0.0f, n1};
            side.c[2] = {t0, (u0 + u1) * 0.5f, vTop, nTip};
        } else {
            side.count = 4;
            side.c[0] = {b0, u0, 0.0f, n0};
            side.c[1] = {b1, u1, 0.0f, n1};
            side.c[2] = {t1, u1, vTop, n1};
            side.c[3] = {t0, u0, vTop, n0};
        }
        addPoly(m, side, outward);
        if (!caps) continue;
        const float cu0 = 0.5f + 0.5f * std::cos(a0), cv0 = 0.5f + 0.5f * std::sin(a0);
        const float cu1 = 0.5f + 0.5f * std::cos(a1), cv1 = 0.5f + 0.5f * std::sin(a1);
        const float mid[2] = {0.5f, 0.5f};
        if (r1 > 0.0f) {
            const V3 p[3] = {base + axis * s1, t0, t1};
            const float uv[3][2] = {{mid[0], mid[1]}, {cu0, cv0}, {cu1, cv1}};
            addFlat(m, material, 3, p, uv, base + axis * s1 - centre);
        }
        {
            const V3 p[3] = {base + axis * s0, b1, b0};
            const float uv[3][2] = {{mid[0], mid[1]}, {cu1, cv1}, {cu0, cv0}};
            addFlat(m, material, 3, p, uv, base + axis * s0 - centre);
        }
    }
}

// An upright tube around the vertical through (x, z).
void addUprightTube(Model& m, int material, float x, float z, float y0, float y1, float r0,
                    float r1, int segments, float phase, bool caps, float vRepeat) {
    addTube(m, material, {x, 0, z}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, y0, y1, r0, r1, segments,
            phase, caps, vRepeat);
}

// ---------------------------------------------------------------------------------------------
// OBJ and MTL output. The viewer mirrors OBJ geometry on x and reverses each face's corners
// when it reads, so the writer does the same: the files are ordinary OBJ files (faces
// counter-clockwise seen from outside) and the viewer gets the model back as built here.

std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
    // Trim trailing zeros: "1.5000" -> "1.5", "2.0000" -> "2", "-0" -> "0".
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string colourLine(const char* key, Colour c) {
    return std::string(key) + " " + number(c.r) + " " + number(c.g) + " " + number(c.b) + "\n";
}

bool writeObj(const std::string& baseName, const Model& m, const char* title) {
    std::string mtl = "# " + baseName + ".mtl: materials of " + baseName + ".obj\n";
    for (const MaterialDef& d : m.materials) {
        mtl += "\nnewmtl " + d.name + "\n";
        mtl += colourLine("Ka", d.ambient);
        mtl += colourLine("Kd", d.diffuse);
        mtl += colourLine("Ks", d.specular);
        mtl += colourLine("Ke", {0, 0, 0});
        mtl += "Ns " + number(d.shininess) + "\n";
        mtl += "illum 2\n";
        if (!d.diffuseMap.empty()) mtl += "map_Kd " + d.diffuseMap + "\n";
    }

    std::vector<std::string> positions, coords, normals;
    std::map<std::string, int> positionIndex, coordIndex, normalIndex;
    auto indexOf = [](std::vector<std::string>& list, std::map<std::string, int>& index,
                      const std::string& line) {
        auto found = index.find(line);
        if (found != index.end()) return found->second;
        list.push_back(line);
        const int n = static_cast<int>(list.size());
        index[line] = n;
        return n;
    };
    std::string faces;
    for (size_t mat = 0; mat < m.materials.size(); ++mat) {
        std::string group;
        int count = 0;
        for (const Poly& p : m.polys) {
            if (p.material != static_cast<int>(mat)) continue;
            std::string f = "f";
            for (int k = p.count - 1; k >= 0; --k) {
                const Corner& c = p.c[k];
                const int vi =
                    indexOf(positions, positionIndex,
                            "v " + number(-c.p.x) + " " + number(c.p.y) + " " + number(c.p.z));
                const int ti = indexOf(coords, coordIndex, "vt " + number(c.u) + " " + number(c.v));
                const int ni =
                    indexOf(normals, normalIndex,
                            "vn " + number(-c.n.x) + " " + number(c.n.y) + " " + number(c.n.z));
                f += " " + std::to_string(vi) + "/" + std::to_string(ti) + "/" + std::to_string(ni);
            }
            group += f + "\n";
            ++count;
        }
        if (count == 0) continue;
        const std::string& name = m.materials[mat].name;
        faces += "\ng " + name + "\nusemtl " + name + "\ns 1\n" + group;
    }
    std::string obj = std::string("# ") + baseName + ".obj: " + title + "\n";
    obj += "mtllib " + baseName + ".mtl\n\n";
    for (const std::string& line : positions) obj += line + "\n";
    for (const std::string& line : coords) obj += line + "\n";
    for (const std::string& line : normals) obj += line + "\n";
    obj += faces;
    return writeText(kModelDir + baseName + ".obj", obj) &&
           writeText(kModelDir + baseName + ".mtl", mtl);
}

// ---------------------------------------------------------------------------------------------
// The models

// A small brick house, 140 wide and 110 deep, with a wooden shingle roof (ridge along x at
// height 135), a chimney, a door and six windows. Base at y = 0, centred on the origin.
Model buildHouse() {
    Model m;
    const int brick = addMaterial(
        m, {"brick", {0.3f, 0.3f, 0.3f}, {1, 1, 1}, {0.1f, 0.1f, 0.1f}, 8, "brick.bmp"});
    const int roof = addMaterial(
        m, {"roof", {0.3f, 0.3f, 0.3f}, {1, 1, 1}, {0.15f, 0.15f, 0.15f}, 12, "shingles.jpg"});
    const int door = addMaterial(
        m, {"door", {0.2f, 0.1f, 0.05f}, {0.46f, 0.2f, 0.11f}, {0.2f, 0.2f, 0.2f}, 16, ""});
    const int trim = addMaterial(
        m, {"trim", {0.3f, 0.3f, 0.3f}, {0.93f, 0.91f, 0.86f}, {0.3f, 0.3f, 0.3f}, 20, ""});
    const int glass = addMaterial(
        m, {"glass", {0.2f, 0.25f, 0.3f}, {0.52f, 0.72f, 0.88f}, {0.9f, 0.9f, 0.9f}, 60, ""});
    const int stone = addMaterial(
        m, {"stone", {0.2f, 0.2f, 0.2f}, {0.48f, 0.47f, 0.45f}, {0.1f, 0.1f, 0.1f}, 4, ""});

    const float wx = 70.0f, wz = 55.0f, wallTop = 87.0f, gableTop = 132.0f;
    const float brickRepeat = 64.0f;
    // Front and back walls.
    {
        const V3 p[4] = {{-wx, 0, wz}, {wx, 0, wz}, {wx, wallTop, wz}, {-wx, wallTop, wz}};
        const float uv[4][2] = {{0, 0},
                                {2 * wx / brickRepeat, 0},
                                {2 * wx / brickRepeat, wallTop / brickRepeat},
                                {0, wallTop / brickRepeat}};
        addFlat(m, brick, 4, p, uv, {0, 0, 1});
        const V3 q[4] = {{wx, 0, -wz}, {-wx, 0, -wz}, {-wx, wallTop, -wz}, {wx, wallTop, -wz}};
        addFlat(m, brick, 4, q, uv, {0, 0, -1});
    }
    // Side walls with their gables up to the ridge.
    for (int sideSign = -1; sideSign <= 1; sideSign += 2) {
        const float x = wx * static_cast<float>(sideSign);
        const float zFirst = -wz * static_cast<float>(sideSign);
        const float zLast = wz * static_cast<float>(sideSign);
        const V3 p[4] = {{x, 0, zLast}, {x, 0, zFirst}, {x, wallTop, zFirst}, {x, wallTop, zLast}};
        const float uMax = 2 * wz / brickRepeat;
        const float uv[4][2] = {
            {0, 0}, {uMax, 0}, {uMax, wallTop / brickRepeat}, {0, wallTop / brickRepeat}};
        const V3 out = {static_cast<float>(sideSign), 0, 0};
        addFlat(m, brick, 4, p, uv, out);
        const V3 g[3] = {{x, wallTop, zLast}, {x, wallTop, zFirst}, {x, gableTop, 0}};
        const float guv[3][2] = {{0, wallTop / brickRepeat},
                                 {uMax, wallTop / brickRepeat},
                                 {uMax * 0.5f, gableTop / brickRepeat}};
        addFlat(m, brick, 3, g, guv, out);
    }

    // The roof: a slab 5 units thick (vertically), overhanging 8 at the gables and 13 at the
    // eaves. Top surfaces, undersides, eave edges and the gable ends.
    const float rx = 78.0f, ridge = 135.0f, eaveZ = 68.0f, eaveY = 80.0f, thick = 5.0f;
    const float slopeLength = std::sqrt(eaveZ * eaveZ + (ridge - eaveY) * (ridge - eaveY));
    const float roofRepeat = 48.0f;
    const float uEnd = 2 * rx / roofRepeat;
    const float vEnd = slopeLength / roofRepeat;
    for (int sideSign = -1; sideSign <= 1; sideSign += 2) {
        const float s = static_cast<float>(sideSign);
        // Corners listed so that the front slope (+z) runs counter-clockwise from above.
        const V3 eaveA = {-rx * s, eaveY, eaveZ * s}, eaveB = {rx * s, eaveY, eaveZ * s};
        const V3 ridgeA = {-rx * s, ridge, 0}, ridgeB = {rx * s, ridge, 0};
        const V3 up = normalised({0, eaveZ, (ridge - eaveY) * s});
        const V3 top[4] = {eaveA, eaveB, ridgeB, ridgeA};
        const float uv[4][2] = {{0, 0}, {uEnd, 0}, {uEnd, vEnd}, {0, vEnd}};
        addFlat(m, roof, 4, top, uv, up);
        const V3 down = {0, -thick, 0};
        const V3 under[4] = {ridgeA + down, ridgeB + down, eaveB + down, eaveA + down};
        addFlat(m, roof, 4, under, uv, up * -1.0f);
        const V3 edge[4] = {eaveA + down, eaveB + down, eaveB, eaveA};
        const float euv[4][2] = {{0, 0}, {uEnd, 0}, {uEnd, 0.1f}, {0, 0.1f}};
        addFlat(m, roof, 4, edge, euv, {0, 0, s});
    }
    for (int sideSign = -1; sideSign <= 1; sideSign += 2) {
        const float x = rx * static_cast<float>(sideSign);
        const V3 out = {static_cast<float>(sideSign), 0, 0};
        // Each gable end of the slab is two quads, one per slope.
        for (int slope = -1; slope <= 1; slope += 2) {
            const float zs = eaveZ * static_cast<float>(slope);
            V3 p[4] = {
                {x, eaveY - thick, zs}, {x, eaveY, zs}, {x, ridge, 0}, {x, ridge - thick, 0}};
            if (slope * sideSign > 0) {
                std::swap(p[0], p[3]);
                std::swap(p[1], p[2]);
            }
            const float uv[4][2] = {{0, 0}, {0.1f, 0}, {0.1f, vEnd}, {0, vEnd}};
            addFlat(m, roof, 4, p, uv, out);
        }
    }

    // Chimney through the front slope, with a stone cap.
    addBox(m, brick, {30, 100, 10}, {46, 152, 26}, brickRepeat);
    addBox(m, stone, {28, 152, 8}, {48, 157, 28}, 0);

    // Door with its frame, on the front wall.
    addBox(m, trim, {-16, 0, wz}, {16, 47, wz + 0.8f}, 0);
    addBox(m, door, {-13, 0, wz}, {13, 44, wz + 1.5f}, 0);
    addBox(m, trim, {6, 20, wz}, {9, 23, wz + 2.5f}, 0); // knob

    // Windows: glass with a frame and a cross of glazing bars in front of it.
    auto window = [&](V3 centreOnWall, V3 normal, float halfWidth, float halfHeight) {
        const bool onSide = normal.x != 0.0f;
        auto boxOn = [&](float a0, float a1, float b0, float b1, float d0, float d1, int mat) {
            V3 lo, hi;
            if (onSide) {
                const float x0 = centreOnWall.x + normal.x * d0;
                const float x1 = centreOnWall.x + normal.x * d1;
                lo = {std::min(x0, x1), centreOnWall.y + b0, centreOnWall.z + a0};
                hi = {std::max(x0, x1), centreOnWall.y + b1, centreOnWall.z + a1};
            } else {
                const float z0 = centreOnWall.z + normal.z * d0;
                const float z1 = centreOnWall.z + normal.z * d1;
                lo = {centreOnWall.x + a0, centreOnWall.y + b0, std::min(z0, z1)};
                hi = {centreOnWall.x + a1, centreOnWall.y + b1, std::max(z0, z1)};
            }
            addBox(m, mat, lo, hi, 0);
        };
        const float w = halfWidth, h = halfHeight, bar = 2.5f;
        boxOn(-w, w, -h, h, 0.0f, 0.6f, glass);
        boxOn(-w - bar, w + bar, -h - bar, -h, 0.0f, 1.4f, trim);
        boxOn(-w - bar, w + bar, h, h + bar, 0.0f, 1.4f, trim);
        boxOn(-w - bar, -w, -h, h, 0.0f, 1.4f, trim);
        boxOn(w, w + bar, -h, h, 0.0f, 1.4f, trim);
        boxOn(-1.0f, 1.0f, -h, h, 0.0f, 1.1f, trim);
        boxOn(-w, w, -1.0f, 1.0f, 0.0f, 1.1f, trim);
        boxOn(-w - bar - 1.5f, w + bar + 1.5f, -h - bar - 2.5f, -h - bar, 0.0f, 3.0f, stone);
    };
    window({-42, 54, wz}, {0, 0, 1}, 12, 12);
    window({42, 54, wz}, {0, 0, 1}, 12, 12);
    window({wx, 52, 0}, {1, 0, 0}, 14, 12);
    window({-wx, 52, 0}, {-1, 0, 0}, 14, 12);
    window({-30, 52, -wz}, {0, 0, -1}, 12, 12);
    window({30, 52, -wz}, {0, 0, -1}, 12, 12);
    return m;
}

// A wooden crate, 48 units on a side, base at y = 0.
Model buildCrate() {
    Model m;
    const int wood = addMaterial(
        m, {"crate", {0.3f, 0.3f, 0.3f}, {1, 1, 1}, {0.1f, 0.1f, 0.1f}, 6, "crate.jpg"});
    addBox(m, wood, {-24, 0, -24}, {24, 48, 24}, 0);
    return m;
}

// A stylised fir: a tapering trunk and three stacked cones of foliage in two greens, with
// colour-only materials.
Model buildTree() {
    Model m;
    const int bark = addMaterial(
        m, {"bark", {0.15f, 0.1f, 0.05f}, {0.42f, 0.27f, 0.14f}, {0.05f, 0.05f, 0.05f}, 4, ""});
    const int leaves = addMaterial(
        m, {"leaves", {0.06f, 0.15f, 0.06f}, {0.17f, 0.50f, 0.21f}, {0.1f, 0.1f, 0.1f}, 8, ""});
    const int young = addMaterial(
        m, {"young", {0.08f, 0.18f, 0.07f}, {0.30f, 0.62f, 0.24f}, {0.1f, 0.1f, 0.1f}, 8, ""});
    addUprightTube(m, bark, 0, 0, 0, 58, 8, 5, 8, 0.2f, true, 0);
    addUprightTube(m, leaves, 0, 0, 36, 96, 50, 0, 12, 0.0f, true, 0);
    addUprightTube(m, young, 0, 0, 72, 126, 39, 0, 12, 0.26f, true, 0);
    addUprightTube(m, leaves, 0, 0, 104, 156, 27, 0, 12, 0.13f, true, 0);
    return m;
}

// The landscape: a meadow of 15 x 8 cells of 400 units from x = -3000 to 3000 and z = -3000
// to 400, a row of hazy hills near the far distance and a few clouds above them.
Model buildGround() {
    Model m;
    const int grass = addMaterial(
        m, {"grass", {0.3f, 0.3f, 0.3f}, {1, 1, 1}, {0.0f, 0.0f, 0.0f}, 1, "meadow.bmp"});
    const int hills = addMaterial(
        m, {"hills", {0.2f, 0.25f, 0.25f}, {0.36f, 0.52f, 0.46f}, {0.0f, 0.0f, 0.0f}, 1, ""});
    const float repeat = 200.0f;
    for (int iz = 0; iz < 8; ++iz) {
        for (int ix = 0; ix < 15; ++ix) {
            const float x0 = -3000.0f + 400.0f * static_cast<float>(ix), x1 = x0 + 400.0f;
            const float z0 = -3000.0f + 425.0f * static_cast<float>(iz), z1 = z0 + 425.0f;
            const V3 p[4] = {{x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, {x0, 0, z0}};
            // u and v stay positive so the texel lookup never truncates across zero.
            const float uv[4][2] = {{(x0 + 3000.0f) / repeat, (400.0f - z1) / repeat},
                                    {(x1 + 3000.0f) / repeat, (400.0f - z1) / repeat},
                                    {(x1 + 3000.0f) / repeat, (400.0f - z0) / repeat},
                                    {(x0 + 3000.0f) / repeat, (400.0f - z0) / repeat}};
            addFlat(m, grass, 4, p, uv, {0, 1, 0});
        }
    }
    // Hills: a strip of quads facing the scene, with ridge heights from a fixed sequence.
    const int spans = 28;
    const float hz = -2450.0f;
    auto ridgeHeight = [](int i) {
        return 170.0f + 170.0f * hash(i, 0, 71) * (0.6f + 0.4f * std::sin(static_cast<float>(i)));
    };
    for (int i = 0; i < spans; ++i) {
        const float x0 = -3000.0f + 6000.0f * static_cast<float>(i) / spans;
        const float x1 = -3000.0f + 6000.0f * static_cast<float>(i + 1) / spans;
        const float h0 = ridgeHeight(i), h1 = ridgeHeight(i + 1);
        const V3 p[4] = {{x0, -5, hz}, {x1, -5, hz}, {x1, h1, hz - 60}, {x0, h0, hz - 60}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        addFlat(m, hills, 4, p, uv, {0, 0.2f, 1});
    }
    // Clouds: clusters of flat elliptical puffs facing the scene, each puff a little nearer
    // than the one before so that they never share a depth. Their normals point at the sun of
    // demo.txt, so that the lit modes show them sunlit rather than edge-on to the light.
    const int cloud = addMaterial(
        m, {"cloud", {0.5f, 0.5f, 0.5f}, {0.97f, 0.98f, 1.0f}, {0.0f, 0.0f, 0.0f}, 1, ""});
    struct Puff {
        float dx, dy, rx, ry;
    };
    const Puff puffs[4] = {
        {0, 0, 250, 95}, {-210, -25, 170, 70}, {230, -20, 180, 75}, {50, 60, 150, 90}};
    const V3 clouds[5] = {{-1400, 560, -1800},
                          {-500, 720, -1900},
                          {350, 600, -1850},
                          {1150, 760, -1950},
                          {1900, 620, -1880}};
    for (int c = 0; c < 5; ++c) {
        const float size = 0.65f + 0.3f * hash(c, 1, 73);
        for (int k = 0; k < 4; ++k) {
            const Puff& f = puffs[k];
            const V3 centre = {clouds[c].x + f.dx * size, clouds[c].y + f.dy * size,
                               clouds[c].z + 6.0f * static_cast<float>(k)};
            const int segments = 14;
            for (int i = 0; i < segments; ++i) {
                const float a0 = 2.0f * kPi * static_cast<float>(i) / segments;
                const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / segments;
                const V3 p[3] = {centre,
                                 {centre.x + f.rx * size * std::cos(a0),
                                  centre.y + f.ry * size * std::sin(a0), centre.z},
                                 {centre.x + f.rx * size * std::cos(a1),
                                  centre.y + f.ry * size * std::sin(a1), centre.z}};
                const float uv[3][2] = {{0.5f, 0.5f},
                                        {0.5f + 0.5f * std::cos(a0), 0.5f + 0.5f * std::sin(a0)},
                                        {0.5f + 0.5f * std::cos(a1), 0.5f + 0.5f * std::sin(a1)}};
                addFlat(m, cloud, 3, p, uv, {0, 0, 1});
                for (int j = 0; j < 3; ++j) m.polys.back().c[j].n = {0.636f, 0.742f, 0.212f};
            }
        }
    }
    return m;
}

// ---------------------------------------------------------------------------------------------
// MS3D output (version 4)

struct Key {
    float time; // seconds
    float x, y, z;
};

struct JointDef {
    std::string name, parent;
    V3 position; // relative to the parent, bind pose without rotation
    std::vector<Key> rotations, translations;
    Colour colour;
    std::string comment;
};

struct Ms3dModel {
    Model geometry;
    std::vector<JointDef> joints;
    std::vector<std::string> materialComments; // one per material, may be empty
    std::string modelComment;
    float fps;
    int totalFrames;
};

void putFloat(std::vector<uint8_t>& b, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(b, bits);
}

void putName(std::vector<uint8_t>& b, const std::string& s, size_t size) {
    for (size_t i = 0; i < size; ++i) b.push_back(i < s.size() && i + 1 < size ? s[i] : 0);
}

void putComment(std::vector<uint8_t>& b, int index, const std::string& text) {
    put32(b, static_cast<uint32_t>(index));
    put32(b, static_cast<uint32_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
}

bool writeMs3d(const std::string& fileName, const Ms3dModel& model) {
    const Model& g = model.geometry;
    // Vertices are shared between triangles of the same bone; MS3D keeps normals and texture
    // coordinates per triangle corner. Texture t runs downwards in MS3D files.
    struct Vertex {
        V3 p;
        int bone;
        int refs;
    };
    std::vector<Vertex> vertices;
    std::map<std::string, int> vertexIndex;
    struct Triangle {
        int v[3];
        Corner c[3];
        int group;
    };
    std::vector<Triangle> triangles;
    for (const Poly& p : g.polys) {
        for (int fan = 1; fan + 1 < p.count; ++fan) {
            Triangle t{};
            const int corners[3] = {0, fan, fan + 1};
            for (int k = 0; k < 3; ++k) {
                const Corner& c = p.c[corners[k]];
                const std::string key = number(c.p.x) + " " + number(c.p.y) + " " + number(c.p.z) +
                                        " " + std::to_string(p.bone);
                auto found = vertexIndex.find(key);
                int index;
                if (found == vertexIndex.end()) {
                    index = static_cast<int>(vertices.size());
                    vertices.push_back({c.p, p.bone, 0});
                    vertexIndex[key] = index;
                } else {
                    index = found->second;
                }
                ++vertices[index].refs;
                t.v[k] = index;
                t.c[k] = c;
            }
            t.group = p.material; // one group per material
            triangles.push_back(t);
        }
    }

    std::vector<uint8_t> b;
    const char id[] = "MS3D000000";
    b.insert(b.end(), id, id + 10);
    put32(b, 4);

    put16(b, static_cast<uint32_t>(vertices.size()));
    for (const Vertex& v : vertices) {
        b.push_back(0); // flags
        putFloat(b, v.p.x);
        putFloat(b, v.p.y);
        putFloat(b, v.p.z);
        b.push_back(static_cast<uint8_t>(static_cast<int8_t>(v.bone)));
        b.push_back(static_cast<uint8_t>(std::min(v.refs, 255)));
    }

    put16(b, static_cast<uint32_t>(triangles.size()));
    for (const Triangle& t : triangles) {
        put16(b, 0); // flags
        for (int k = 0; k < 3; ++k) put16(b, static_cast<uint32_t>(t.v[k]));
        for (int k = 0; k < 3; ++k) {
            putFloat(b, t.c[k].n.x);
            putFloat(b, t.c[k].n.y);
            putFloat(b, t.c[k].n.z);
        }
        for (int k = 0; k < 3; ++k) putFloat(b, t.c[k].u);
        for (int k = 0; k < 3; ++k) putFloat(b, 1.0f - t.c[k].v);
        b.push_back(1); // smoothing group
        b.push_back(static_cast<uint8_t>(t.group));
    }

    put16(b, static_cast<uint32_t>(g.materials.size()));
    for (size_t grp = 0; grp < g.materials.size(); ++grp) {
        b.push_back(0); // flags
        putName(b, g.materials[grp].name, 32);
        std::vector<int> members;
        for (size_t i = 0; i < triangles.size(); ++i) {
            if (triangles[i].group == static_cast<int>(grp)) members.push_back(static_cast<int>(i));
        }
        put16(b, static_cast<uint32_t>(members.size()));
        for (int i : members) put16(b, static_cast<uint32_t>(i));
        b.push_back(static_cast<uint8_t>(grp)); // material index
    }

    put16(b, static_cast<uint32_t>(g.materials.size()));
    for (const MaterialDef& d : g.materials) {
        putName(b, d.name, 32);
        const Colour emissive = {0, 0, 0};
        for (const Colour& c : {d.ambient, d.diffuse, d.specular, emissive}) {
            putFloat(b, c.r);
            putFloat(b, c.g);
            putFloat(b, c.b);
            putFloat(b, 1.0f);
        }
        putFloat(b, d.shininess);
        putFloat(b, 1.0f); // transparency: opaque
        b.push_back(0);    // mode
        putName(b, d.diffuseMap, 128);
        putName(b, "", 128); // alpha map
    }

    putFloat(b, model.fps);
    putFloat(b, 0.0f); // current time
    put32(b, static_cast<uint32_t>(model.totalFrames));

    put16(b, static_cast<uint32_t>(model.joints.size()));
    for (const JointDef& j : model.joints) {
        b.push_back(0); // flags
        putName(b, j.name, 32);
        putName(b, j.parent, 32);
        for (int k = 0; k < 3; ++k) putFloat(b, 0.0f); // bind rotation
        putFloat(b, j.position.x);
        putFloat(b, j.position.y);
        putFloat(b, j.position.z);
        put16(b, static_cast<uint32_t>(j.rotations.size()));
        put16(b, static_cast<uint32_t>(j.translations.size()));
        for (const Key& k : j.rotations) {
            putFloat(b, k.time);
            putFloat(b, k.x);
            putFloat(b, k.y);
            putFloat(b, k.z);
        }
        for (const Key& k : j.translations) {
            putFloat(b, k.time);
            putFloat(b, k.x);
            putFloat(b, k.y);
            putFloat(b, k.z);
        }
    }

    // Comments, sub-version 1: groups, materials, joints, then the model comment.
    put32(b, 1);
    put32(b, 0);
    int materialComments = 0;
    for (const std::string& c : model.materialComments) materialComments += c.empty() ? 0 : 1;
    put32(b, static_cast<uint32_t>(materialComments));
    for (size_t i = 0; i < model.materialComments.size(); ++i) {
        if (!model.materialComments[i].empty()) {
            putComment(b, static_cast<int>(i), model.materialComments[i]);
        }
    }
    int jointComments = 0;
    for (const JointDef& j : model.joints) jointComments += j.comment.empty() ? 0 : 1;
    put32(b, static_cast<uint32_t>(jointComments));
    for (size_t i = 0; i < model.joints.size(); ++i) {
        if (!model.joints[i].comment.empty()) {
            putComment(b, static_cast<int>(i), model.joints[i].comment);
        }
    }
    put32(b, 1);
    put32(b, static_cast<uint32_t>(model.modelComment.size()));
    b.insert(b.end(), model.modelComment.begin(), model.modelComment.end());

    // Vertex extra, sub-version 2: no second bones, every vertex follows its own bone fully.
    put32(b, 2);
    for (size_t i = 0; i < vertices.size(); ++i) {
        for (int k = 0; k < 3; ++k) b.push_back(0xFF); // bone ids -1
        for (int k = 0; k < 3; ++k) b.push_back(0);    // weights
        put32(b, 0);                                   // extra
    }

    // Joint extra, sub-version 1: the colours the modeller shows the joints in.
    put32(b, 1);
    for (const JointDef& j : model.joints) {
        putFloat(b, j.colour.r);
        putFloat(b, j.colour.g);
        putFloat(b, j.colour.b);
    }

    // Model extra, sub-version 1: joint size, transparency mode, alpha reference.
    put32(b, 1);
    putFloat(b, 1.0f);
    put32(b, 0);
    putFloat(b, 0.0f);

    return writeFileBytes(kModelDir + fileName, b);
}

// A robot arm on a round foot: a turret that swivels, an upper arm and a forearm that bend
// forwards, and a head that spins and telescopes out, with a two-pronged gripper. 24 frames per
// second, keys every second, a loop of 4 seconds (96 frames). Bind pose: the arm straight up.
Ms3dModel buildRobotArm() {
    Ms3dModel a;
    Model& m = a.geometry;
    const int paint = addMaterial(
        m, {"paint", {0.3f, 0.3f, 0.3f}, {1, 1, 1}, {0.6f, 0.6f, 0.6f}, 40, "arm_panels.bmp"});
    const int steel = addMaterial(
        m, {"steel", {0.15f, 0.15f, 0.16f}, {0.36f, 0.38f, 0.42f}, {0.8f, 0.8f, 0.8f}, 64, ""});
    a.materialComments = {"<mat:normal arm_normals.bmp>", ""};
    a.modelComment = "qmVector demo robot arm";
    a.fps = 24.0f;
    a.totalFrames = 96;

    const float shoulderY = 30.0f, elbowY = 90.0f, wristY = 140.0f;
    a.joints = {
        {"root", "", {0, 0, 0}, {}, {}, {0.5f, 0.5f, 0.5f}, "static foot plate"},
        {"turret",
         "root",
         {0, 6, 0},
         {{0, 0, 0, 0}, {1, 0, 0.55f, 0}, {2, 0, 0, 0}, {3, 0, -0.55f, 0}, {4, 0, 0, 0}},
         {},
         {1, 0.8f, 0.2f},
         ""},
        {"upperarm",
         "turret",
         {0, shoulderY - 6, 0},
         {{0, 0.25f, 0, 0}, {1, 0.65f, 0, 0}, {2, 0.15f, 0, 0}, {3, 0.6f, 0, 0}, {4, 0.25f, 0, 0}},
         {},
         {1, 0.5f, 0.1f},
         ""},
        {"forearm",
         "upperarm",
         {0, elbowY - shoulderY, 0},
         {{0, 0.5f, 0, 0}, {1, 0.95f, 0, 0}, {2, 0.35f, 0, 0}, {3, 1.0f, 0, 0}, {4, 0.5f, 0, 0}},
         {},
         {0.2f, 0.6f, 1},
         ""},
        {"head",
         "forearm",
         {0, wristY - elbowY, 0},
         {{0, 0, 0, 0},
          {1, 0, 1.5707963f, 0},
          {2, 0, 3.1415927f, 0},
          {3, 0, 4.712389f, 0},
          {4, 0, 6.2831853f, 0}},
         {{0, 0, 0, 0}, {1, 0, 9, 0}, {2, 0, 0, 0}, {3, 0, 9, 0}, {4, 0, 0, 0}},
         {0.3f, 1, 0.3f},
         "spins and telescopes"},
    };

    // root: the foot plate.
    m.bone = 0;
    addUprightTube(m, steel, 0, 0, 0, 6, 32, 30, 16, 0.0f, true, 0);
    // turret: a drum on the foot.
    m.bone = 1;
    addUprightTube(m, paint, 0, 0, 6, 26, 21, 19, 8, kPi / 8.0f, true, 0);
    addBox(m, paint, {-9, 24, -9}, {9, 32, 9}, 0);
    // upperarm: the shoulder hub across x and the arm itself.
    m.bone = 2;
    addTube(m, steel, {0, shoulderY, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, -15, 15, 10, 10, 12, 0,
            true, 0);
    addBox(m, paint, {-7, shoulderY + 4, -7}, {7, elbowY - 4, 7}, 0);
    // forearm: the elbow hub and a slimmer arm.
    m.bone = 3;
    addTube(m, steel, {0, elbowY, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, -12, 12, 8, 8, 12, 0, true,
            0);
    addBox(m, paint, {-5.5f, elbowY + 3, -5.5f}, {5.5f, wristY, 5.5f}, 0);
    // head: the wrist block and the gripper prongs.
    m.bone = 4;
    addBox(m, paint, {-9, wristY, -9}, {9, wristY + 9, 9}, 0);
    addBox(m, steel, {-8, wristY + 9, -3}, {-4, wristY + 25, 3}, 0);
    addBox(m, steel, {4, wristY + 9, -3}, {8, wristY + 25, 3}, 0);
    return a;
}

// ---------------------------------------------------------------------------------------------
// Scene, configuration and the headless demo script

const char* kSceneText = "# demo.txt: the bundled demo scene. The first view looks\n"
                         "# along the world's -z; z values are written negated.\n"
                         "o 0 85 -400\n"
                         "f 60\n"
                         "c 600 700 -200\n"
                         "l 1 0.97 0.9\n"
                         "a 0.32 0.32 0.36\n"
                         "b 0.56 0.71 0.9\n"
                         "k 0.22 0.22 0.26\n"
                         "# 0: meadow, hills and clouds. Shadows fall on the meadow,\n"
                         "# so it is drawn first.\n"
                         "g mesh\n"
                         "m models/ground.obj 1 0\n"
                         "v 0 0 0\n"
                         "v 0 0 0\n"
                         "# 1: the brick house, turned to show its front and right side.\n"
                         "g mesh\n"
                         "m models/house.obj 1 1\n"
                         "v -165 0 110\n"
                         "v 0 -20 0\n"
                         "# 2: the fir tree.\n"
                         "g mesh\n"
                         "m models/tree.obj 1.2 1\n"
                         "v 205 0 185\n"
                         "v 0 0 0\n"
                         "# 3: the robot arm, animated.\n"
                         "g mesh\n"
                         "m models/robot_arm.ms3d 1 1\n"
                         "v 80 0 -20\n"
                         "v 0 -35 0\n"
                         "# 4: the crate.\n"
                         "g mesh\n"
                         "m models/crate.obj 1 1\n"
                         "v -55 0 -130\n"
                         "v 0 28 0\n";

const char* kScriptText =
    "# demo-script.txt: the demo without a window (run by scripts/demo from\n"
    "# examples/demo). Two seconds of the scene with the arm at work, then a\n"
    "# slight turn of the camera, the crate pushed to the right, and a shot.\n"
    "frames 100\n"
    "# Turn right for a quarter of a second (30 degrees a second).\n"
    "press SHIFT D\n"
    "frames 12\n"
    "release D SHIFT\n"
    "frames 30\n"
    "# Select the crate (mesh 4): F12 steps the selection, at most every\n"
    "# half second.\n"
    "press F12\n"
    "frames 1\n"
    "release F12\n"
    "frames 30\n"
    "press F12\n"
    "frames 1\n"
    "release F12\n"
    "frames 30\n"
    "press F12\n"
    "frames 1\n"
    "release F12\n"
    "frames 30\n"
    "press F12\n"
    "frames 1\n"
    "release F12\n"
    "frames 30\n"
    "# Push it right along x for 0.8 seconds (30 units a second).\n"
    "press RIGHT\n"
    "frames 40\n"
    "release RIGHT\n"
    "frames 10\n"
    "shot ../../demo-output/demo.png\n"
    "stats\n";

} // namespace

int main() {
    mkdir(kDemoDir, 0755);
    mkdir(kModelDir, 0755);
    bool ok = true;
    ok = writeText(std::string(kDemoDir) + "config.txt", "demo.txt 800 600\n") && ok;
    ok = writeText(std::string(kDemoDir) + "demo.txt", kSceneText) && ok;
    ok = writeText(std::string(kDemoDir) + "demo-script.txt", kScriptText) && ok;

    const std::string models = kModelDir;
    ok = writeBmp(models + "brick.bmp", paintBricks()) && ok;
    ok = writeJpeg(models + "shingles.jpg", paintShingles(), 90) && ok;
    ok = writeJpeg(models + "crate.jpg", paintCrate(), 90) && ok;
    ok = writeBmp(models + "meadow.bmp", paintGrass()) && ok;
    ok = writeBmp(models + "arm_panels.bmp", paintArmPanels()) && ok;
    ok = writeBmp(models + "arm_normals.bmp", paintArmNormals()) && ok;

    const Model house = buildHouse();
    const Model crate = buildCrate();
    const Model tree = buildTree();
    const Model ground = buildGround();
    const Ms3dModel arm = buildRobotArm();
    ok = writeObj("house", house, "a brick house with a shingle roof") && ok;
    ok = writeObj("crate", crate, "a wooden crate") && ok;
    ok = writeObj("tree", tree, "a fir tree in flat colours") && ok;
    ok = writeObj("ground", ground, "the meadow, the hills and the clouds") && ok;
    ok = writeMs3d("robot_arm.ms3d", arm) && ok;

    const int bad = house.badFacing + crate.badFacing + tree.badFacing + ground.badFacing +
                    arm.geometry.badFacing;
    if (bad != 0) {
        std::fprintf(stderr, "make_demo: %d faces wound against their outward side\n", bad);
        ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "make_demo: failed (run it from the repository root)\n");
        return 1;
    }
    std::printf("make_demo: wrote %s\n", kDemoDir);
    return 0;
}
