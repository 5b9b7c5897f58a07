// framing.h: where a row of models and the camera go: the models side by side on one ground,
// the camera at the distance from which all of them and their shadows fit the frame, centred.
#pragma once

#include <cstdint>
#include <vector>

struct Mesh;
struct World;

// Which faces are left out: the viewer's usual back-face cull, none (CTRL at the v key) or
// the front faces (TAB at the v key, which keeps the back faces only).
enum CullChoice { kCullBack, kCullNone, kCullFront };

// How a row of models is lit and coloured, qmvector-render's defaults unless set.
struct SceneLook {
    // The scene's field of view as its f line takes it: the half-width tangent is fov / 90,
    // so 40 is a horizontal angle of about 48 degrees (2 atan (40 / 90)).
    float fov = 40.0f;
    float light[3] = {-1.0f, 4.0f, 1.5f}; // where the light comes from, Z towards the viewer
    float ambient = 0.3f;                 // grey level 0 to 1 that faces turned from it keep
    uint32_t background = 0xffffff;
    uint32_t shadow = 0x7a7a86;
};

// The f value of a horizontal field of view in degrees: 90 tan (degrees / 2).
float fovFromDegrees(float degrees);

// An axis-aligned box: a model's extent after its turn, in the model's own axes.
struct Box {
    float lo[3];
    float hi[3];
};

// A box that holds nothing yet; extendBox grows it.
Box emptyBox();
void extendBox(Box& box, const float* point);
bool boxIsEmpty(const Box& box);

// Where one model stands: its position in the world and the offset of its shadow plane.
struct Placement {
    float position[3];
    float shadowPlaneOffset;
};

// Lays the boxes out left to right along x in the order given, a tenth of the widest box
// apart, the row centred on x = 0; each box's depth is centred on z = 0 and its lowest point
// stands on the ground y = 0, where its shadow plane lies.
void layOutRow(const std::vector<Box>& boxes, std::vector<Placement>& placements);

// The largest extent (x, y or z) of the laid-out row, gaps included.
float rowExtent(const std::vector<Box>& boxes, const std::vector<Placement>& placements);

// The scale that brings a row of that extent to kRowSize, far inside the near (10) and far
// (3350) planes whatever units the files use; 1 for a row without extent.
constexpr float kRowSize = 100.0f;
float rowScale(float extent);

// The points the frame must hold: the corners of every placed box and, when the light comes
// from above (towards the light has a y of at least kLowestLight), the shadows of those
// corners on the ground. towardsLight need not be of unit length.
constexpr float kLowestLight = 0.1f;
void framedPoints(const std::vector<Box>& boxes, const std::vector<Placement>& placements,
                  const float towardsLight[3], std::vector<float>& points);

// Whether a light from towardsLight casts the shadows framedPoints frames: from above, with a
// y of at least kLowestLight of its length.
bool castsGroundShadow(const float towardsLight[3]);
// Appends the point p (world axes, placed) and, when the light casts one, its shadow on y = 0.
void addPointWithShadow(const float p[3], const float towardsLight[3], std::vector<float>& points);
// Appends of points (x, y, z triples) only those that can bound the picture of a camera
// pitched down by pitchDegrees: along each screen axis, both ways, the furthest point in each
// of 33 directions from across the view to along it (5 degrees apart). The picture of the
// points kept reaches as far as that of all of them, to a small part of a degree of the view.
void addFramingExtremes(const std::vector<float>& points, float pitchDegrees,
                        std::vector<float>& kept);

// How the picture is taken: the frame, the scene's field of view (the f line's value, whose
// half-width tangent is fov / 90), how far the camera looks down, and the share of the frame's
// width and height the framed points may take.
struct ViewShape {
    int width;
    int height;
    float fov;
    float pitchDegrees;
    float fill;
};

// The camera looks along world -z, tilted down by the pitch, and never comes nearer to a point
// than this (the near plane is 10).
constexpr float kNearestPoint = 15.0f;

