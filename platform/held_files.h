// held_files.h: the hidden files a run is writing, removed if SIGTERM, SIGHUP or SIGINT ends
// the process before they are put in place, so that a stopped run leaves no new file and
// every old one as it was.
#pragma once

// Holds path (a hidden file about to be made) until it is released: a signal of the three
// then unlinks it before the process ends as the signal would have ended it (or before the
// handler the program had set runs). The handlers are set at the first hold; a signal the
// program ignores stays ignored. 0 when path is too long or the table is full: the file is
// then not removed on a signal (the next run's sweep clears it).
int holdFile(const char* path);
// The file is put in place or removed: no longer unlinked on a signal.
void releaseFile(const char* path);
// How many files are held now.
int heldFileCount();
