// lighting.h: start-up light and colour constants, projection and view frustum planes.
#pragma once

#include "assets/scene.h"

void setupLighting(const Scene& scene);
void setProjection(float nearDistance, float farDistance, float fovDegrees);
void buildFrustumPlanes(float fovDegrees);
