// drawing.h: one export frame drawn with its document written into a file of memory and
// read back, as qmvector-render and the library both take their drawings.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/frame.h"

// How the document is written: the facing choice of the export (the v key's TAB and CTRL),
// outlines only, and the exact form rather than the painter form.
struct DrawingForm {
    bool backFacesOnly;
    bool bothFacings;
    bool wireframe;
    bool exact;
};

// Draws one frame of s without an export, leaving out the faces cull (a CullChoice) says,
// as an export's document set-up does for its frame; the writer's facing is put back after.
void drawCulledFrame(WorldView& s, int cull, double now);

// The picture of one frame of s drawn at factor times its size with the same camera, each
// pixel the mean of its factor x factor samples (channels rounded to the nearest), and in
// coverage (255 times) the share of its samples where something was drawn (a sample not
// drawn on and still the background colour is not). The frame is then as it was before,
// its buffers empty. 0 when factor is below 2 or the larger frame is wider or higher than
// maxSide.
int drawSupersampled(WorldView& s, int cull, int factor, int maxSide,
                     std::vector<uint32_t>& picture, std::vector<unsigned char>& coverage);

// Empties fd (a file of memory), draws one frame of s with its export written there and reads
// the document back into bytes. The writer's own message about a failure is withheld: the
// caller tells it of the user's file; the report stream is then report. 0 with reason set.
int drawExportIntoMemory(WorldView& s, int fd, const DrawingForm& form, double now, FILE* report,
                         std::string& bytes, std::string& reason);
