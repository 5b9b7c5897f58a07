// render_main.cpp: qmvector-render's entry point: the command line read, then one render run.
#include <cstdio>

#include "qmvector/qmvector.h"
#include "render/render_batch.h"
#include "render/render_job.h"
#include "render/render_options.h"

// Turns the parsed options into one action: help or version text with status 0, a batch through
// renderEach, or one joint run through renderModels. A parse error ends with status 2, and a
// requested thread count is set before drawing starts.
int main(int argc, char** argv) {
    RenderOptions options;
    std::string error;
    if (!parseRenderOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "qmvector-render: %s\n%s\n", error.c_str(), renderUsage());
        return 2;
    }
    if (options.action == kActionHelp) {
        printRenderHelp();
        return 0;
    }
    if (options.action == kActionVersion) {
        printRenderVersion();
        return 0;
    }
    if (options.jobs > 0) qmvSetThreads(options.jobs);
    if (options.each) return renderEach(options);
    return renderModels(options);
}
