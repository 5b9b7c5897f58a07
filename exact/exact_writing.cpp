// exact_writing.cpp: the writing of the exact form: path data in tenths of a pixel, the groups
// in the order of the file, and the export's two entry points.
#include "exact/exact_internal.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "raster/face_record.h"
#include "svg/svg_writer.h"

#include <unistd.h>

#include <cerrno>
#include <new>

namespace exactform {

// A number of tenths as short as it reads: "12" for 12.0, ".5" and "-.5" without the zero
// before the point. Written digit by digit: the file holds hundreds of thousands of them.
static void appendTenths(std::string& s, long long t) {
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    unsigned long long a =
        t < 0 ? 0ULL - static_cast<unsigned long long>(t) : static_cast<unsigned long long>(t);
    if (a % 10 != 0) {
        *--p = static_cast<char>('0' + a % 10);
        *--p = '.';
    }
    a /= 10;
    if (a != 0 || p == end) {
        do {
            *--p = static_cast<char>('0' + a % 10);
            a /= 10;
        } while (a != 0);
    }
    if (t < 0) *--p = '-';
    s.append(p, static_cast<size_t>(end - p));
}

// The characters appendTenths writes for t.
static int tenthsLength(long long t) {
    unsigned long long a =
        t < 0 ? 0ULL - static_cast<unsigned long long>(t) : static_cast<unsigned long long>(t);
    int n = (t < 0 ? 1 : 0) + (a % 10 != 0 ? 2 : 0);
    a /= 10;
    if (a == 0 && n < 2) return n + 1;
    for (; a != 0; a /= 10) ++n;
    return n;
}

// Path data being written: whether its last number has a decimal point, after which a
// number starting with its point needs no blank to part the two ("1.5.5" is 1.5 and .5).
struct PathText {
    std::string& s;
    bool fraction = false;
};

// A number, parted from one just before it (none after a command letter) by a blank only
// where neither a minus sign nor its point does it.
static void appendNumber(PathText& p, long long t, bool afterNumber) {
    const bool point = t % 10 != 0;
    const bool startsWithPoint = t > 0 && t < 10;
    if (afterNumber && t >= 0 && !(startsWithPoint && p.fraction)) p.s += ' ';
    appendTenths(p.s, t);
    p.fraction = point;
}

// A contour as path data: the first point, then each step from the point before (a level
// step as h, an upright one as v), a command letter only where it changes; z closes it with
// the step back to the first point, so the contour starts where that saves most.
static void appendContour(std::string& s, const std::vector<long long>& xs,
                          const std::vector<long long>& ys) {
    const size_t n = xs.size();
    size_t start = 0;
    int best = INT_MAX;
    for (size_t i = 0; i < n; ++i) {
        const size_t before = (i + n - 1) % n;
        const long long dx = xs[i] - xs[before], dy = ys[i] - ys[before];
        const int step = dx == 0
                             ? tenthsLength(dy)
                             : (dy == 0 ? tenthsLength(dx) : tenthsLength(dx) + tenthsLength(dy));
        const int cost = tenthsLength(xs[i]) + tenthsLength(ys[i]) - step;
        if (cost < best) {
            best = cost;
            start = i;
        }
    }
    PathText p{s};
    s += 'M';
    appendNumber(p, xs[start], false);
    appendNumber(p, ys[start], true);
    char last = 'M';
    for (size_t j = 1; j < n; ++j) {
        const size_t i = (start + j) % n, before = (start + j - 1) % n;
        const long long dx = xs[i] - xs[before], dy = ys[i] - ys[before];
        const char command = dy == 0 ? 'h' : (dx == 0 ? 'v' : 'l');
        const bool repeated = command == last;
        if (!repeated) {
            s += command;
            last = command;
        }
        appendNumber(p, command == 'v' ? dy : dx, repeated);
        if (command == 'l') appendNumber(p, dy, true);
    }
    s += 'z';
}

// Six lower-case hex digits, red first: one per written piece, so not through printf.
void appendColour(std::string& s, uint32_t colour) {
    static const char kDigits[] = "0123456789abcdef";
    char buf[6];
    for (int i = 0; i < 6; ++i) buf[i] = kDigits[(colour >> (20 - 4 * i)) & 0xFu];
    s.append(buf, 6);
}

// A contour in tenths of a pixel, as written: repeated points dropped; empty when it keeps no
// area or is narrower than a tenth of a pixel.
static bool writtenContour(const Path& in, std::vector<long long>& xs, std::vector<long long>& ys) {
    xs.clear();
    ys.clear();
    for (const IntPoint& p : in) {
        const long long x = std::llround((double(p.X) + kFileShiftX) * 10.0 / kScale);
        const long long y = std::llround((double(p.Y) + kFileShiftY) * 10.0 / kScale);
        if (!xs.empty() && xs.back() == x && ys.back() == y) continue;
        xs.push_back(x);
        ys.push_back(y);
    }
    while (xs.size() > 1 && xs.front() == xs.back() && ys.front() == ys.back()) {
        xs.pop_back();
        ys.pop_back();
    }
    if (xs.size() < 3) return false;
    double area2 = 0.0, perimeter = 0.0;
    const size_t n = xs.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        area2 += double(xs[i]) * double(ys[j]) - double(xs[j]) * double(ys[i]);
        perimeter += std::hypot(double(xs[j] - xs[i]), double(ys[j] - ys[i]));
    }
    // Width of the contour taken as twice its area over its perimeter, in tenths.
    return std::fabs(area2) > 0.0 && std::fabs(area2) >= perimeter;
}

