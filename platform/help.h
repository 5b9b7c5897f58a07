// help.h: the --help text of both programs: what each does, what the viewer reads from
// the working folder and writes there, and the exit statuses.
#pragma once

// Whether the command line asks for the help text (--help or -h as its only argument).
bool asksForHelp(int argc, char** argv);
// Writes the help text to standard output: usage lines, what the program is, the part the
// two programs share, then the program's own part (its commands and exit statuses).
void printHelp(const char* usage, const char* about, const char* own);
