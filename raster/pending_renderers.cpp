// pending_renderers.cpp: the lit, face-colour, textured-lit and shadow renderers draw
// nothing yet; the dispatch already calls them where their modes need them, so meshes in
// those modes keep their place in the frame and their SVG groups.
#include "raster/face_colour_pass.h"
#include "raster/flat_renderer.h"
#include "raster/lit_renderer.h"
#include "raster/shadow_renderer.h"
#include "raster/textured_lit_renderer.h"

void renderLitFace(int, int, const float*, const float*, const float*, const float*,
                   const uint32_t*, int, const uint32_t*, uint32_t*, int) {}

void measureFaceColour(int, int, const float*, const float*, const float*, const float*,
                       const uint32_t*, int, const uint32_t*, uint32_t*, uint32_t&, int) {}

void drawFlatFace(int, int, const float*, const float*, const float*, const float*, const uint32_t*,
                  int, uint32_t, uint32_t*) {}

void renderTexturedLitFace(int, int, const float*, const float*, const float*, const float*,
                           const uint32_t*, int, const uint32_t*, uint32_t*) {}

void renderShadowFace(int, int, const float*, const float*, const float*, const float*,
                      const uint32_t*, float, uint32_t, const float*, float, uint32_t*) {}

void writeShadowFace(int, int, const float*, const float*, const float*, const float*,
                     const uint32_t*, float, uint32_t, const float*, float, uint32_t*) {}
