// render_batch.cpp: qmvector-render --each: one run per model, each in a process of its own so
// that every model meets a freshly started viewer and is framed alone; a progress line counts
// the models.
#include "render/render_batch.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "qmvector/qmvector.h"
#include "render/render_index.h"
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

namespace {

// A model's run as the page needs it: its messages (passed on to standard error as they come)
// and its faces, through two pipes; the run's status.
int runForPage(const RenderOptions& one, PageEntry& entry) {
    int messages[2], summary[2];
    if (pipe(messages) != 0) return -1;
    if (pipe(summary) != 0) {
        close(messages[0]);
        close(messages[1]);
        return -1;
    }
    const pid_t child = fork();
    if (child < 0) {
        for (int fd : {messages[0], messages[1], summary[0], summary[1]}) close(fd);
        return -1;
    }
    if (child == 0) {
        close(messages[0]);
        close(summary[0]);
        dup2(messages[1], 2);
        close(messages[1]);
        RunSummary found;
        const int status = renderModels(one, &found);
        std::fflush(stdout);
        std::fflush(stderr);
        // A few bytes: the pipe takes them whole without a reader.
        if (write(summary[1], &found.faces, sizeof found.faces) < 0) {
        }
        _exit(status);
    }
    close(messages[1]);
    close(summary[1]);
    std::string said;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(messages[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::fwrite(buffer, 1, static_cast<size_t>(n), stderr);
        std::fflush(stderr);
        said.append(buffer, static_cast<size_t>(n));
    }
    close(messages[0]);
    long faces = 0;
    if (read(summary[0], &faces, sizeof faces) == static_cast<ssize_t>(sizeof faces))
        entry.faces = faces;
    close(summary[0]);
    int raw = 0;
    while (waitpid(child, &raw, 0) < 0) {
    }
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 3;
    if (status != 0) {
        // The model's one line: the last its run said.
        while (!said.empty() && said.back() == '\n') said.pop_back();
        const size_t line = said.rfind('\n');
        entry.failure = line == std::string::npos ? said : said.substr(line + 1);
        if (entry.failure.empty())
            entry.failure = "not drawn (status " + std::to_string(status) + ")";
    }
    return status;
}

std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder.empty() ? "." : folder;
}

// index.html in the folder of the drawings, put in place whole as a run's outputs are.
int writePage(const RenderOptions& o, const std::vector<PageEntry>& entries) {
    const std::string folder = o.output.empty() ? o.png : o.output;
    const std::string path = batchFileName(folder, "index.html", ".html");
    // The page shows the drawings at most 320 pixels wide, in the frame's proportions.
    const int width = 320, height = (320 * o.height + o.width / 2) / o.width;
    const std::string page = batchPage(entries, width, height);
    QmvOutputs* outputs = qmvCreateOutputs();
    if (!outputs) {
        std::fprintf(stderr, "qmvector-render: out of memory\n");
        return 3;
    }
    const int index = qmvAddOutput(outputs, path.c_str(), QMV_OUTPUT_TEXT);
    const int ok = index >= 0 && qmvReserveOutputs(outputs) &&
                   qmvWriteTextOutput(outputs, index, page.data(), page.size()) &&
                   qmvCommitOutputs(outputs);
    if (!ok)
        std::fprintf(stderr, "qmvector-render: %s: %s\n", path.c_str(), qmvOutputsError(outputs));
    qmvDestroyOutputs(outputs);
    return ok ? 0 : 3;
}

// A model of the batch and the sub-folder of the output folders it is written under: its own
// folder below a folder given to --each, "" for a model given itself.
struct BatchModel {
    std::string path;
    std::string sub;
};

bool isFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every model file below folder, in name order: regular files with an extension a reader
// takes (links to folders are not followed, so no walk goes round in a loop). 0 (said) when
// the folder cannot be read.
int modelsInFolder(const std::string& folder, std::vector<BatchModel>& out) {
    QmvWorld* checker = qmvCreateWorld();
    if (!checker) return 0;
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path& p = it->path();
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || !p.has_extension()) continue;
        if (qmvCheckModel(checker, p.c_str())) found.push_back(p);
    }
    qmvDestroyWorld(checker);
    if (error) {
        std::fprintf(stderr, "qmvector-render: %s: %s\n", folder.c_str(), error.message().c_str());
        return 0;
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& p : found) {
        const fs::path sub = p.parent_path().lexically_relative(fs::path(folder));
        out.push_back({p.string(), sub == "." ? std::string() : sub.string()});
    }
    return 1;
}

