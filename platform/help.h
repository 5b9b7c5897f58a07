// help.h: the --help text of both programs: what each does, what the viewer reads from
// the working folder and writes there, and the exit statuses.
#pragma once

// Writes the help text to standard output: usage lines, what the program is, the part the
// two programs share, then the program's own part (its commands and exit statuses).
void printHelp(const char* usage, const char* about, const char* own);

enum ViewerCommandLine { kViewerRun, kViewerHelp, kViewerVersion, kViewerBadOption };
// Reads the options of qmvector and qmvector-script as GNU tools do: -h or --help,
// --version, and -- before an operand that starts with '-'. An unknown option is refused on
// standard error with the usage line (kViewerBadOption); for kViewerRun firstOperand is the
// index of the first operand.
int readViewerOptions(int argc, char** argv, const char* program, const char* usage,
                      int& firstOperand);
// Writes "PROGRAM VERSION" to standard output.
void printVersion(const char* program);
