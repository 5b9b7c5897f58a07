// render_mode.h: the render modes a mesh can be drawn in, and what each one draws besides
// its pixels: an SVG group of polygons, planar shadows on screen, shadow polygons in the SVG.
#pragma once

// The keys step through kFirstKeyMode .. kLastKeyMode; kModeSvgShadow is set only for the
// frame loop's second pass over a shadow-casting mesh and never persists beyond it.
enum RenderMode : int {
    kModeTextured = 1,                  // texture only, no light
    kModeLitClamped = 2,                // lit flat polygons, averaged light capped at 255
    kModeLit = 3,                       // lit flat polygons, light not capped
    kModeFaceColourClamped = 4,         // one averaged colour per face, light capped
    kModeFaceColour = 5,                // one averaged colour per face, light not capped
    kModeLitClampedShadowed = 6,        // as 2, with planar shadows
    kModeLitShadowed = 7,               // as 3, with planar shadows
    kModeFaceColourClampedShadowed = 8, // as 4, with planar shadows
    kModeFaceColourShadowed = 9,        // as 5, with planar shadows
    kModeTexturedLit = 10,              // per-pixel lit texture, with planar shadows
    kModeSvgShadow = 17,                // the shadow polygons of modes 6 to 9, for the SVG only
};

constexpr int kFirstKeyMode = kModeTextured;
constexpr int kLastKeyMode = kModeTexturedLit;

// Modes whose polygons are written to an SVG export, in a group of their own.
inline bool modeWritesSvg(int mode) {
    return mode >= kModeLitClamped && mode <= kModeFaceColourShadowed;
}
// Modes that also write their shadow polygons to an SVG export.
inline bool modeWritesSvgShadow(int mode) {
    return mode >= kModeLitClampedShadowed && mode <= kModeFaceColourShadowed;
}
// Modes that darken the frame under the mesh's shadow.
inline bool modeCastsShadow(int mode) {
    return mode >= kModeLitClampedShadowed && mode <= kModeTexturedLit;
}
// Modes whose renderers light the face corners from their world-oriented normals.
inline bool modeUsesNormals(int mode) {
    return mode >= kModeLitClamped && mode <= kModeTexturedLit;
}