// One path element of pieces of one colour, even-odd filled when it has several contours,
// as text into s (nothing where no contour is left). Pieces in the colour of their group
// (inherited) carry no colour of their own. Pieces are filled only: a stroke would widen every
// face and silhouette by half a pixel and keep an outline of a colour an editor changes.
void piecesText(ExactWorker& w, std::string& s, const Paths& pieces, uint32_t colour,
                bool inherited) {
    std::vector<long long>& xs = w.xs;
    std::vector<long long>& ys = w.ys;
    s.clear();
    int contours = 0;
    std::string& body = w.body;
    body.clear();
    // Spikes and points closer than a twentieth of a pixel to the line of their neighbours go:
    // the cuts leave them where regions meet along an edge.
    Paths& clean = w.clean;
    ClipperLib::CleanPolygons(pieces, clean, kScale / 20.0);
    // Contours all turning one way are the library's disjoint outlines, filled alike by the
    // default rule; a hole turns the other way and needs the even-odd rule.
    bool clockwise = false, counter = false;
    for (const Path& p : clean) {
        if (!writtenContour(p, xs, ys)) continue;
        ++contours;
        double area2 = 0.0;
        for (size_t i = 0, n = xs.size(); i < n; ++i)
            area2 +=
                double(xs[i]) * double(ys[(i + 1) % n]) - double(xs[(i + 1) % n]) * double(ys[i]);
        (area2 > 0 ? counter : clockwise) = true;
        appendContour(body, xs, ys);
    }
    if (contours == 0) return;
    s += "<path ";
    if (!inherited) {
        s += "fill=\"#";
        appendColour(s, colour);
        s += "\" ";
    }
    if (clockwise && counter) s += "fill-rule=\"evenodd\" ";
    s += "d=\"";
    s += body;
    s += "\"/>\r\n";
}

// The next character of UTF-8 text from at, which it steps past; -1 for a byte that starts
// no well-formed character (it steps past that byte alone).
static long nextCharacter(const std::string& text, size_t& at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (more < 0 || at + size_t(more) >= text.size()) {
        ++at;
        return -1;
    }
    long code = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
        const unsigned char d = static_cast<unsigned char>(text[at + size_t(k)]);
        if ((d >> 6) != 2) {
            ++at;
            return -1;
        }
        code = code << 6 | (d & 0x3F);
    }
    // Overlong forms, surrogates and what lies past Unicode are not characters.
    static const long kLeast[4] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[more] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        ++at;
        return -1;
    }
    at += size_t(more) + 1;
    return code;
}

