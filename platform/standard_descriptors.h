// standard_descriptors.h: standard input, output and error made valid before anything else is
// opened, so that no file of the program's ever takes their numbers.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (a program started with
// `2>&-`), so that the next file opened cannot become the program's standard error and take
// its messages. Called first thing in main, before any file is opened. 1 when all three are
// valid; 0 when one cannot be (no /dev/null), which leaves the program nowhere safe to write.
int ensureStandardDescriptors();
