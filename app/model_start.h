// model_start.h: the window opened on models named on the command line (qmvector MODEL...):
// the models framed and lit as qmvector-render frames them, instead of config.txt's scene.
#pragma once

#include <string>
#include <vector>

#include "core/framing.h"

struct ViewerState;

// What the command line asks for, qmvector-render's defaults unless given.
struct ModelStart {
    std::vector<std::string> models;
    int width = 800;
    int height = 600;
    int mode = 7;
    float yaw = 30.0f;
    float pitch = 20.0f;
    int up = kUpPlusY;
    float turn[3] = {0, 0, 0};
};

// Reads the models and -m, -s, --view, --up and --turn from argv (argv[0] the program); 0 with
// error set (one line, without the program's name) when one is not valid.
int parseModelStart(int argc, char** argv, ModelStart& start, std::string& error);

// The viewer's world made of the models, read as their files define them, laid out in a row
// and framed with the camera, light and colours of qmvector-render; the frame buffer of the
// size asked for and the export named after the first model. 0 (each model that cannot be
// read told on standard error) when one cannot be read.
int loadModelWorld(ViewerState& state, const ModelStart& start);
