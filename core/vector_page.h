// vector_page.h: the exact drawing as a PDF, EPS or PostScript page, written through Cairo:
// the same filled paths as the exact SVG, as vectors, on a page of the frame's size in points.
#pragma once

#include <string>

enum VectorPageKind { kPagePdf, kPageEps, kPagePostScript };

// Draws the exact form's document svg (its background rectangle and filled paths, in document
// order) on a page of width x height points, one point a pixel, into bytes. 0 with reason set
// when the text holds something else than the exact form writes, or Cairo fails.
int writeVectorPage(const std::string& svg, int width, int height, int kind, std::string& bytes,
                    std::string& reason);