// Whether c may start an XML name (the colon left out: it parts a namespace's prefix), and
// whether it may follow there.
static bool nameStart(long c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

static bool nameCharacter(long c) {
    return nameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The label as text of an attribute value: & < > " escaped, and what XML cannot hold at all
// (control characters, bytes of no character) as U+FFFD.
static void appendEscaped(std::string& s, const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const size_t from = at;
        const long c = nextCharacter(text, at);
        if (c == '&')
            s += "&amp;";
        else if (c == '<')
            s += "&lt;";
        else if (c == '>')
            s += "&gt;";
        else if (c == '"')
            s += "&quot;";
        else if (c < 0 || (c < 0x20 && c != '\t') || c == 0xFFFE || c == 0xFFFF)
            s += "\xEF\xBF\xBD";
        else
            s.append(text, from, at - from);
    }
}

// An XML name made of the label, its letters kept as they are (a name may hold letters of
// any script): every character a name cannot hold becomes '_', and one that cannot start it
// is preceded by '_' ("3d--x" gives "_3d--x", "café ü" gives "café_ü").
static std::string layerName(const std::string& label) {
    std::string id;
    for (size_t at = 0; at < label.size();) {
        const size_t from = at;
        const long c = nextCharacter(label, at);
        if (id.empty() && c >= 0 && !nameStart(c)) id += '_';
        if (c >= 0 && nameCharacter(c))
            id.append(label, from, at - from);
        else
            id += '_';
    }
    return id.empty() ? std::string("model") : id;
}

// Whether the export's layers took id already.
static bool taken(const ExactExport& x, const std::string& id) {
    for (const std::string& t : x.layerIds)
        if (t == id) return true;
    return false;
}

// A layer's id from its label, unique in the file with its shadow's ("-2", "-3", ... added
// where it is not).
static const std::string& uniqueLayerId(ExactExport& x, const std::string& label) {
    const std::string base = layerName(label);
    std::string id = base;
    for (int n = 2; taken(x, id) || taken(x, id + "-shadow"); ++n)
        id = base + "-" + std::to_string(n);
    x.layerIds.push_back(id + "-shadow");
    x.layerIds.push_back(id);
    return x.layerIds.back();
}

// The start tag of a layer: an Inkscape layer with its id and label.
static void appendLayerStart(std::string& s, const std::string& id, const std::string& label) {
    s += "<g id=\"";
    s += id;
    s += "\" inkscape:groupmode=\"layer\" inkscape:label=\"";
    appendEscaped(s, label);
    s += '"';
}

// The wireframe form outlines the pieces in the layer's colour.
static void appendOutline(std::string& s, uint32_t colour) {
    s += " stroke=\"#";
    appendColour(s, colour);
    s += "\" stroke-width=\"1\" stroke-miterlimit=\"1\"";
}

// A mesh's layer: its pieces, then its shadow's as a sub-layer of it; nothing where neither
// holds a piece. The shadow's layer carries the shadow's colour, that of the shadow on the
// background, where a piece takes it from there.
static void writeMeshLayer(ExactExport& x, SvgWriter& writer, const ExactMesh& mesh, size_t& g) {
    const size_t first = g;
    bool pieces = false, shadow = false, inherited = false;
    for (; g < x.groupRegion.size() && x.groupMesh[g] == int(&mesh - x.frame.meshes); ++g)
        pieces = pieces || !x.groupText[g].empty();
    const int m = int(&mesh - x.frame.meshes);
    const uint32_t colour = mesh.shadowFill & 0xFFFFFFu;
    if (mesh.castsShadow)
        for (size_t k = 0; k < x.shadowPieces[m].size(); ++k) {
            if (x.shadowText[m][k].empty()) continue;
            shadow = true;
            inherited = inherited || x.shadowPieces[m][k].colour == colour;
        }
    if (!pieces && !shadow) return;
    const std::string& label = mesh.label.empty() ? std::string(mesh.groupId) : mesh.label;
    const std::string id = uniqueLayerId(x, label);
    const bool wireframe = writer.exportState >= 2;
    std::string& s = x.text;
    s.clear();
    appendLayerStart(s, id, label);
    if (wireframe) appendOutline(s, colour);
    s += ">\r\n";
    writeSvgText(writer, s.data(), s.size());
    for (size_t k = first; k < g; ++k)
        writeSvgText(writer, x.groupText[k].data(), x.groupText[k].size());
    if (shadow) {
        s.clear();
        appendLayerStart(s, id + "-shadow", label + " shadow");
        if (inherited) {
            s += " fill=\"#";
            appendColour(s, colour);
            s += '"';
        }
        if (wireframe) appendOutline(s, colour);
        s += ">\r\n";
        writeSvgText(writer, s.data(), s.size());
        for (size_t k = 0; k < x.shadowPieces[m].size(); ++k)
            writeSvgText(writer, x.shadowText[m][k].data(), x.shadowText[m][k].size());
        writeSvgText(writer, "</g>", 4);
    }
    writeSvgText(writer, "</g>", 4);
}

} // namespace exactform

