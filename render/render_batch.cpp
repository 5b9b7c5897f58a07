// render_batch.cpp: qmvector-render --each: one run per model, each in a process of its own so
// that every model meets a freshly started viewer and is framed alone; a progress line counts
// the models.
#include "render/render_batch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "render/render_job.h"
#include "render/render_progress.h"

// Output names are worked out and compared before any process starts, so a clash ends the batch
// with nothing drawn. The models then run strictly in turn: the parent forks, waits for that child
// and only then goes on. The parent learns just the child's exit status, and the highest one seen
// becomes the result.
std::string batchFileName(const std::string& folder, const std::string& model,
                          const char* extension) {
    std::string name = defaultOutputName(model);
    name.resize(name.size() - 4); // less ".svg"
    name += extension;
    if (folder.empty() || folder == ".") return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

int renderEach(const RenderOptions& o) {
    std::set<std::string> names;
    for (const std::string& model : o.models) {
        const std::string name = batchFileName(".", model, ".svg");
        if (names.insert(name).second) continue;
        std::fprintf(stderr, "qmvector-render: two models would both be drawn as %s\n%s\n",
                     name.c_str(), renderUsage());
        return 2;
    }
    Progress progress;
    startProgress(progress, static_cast<int>(o.models.size()), "model", true);
    int worst = 0;
    for (size_t i = 0; i < o.models.size(); ++i) {
        RenderOptions one = o;
        one.each = false;
        one.progress = false;
        one.models = {o.models[i]};
        if (!o.output.empty()) one.output = batchFileName(o.output, o.models[i], ".svg");
        if (!o.png.empty()) one.png = batchFileName(o.png, o.models[i], ".png");
        // Text still buffered here would be copied into the child and printed a second time by its
        // own flush.
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        if (child < 0) {
            std::perror("qmvector-render: fork");
            return 3;
        }
        if (child == 0) {
            const int status = renderModels(one);
            std::fflush(stdout);
            std::fflush(stderr);
            // _exit skips the exit handlers and static destructors inherited from the parent; it
            // flushes no stdio either, hence the two flushes before it.
            _exit(status);
        }
        int raw = 0;
        while (waitpid(child, &raw, 0) < 0) {
        }
        // A child ended by a signal has no exit status and counts as 3.
        int status = 3;
        if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
        if (status > worst) worst = status;
        if (status != 0) endProgress(progress);
        showProgress(progress, static_cast<int>(i + 1));
    }
    endProgress(progress);
    return worst;
}
