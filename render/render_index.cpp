// render_index.cpp: the batch's page, written as one HTML document whose style is its own:
// the drawings in a grid of fixed cells, each under a link to its file.
#include "render/render_index.h"

#include <cstdio>

// Works in one pass, so the ampersands it adds are not escaped again: a<b&c becomes a&lt;b&amp;c.
// Calling it twice on the same text would show the entities themselves. With both quote marks
// replaced, the result fits in a quoted attribute as well as between tags.
std::string htmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string urlPath(const std::string& name) {
    std::string out;
    // The bytes are taken unsigned so that those of a UTF-8 name stay within 128 to 255; a
    // negative char would be widened by %02X to eight digits and cut short in hex.
    for (unsigned char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            out += static_cast<char>(c);
            continue;
        }
        // Room for the percent sign, two digits and the closing null: a space becomes %20.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
    }
    // ':' is written %3A: no name reads as a scheme ("a:b").
    return out;
}

namespace {

// The model's file name and the folder it was given in ("" for the working folder).
void splitModel(const std::string& model, std::string& name, std::string& folder) {
    const size_t slash = model.rfind('/');
    name = slash == std::string::npos ? model : model.substr(slash + 1);
    // The folder keeps its final slash: "a/b/c.obj" gives "c.obj" and "a/b/", and a file in the
    // root folder gives "/", not the empty string of the working folder.
    folder = slash == std::string::npos ? "" : model.substr(0, slash + 1);
}

} // namespace

std::string batchPage(const std::vector<PageEntry>& entries, int width, int height) {
    // Every cell is as wide as the drawings are shown; a drawing keeps its own proportions.
    int failed = 0;
    // A non-empty message is the one mark of a failure, here and in the cells below, so an entry
    // that failed must carry one.
    for (const PageEntry& e : entries) failed += !e.failure.empty();
    char style[1024];
    // The numbers are, in order, the cell's width and the picture's width and height. Rules added
    // here must still fit in style, as snprintf cuts the rest without a word, and a literal
    // percent sign must be doubled.
    std::snprintf(
        style, sizeof style,
        "body { font-family: sans-serif; margin: 1em; background: #f2f2f2; color: #222; }\n"
        "h1 { font-size: 1.2em; }\n"
        ".models { display: flex; flex-wrap: wrap; gap: 1em; margin: 0; padding: 0; }\n"
        ".model { list-style: none; width: %dpx; background: #fff; border: 1px solid "
        "#ccc; padding: 8px; }\n"
        ".model img, .model .none { display: block; width: %dpx; height: %dpx; "
        "object-fit: contain; }\n"
        ".model .none { background: #eee; }\n"
        ".name { font-weight: bold; word-break: break-all; }\n"
        ".folder, .faces { color: #666; font-size: 0.9em; word-break: break-all; }\n"
        ".failure { color: #a00; font-size: 0.9em; word-break: break-word; }\n",
        width, width, height);
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>qmvector-render: ";
    // Three entries with one failure give "3 models, 1 not drawn", used for both title and
    // heading.
    const std::string count = std::to_string(entries.size()) +
                              (entries.size() == 1 ? " model" : " models") +
                              (failed ? ", " + std::to_string(failed) + " not drawn" : "");
    page += count + "</title>\n<style>\n" + style + "</style>\n</head>\n<body>\n<h1>" + count +
            "</h1>\n<ul class=\"models\">\n";
    for (const PageEntry& e : entries) {
        std::string name, folder;
        splitModel(e.model, name, folder);
        page += "<li class=\"model\">\n";
        if (e.failure.empty() && !e.drawing.empty()) {
            // The URL form comes first: escaping for HTML before it would turn & into %26amp%3B,
            // which names another file.
            const std::string link = htmlText(urlPath(e.drawing));
            page += "<a href=\"" + link + "\"><img src=\"" + link + "\" alt=\"" + htmlText(name) +
                    "\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\"></a>\n";
        } else {
            // An empty box of the picture's size keeps this cell's text level with its
            // neighbours'.
            page += "<div class=\"none\"></div>\n";
        }
        page += "<div class=\"name\">" + htmlText(name) + "</div>\n";
        if (!folder.empty()) page += "<div class=\"folder\">" + htmlText(folder) + "</div>\n";
        if (e.failure.empty()) {
            page += "<div class=\"faces\">" + std::to_string(e.faces) +
                    (e.faces == 1 ? " face" : " faces");
            if (!e.drawing.empty())
                page += " &middot; <a href=\"" + htmlText(urlPath(e.drawing)) + "\">" +
                        htmlText(e.drawing) + "</a>";
            if (!e.picture.empty())
                page += " &middot; <a href=\"" + htmlText(urlPath(e.picture)) + "\">" +
                        htmlText(e.picture) + "</a>";
            page += "</div>\n";
        } else {
            // The message can quote file names, so it is escaped like them.
            page += "<div class=\"failure\">" + htmlText(e.failure) + "</div>\n";
        }
        page += "</li>\n";
    }
    page += "</ul>\n</body>\n</html>\n";
    return page;
}
