// option_values.h: the values the programs' options take, read one way for every program that
// takes them: whole numbers, numbers, a frame size, three numbers, a view, an up axis, a turn.
#pragma once

#include <string>

// A whole number from lo to hi, all of text.
bool wholeNumberValue(const std::string& text, long lo, long hi, int& out);
// A finite number, all of text.
bool finiteNumberValue(const std::string& text, float& out);
// WxH (or WXH), width and height from the smallest to the largest side.
bool frameSizeValue(const std::string& text, int minWidth, int minHeight, int maxSide, int& width,
                    int& height);
// Three finite numbers X,Y,Z.
bool threeNumbersValue(const std::string& text, float out[3]);
// A named view: front, back, left, right (seen level, yaw 0, 180, 90, -90) or top (from
// above: yaw 0, pitch topPitch). Left and right are the sides the front view draws there.
bool viewValue(const std::string& name, float topPitch, float& yaw, float& pitch);
// The files' axis that points up: +x, -x, +y, -y, +z or -z (x, y and z for the + axes), as
// 0 to 5 in that order.
bool upAxisValue(const std::string& text, int& axis);
// A turn X,Y,Z in degrees, each within 100 turns.
bool turnValue(const std::string& text, float out[3]);
