// svg_points.h: the corner points of a document's shapes, read from polygon points and from
// path data as the exact form writes it (M x y, then l/h/v steps, z).
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace svgpoints {

// The points of one path's data: absolute after M, each step added to the point before.
inline void pathPoints(const std::string& d, std::vector<std::pair<float, float>>& out) {
    const char* at = d.c_str();
    char command = 0;
    double x = 0, y = 0;
    auto number = [&](double& v) {
        while (*at == ' ' || *at == ',') ++at;
        char* next = nullptr;
        v = std::strtod(at, &next);
        const bool read = next != at;
        at = next;
        return read;
    };
    while (*at != 0) {
        while (*at == ' ' || *at == ',') ++at;
        if (std::isalpha(static_cast<unsigned char>(*at))) command = *at++;
        double a = 0, b = 0;
        if (command == 'M' || command == 'L') {
            if (!number(a) || !number(b)) return;
            x = a;
            y = b;
        } else if (command == 'l') {
            if (!number(a) || !number(b)) return;
            x += a;
            y += b;
        } else if (command == 'h') {
            if (!number(a)) return;
            x += a;
        } else if (command == 'v') {
            if (!number(b)) return;
            y += b;
        } else {
            continue; // z, or the end
        }
        out.emplace_back(float(x), float(y));
    }
}

// Every point of the polygons and paths of svg, in document order.
inline std::vector<std::pair<float, float>> shapePoints(const std::string& svg) {
    std::vector<std::pair<float, float>> out;
    for (size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        const bool polygon = svg.compare(at, 9, "<polygon ") == 0;
        if (!polygon && svg.compare(at, 6, "<path ") != 0) continue;
        const std::string key = polygon ? "points=\"" : " d=\"";
        const size_t end = svg.find('>', at);
        const size_t start = svg.find(key, at);
        if (start == std::string::npos || start > end) continue;
        const size_t first = start + key.size();
        const std::string body = svg.substr(first, svg.find('"', first) - first);
        pathPoints(polygon ? "M" + body : body, out);
    }
    return out;
}

} // namespace svgpoints