// The output folder of a model: the folder given, and the model's sub-folder in it.
std::string outputFolder(const std::string& folder, const std::string& sub) {
    if (sub.empty()) return folder;
    const std::string base = folder.empty() ? std::string(".") : folder;
    return base.back() == '/' ? base + sub : base + "/" + sub;
}

} // namespace

int renderEach(const RenderOptions& o) {
    std::vector<BatchModel> models;
    for (const std::string& model : o.models) {
        if (!isFolder(model)) {
            models.push_back({model, ""});
            continue;
        }
        const size_t before = models.size();
        if (!modelsInFolder(model, models)) return 1;
        if (models.size() == before) {
            std::fprintf(stderr, "qmvector-render: %s: a folder without model files\n",
                         model.c_str());
            return 1;
        }
    }
    std::set<std::string> names;
    for (const BatchModel& m : models) {
        const std::string name = batchFileName(outputFolder(".", m.sub), m.path, ".svg");
        if (names.insert(name).second) continue;
        std::fprintf(stderr,
                     "qmvector-render: two models would both be drawn as %s: give --each the "
                     "folder that holds them, and each is written under its own sub-folder\n%s\n",
                     name.c_str(), renderUsage());
        return 2;
    }
    Progress progress;
    startProgress(progress, static_cast<int>(models.size()), "model", true);
    int worst = 0;
    std::vector<PageEntry> entries;
    for (size_t i = 0; i < models.size(); ++i) {
        const BatchModel& m = models[i];
        RenderOptions one = o;
        one.each = false;
        one.progress = false;
        one.models = {m.path};
        // The sub-folders of a folder given are made in the output folders as they are needed.
        std::error_code made;
        if (!o.output.empty()) {
            const std::string folder = outputFolder(o.output, m.sub);
            if (!m.sub.empty()) std::filesystem::create_directories(folder, made);
            one.output = batchFileName(folder, m.path, ".svg");
        }
        if (!o.png.empty()) {
            const std::string folder = outputFolder(o.png, m.sub);
            if (!m.sub.empty()) std::filesystem::create_directories(folder, made);
            one.png = batchFileName(folder, m.path, ".png");
        }
        std::fflush(stdout);
        std::fflush(stderr);
        if (o.index) {
            PageEntry entry;
            entry.model = m.path;
            // Files are linked from the page's folder, in the model's sub-folder there.
            const std::string here = m.sub.empty() ? std::string(".") : m.sub;
            // A series shows its first frame, unless one file plays it.
            const int svgFrames = playsInOneFile(o) ? 1 : o.frames;
            if (!o.output.empty())
                entry.drawing =
                    frameFileName(batchFileName(here, m.path, ".svg"), ".svg", 0, svgFrames);
            else
                entry.drawing =
                    frameFileName(batchFileName(here, m.path, ".png"), ".png", 0, o.frames);
            // A picture beside the drawings is linked too.
            if (!o.output.empty() && !o.png.empty() &&
                withoutTrailingSlash(o.png) == withoutTrailingSlash(o.output))
                entry.picture =
                    frameFileName(batchFileName(here, m.path, ".png"), ".png", 0, o.frames);
            int status = runForPage(one, entry);
            if (status < 0) {
                std::perror("qmvector-render: fork");
                return 3;
            }
            if (status != 0) entry.drawing.clear(), entry.picture.clear();
            if (status > worst) worst = status;
            if (status != 0) endProgress(progress);
            showProgress(progress, static_cast<int>(i + 1));
            entries.push_back(entry);
            continue;
        }
        const pid_t child = fork();
        if (child < 0) {
            std::perror("qmvector-render: fork");
            return 3;
        }
        if (child == 0) {
            const int status = renderModels(one);
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(status);
        }
        int raw = 0;
        while (waitpid(child, &raw, 0) < 0) {
        }
        int status = 3;
        if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
        if (status > worst) worst = status;
        if (status != 0) endProgress(progress);
        showProgress(progress, static_cast<int>(i + 1));
    }
    endProgress(progress);
    if (o.index) {
        const int page = writePage(o, entries);
        if (page > worst) worst = page;
    }
    return worst;
}
