// render_batch.h: qmvector-render --each: every model drawn alone, one run after another.
#pragma once

#include "render/render_options.h"

// The file of a model in a batch's folder: folder "." (or empty) is the working folder.
std::string batchFileName(const std::string& folder, const std::string& model,
                          const char* extension);

// Draws each model of options in a run of its own, framed alone, into the folders of -o and
// --png under its own name; goes on after a failure. The highest status of the runs, or 2
// when two models would write the same file.
int renderEach(const RenderOptions& options);
