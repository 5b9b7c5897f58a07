// report.cpp: the single writer of the messages about files that could not be used.
#include "platform/report.h"

#include <cstdarg>

#include "platform/file_io.h"

namespace {

FILE* reportStream = nullptr;     // standard error until redirected
FILE* diagnosticStream = nullptr; // standard output until redirected
int diagnosticsDropped = 0;
const char* reportProgram = "qmvector";
std::string (*reportPathMap)(const std::string&) = nullptr;

// Two digits are written even for small values: a line feed becomes \x0a.
void appendEscaped(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
}

// Length of the well-formed UTF-8 sequence of a printable character at p, or 0: names in
// other scripts stay readable, while stray bytes and the C1 control characters are escaped.
size_t printableUtf8Length(const unsigned char* p, size_t left) {
    size_t length = 0;
    uint32_t code = 0;
    // C0 and C1 could start only overlong forms, and leads above F4 only codes past U+10FFFF, so
    // neither is accepted.
    if (p[0] >= 0xC2 && p[0] <= 0xDF) {
        length = 2;
        code = p[0] & 0x1Fu;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
        length = 3;
        code = p[0] & 0x0Fu;
    } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
        length = 4;
        code = p[0] & 0x07u;
    } else {
        return 0;
    }
    // Must come before the loop, which reads the continuation bytes: a sequence cut off by the end
    // of the text is refused here.
    if (length > left) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        code = code << 6 | (p[i] & 0x3Fu);
    }
    // Two-byte codes start at 0xA0 to leave out the C1 controls 0x80 to 0x9F. The other minimums
    // refuse overlong forms: E0 80 AF decodes to 0x2F, below 0x800, and returns 0.
    const uint32_t smallest = length == 2 ? 0xA0 : length == 3 ? 0x800 : 0x10000;
    if (code < smallest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

// The path as the system sees it, on one line.
std::string printablePath(const char* path) {
    // The map runs before the escaping, so the names it returns are made printable too.
    const std::string host = reportPathMap ? reportPathMap(hostPath(path)) : hostPath(path);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(host.data());
    const size_t n = host.size();
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        if (p[i] >= 0x20 && p[i] < 0x7F) {
            out += static_cast<char>(p[i++]);
            continue;
        }
        const size_t length = p[i] >= 0x80 ? printableUtf8Length(p + i, n - i) : 0;
        if (length > 0) {
            out.append(host, i, length);
            i += length;
        } else {
            // Just one byte is consumed, so reading resumes at the next: C3 followed by 'A' gives
            // \xc3A.
            appendEscaped(out, p[i++]);
        }
    }
    return out;
}

} // namespace

// Reasons longer than 1023 bytes are cut. The reason is not escaped here as the path is; text
// taken from a file goes through quotedText first to stay on one line.
void reportFile(const char* path, const char* format, ...) {
    FILE* out = reportStream ? reportStream : stderr;
    char reason[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    const std::string line =
        std::string(reportProgram) + ": " + printablePath(path) + ": " + reason + "\n";
    std::fputs(line.c_str(), out);
    std::fflush(out);
}

void setReportStream(FILE* stream) {
    reportStream = stream;
}

void setReportProgram(const char* name) {
    // The pointer itself is kept, so name must stay valid for as long as messages are written.
    reportProgram = name ? name : "qmvector";
}

void setReportPathMap(std::string (*map)(const std::string& hostPath)) {
    reportPathMap = map;
}

std::string countText(uint64_t count) {
    std::string digits = std::to_string(count);
    // Works from the right, so an insertion never shifts the places still to come: 1234567 becomes
    // 1234,567, then 1,234,567.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

std::string quotedText(const std::string& text, size_t maxBytes) {
    // The limit counts bytes of text, not of output: an escaped byte takes four characters, so 60
    // bytes can give 240 plus the dots.
    const size_t n = text.size() < maxBytes ? text.size() : maxBytes;
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Unlike printablePath, this escapes UTF-8 letters as well, byte by byte.
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else
            appendEscaped(out, c);
    }
    if (n < text.size()) out += "...";
    return out;
}

// Uses up args, so a caller that needs them again has to copy them first. Nothing is flushed here,
// unlike in reportFile.
void diagnosticV(const char* format, va_list args) {
    if (diagnosticsDropped) return;
    std::vfprintf(diagnosticStream ? diagnosticStream : stdout, format, args);
}

void diagnostic(const char* format, ...) {
    va_list args;
    va_start(args, format);
    diagnosticV(format, args);
    va_end(args);
}

void setDiagnosticStream(FILE* stream) {
    diagnosticStream = stream;
}

void dropDiagnostics(int drop) {
    diagnosticsDropped = drop;
}
