// drawing.h: one export frame drawn with its document written into a file of memory and
// read back, as qmvector-render and the library both take their drawings.
#pragma once

#include <cstdio>
#include <string>

#include "core/frame.h"

// How the document is written: the facing choice of the export (the v key's TAB and CTRL),
// outlines only, and the exact form rather than the painter form.
struct DrawingForm {
    bool backFacesOnly;
    bool bothFacings;
    bool wireframe;
    bool exact;
};

// Empties fd (a file of memory), draws one frame of s with its export written there and reads
// the document back into bytes. The writer's own message about a failure is withheld: the
// caller tells it of the user's file; the report stream is then report. 0 with reason set.
int drawExportIntoMemory(WorldView& s, int fd, const DrawingForm& form, double now, FILE* report,
                         std::string& bytes, std::string& reason);
