// drawing.cpp: one export frame drawn into a file of memory and read back.
#include "core/drawing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/report.h"
#include "exact/exact_export.h"
#include "svg/svg_writer.h"

int drawExportIntoMemory(WorldView& s, int fd, const DrawingForm& form, double now, FILE* report,
                         std::string& bytes, std::string& reason) {
    // The writer gets its own copy of the descriptor and closes it.
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0 ||
        !openExportInto(s.writer, fcntl(fd, F_DUPFD_CLOEXEC, 0))) {
        reason = std::strerror(errno);
        return 0;
    }
    startExportDocument(s, form.backFacesOnly, form.bothFacings, form.wireframe, form.exact);
    if (form.exact)
        beginExactExport(s.exact, s.writer, s.render.records, s.render.screenWidth,
                         s.render.screenHeight, s.world.backgroundRgb);
    drawFrame(s, now);
    // The writer's own message would name its numbered file.
    char* text = nullptr;
    size_t size = 0;
    FILE* own = open_memstream(&text, &size);
    if (own) setReportStream(own);
    finishExport(s.writer);
    if (own) {
        std::fclose(own);
        setReportStream(report);
        std::free(text);
    }
    if (exportFailure(s.writer)) {
        reason = exportFailure(s.writer);
        return 0;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
        return 0;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pread(fd, &bytes[done], bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = n < 0 ? std::strerror(errno) : "the drawing was not written whole";
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    return 1;
}
