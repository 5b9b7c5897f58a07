// model_start.cpp: the models of the command line read, laid out and framed as qmvector-render
// frames them, as the viewer's world.
#include "app/model_start.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/viewer.h"
#include "assets/assimp_reader.h"
#include "core/names.h"
#include "core/world.h"
#include "platform/file_io.h"
#include "platform/option_values.h"
#include "platform/report.h"
#include "svg/svg_writer.h"

namespace {

// Whether a reader takes the file by its name (the importer also a name without extension).
bool isModelName(const std::string& name) {
    const std::string base = name.substr(name.rfind('/') + 1);
    return nameContains(base, ".obj") || nameContains(base, ".ms3d") || isAssimpModelName(base);
}

} // namespace

int parseModelStart(int argc, char** argv, ModelStart& s, std::string& error) {
    enum { kView = 256, kUp, kTurn };
    static const struct option options[] = {
        {"mode", required_argument, nullptr, 'm'},   {"size", required_argument, nullptr, 's'},
        {"view", required_argument, nullptr, kView}, {"up", required_argument, nullptr, kUp},
        {"turn", required_argument, nullptr, kTurn}, {nullptr, 0, nullptr, 0},
    };
    s = ModelStart{};
    optind = 0;
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argc, argv, "m:s:", options, nullptr);
        if (code == -1) break;
        const std::string value = optarg ? optarg : "";
        auto bad = [&](const char* what) {
            error = std::string("option ") + argv[optind - 1 > 0 ? optind - 1 : 0] + ": '" +
                    quotedText(value, 60) + "' is not " + what;
            return 0;
        };
        switch (code) {
        case 'm':
            if (!wholeNumberValue(value, 1, 10, s.mode)) return bad("a render mode from 1 to 10");
            break;
        case 's':
            if (!frameSizeValue(value, 320, 240, kMaxFrameSide, s.width, s.height))
                return bad("a frame size WxH from 320x240 to 8192x8192");
            break;
        case kView:
            // As qmvector-render's views: seen level from a side, or from straight above.
            if (!viewValue(value, 89, s.yaw, s.pitch))
                return bad("front, back, left, right or top");
            break;
        case kUp:
            if (!upAxisValue(value, s.up)) return bad("+x, -x, +y, -y, +z or -z");
            break;
        case kTurn:
            if (!turnValue(value, s.turn)) return bad("three angles X,Y,Z in degrees");
            break;
        default: {
            const char* word = argv[optind - 1 > 0 ? optind - 1 : 0];
            error = optopt != 0 && std::strncmp(word, "--", 2) != 0
                        ? std::string("unknown option '-") + static_cast<char>(optopt) + "'"
                        : "unknown option '" + quotedText(word, 60) + "'";
            return 0;
        }
        }
    }
    for (int i = optind; i < argc; ++i) {
        const std::string model = argv[i];
        if (!isModelName(model)) {
            error = "unknown argument '" + quotedText(model, 60) +
                    "': not a model file that a reader takes by its name";
            return 0;
        }
        s.models.push_back(model);
    }
    if (s.models.size() > static_cast<size_t>(kMaxMeshes)) {
        error = "at most " + std::to_string(kMaxMeshes) + " models";
        return 0;
    }
    if (s.models.empty()) {
        error = "the options need a MODEL to show";
        return 0;
    }
    return 1;
}

int loadModelWorld(ViewerState& state, const ModelStart& s) {
    World& world = state.view.world;
    const SceneLook look; // qmvector-render's light, ambient, colours and field of view
    // The files read at their own size first: their row's extent gives the scale that brings
    // it to the framing's size, as qmvector-render reads them.
    setRenderScene(world, look);
    float angles[3];
    modelTurn(s.up, s.turn, s.yaw, angles);
    std::vector<Box> boxes;
    for (const std::string& model : s.models) {
        const int index = world.meshCount;
        if (!addWorldMesh(world, model.c_str(), 1.0f, kFileAxes)) return 0;
        boxes.push_back(turnedBox(world.meshes[index], angles));
    }
    std::vector<Placement> placed;
    layOutRow(boxes, placed);
    const float scale = rowScale(rowExtent(boxes, placed));
    setRenderScene(world, look);
    const std::vector<std::string> names = plainModelNames(s.models);
    for (size_t i = 0; i < s.models.size(); ++i) {
        const int index = world.meshCount;
        if (!addWorldMesh(world, s.models[i].c_str(), sceneValue(scale), kFileAxes)) return 0;
        world.meshes[index].fileName = names[i];
    }
    FramingSettings settings{s.width,  s.height,  s.mode,
                             s.pitch,  s.yaw,     1.0f,
                             look.fov, kCullBack, {look.light[0], look.light[1], look.light[2]},
                             1,        1};
    settings.up = s.up;
    for (int k = 0; k < 3; ++k) settings.turn[k] = s.turn[k];
    float eye[3];
    frameModels(world, settings, eye);
    // The scene keeps where each model stands, as a scene file would: the keys that put a
    // mesh back find its framed place.
    for (int i = 0; i < world.meshCount; ++i) {
        Mesh& m = world.meshes[i];
        m.animFrame = 0;
        SceneObject& o = world.scene.objects[i];
        o.position[0] = m.position[0];
        o.position[1] = m.position[1];
        o.position[2] = -m.position[2];
        for (int k = 0; k < 3; ++k) o.rotation[k] = m.rotation[k] * kRadToDeg;
        o.shadowPlaneOffset = m.shadowPlaneOffset;
    }
    state.view.facingForEveryMesh = 1;
    // The exports are named after the first model: house.obj gives house0000.svg.
    std::string name = names.empty() ? std::string("models") : names[0];
    state.sceneFileName = name;
    RenderContext& rc = state.view.render;
    rc.writer = &state.view.writer;
    allocateFrameBuffer(rc, state.view.frame, s.width, s.height);
    prepareWorldRender(state.view);
    initSvgWriter(state.view.writer, state.sceneFileName.c_str());
    return 1;
}
