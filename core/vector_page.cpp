// vector_page.cpp: the exact SVG's filled paths drawn again through Cairo onto a PDF, EPS or
// PostScript surface: a figure for a paper, vectors and not a picture, exactly the paths and
// colours of the SVG file.
#include "core/vector_page.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The value of attribute name in the tag text (without quotes), or "" when it has none.
std::string attribute(const std::string& tag, const char* name) {
    const std::string key = std::string(" ") + name + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size(), to = tag.find('"', from);
    return to == std::string::npos ? "" : tag.substr(from, to - from);
}

// "#rrggbb" as Cairo's source colour; false for anything else.
bool setColour(cairo_t* cr, const std::string& fill) {
    if (fill.size() != 7 || fill[0] != '#') return false;
    for (size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(fill[i]))) return false;
    const unsigned long rgb = std::strtoul(fill.c_str() + 1, nullptr, 16);
    cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                         (rgb & 255) / 255.0);
    return true;
}

// The path data of SVG's straight commands (M, L, H, V, Z, each absolute or relative, numbers
// repeating the last command) as Cairo's current path; false for any other command.
bool addPathData(cairo_t* cr, const std::string& d) {
    const char* p = d.c_str();
    char command = 0;
    double x = 0, y = 0, startX = 0, startY = 0;
    auto skip = [&p] {
        while (*p == ' ' || *p == ',' || *p == '\n' || *p == '\t' || *p == '\r') ++p;
    };
    auto number = [&p, &skip](double& out) {
        skip();
        char* end = nullptr;
        out = std::strtod(p, &end);
        if (end == p) return false;
        p = end;
        return true;
    };
    for (;;) {
        skip();
        if (*p == '\0') return true;
        if (std::isalpha(static_cast<unsigned char>(*p))) command = *p++;
        switch (command) {
        case 'M':
        case 'm':
        case 'L':
        case 'l': {
            double a, b;
            if (!number(a) || !number(b)) return false;
            const bool relative = command == 'm' || command == 'l';
            x = relative ? x + a : a;
            y = relative ? y + b : b;
            if (command == 'M' || command == 'm') {
                cairo_move_to(cr, x, y);
                startX = x;
                startY = y;
                // Numbers after a move's first pair are lines.
                command = command == 'M' ? 'L' : 'l';
            } else {
                cairo_line_to(cr, x, y);
            }
            break;
        }
        case 'H':
        case 'h':
        case 'V':
        case 'v': {
            double a;
            if (!number(a)) return false;
            if (command == 'H') x = a;
            if (command == 'h') x += a;
            if (command == 'V') y = a;
            if (command == 'v') y += a;
            cairo_line_to(cr, x, y);
            break;
        }
        case 'Z':
        case 'z':
            cairo_close_path(cr);
            x = startX;
            y = startY;
            command = 0;
            break;
        default:
            return false;
        }
    }
}

// Every background rectangle and filled path of the document, in its order, each in its own
// fill or the one its group gives.
bool drawDocument(cairo_t* cr, const std::string& svg, std::string& reason) {
    std::vector<std::string> groupFills;
    size_t at = 0;
    while ((at = svg.find('<', at)) != std::string::npos) {
        const size_t end = svg.find('>', at);
        if (end == std::string::npos) break;
        const std::string tag = svg.substr(at, end - at);
        at = end;
        if (tag.compare(0, 3, "<g ") == 0 || tag == "<g") {
            const std::string fill = attribute(tag, "fill");
            groupFills.push_back(fill.empty() && !groupFills.empty() ? groupFills.back() : fill);
            continue;
        }
        if (tag.compare(0, 3, "</g") == 0) {
            if (!groupFills.empty()) groupFills.pop_back();
            continue;
        }
        const bool rect = tag.compare(0, 5, "<rect") == 0, path = tag.compare(0, 5, "<path") == 0;
        if (!rect && !path) continue;
        std::string fill = attribute(tag, "fill");
        if (fill.empty() && !groupFills.empty()) fill = groupFills.back();
        if (!setColour(cr, fill)) {
            reason = "a shape without a colour #rrggbb";
            return false;
        }
        if (rect) {
            const double w = std::strtod(attribute(tag, "width").c_str(), nullptr);
            const double h = std::strtod(attribute(tag, "height").c_str(), nullptr);
            cairo_rectangle(cr, std::strtod(attribute(tag, "x").c_str(), nullptr),
                            std::strtod(attribute(tag, "y").c_str(), nullptr), w, h);
        } else if (!addPathData(cr, attribute(tag, "d"))) {
            reason = "a path of curves, which the exact form does not write";
            return false;
        }
        cairo_set_fill_rule(cr, attribute(tag, "fill-rule") == "evenodd" ? CAIRO_FILL_RULE_EVEN_ODD
                                                                         : CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    }
    return true;
}

} // namespace

int writeVectorPage(const std::string& svg, int width, int height, int kind, std::string& bytes,
                    std::string& reason) {
    bytes.clear();
    cairo_surface_t* surface =
        kind == kPagePdf ? cairo_pdf_surface_create_for_stream(appendBytes, &bytes, width, height)
                         : cairo_ps_surface_create_for_stream(appendBytes, &bytes, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        reason = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return 0;
    }
    if (kind == kPageEps) cairo_ps_surface_set_eps(surface, 1);
    cairo_t* cr = cairo_create(surface);
    const bool drawn = drawDocument(cr, svg, reason);
    cairo_show_page(cr);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t finished = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (!drawn) return 0;
    if (status != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS) {
        reason = cairo_status_to_string(status != CAIRO_STATUS_SUCCESS ? status : finished);
        return 0;
    }
    return 1;
}
