// render_job.h: one run of qmvector-render, from its options to the files written.
#pragma once

#include "render/render_options.h"

// The exit status: 0 written, 1 a model cannot be read, 2 an output would replace a model (or
// the SVG the PNG), 3 an output cannot be written.
// What a run found, for a batch's page: the faces of its models.
struct RunSummary {
    long faces = 0;
};

int renderModels(const RenderOptions& options, RunSummary* summary = nullptr);
