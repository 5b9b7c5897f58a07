// svg_animation.cpp: the frames' drawings cut into their top-level elements, the elements alike
// in several frames written once, and each frame a group whose visibility one CSS animation,
// started a frame's time later for each, turns on for its own share of one loop.
#include "core/svg_animation.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace {

// One frame's document: what stands before the root element, the root's opening tag and its
// top-level elements.
struct SvgFrame {
    std::string prolog;
    std::string root;
    std::vector<std::string> elements;
};

// The end (one past '>') of the tag that starts at at, quotes respected; npos when unclosed.
size_t tagEnd(const std::string& s, size_t at) {
    char quote = 0;
    for (size_t i = at + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string::npos;
}

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The element that starts at at (a '<'), up to and with its end tag: its end, npos when it is
// not whole.
size_t elementEnd(const std::string& s, size_t at, size_t limit) {
    if (s.compare(at, 4, "<!--") == 0) {
        const size_t close = s.find("-->", at + 4);
        return close == std::string::npos || close + 3 > limit ? std::string::npos : close + 3;
    }
    int depth = 0;
    size_t i = at;
    while (i < limit) {
        if (s[i] != '<') {
            ++i;
            continue;
        }
        const size_t end = tagEnd(s, i);
        if (end == std::string::npos || end > limit) return std::string::npos;
        if (s[i + 1] == '/')
            --depth;
        else if (s[end - 2] != '/' && s[i + 1] != '!' && s[i + 1] != '?')
            ++depth;
        i = end;
        if (depth <= 0) return depth == 0 ? i : std::string::npos;
    }
    return std::string::npos;
}

int parseFrame(const std::string& s, SvgFrame& f) {
    const size_t start = s.find("<svg");
    if (start == std::string::npos) return 0;
    const size_t rootEnd = tagEnd(s, start);
    const size_t close = s.rfind("</svg>");
    if (rootEnd == std::string::npos || close == std::string::npos || close < rootEnd) return 0;
    if (s[rootEnd - 2] == '/') return 0; // an empty drawing has no closing tag to cut at
    f.prolog = s.substr(0, start);
    f.root = s.substr(start, rootEnd - start);
    f.elements.clear();
    size_t i = rootEnd;
    while (i < close) {
        if (isSpace(s[i])) {
            ++i;
            continue;
        }
        if (s[i] != '<') return 0; // text outside every element
        const size_t end = elementEnd(s, i, close);
        if (end == std::string::npos) return 0;
        f.elements.push_back(s.substr(i, end - i));
        i = end;
    }
    return 1;
}

// Where the value of the element's own id stands in its opening tag: npos when it has none.
size_t idValue(const std::string& element, size_t& length) {
    const size_t open = tagEnd(element, 0);
    size_t at = element.find(" id=\"");
    if (at == std::string::npos || at >= open) return std::string::npos;
    at += 5;
    const size_t quote = element.find('"', at);
    if (quote == std::string::npos || quote >= open) return std::string::npos;
    length = quote - at;
    return at;
}

// The element with its own id set to id, put after its name when it had none.
std::string withId(const std::string& element, const std::string& id) {
    size_t length = 0;
    const size_t at = idValue(element, length);
    if (at != std::string::npos) return element.substr(0, at) + id + element.substr(at + length);
    size_t name = 1;
    while (name < element.size() && !isSpace(element[name]) && element[name] != '/' &&
           element[name] != '>')
        ++name;
    return element.substr(0, name) + " id=\"" + id + "\"" + element.substr(name);
}

// Ids no element of any frame has, each given once.
struct IdMaker {
    std::set<std::string> taken;
    std::string free(const std::string& wanted) const {
        std::string id = wanted;
        for (int n = 2; taken.count(id); ++n) id = wanted + "-" + std::to_string(n);
        return id;
    }
    std::string make(const std::string& wanted) {
        const std::string id = free(wanted);
        taken.insert(id);
        return id;
    }
};

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string shortNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string frameNumber(size_t k) {
    char text[24];
    std::snprintf(text, sizeof text, "%.4zu", k);
    return text;
}

// The style of the frames: every frame's group hidden but the first's, each shown for the
// first 1 / count of one loop of dur seconds, its own loop starting k / fps seconds in (a
// CSS animation, which costs each frame only its delay).
std::string frameStyle(size_t count, double dur) {
    return "<style>\n.frame { visibility: hidden; animation: frames " + number(dur) +
           "s step-end infinite; }\n.first { visibility: visible; }\n"
           "@keyframes frames { 0% { visibility: visible; } " +
           shortNumber(100.0 / double(count)) + "%, 100% { visibility: hidden; } }\n</style>\n";
}

} // namespace