// The camera position (world axes) from which every point (x, y, z triples) projects inside the
// frame with the fill asked for, the extent of the points centred in both directions; the
// nearer of the two directions fits exactly. 0 when there are no points.
int fitCamera(const std::vector<float>& points, const ViewShape& shape, float eye[3]);

// The animation frame of export index: index * every, wrapped into the animation's frames
// (0 for a mesh without animation).
int exportFrame(int index, int every, int totalFrames);

// Which axis of the files points up: STL and 3MF files from CAD and printers are often z-up.
enum UpAxis { kUpPlusX, kUpMinusX, kUpPlusY, kUpMinusY, kUpPlusZ, kUpMinusZ };

// A model's turn, as Mesh::rotation takes it (radians about x, y and z, x first): its own turn
// of turnDegrees (about its x, then y, then z), its up axis brought to +y (z up comes to y up
// with the file's -y towards the viewer; x up with its +z kept towards the viewer), then the
// row's yaw about the vertical. Without a turn or another up axis it is (0, yaw, 0) exactly.
void modelTurn(int up, const float turnDegrees[3], float yawDegrees, float angles[3]);

// A model's box after the turn (radians, as modelTurn gives it), of the positions its file
// gives.
Box turnedBox(const Mesh& mesh, const float angles[3]);

// The framed points take at most this share of the frame's width and height (times the zoom).
constexpr float kFill = 0.9f;

// How qmvector-render shows its models: the frame, the render mode every model gets, how far
// the camera looks down, the models' turn, the zoom, the field of view (the scene's tangent
// form), which faces are drawn (a CullChoice), where the light comes from (towards it, as the
// options give it) and the export frames an animated mesh is framed over.
struct FramingSettings {
    int width;
    int height;
    int mode;
    float pitch;
    float yaw;
    float zoom;
    float fov;
    int cull;
    float light[3];
    int frames;
    int every;
    // A turntable of this many steps: export frame k is turned a further 360 k / turns degrees
    // about the up axis, each model about its own centre; 1 for no turn. With a series of one
    // frame the turntable shows the first animation frame in all its turns.
    int turns = 1;
    int up = kUpPlusY;         // the files' axis that points up (an UpAxis)
    float turn[3] = {0, 0, 0}; // the models' own turn, degrees about x, then y, then z
};

// Where a model of a turntable turns: the point of its own axes the turn is about (the middle
// of its box across x and z, over every export frame) and the place in the world that point
// keeps in every turn.
struct ModelTurn {
    float centre[3];
    float place[3];
};

// The models' turn in degrees at export index: the yaw, plus 360 / turns for every step.
float turnDegrees(const FramingSettings& settings, int index);

// Whether the light comes from below the ground (or along it): it casts no shadow onto the
// ground then, which lies between it and the models.
bool lightFromBelow(const float towardsLight[3]);
// The render mode a row's models are drawn in: mode, but without its planar shadows (6 to 9
// become 2 to 5) when the light comes from below the ground. Mode 10 has no form without
// shadows and stays.
int shownMode(int mode, const float towardsLight[3]);

// Turns the world's loaded models, lays them out in a row on the ground and places the camera
// from which they and their shadows, over every export frame, fill the frame centred; each
// model gets the render mode and plays no animation of its own. eye is the camera's place
// (world axes, z as the framing counts it: the camera stands at z = -eye[2]). A turntable
// (turns > 1) is framed over every turn its export frames show, each model's row place wide
// enough for all of them; turns, when not null, gets where each model turns (empty without a
// turntable), and the models stand as export frame 0 shows them.
void frameModels(World& world, const FramingSettings& settings, float eye[3],
                 std::vector<ModelTurn>* turns = nullptr);

// Turns the models framed with those turns as export frame index shows them: turned by
// turnDegrees about each one's centre, which stays in its place. Nothing without a turntable.
void turnModels(World& world, const FramingSettings& settings, const std::vector<ModelTurn>& turns,
                int index);

// The world emptied to the scene of a row of models with this look: the light from where it
// says (its Z towards the viewer), white, its ambient grey, background and shadow colours and
// field of view; no meshes, the camera at the origin.
void setRenderScene(World& world, const SceneLook& look);
