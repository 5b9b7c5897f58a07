// svg_layers.cpp: reorders an exported SVG so that painting it in document order gives what
// the depth buffer gives the frame: shadows on the ground first, the models over them.
#include "core/svg_layers.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Sets the colour of every fill="#rrggbb" and stroke="#rrggbb" of a group's start tag.
void recolourTag(std::string& group, uint32_t colour) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%.6x", static_cast<unsigned>(colour & 0xffffffu));
    const size_t tagEnd = group.find('>');
    for (const char* attribute : {" fill=\"#", " stroke=\"#"}) {
        const size_t at = group.find(attribute);
        if (at == std::string::npos || at > tagEnd) continue;
        group.replace(at + std::strlen(attribute), 6, hex);
    }
}

} // namespace

int putShadowsFirst(const std::string& in, int width, int height, const uint32_t* background,
                    std::string& out, const uint32_t* shadowColour) {
    static const std::string kGroupStart = "<g id=\"";
    static const std::string kGroupEnd = "</g>";
    static const std::string kFooter = "</svg>";
    out.clear();
    size_t at = in.find(kGroupStart);
    if (at == std::string::npos) at = in.rfind(kFooter);
    if (at == std::string::npos) return 0;
    std::string header = in.substr(0, at);
    std::vector<std::string> shadows, meshes;
    // A group holds polygon elements only, so its end is the first "</g>" after its start.
    while (in.compare(at, kGroupStart.size(), kGroupStart) == 0) {
        const size_t end = in.find(kGroupEnd, at);
        if (end == std::string::npos) return 0;
        std::string group = in.substr(at, end + kGroupEnd.size() - at);
        const size_t tagEnd = group.find('>');
        const bool shadow = group.substr(0, tagEnd).find("-shadow\" fill=") != std::string::npos;
        if (shadowColour) recolourTag(group, *shadowColour);
        (shadow ? shadows : meshes).push_back(group);
        at = end + kGroupEnd.size();
    }
    if (in.compare(at, std::string::npos, kFooter) != 0) return 0;

    out.reserve(in.size() + 128);
    out += header;
    if (background) {
        char rect[160];
        std::snprintf(rect, sizeof rect,
                      "<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"#%.6x\" />\r\n",
                      width, height, static_cast<unsigned>(*background & 0xffffffu));
        out += rect;
    }
    for (const std::string& g : shadows) out += g;
    for (const std::string& g : meshes) out += g;
    out += kFooter;
    return 1;
}

int countPolygons(const std::string& svg) {
    int n = 0;
    for (size_t at = svg.find("<polygon"); at != std::string::npos;
         at = svg.find("<polygon", at + 1))
        ++n;
    return n;
}
