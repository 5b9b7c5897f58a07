// render_svg_layers.h: the order of qmvector-render's SVG: every model's shadow lies on the ground,
// below every model, so the shadow groups are drawn first.
#pragma once

#include <cstdint>
#include <string>

// Rewrites an export of the viewer core (header, groups, "</svg>") with its shadow groups
// ("ID-shadow") first, in their order, then the mesh groups in theirs; with background set,
// a rectangle of that colour (0xRRGGBB) covering the frame comes before them. Every group's
// text is kept byte for byte. 0 when the text is not a whole export (it ends early).
int putShadowsFirst(const std::string& in, int width, int height, const uint32_t* background,
                    std::string& out);

// How many polygon elements the text holds.
int countPolygons(const std::string& svg);