using namespace exactform;

int exactExportRunning(const FaceRecords& records) {
    return records.collecting;
}

void beginExactExport(ExactExport& x, SvgWriter& writer, FaceRecords& faceRecords, int width,
                      int height, const int32_t* backgroundRgb) {
    x.frame.width = width;
    x.frame.height = height;
    x.frame.background = uint32_t(backgroundRgb[0] & 0xFF) << 16 |
                         uint32_t(backgroundRgb[1] & 0xFF) << 8 | uint32_t(backgroundRgb[2] & 0xFF);
    for (ExactMesh& m : x.frame.meshes) m.drawn = 0;
    // The background, a layer of its own, locked: an editor selects the drawing, not it.
    x.layerIds.clear();
    x.layerIds.push_back("svglayer"); // the document's own id
    x.layerIds.push_back("background");
    std::string& s = x.text;
    s = "<g id=\"background\" inkscape:groupmode=\"layer\" inkscape:label=\"background\" "
        "sodipodi:insensitive=\"true\">\r\n<rect fill=\"#";
    appendColour(s, x.frame.background);
    s += "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" />\r\n</g>";
    writeSvgText(writer, s.data(), s.size());
    faceRecords.records.clear();
    faceRecords.collecting = 1;
}

namespace {

// What the polygon work of an export takes, at the least, for each face record: its triangle,
// box, ranks and grid entries, and its visible part, cut, as the library holds it.
constexpr size_t kBytesPerRecord = 512;

// The memory an export may take where its owner set no budget: half of the machine's.
size_t defaultBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0) return size_t(1) << 32;
    return size_t(pages) / 2 * size_t(size);
}

// The polygon work: every face less what hides it, the shadows, the groups and the pieces'
// text. 0 when memory ran out on the way.
int layOutPieces(ExactExport& x, std::vector<FaceRecord>& records, int columns, int rows) {
    try {
        harmoniseFaces(records);
        assignGroups(x, records);
        buildGrid(x, records, columns, rows);
        hideSurfaces(x, records, columns, rows);
        if (x.outOfMemory.load()) return 0;
        x.groupRegion.resize(x.spans.size());
        x.groupsUnited = 0;
        for (int m = 0; m < kExactMeshes && !x.outOfMemory.load(); ++m) {
            layOutShadow(x, records, m, columns, rows);
            x.shadowSeenBounds[m] = boundsOf(x.shadowSeen[m]);
            exactProgress(x, kHiddenShare + kShadowShare * double(m + 1) / kExactMeshes);
        }
        if (x.outOfMemory.load()) return 0;
        finishGroups(x, records);
        if (x.outOfMemory.load()) return 0;
        writePieces(x, columns, rows);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return !x.outOfMemory.load();
}

} // namespace

void writeExactExport(ExactExport& x, SvgWriter& writer, FaceRecords& faceRecords,
                      const int32_t* ambientColour) {
    for (int ch = 0; ch < 3; ++ch) x.frame.ambient[ch] = ambientColour[ch];
    x.exportState = writer.exportState;
    x.outOfMemory.store(0);
    faceRecords.collecting = 0;
    std::vector<FaceRecord>& records = faceRecords.records;
    const int columns = std::max(1, (x.frame.width + kCellSize - 1) / kCellSize);
    const int rows = std::max(1, (x.frame.height + kCellSize - 1) / kCellSize);
    // A frame whose cuts would take more than the budget is refused before any is made, as is
    // one whose cuts ran out of memory: the export fails as a full disk fails it, its file
    // removed and one line said (the writer's "Cannot allocate memory").
    const size_t budget = x.memoryBudget ? x.memoryBudget : defaultBudget();
    const bool fits = records.size() <= budget / kBytesPerRecord;
    if (!fits || !layOutPieces(x, records, columns, rows)) {
        if (writer.error == 0) writer.error = ENOMEM;
        records.clear();
        exactProgress(x, 1.0);
        return;
    }
    size_t g = 0;
    for (int m = 0; m < kExactMeshes; ++m)
        if (x.frame.meshes[m].drawn) writeMeshLayer(x, writer, x.frame.meshes[m], g);
    records.clear();
    exactProgress(x, 1.0);
}
