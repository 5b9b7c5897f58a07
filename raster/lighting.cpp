// lighting.cpp: the start-up light direction and colours, the depth buffer, the projection
// scale and the six view-frustum planes of a render state.
#include "raster/lighting.h"

#include <cmath>

#include "math/colour.h"
#include "raster/render_context.h"

namespace {

// Light channels may go below zero (a light that darkens) but stay small enough that the
// renderers' product with a shade of up to 255 still fits a 32-bit integer.
constexpr float kLightChannelFloor = -8388608.0f;

int lightChannel(float c) {
    const float v = c * 255.0f;
    if (v != v) return 0;
    if (v > 255.0f) return 255;
    if (v < kLightChannelFloor) return static_cast<int>(kLightChannelFloor);
    return static_cast<int>(v);
}

void setPlane(float* plane, float nx, float ny, float nz, float d) {
    float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (std::isfinite(len) && len > 0.0f) {
        plane[0] = nx / len;
        plane[1] = ny / len;
        plane[2] = nz / len;
    } else {
        // A field of view so wide that the squares overflow single precision.
        const double dl = std::sqrt(static_cast<double>(nx) * nx + static_cast<double>(ny) * ny +
                                    static_cast<double>(nz) * nz);
        const bool usable = std::isfinite(dl) && dl > 0.0;
        plane[0] = usable ? static_cast<float>(nx / dl) : 0.0f;
        plane[1] = usable ? static_cast<float>(ny / dl) : 0.0f;
        plane[2] = usable ? static_cast<float>(nz / dl) : 0.0f;
    }
    plane[3] = d;
}

} // namespace

void setupLighting(RenderContext& rc, FrameTarget& target, const Scene& scene) {
    allocateDepthBuffer(rc, target);

    // Towards the light, shortened to 0.99; z is negated like every position of the scene.
    const double lx = scene.lightPos[0], ly = scene.lightPos[1], lz = scene.lightPos[2];
    const double len = std::sqrt(lx * lx + ly * ly + lz * lz);
    if (std::isfinite(len) && len > 0.0) {
        const double s = 0.99 / len;
        rc.lightDirection[0] = static_cast<float>(lx * s);
        rc.lightDirection[1] = static_cast<float>(ly * s);
        rc.lightDirection[2] = static_cast<float>(-lz * s);
    } else {
        // A light at the origin has no direction: light the scene from straight above.
        rc.lightDirection[0] = 0.0f;
        rc.lightDirection[1] = 0.99f;
        rc.lightDirection[2] = 0.0f;
    }

    for (int ch = 0; ch < 3; ++ch) {
        rc.lightColour[ch] = lightChannel(scene.lightCol[ch]);
        rc.ambientColour[ch] = colourChannel(scene.ambcol[ch]);
        rc.backgroundColour[ch] = colourChannel(scene.backCol[ch]);
    }

    // Provisional until the scene's own projection is set.
    rc.farDistance = 250.0f;
    rc.nearDistance = 10.0f;
    rc.projectionScale = 1.0f;
    buildFrustumPlanes(rc, 90.0f);
}

void setProjection(RenderContext& rc, float nearDistance, float farDistance, float fovDegrees) {
    rc.nearDistance = nearDistance;
    rc.farDistance = farDistance;
    rc.projectionScale = projectionScaleFor(fovDegrees);
    buildFrustumPlanes(rc, fovDegrees);
}

float projectionScaleFor(float fovDegrees) {
    const float scale = fovDegrees * 0.011111111f;
    return scale == 0.0f ? 0.01f : scale;
}

void buildFrustumPlanes(RenderContext& rc, float fovDegrees) {
    const float f = fovDegrees;
    const float r = rc.screenWidth != 0
                        ? static_cast<float>(rc.screenHeight) / static_cast<float>(rc.screenWidth)
                        : 1.0f;
    setPlane(rc.frustumPlanes[0], 0.0f, 0.0f, 1.0f, -rc.nearDistance);
    setPlane(rc.frustumPlanes[1], 0.0f, 0.0f, -1.0f, rc.farDistance);
    setPlane(rc.frustumPlanes[2], -90.0f, 0.0f, f, 0.0f);
    setPlane(rc.frustumPlanes[3], 90.0f, 0.0f, f, 0.0f);
    setPlane(rc.frustumPlanes[4], 0.0f, -90.0f, r * f, 0.0f);
    setPlane(rc.frustumPlanes[5], 0.0f, 90.0f, r * f, 0.0f);
}
