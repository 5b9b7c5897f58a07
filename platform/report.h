// report.h: the one-line messages on standard error that name a file the viewer could not
// use, as the operating system sees it, and what was wrong with it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

// Writes "qmvector: PATH: REASON" (or the program set below) and a line end. PATH is a viewer
// path: every `\` becomes `/`, and bytes that could break the line or drive a terminal are
// written as \xHH.
void reportFile(const char* path, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Where the messages go: standard error unless a caller (a test, a fuzz target) redirects them.
void setReportStream(FILE* stream);

// The viewer's own diagnostic lines (the scene reader's "Scene info:" lines, the image readers'
// notes), written as given to the diagnostics stream: standard output, which checks compare
// byte for byte, unless a caller points it elsewhere.
void diagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));
void diagnosticV(const char* format, va_list args);
// Where the diagnostic lines go: standard output for nullptr.
void setDiagnosticStream(FILE* stream);
// While drop is 1 the diagnostic lines go nowhere: a host's standard output stays its own.
void dropDiagnostics(int drop);

// The program a message begins with, "qmvector" unless another program of the core says.
void setReportProgram(const char* name);
// Turns each path a message names (in host form) into the path the user knows, for a program
// that hands the core files under names of its own; none by default.
void setReportPathMap(std::string (*map)(const std::string& hostPath));

// A count as messages write it, with a comma between groups of three digits: 5,000.
std::string countText(uint64_t count);

// Text that a message quotes, as one line of plain ASCII: every byte outside the printable
// range is written as \xHH; after maxBytes bytes of the text the rest is left out, shown by
// "...".
std::string quotedText(const std::string& text, size_t maxBytes);