int joinSvgFrames(const std::vector<std::string>& frames, float fps, std::string& out,
                  SvgAnimationSizes* sizes) {
    out.clear();
    if (frames.empty() || !(fps >= 0.01f && fps <= 1000.0f)) return 0;
    std::vector<SvgFrame> parsed(frames.size());
    IdMaker ids;
    std::map<std::string, int> uses; // each element's count over every frame
    size_t framesBytes = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        if (!parseFrame(frames[k], parsed[k])) return 0;
        if (parsed[k].root != parsed[0].root) return 0;
        framesBytes += frames[k].size();
        for (const std::string& e : parsed[k].elements) {
            ++uses[e];
            size_t length = 0;
            const size_t at = idValue(e, length);
            if (at != std::string::npos) ids.taken.insert(e.substr(at, length));
        }
    }
    size_t rootIdLength = 0;
    const size_t rootId = idValue(parsed[0].root, rootIdLength);
    if (rootId != std::string::npos) ids.taken.insert(parsed[0].root.substr(rootId, rootIdLength));

    // An element alike in several frames is shared when its <use> elements and its new id
    // take less than its copies.
    std::map<std::string, std::string> sharedId;
    std::string defs;
    int shared = 0;
    for (const SvgFrame& f : parsed) {
        for (const std::string& e : f.elements) {
            const size_t count = size_t(uses[e]);
            if (count < 2 || sharedId.count(e)) continue;
            size_t length = 0;
            const size_t at = idValue(e, length);
            const std::string wanted =
                at == std::string::npos ? std::string("shared") : e.substr(at, length) + "-shared";
            // Written once with its new id, and a line <use xlink:href="#id"/> in each frame.
            const std::string id = ids.free(wanted);
            const size_t once = withId(e, id).size() + 1, use = 22 + id.size();
            if (once + count * use >= count * (e.size() + 1)) continue;
            ids.make(id);
            sharedId[e] = id;
            defs += withId(e, id) + "\n";
            ++shared;
        }
    }

    out = parsed[0].prolog;
    std::string root = parsed[0].root;
    // The <use> elements name their pieces in the xlink form every viewer reads.
    if (shared && root.find("xmlns:xlink=") == std::string::npos)
        root.insert(4, " xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
    out += root + "\n";
    const bool plays = parsed.size() > 1;
    if (plays) out += frameStyle(parsed.size(), double(frames.size()) / double(fps));
    if (!defs.empty()) out += "<defs>\n" + defs + "</defs>\n";
    for (size_t k = 0; k < parsed.size(); ++k) {
        out += "<g id=\"" + ids.make("frame" + frameNumber(k)) + "\"";
        // A viewer without styles or animation shows the first frame; a frame's own loop
        // starts k / fps seconds in.
        if (plays && k == 0) out += " class=\"frame first\"";
        if (k > 0)
            out += " class=\"frame\" visibility=\"hidden\" style=\"animation-delay: " +
                   shortNumber(double(k) / double(fps)) + "s\"";
        out += ">\n";
        for (const std::string& e : parsed[k].elements) {
            const auto s = sharedId.find(e);
            if (s != sharedId.end()) {
                out += "<use xlink:href=\"#" + s->second + "\"/>\n";
                continue;
            }
            size_t length = 0;
            const size_t at = idValue(e, length);
            out += (at == std::string::npos
                        ? e
                        : withId(e, ids.make(e.substr(at, length) + "-" + frameNumber(k)))) +
                   "\n";
        }
        out += "</g>\n";
    }
    out += "</svg>\n";
    if (sizes) {
        sizes->framesBytes = framesBytes;
        sizes->fileBytes = out.size();
        sizes->shared = shared;
    }
    return 1;
}
