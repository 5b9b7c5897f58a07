// camera.cpp: the camera's position, yaw and pitch and the view matrix built from them.
#include "math/camera.h"

namespace {

void copyPositionToMatrix(Camera& camera) {
    camera.cameraMatrix.m[3] = camera.position.x;
    camera.cameraMatrix.m[7] = camera.position.y;
    camera.cameraMatrix.m[11] = camera.position.z;
}

} // namespace

int initCamera(Camera& camera, float yawDegrees, float pitchDegrees, float rollDegrees, float x,
               float y, float z) {
    for (int i = 0; i < 12; ++i) {
        camera.yawMatrix.m[i] = 0.0f;
        camera.pitchMatrix.m[i] = 0.0f;
        camera.cameraMatrix.m[i] = 0.0f;
    }
    // Scene positions are written with z pointing out of the screen.
    camera.position.x = x;
    camera.position.y = y;
    camera.position.z = -z;
    camera.angles[0] = yawDegrees * kDegToRad;
    camera.angles[1] = pitchDegrees * kDegToRad;
    camera.angles[2] = rollDegrees * kDegToRad;
    buildCameraMatrix(camera);
    copyPositionToMatrix(camera);
    return 1;
}

void buildCameraMatrix(Camera& camera) {
    // The world turns about its vertical axis by the yaw, then about the camera's
    // horizontal axis by the pitch: R = pitch * yaw.
    setIdentityRotation(camera.cameraMatrix);
    planeRotation(camera.yawMatrix, 0, 2, camera.angles[0]);
    planeRotation(camera.pitchMatrix, 1, 2, camera.angles[1]);
    multiplyRotationInPlace(camera.cameraMatrix, camera.pitchMatrix);
    multiplyRotationInPlace(camera.cameraMatrix, camera.yawMatrix);
}

void moveCamera(Camera& camera, int axis, float amount) {
    if (axis < 0 || axis > 2) return;
    // Rows of R are the camera's right, up and backward directions in world space.
    const float* row = &camera.cameraMatrix.m[4 * axis];
    camera.position.x = camera.position.x - amount * row[0];
    camera.position.y = camera.position.y - amount * row[1];
    camera.position.z = camera.position.z - amount * row[2];
    copyPositionToMatrix(camera);
}

void rotateCamera(Camera& camera, float yawDegrees, float pitchDegrees, float rollDegrees) {
    camera.angles[0] += yawDegrees * kDegToRad;
    camera.angles[1] += pitchDegrees * kDegToRad;
    camera.angles[2] += rollDegrees * kDegToRad;
    buildCameraMatrix(camera);
    copyPositionToMatrix(camera);
}
