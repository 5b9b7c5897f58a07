// svg_layers.h: the order of qmvector-render's SVG: every model's shadow lies on the ground,
// below every model, so the shadow groups are drawn first.
#pragma once

#include <cstdint>
#include <string>

// Rewrites an export of the viewer core (header, groups, "</svg>") with its shadow groups
// ("ID-shadow") first, in their order, then the mesh groups in theirs; with background set,
// a rectangle of that colour (0xRRGGBB) covering the frame comes before them. Every group's
// text is kept byte for byte. 0 when the text is not a whole export (it ends early).
// With shadowColour set, the colour every group's start tag gives (the shadow groups' fill
// and stroke, the wireframe form's outline) becomes that colour: the one the user asked for,
// not the viewer's blend of it with the ambient and the background.
int putShadowsFirst(const std::string& in, int width, int height, const uint32_t* background,
                    std::string& out, const uint32_t* shadowColour = nullptr);

// How many polygon elements the text holds.
int countPolygons(const std::string& svg);
