// make_resources.cpp: paints the program's built-in bitmaps (glyph sheet, environment map,
// logo, logo mask, icon) and writes them into resources/ as 24-bit BMP files.
//
// Not part of the normal build; see tools/README.md. Run from the repository root.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "text/glyph_metrics.h"
#include "tools/bmp_writer.h"

namespace {

const char* kTextFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kCaptionFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

uint32_t rgb(float r, float g, float b) {
    auto channel = [](float v) {
        const int k = static_cast<int>(v + 0.5f);
        return static_cast<uint32_t>(std::clamp(k, 0, 255));
    };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// ---------------------------------------------------------------------------------------
// Glyph sheet

// The pixel size of the face and the baseline row inside a 16-row cell: the capitals and
// ascenders keep two rows above them, the descenders stay inside the cell.
constexpr int kGlyphPixelSize = 12;
constexpr int kBaselineRow = 12;

struct GlyphBitmap {
    int left = 0, top = 0, width = 0, rows = 0, pitch = 0;
    int inkLeft = 0, inkRight = -1; // columns of the bitmap holding coverage
    float advance = 0.0f;
    std::vector<uint8_t> coverage;
};

bool renderGlyph(FT_Face face, int code, float xScale, GlyphBitmap& g) {
    FT_Matrix m;
    m.xx = static_cast<FT_Fixed>(xScale * 65536.0f);
    m.xy = 0;
    m.yx = 0;
    m.yy = 0x10000;
    FT_Set_Transform(face, &m, nullptr);
    if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT))
        return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.pitch = bm.pitch;
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    g.coverage.assign(static_cast<size_t>(g.width) * g.rows, 0);
    g.inkLeft = g.width;
    g.inkRight = -1;
    for (int r = 0; r < g.rows; ++r) {
        const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            g.coverage[static_cast<size_t>(r) * g.width + x] = src[x];
            if (src[x]) {
                g.inkLeft = std::min(g.inkLeft, x);
                g.inkRight = std::max(g.inkRight, x);
            }
        }
    }
    return true;
}

// Paints one glyph into its cell. Coverage a becomes (255, a, 255): white where the glyph is
// solid, exactly the key colour where it is absent. Nothing is ever written outside the cell.
bool paintGlyph(FT_Face face, int code, Canvas& sheet) {
    const GlyphCell& cell = glyphCells[code - kFirstGlyph];
    // One free column on the right keeps neighbouring glyphs apart; the narrowest cells
    // still get one column of ink.
    const int room = std::max(1, cell.width - 1);
    GlyphBitmap g;
    float xScale = 1.0f;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!renderGlyph(face, code, xScale, g)) return false;
        const int ink = g.inkRight - g.inkLeft + 1;
        if (ink <= room) break;
        // Too wide for its cell: narrow the outline and render again.
        xScale *= static_cast<float>(room) / static_cast<float>(ink) * 0.98f;
    }
    if (g.inkRight < g.inkLeft) return true; // nothing to paint
    const int ink = g.inkRight - g.inkLeft + 1;
    if (ink > room) {
        std::fprintf(stderr, "glyph %d does not fit its %d-pixel cell\n", code, cell.width);
        return false;
    }
    // Place the pen so the advance is centred on the cell, then keep the ink inside it.
    const int pen = static_cast<int>(std::floor((cell.width - g.advance) * 0.5f + 0.5f));
    const int inkX = std::clamp(pen + g.left + g.inkLeft, 0, room - ink);
    const int topRow = kBaselineRow - g.top;
    for (int r = 0; r < g.rows; ++r) {
        const int cy = topRow + r;
        for (int x = g.inkLeft; x <= g.inkRight; ++x) {
            const uint8_t a = g.coverage[static_cast<size_t>(r) * g.width + x];
            if (!a) continue;
            if (cy < 0 || cy >= kGlyphHeight) {
                std::fprintf(stderr, "glyph %d reaches beyond its cell's rows\n", code);
                return false;
            }
            const int px = cell.x + inkX + (x - g.inkLeft);
            const int py = cell.y + cy;
            sheet.pixels[static_cast<size_t>(py) * sheet.width + px] =
                0xFF0000u | static_cast<uint32_t>(a) << 8 | 0xFFu;
        }
    }
    return true;
}

