// option_values.cpp: the values of the programs' options, read one way.
#include "platform/option_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

// Turns option texts into checked values, returning false for text that does not fit. The frame
// size and the three-number forms cut their text into pieces for the single-number readers here,
// and a turn adds a range check on top.
bool wholeNumberValue(const std::string& text, long lo, long hi, int& out) {
    if (text.empty() || text.size() > 12) return false;
    char* end = nullptr;
    // strtol sets errno only on overflow, so an old error must be cleared first.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

bool finiteNumberValue(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // Refuses "nan", "inf" and numbers too large for a float, which strtof returns as infinity.
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool frameSizeValue(const std::string& text, int minWidth, int minHeight, int maxSide, int& width,
                    int& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    // For "800x600" the pieces are "800" and "600". A good width is already stored when the height
    // is refused.
    return wholeNumberValue(text.substr(0, x), minWidth, maxSide, width) &&
           wholeNumberValue(text.substr(x + 1), minHeight, maxSide, height);
}

bool threeNumbersValue(const std::string& text, float out[3]) {
    float v[3];
    size_t start = 0;
    for (int k = 0; k < 3; ++k) {
        // The third piece runs to the end of the text, so "1,2,3,4" leaves "3,4", which is refused
        // at its comma.
        const size_t comma = k < 2 ? text.find(',', start) : text.size();
        if (comma == std::string::npos) return false;
        if (!finiteNumberValue(text.substr(start, comma - start), v[k])) return false;
        start = comma + 1;
    }
    // Copied only once all three are read, so a refusal leaves out unchanged.
    for (int k = 0; k < 3; ++k) out[k] = v[k];
    return true;
}

bool viewValue(const std::string& name, float topPitch, float& yaw, float& pitch) {
    pitch = 0;
    if (name == "front")
        yaw = 0;
    else if (name == "back")
        yaw = 180;
    else if (name == "left")
        yaw = 90;
    else if (name == "right")
        yaw = -90;
    else if (name == "top")
        yaw = 0, pitch = topPitch;
    else
        return false;
    return true;
}

bool upAxisValue(const std::string& text, int& axis) {
    static const char* const axes[6] = {"+x", "-x", "+y", "-y", "+z", "-z"};
    for (int a = 0; a < 6; ++a)
        if (text == axes[a] || (a % 2 == 0 && text == axes[a] + 1)) {
            axis = a;
            return true;
        }
    return false;
}

bool turnValue(const std::string& text, float out[3]) {
    float v[3];
    if (!threeNumbersValue(text, v)) return false;
    for (float d : v)
        if (std::fabs(d) > 36000.0f) return false;
    for (int k = 0; k < 3; ++k) out[k] = v[k];
    return true;
}
