// stats.h: one line per mesh record for the scripted layer's `stats` command.
#pragma once

struct ViewerState;

void printMeshStats(const ViewerState& state);