bool makeGlyphSheet(FT_Library lib, Canvas& sheet) {
    FT_Face face;
    if (FT_New_Face(lib, kTextFace, 0, &face)) {
        std::fprintf(stderr, "cannot open %s\n", kTextFace);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, kGlyphPixelSize);
    sheet = makeCanvas(kGlyphSheetWidth, kGlyphSheetHeight, kGlyphKeyColour);
    // The blank, the tilde (the text layer never shows it) and 127 keep empty cells.
    for (int code = kFirstGlyph + 1; code < 126; ++code)
        if (!paintGlyph(face, code, sheet)) return false;
    FT_Done_Face(face);
    return true;
}

// ---------------------------------------------------------------------------------------
// Environment map: the sky and the ground as a mirror ball shows them.

Canvas makeEnvironmentMap() {
    const int size = 128;
    Canvas c = makeCanvas(size, size, 0);
    const float sun[3] = {-0.45f, 0.62f, 0.64f};
    const float sunLen = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Ball coordinates, y up; the square's corners take the ball's rim.
            float u = (static_cast<float>(x) + 0.5f) / size * 2.0f - 1.0f;
            float v = 1.0f - (static_cast<float>(y) + 0.5f) / size * 2.0f;
            const float r2 = u * u + v * v;
            if (r2 > 0.999f) {
                const float s = std::sqrt(0.999f / r2);
                u *= s;
                v *= s;
            }
            const float nz = std::sqrt(std::max(0.0f, 1.0f - u * u - v * v));
            // The view ray (0, 0, -1) reflected off the ball's normal (u, v, nz).
            const float rx = 2.0f * nz * u, ry = 2.0f * nz * v, rz = 2.0f * nz * nz - 1.0f;
            float cr, cg, cb;
            if (ry >= 0.0f) {
                const float t = std::pow(ry, 0.6f);
                cr = 205.0f + (38.0f - 205.0f) * t;
                cg = 222.0f + (92.0f - 222.0f) * t;
                cb = 238.0f + (178.0f - 238.0f) * t;
            } else {
                const float t = std::pow(-ry, 0.5f);
                cr = 150.0f + (58.0f - 150.0f) * t;
                cg = 138.0f + (48.0f - 138.0f) * t;
                cb = 118.0f + (38.0f - 118.0f) * t;
            }
            // A soft haze along the horizon and a sun with a glow round it.
            const float haze = 1.0f - smoothstep(0.0f, 0.12f, std::fabs(ry));
            cr += (225.0f - cr) * haze * 0.5f;
            cg += (225.0f - cg) * haze * 0.5f;
            cb += (220.0f - cb) * haze * 0.5f;
            const float d = std::max(0.0f, (rx * sun[0] + ry * sun[1] + rz * sun[2]) / sunLen);
            const float glow = std::pow(d, 24.0f) * 0.5f + std::pow(d, 600.0f) * 1.5f;
            cr += (255.0f - cr) * std::min(1.0f, glow);
            cg += (250.0f - cg) * std::min(1.0f, glow);
            cb += (225.0f - cb) * std::min(1.0f, glow);
            c.pixels[static_cast<size_t>(y) * size + x] = rgb(cr, cg, cb);
        }
    }
    return c;
}

// ---------------------------------------------------------------------------------------
// Logo and icon: a wire-frame cube drawn with anti-aliased lines.

// Grey line art being built up: premultiplied grey and coverage per pixel.
struct LineArt {
    int width = 0, height = 0;
    std::vector<float> grey, alpha;
};

LineArt makeLineArt(int width, int height) {
    LineArt a;
    a.width = width;
    a.height = height;
    a.grey.assign(static_cast<size_t>(width) * height, 0.0f);
    a.alpha.assign(static_cast<size_t>(width) * height, 0.0f);
    return a;
}

// Lays coverage c of grey level g over the pixel.
void cover(LineArt& art, int x, int y, float c, float g) {
    if (x < 0 || y < 0 || x >= art.width || y >= art.height || c <= 0.0f) return;
    const size_t i = static_cast<size_t>(y) * art.width + x;
    c = std::min(c, 1.0f);
    art.grey[i] = art.grey[i] * (1.0f - c) + g * c;
    art.alpha[i] = art.alpha[i] * (1.0f - c) + c;
}

