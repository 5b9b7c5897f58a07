// drawing.cpp: one export frame drawn into a file of memory and read back.
#include "core/drawing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/framing.h"
#include "core/picture.h"
#include "exact/exact_export.h"
#include "platform/report.h"
#include "svg/svg_writer.h"

void drawCulledFrame(WorldView& s, int cull, double now) {
    SvgWriter& w = s.writer;
    // Saved because drawMeshes may also reset both flags: while facingForEveryMesh is 0 it does so
    // after the first visible mesh, and cull then holds for that mesh only.
    const int front = w.frontFaces, twoSided = w.twoSided;
    w.frontFaces = cull == kCullFront ? 0 : 1;
    w.twoSided = cull == kCullNone ? 1 : 0;
    drawFrame(s, now);
    w.frontFaces = front;
    w.twoSided = twoSided;
}

int drawSupersampled(WorldView& s, int cull, int factor, int maxSide,
                     std::vector<uint32_t>& picture, std::vector<unsigned char>& coverage) {
    RenderContext& rc = s.render;
    const int width = rc.screenWidth, height = rc.screenHeight;
    // Dividing maxSide avoids overflow in width * factor: with maxSide 10000 and factor 3, a width
    // of 3333 passes and 3334 does not. The test for factor below 2 comes first and rules out
    // division by zero.
    if (factor < 2 || width <= 0 || height <= 0 || width > maxSide / factor ||
        height > maxSide / factor)
        return 0;
    // The projection scales with the frame's half width, so the same camera draws the same
    // picture factor times larger.
    const int bigWidth = width * factor;
    // prepareWorldRender has to follow each change of frame size, since the projection depends on
    // it.
    allocateFrameBuffer(rc, s.frame, bigWidth, height * factor);
    prepareWorldRender(s);
    drawCulledFrame(s, cull, 0.0);
    // Packed as 0x00RRGGBB to compare with the frame buffer's low 24 bits.
    const uint32_t background =
        static_cast<uint32_t>((rc.backgroundColour[0] & 255) << 16 |
                              (rc.backgroundColour[1] & 255) << 8 | (rc.backgroundColour[2] & 255));
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    picture.assign(count, 0u);
    coverage.assign(count, 0);
    const uint32_t samples = static_cast<uint32_t>(factor * factor);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t sum[3] = {0, 0, 0}, drawn = 0;
            for (int dy = 0; dy < factor; ++dy) {
                const size_t row = static_cast<size_t>(y * factor + dy) * bigWidth;
                for (int dx = 0; dx < factor; ++dx) {
                    const size_t at = row + static_cast<size_t>(x * factor + dx);
                    const uint32_t p = rc.frameBuffer[at] & 0xffffffu;
                    sum[0] += p >> 16;
                    sum[1] += p >> 8 & 255;
                    sum[2] += p & 255;
                    // The depth test catches a surface that happens to have the background's
                    // colour; the colour test catches what was drawn without leaving a depth.
                    drawn += rc.depthBuffer[at] != kClearedDepth || p != background ? 1 : 0;
                }
            }
            const size_t i = static_cast<size_t>(y) * width + x;
            // Adding half the sample count rounds to the nearest: at factor 2 a channel sum of 510
            // gives (510 + 2) / 4 = 128.
            picture[i] = (sum[0] + samples / 2) / samples << 16 |
                         (sum[1] + samples / 2) / samples << 8 | (sum[2] + samples / 2) / samples;
            // With 3 of 4 samples drawn this is (765 + 2) / 4 = 191.
            coverage[i] = static_cast<unsigned char>((255 * drawn + samples / 2) / samples);
        }
    }
    // Only now may the large buffers go, as the loops above read them.
    allocateFrameBuffer(rc, s.frame, width, height);
    prepareWorldRender(s);
    return 1;
}

// The duplicated descriptor shares fd's file offset, so rewinding fd makes the writer start at
// byte 0. The caller keeps fd, which still reaches the document after the writer has closed its
// copy.
int drawExportIntoMemory(WorldView& s, int fd, const DrawingForm& form, double now, FILE* report,
                         std::string& bytes, std::string& reason) {
    // The writer gets its own copy of the descriptor and closes it.
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0 ||
        !openExportInto(s.writer, fcntl(fd, F_DUPFD_CLOEXEC, 0))) {
        reason = std::strerror(errno);
        return 0;
    }
    startExportDocument(s, form.backFacesOnly, form.bothFacings, form.wireframe, form.exact);
    // Must come before drawFrame: drawMeshes asks once, at its start, whether an exact export is
    // running, and holds back the meshes' output if so.
    if (form.exact)
        beginExactExport(s.exact, s.writer, s.render.records, s.render.screenWidth,
                         s.render.screenHeight, s.world.backgroundRgb);
    drawFrame(s, now);
    // The writer's own message would name its numbered file.
    char* text = nullptr;
    size_t size = 0;
    // If this stream cannot be opened, the report stream is left as it is and the writer's message
    // goes there.
    FILE* own = open_memstream(&text, &size);
    if (own) setReportStream(own);
    finishExport(s.writer);
    if (own) {
        std::fclose(own);
        setReportStream(report);
        // open_memstream allocated the text, which is the caller's to free after fclose; it is
        // dropped unread.
        std::free(text);
    }
    // Asked after finishExport, so that a failure met while finishing counts too.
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
    // pread may return fewer bytes than asked for, so reading goes on from done. An interrupted
    // call is repeated, and an end of file before st_size bytes counts as a failure.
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
