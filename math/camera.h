// camera.h: the viewer's single point of view, a position with yaw and pitch.
#pragma once

#include "math/vecmath.h"

struct Camera {
    Vec3 position;
    float angles[3]; // yaw, pitch, roll in radians; roll does not enter the matrix
    Matrix34 yawMatrix;
    Matrix34 pitchMatrix;
    Matrix34 cameraMatrix; // rotation R, translation column = position
};

int initCamera(Camera& camera, float yawDegrees, float pitchDegrees, float rollDegrees, float x,
               float y, float z);
void buildCameraMatrix(Camera& camera);
// axis 0 right, 1 up, 2 backward: position -= amount * row axis of R.
void moveCamera(Camera& camera, int axis, float amount);
void rotateCamera(Camera& camera, float yawDegrees, float pitchDegrees, float rollDegrees);
