// limits.h: the bounds of what a framed run of models accepts: the frame's size, the camera's
// pitch and field of view, the zoom, a series' length and step.
#pragma once

constexpr int kMinWidth = 320;
constexpr int kMinHeight = 240;
constexpr int kMaxSide = 8192;
constexpr float kMaxPitch = 89.0f;
constexpr int kMaxFrameCount = 10000;
constexpr int kMaxEvery = 1000000;
constexpr float kMinFovDegrees = 10.0f;
constexpr float kMaxFovDegrees = 120.0f;
constexpr float kMinZoom = 0.1f;
constexpr float kMaxZoom = 10.0f;
