// lighting.h: start-up light and colour constants, projection and view frustum planes.
#pragma once

#include "assets/scene.h"
#include "raster/render_context.h"

void setupLighting(RenderContext& rc, FrameTarget& target, const Scene& scene);
void setProjection(RenderContext& rc, float nearDistance, float farDistance, float fovDegrees);
// The projection's scale for a field of view: fov / 90, and 0.01 where that gives 0.
float projectionScaleFor(float fovDegrees);
void buildFrustumPlanes(RenderContext& rc, float fovDegrees);
