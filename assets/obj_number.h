// obj_number.h: a number of an OBJ or MTL line read as strtof reads it, the plain decimal
// forms by std::from_chars.
#pragma once

#include <charconv>
#include <cstdlib>
#include <system_error>

// Reads the number at p (the text ends at end, where a zero byte lies): its value into out
// and the character after it returned, or p itself when no number starts there (out is then
// left as it was). The value and the stop are strtof's for every input: from_chars, which
// rounds as strtof does, reads the forms it reads alike (digits, or '-' and digits, with a
// fraction and an exponent); strtof reads the others (a leading '+' or '.', hexadecimal
// floats, inf and nan) and the values beyond a float's range, which from_chars refuses.
inline const char* parseObjFloat(const char* p, const char* end, float& out) {
    const char* digits = p < end && *p == '-' ? p + 1 : p;
    if (digits < end && *digits >= '0' && *digits <= '9' &&
        !(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) {
        float value;
        const std::from_chars_result r = std::from_chars(p, end, value);
        if (r.ec == std::errc()) {
            out = value;
            return r.ptr;
        }
    }
    char* stop = nullptr;
    const float value = std::strtof(p, &stop);
    if (stop != p) out = value;
    return stop;
}