// A line of the given width with round ends; coverage from the distance of each pixel
// centre to the segment, one pixel of soft edge.
void drawLine(LineArt& art, float x0, float y0, float x1, float y1, float width, float g) {
    const float half = width * 0.5f;
    const int minX = static_cast<int>(std::floor(std::min(x0, x1) - half - 1.0f));
    const int maxX = static_cast<int>(std::ceil(std::max(x0, x1) + half + 1.0f));
    const int minY = static_cast<int>(std::floor(std::min(y0, y1) - half - 1.0f));
    const int maxY = static_cast<int>(std::ceil(std::max(y0, y1) + half + 1.0f));
    const float dx = x1 - x0, dy = y1 - y0;
    const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    for (int y = minY; y <= maxY; ++y) {
        for (int x = minX; x <= maxX; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0f, 1.0f);
            const float ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
            const float dist = std::sqrt(ex * ex + ey * ey);
            cover(art, x, y, std::clamp(half + 0.5f - dist, 0.0f, 1.0f), g);
        }
    }
}

void drawDot(LineArt& art, float cx, float cy, float radius, float g) {
    drawLine(art, cx, cy, cx, cy, radius * 2.0f, g);
}

// The cube turned to show three faces, in perspective, scaled and centred to fill the box
// (left, top, width, height) with its lines. Hidden edges are drawn thinner and darker.
void drawCube(LineArt& art, float left, float top, float boxW, float boxH, float lineWidth,
              bool dots) {
    const float yaw = 0.62f, pitch = 0.48f, eye = 5.0f;
    float sx[8], sy[8], depth[8];
    for (int i = 0; i < 8; ++i) {
        const float x = (i & 1) ? 1.0f : -1.0f;
        const float y = (i & 2) ? 1.0f : -1.0f;
        const float z = (i & 4) ? 1.0f : -1.0f;
        const float x1 = x * std::cos(yaw) + z * std::sin(yaw);
        const float z1 = -x * std::sin(yaw) + z * std::cos(yaw);
        const float y2 = y * std::cos(pitch) - z1 * std::sin(pitch);
        const float z2 = y * std::sin(pitch) + z1 * std::cos(pitch);
        const float k = eye / (eye - z2);
        sx[i] = x1 * k;
        sy[i] = -y2 * k;
        depth[i] = z2; // greater is nearer
    }
    float minX = sx[0], maxX = sx[0], minY = sy[0], maxY = sy[0];
    for (int i = 1; i < 8; ++i) {
        minX = std::min(minX, sx[i]);
        maxX = std::max(maxX, sx[i]);
        minY = std::min(minY, sy[i]);
        maxY = std::max(maxY, sy[i]);
    }
    // Leave room for the line width (and the corner dots) inside the box.
    const float margin = lineWidth * (dots ? 1.2f : 0.6f) + 0.5f;
    const float scale =
        std::min((boxW - 2.0f * margin) / (maxX - minX), (boxH - 2.0f * margin) / (maxY - minY));
    const float ox = left + boxW * 0.5f - (minX + maxX) * 0.5f * scale;
    const float oy = top + boxH * 0.5f - (minY + maxY) * 0.5f * scale;
    for (int i = 0; i < 8; ++i) {
        sx[i] = ox + sx[i] * scale;
        sy[i] = oy + sy[i] * scale;
    }
    // The corner farthest from the eye: the three edges meeting there are hidden.
    int back = 0;
    for (int i = 1; i < 8; ++i)
        if (depth[i] < depth[back]) back = i;
    struct Edge {
        int a, b;
    };
    Edge edges[12];
    int n = 0;
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit <= 4; bit <<= 1)
            if (!(i & bit)) edges[n++] = Edge{i, i | bit};
    for (int pass = 0; pass < 2; ++pass) {
        for (const Edge& e : edges) {
            const bool hidden = e.a == back || e.b == back;
            if (hidden != (pass == 0)) continue;
            if (hidden)
                drawLine(art, sx[e.a], sy[e.a], sx[e.b], sy[e.b], lineWidth * 0.6f, 0.42f);
            else
                drawLine(art, sx[e.a], sy[e.a], sx[e.b], sy[e.b], lineWidth, 0.80f);
        }
    }
    if (dots)
        for (int i = 0; i < 8; ++i)
            if (i != back) drawDot(art, sx[i], sy[i], lineWidth * 1.1f, 0.92f);
}

