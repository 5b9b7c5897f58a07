// render_index.h: the page of a batch (qmvector-render --each --index): every drawing at one
// size with its model's name, folder and faces and a link to its file, and every model that
// failed with its message; plain HTML and CSS, nothing fetched.
#pragma once

#include <string>
#include <vector>

// One model of the batch as the page shows it.
struct PageEntry {
    std::string model;   // the model's path as given
    std::string drawing; // the drawing's name beside the page ("" when it failed)
    std::string picture; // a PNG beside the page, or ""
    long faces = 0;
    std::string failure; // the model's message when it failed, else ""
};

// The page of the entries, each drawing shown width x height pixels at most.
std::string batchPage(const std::vector<PageEntry>& entries, int width, int height);

// Text made safe inside HTML, and a file name made a relative URL (every byte but letters,
// digits, "-._~" and "/" written %XX).
std::string htmlText(const std::string& text);
std::string urlPath(const std::string& name);
