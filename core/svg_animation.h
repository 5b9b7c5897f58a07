// svg_animation.h: a series of SVG drawings joined into one drawing that plays them in turn,
// looping, by a CSS animation of its own (no script): what several frames hold alike is
// written once and reused.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What joining the frames saved.
struct SvgAnimationSizes {
    size_t framesBytes = 0; // the frames' drawings together
    size_t fileBytes = 0;   // the one drawing that plays them
    int shared = 0;         // pieces written once in <defs> and reused by several frames
};

// Joins the frames (whole SVG documents of one size, each its root <svg> element holding
// top-level elements with no references between them, as the library's writer gives them)
// into one document of that size in out: frame k shows from k / fps seconds for 1 / fps seconds,
// the series looping without end. Each frame is a group of the frame's own elements in their
// order; an element found alike in several frames is written once in <defs> and reused there
// by a <use>. Ids stay unique: a frame's element gets its own id followed by the frame's
// number, a shared one a new one. The first frame is visible without animation, the others
// hidden, so that a viewer that does not play it shows the first. 0 when a frame is not such a
// document, when the frames differ in their root element, or when there are none, or fps is
// not from 0.01 to 1000.
int joinSvgFrames(const std::vector<std::string>& frames, float fps, std::string& out,
                  SvgAnimationSizes* sizes = nullptr);