// The caption in the bold face, centred on cx with its baseline at row baseline, shaded
// from light at the top to a darker grey at the bottom.
bool drawCaption(FT_Library lib, LineArt& art, const char* text, int pixelSize, int cx,
                 int baseline) {
    FT_Face face;
    if (FT_New_Face(lib, kCaptionFace, 0, &face)) {
        std::fprintf(stderr, "cannot open %s\n", kCaptionFace);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    FT_Set_Transform(face, nullptr, nullptr);
    // Measure first, then draw.
    int total = 0;
    for (const char* p = text; *p; ++p) {
        if (FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_DEFAULT)) return false;
        total += static_cast<int>(face->glyph->advance.x >> 6);
    }
    int pen = cx - total / 2;
    const float top = static_cast<float>(baseline - pixelSize * 3 / 4);
    for (const char* p = text; *p; ++p) {
        if (FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_RENDER)) return false;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        for (unsigned r = 0; r < bm.rows; ++r) {
            const int y = baseline - slot->bitmap_top + static_cast<int>(r);
            const float shade =
                0.95f - 0.35f * std::clamp((y - top) / (baseline - top), 0.0f, 1.2f);
            for (unsigned x = 0; x < bm.width; ++x) {
                const uint8_t a = bm.buffer[static_cast<ptrdiff_t>(r) * bm.pitch + x];
                cover(art, pen + slot->bitmap_left + static_cast<int>(x), y, a / 255.0f, shade);
            }
        }
        pen += static_cast<int>(slot->advance.x >> 6);
    }
    FT_Done_Face(face);
    return true;
}

// The picture and its mask. The picture keeps the full grey of the line art wherever it
// is more than half covered and fades on its outermost edge, so it reads as anti-aliased on
// black by itself while a blend through the mask (the coverage) keeps the edges soft.
void finishLogo(const LineArt& art, Canvas& picture, Canvas& mask) {
    picture = makeCanvas(art.width, art.height, 0);
    mask = makeCanvas(art.width, art.height, 0);
    for (size_t i = 0; i < art.alpha.size(); ++i) {
        const float a = art.alpha[i];
        const float m = a * 255.0f;
        // Where the mask is black the logo stays black too.
        if (m < 0.5f) continue;
        const float grey = art.grey[i] / a * std::min(1.0f, 2.0f * a) * 255.0f;
        picture.pixels[i] = rgb(grey, grey, grey * 1.02f);
        mask.pixels[i] = rgb(m, m, m);
    }
}

Canvas premultiplied(const LineArt& art) {
    Canvas c = makeCanvas(art.width, art.height, 0);
    for (size_t i = 0; i < art.alpha.size(); ++i) {
        const float g = art.grey[i] * 255.0f;
        c.pixels[i] = rgb(g, g, g);
    }
    return c;
}

} // namespace

int main() {
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        std::fprintf(stderr, "cannot start FreeType\n");
        return 1;
    }
    Canvas glyphs;
    if (!makeGlyphSheet(lib, glyphs)) return 1;

    LineArt logoArt = makeLineArt(236, 212);
    drawCube(logoArt, 38.0f, 10.0f, 160.0f, 148.0f, 2.6f, true);
    if (!drawCaption(lib, logoArt, "qmVector", 36, 118, 194)) return 1;
    Canvas logo, logoMask;
    finishLogo(logoArt, logo, logoMask);

    LineArt iconArt = makeLineArt(32, 32);
    drawCube(iconArt, 1.0f, 1.0f, 30.0f, 30.0f, 1.6f, false);

    const struct {
        const char* path;
        Canvas picture;
    } outputs[] = {
        {"resources/glyphs.bmp", glyphs},
        {"resources/envmap.bmp", makeEnvironmentMap()},
        {"resources/logo.bmp", logo},
        {"resources/logomask.bmp", logoMask},
        {"resources/icon.bmp", premultiplied(iconArt)},
    };
    for (const auto& out : outputs) {
        if (!writeBmp(out.path, out.picture)) {
            std::fprintf(stderr, "cannot write %s\n", out.path);
            return 1;
        }
        std::printf("wrote %s (%d x %d)\n", out.path, out.picture.width, out.picture.height);
    }
    FT_Done_FreeType(lib);
    return 0;
}
