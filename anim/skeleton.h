// skeleton.h: joint hierarchy set-up and posing of MilkShape skeletons at a frame.
#pragma once

#include "assets/mesh.h"

// Index of the first joint whose 32-byte name equals the 32 bytes at name, or -1.
int findJoint(const Mesh& mesh, const char* name);
void setupJoints(Mesh& mesh);
void poseSkeleton(Mesh& mesh, float frame);
void poseJoint(Mesh& mesh, int j, float frame);
