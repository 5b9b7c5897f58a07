// flat_renderer.h: second pass of modes 4, 5, 8 and 9: the face in one colour, and its SVG
// polygon; and the flat span filler the lit renderer shares.
#pragma once

#include "raster/render_context.h"

#include <cstdint>

#include "raster/face_inputs.h"
#include "raster/triangle.h"

// Draws the face in colour (0x00RRGGBB, as the face colour pass leaves it) with the depth
// test and writes it to the SVG export; face.texels is not used.
void drawFlatFace(RenderContext& rc, const FaceInputs& face, uint32_t colour);

// Fills rows firstRow + 1 .. lastRow of one half-triangle with colour where it is nearest;
// form is the prestep of the renderer's walk, used again for a span's first pixel.
void fillFlatSpans(RenderContext& rc, Prestep form, int firstRow, int lastRow, uint32_t colour,
                   uint32_t* frameBuffer);
