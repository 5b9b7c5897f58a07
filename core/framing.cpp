// framing.cpp: the row of models on one ground and the camera distance at which the row and
// its shadows fill the frame, centred, as the renderer's own projection draws them.
#include "core/framing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/skeleton.h"
#include "anim/transform.h"
#include "core/world.h"
#include "math/camera.h"
#include "math/vecmath.h"
#include "raster/lighting.h"
#include "raster/render_mode.h"

Box emptyBox() {
    return Box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
}

void extendBox(Box& box, const float* point) {
    for (int k = 0; k < 3; ++k) {
        if (point[k] < box.lo[k]) box.lo[k] = point[k];
        if (point[k] > box.hi[k]) box.hi[k] = point[k];
    }
}

bool boxIsEmpty(const Box& box) {
    return box.lo[0] > box.hi[0];
}

void layOutRow(const std::vector<Box>& boxes, std::vector<Placement>& placements) {
    placements.assign(boxes.size(), Placement{});
    float widest = 0;
    for (const Box& b : boxes) widest = std::fmax(widest, b.hi[0] - b.lo[0]);
    const float gap = 0.1f * widest;
    // The ground lies half a thousandth of the largest model's size above the lowest points: a
    // face lying on the ground itself then takes the shadow whole, where a plane through that
    // face would fight it for every pixel.
    float largest = 0;
    for (const Box& b : boxes)
        for (int k = 0; k < 3; ++k) largest = std::fmax(largest, b.hi[k] - b.lo[k]);
    const float lift = 0.0005f * largest;
    float cursor = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        Placement& p = placements[i];
        p.position[0] = cursor - b.lo[0];
        p.position[1] = -b.lo[1];
        p.position[2] = -0.5f * (b.lo[2] + b.hi[2]);
        p.shadowPlaneOffset = b.lo[1] + lift;
        cursor += (b.hi[0] - b.lo[0]) + gap;
    }
    // The row ends one gap before the cursor; its middle goes to x = 0.
    const float middle = 0.5f * (boxes.empty() ? 0 : cursor - gap);
    for (Placement& p : placements) p.position[0] -= middle;
}

float rowExtent(const std::vector<Box>& boxes, const std::vector<Placement>& placements) {
    Box row = emptyBox();
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (int corner = 0; corner < 2; ++corner) {
            const float* c = corner == 0 ? boxes[i].lo : boxes[i].hi;
            const float p[3] = {c[0] + placements[i].position[0], c[1] + placements[i].position[1],
                                c[2] + placements[i].position[2]};
            extendBox(row, p);
        }
    }
    if (boxIsEmpty(row)) return 0;
    return std::fmax(row.hi[0] - row.lo[0],
                     std::fmax(row.hi[1] - row.lo[1], row.hi[2] - row.lo[2]));
}

float rowScale(float extent) {
    const float scale = kRowSize / extent;
    return extent > 0 && std::isfinite(scale) ? scale : 1.0f;
}

void framedPoints(const std::vector<Box>& boxes, const std::vector<Placement>& placements,
                  const float towardsLight[3], std::vector<float>& points) {
    points.clear();
    const float length =
        std::sqrt(towardsLight[0] * towardsLight[0] + towardsLight[1] * towardsLight[1] +
                  towardsLight[2] * towardsLight[2]);
    const bool shadows = length > 0 && towardsLight[1] / length >= kLowestLight;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        if (boxIsEmpty(b)) continue;
        const float* at = placements[i].position;
        for (int corner = 0; corner < 8; ++corner) {
            const float p[3] = {(corner & 1 ? b.hi[0] : b.lo[0]) + at[0],
                                (corner & 2 ? b.hi[1] : b.lo[1]) + at[1],
                                (corner & 4 ? b.hi[2] : b.lo[2]) + at[2]};
            points.insert(points.end(), p, p + 3);
            if (!shadows) continue;
            // The shadow lies where the line from the corner along the light meets y = 0,
            // as the shadow pass projects every corner of a face.
            const float t = p[1] / towardsLight[1];
            points.push_back(p[0] - t * towardsLight[0]);
            points.push_back(0.0f);
            points.push_back(p[2] - t * towardsLight[2]);
        }
    }
}

bool castsGroundShadow(const float towardsLight[3]) {
    const float length =
        std::sqrt(towardsLight[0] * towardsLight[0] + towardsLight[1] * towardsLight[1] +
                  towardsLight[2] * towardsLight[2]);
    return length > 0 && towardsLight[1] / length >= kLowestLight;
}

void addPointWithShadow(const float p[3], const float towardsLight[3], std::vector<float>& points) {
    points.insert(points.end(), p, p + 3);
    if (!castsGroundShadow(towardsLight)) return;
    const float t = p[1] / towardsLight[1];
    points.push_back(p[0] - t * towardsLight[0]);
    points.push_back(0.0f);
    points.push_back(p[2] - t * towardsLight[2]);
}

void addFramingExtremes(const std::vector<float>& points, float pitchDegrees,
                        std::vector<float>& kept) {
    const size_t n = points.size() / 3;
    if (n == 0) return;
    Camera camera;
    initCamera(camera, 0, -pitchDegrees, 0, 0, 0, 0);
    const float* r = camera.cameraMatrix.m;
    // A screen edge touches the point that is furthest out along (cos a, sin a) in the plane
    // of that screen axis and the view's depth, a the angle of the edge's ray: 33 angles
    // either way on each axis, every point measured along all of them in one pass over the
    // points. Each keeps the first point of the greatest value.
    constexpr int kSteps = 33, kDirections = 2 * kSteps;
    double across[kDirections], along[kDirections];
    for (int step = -16; step <= 16; ++step) {
        const double a = step * 5.0 * 0.017453292519943295;
        for (int sign = -1; sign <= 1; sign += 2) {
            const int d = 2 * (step + 16) + (sign + 1) / 2;
            across[d] = sign * std::cos(a);
            along[d] = std::sin(a);
        }
    }
    double bestValue[2][kDirections];
    size_t best[2][kDirections];
    for (int axis = 0; axis < 2; ++axis)
        for (int d = 0; d < kDirections; ++d) {
            bestValue[axis][d] = -1e300;
            best[axis][d] = 0;
        }
    for (size_t i = 0; i < n; ++i) {
        const float* p = &points[3 * i];
        const double qz = double(r[8]) * p[0] + double(r[9]) * p[1] + double(r[10]) * p[2];
        for (int axis = 0; axis < 2; ++axis) {
            const double qa = double(r[4 * axis]) * p[0] + double(r[4 * axis + 1]) * p[1] +
                              double(r[4 * axis + 2]) * p[2];
            double* value = bestValue[axis];
            size_t* index = best[axis];
            for (int d = 0; d < kDirections; ++d) {
                const double v = across[d] * qa + along[d] * qz;
                if (v > value[d]) {
                    value[d] = v;
                    index[d] = i;
                }
            }
        }
    }
    // The kept points in their order in the cloud, each once.
    size_t chosen[2 * kDirections];
    int count = 0;
    for (int axis = 0; axis < 2; ++axis)
        for (int d = 0; d < kDirections; ++d) chosen[count++] = best[axis][d];
    std::sort(chosen, chosen + count);
    count = static_cast<int>(std::unique(chosen, chosen + count) - chosen);
    for (int k = 0; k < count; ++k)
        kept.insert(kept.end(), &points[3 * chosen[k]], &points[3 * chosen[k]] + 3);
}

namespace {

// The sum of the highest and the lowest projected coordinate (axis 0 or 1 of the turned
// points) for the camera at e along that axis and at ez in depth: 0 when the extent is centred;
// it falls as e grows.
double projectedImbalance(const std::vector<double>& q, int axis, double e, double ez) {
    double top = -1e300, bottom = 1e300;
    for (size_t i = 0; i < q.size(); i += 3) {
        const double v = (q[i + axis] - e) / (ez - q[i + 2]);
        top = std::fmax(top, v);
        bottom = std::fmin(bottom, v);
    }
    return top + bottom;
}

// The camera coordinate along axis at which the projected extent is centred, for the depth ez.
double centreAlong(const std::vector<double>& q, int axis, double ez, double lo, double hi) {
    for (int i = 0; i < 200 && hi - lo > 1e-9 * (1 + std::fabs(lo) + std::fabs(hi)); ++i) {
        const double mid = 0.5 * (lo + hi);
        if (projectedImbalance(q, axis, mid, ez) > 0)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

} // namespace

int fitCamera(const std::vector<float>& points, const ViewShape& shape, float eye[3]) {
    if (points.size() < 3) return 0;
    // The camera's own turn, as the viewer builds it; q = R p is a point in the camera's axes
    // before the camera's position is taken off.
    Camera camera;
    initCamera(camera, 0, -shape.pitchDegrees, 0, 0, 0, 0);
    const float* r = camera.cameraMatrix.m;
    std::vector<double> q(points.size());
    for (size_t i = 0; i < points.size(); i += 3) {
        for (int row = 0; row < 3; ++row)
            q[i + row] = double(r[4 * row]) * points[i] + double(r[4 * row + 1]) * points[i + 1] +
                         double(r[4 * row + 2]) * points[i + 2];
    }

    // The projection maps x / -z = projectionScale to the right edge and y / -z =
    // projectionScale * (height / 2) / (width / 2) to the top edge.
    const float scale = projectionScaleFor(shape.fov);
    const double w2 = shape.width >> 1, h2 = shape.height >> 1;
    const double tangent[2] = {scale * shape.fill, scale * (h2 / w2) * shape.fill};

    // Along each axis the two side planes through the camera hold every point when
    // e + t ez >= max (q + t qz) and e - t ez <= min (q - t qz); both touch at the least ez.
    double ez = -1e300, lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300}, nearest = -1e300;
    for (int axis = 0; axis < 2; ++axis) {
        double plus = -1e300, minus = 1e300;
        const double t = tangent[axis];
        for (size_t i = 0; i < q.size(); i += 3) {
            plus = std::fmax(plus, q[i + axis] + t * q[i + 2]);
            minus = std::fmin(minus, q[i + axis] - t * q[i + 2]);
            lo[axis] = std::fmin(lo[axis], q[i + axis]);
            hi[axis] = std::fmax(hi[axis], q[i + axis]);
            nearest = std::fmax(nearest, q[i + 2]);
        }
        ez = std::fmax(ez, (plus - minus) / (2 * t));
    }
    ez = std::fmax(ez, nearest + kNearestPoint);

    // At that depth the centred position along each axis lies between the points' extremes.
    const double e[3] = {centreAlong(q, 0, ez, lo[0], hi[0]), centreAlong(q, 1, ez, lo[1], hi[1]),
                         ez};
    // Back to world axes: E = R^T e.
    for (int k = 0; k < 3; ++k)
        eye[k] = static_cast<float>(double(r[k]) * e[0] + double(r[4 + k]) * e[1] +
                                    double(r[8 + k]) * e[2]);
    return 1;
}

int exportFrame(int index, int every, int totalFrames) {
    if (totalFrames <= 0) return 0;
    return static_cast<int>((static_cast<long long>(index) * every) % totalFrames);
}

namespace {

// The turn that brings each up axis to +y, exactly: rows of the matrix.
const float kUpTurns[6][9] = {
    {0, -1, 0, 1, 0, 0, 0, 0, 1},  // +x up: about z by 90 degrees
    {0, 1, 0, -1, 0, 0, 0, 0, 1},  // -x up: about z by -90 degrees
    {1, 0, 0, 0, 1, 0, 0, 0, 1},   // +y up: as it is
    {-1, 0, 0, 0, -1, 0, 0, 0, 1}, // -y up: about z by 180 degrees
    {1, 0, 0, 0, 0, 1, 0, -1, 0},  // +z up: about x by -90 degrees
    {1, 0, 0, 0, 0, -1, 0, 1, 0},  // -z up: about x by 90 degrees
};

// The angles (x first) of a turn's rows r, as eulerToMatrix builds Rz Ry Rx: r[6] = -sin y,
// r[7] = cos y sin x, r[8] = cos y cos x, r[3] = sin z cos y, r[0] = cos z cos y. Where cos y
// is 0 only x - z (or x + z) counts, and z is taken as 0.
void anglesOf(const double r[9], float angles[3]) {
    const double sy = -r[6];
    if (std::fabs(sy) < 0.9999999) {
        angles[0] = static_cast<float>(std::atan2(r[7], r[8]));
        angles[1] = static_cast<float>(std::asin(sy));
        angles[2] = static_cast<float>(std::atan2(r[3], r[0]));
    } else {
        // With z 0: r[1] = sin y sin x, r[4] = cos x.
        angles[0] = static_cast<float>(std::atan2(sy > 0 ? r[1] : -r[1], r[4]));
        angles[1] = static_cast<float>(sy > 0 ? 1.5707963267948966 : -1.5707963267948966);
        angles[2] = 0.0f;
    }
}

// The rows of eulerToMatrix's turn of these angles (radians), in doubles.
void turnRows(const double a[3], double r[9]) {
    const double cx = std::cos(a[0]), sx = std::sin(a[0]), cy = std::cos(a[1]), sy = std::sin(a[1]),
                 cz = std::cos(a[2]), sz = std::sin(a[2]);
    const double m[9] = {cz * cy,
                         cz * sy * sx - sz * cx,
                         cz * sy * cx + sz * sx,
                         sz * cy,
                         sz * sy * sx + cz * cx,
                         sz * sy * cx - cz * sx,
                         -sy,
                         cy * sx,
                         cy * cx};
    std::memcpy(r, m, sizeof m);
}

void multiplyRows(const double a[9], const double b[9], double out[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}

} // namespace

void modelTurn(int up, const float turnDegrees[3], float yawDegrees, float angles[3]) {
    const bool turned = turnDegrees[0] != 0 || turnDegrees[1] != 0 || turnDegrees[2] != 0;
    if (up < kUpPlusX || up > kUpMinusZ) up = kUpPlusY;
    if (up == kUpPlusY && !turned) {
        // As setMeshRotationDegrees has always turned the row's models.
        angles[0] = 0.0f * kDegToRad;
        angles[1] = yawDegrees * kDegToRad;
        angles[2] = 0.0f * kDegToRad;
        return;
    }
    const double d = 0.017453292519943295;
    const double own[3] = {turnDegrees[0] * d, turnDegrees[1] * d, turnDegrees[2] * d};
    const double yawAngles[3] = {0, yawDegrees * d, 0};
    double t[9], y[9], upTurn[9], upped[9], all[9];
    turnRows(own, t);
    turnRows(yawAngles, y);
    for (int k = 0; k < 9; ++k) upTurn[k] = kUpTurns[up][k];
    multiplyRows(upTurn, t, upped);
    multiplyRows(y, upped, all);
    anglesOf(all, angles);
}

Box turnedBox(const Mesh& mesh, const float angles[3]) {
    Matrix34 turn;
    eulerToMatrix(angles, turn);
    Box box = emptyBox();
    for (const MeshVertex& v : mesh.vertices) {
        float p[3];
        rotateVector(v.position, turn, p);
        extendBox(box, p);
    }
    return box;
}

namespace {

// Each model's box over every export frame, turned as the mesh is turned; a mesh with joints
// also gets the box of its posed vertices as its bounds, so the first frame's frustum test
// sees where it really is.
Box posedBox(Mesh& mesh, const FramingSettings& o) {
    Matrix34 turn;
    eulerToMatrix(mesh.rotation, turn);
    Box turned = emptyBox(), own = emptyBox();
    for (int k = 0; k < o.frames; ++k) {
        if (mesh.jointCount != 0)
            poseSkeleton(mesh, static_cast<float>(exportFrame(k, o.every, mesh.totalFrames)));
        for (size_t v = 0; v < mesh.vertices.size(); ++v) {
            float p[3], q[3];
            if (mesh.jointCount != 0)
                skinPosition(mesh, v, p);
            else
                std::memcpy(p, mesh.vertices[v].position, sizeof p);
            extendBox(own, p);
            rotateVector(p, turn, q);
            extendBox(turned, q);
        }
        if (mesh.jointCount == 0) break; // every frame is the same
    }
    if (mesh.jointCount != 0 && !boxIsEmpty(own)) {
        std::memcpy(mesh.boundsMin, own.lo, sizeof own.lo);
        std::memcpy(mesh.boundsMax, own.hi, sizeof own.hi);
    }
    return turned;
}

// The posed positions of a mesh at an animation frame (its own axes, before any turn).
void posedPositions(Mesh& m, int frame, std::vector<float>& out) {
    if (m.jointCount != 0) poseSkeleton(m, static_cast<float>(frame));
    out.resize(3 * m.vertices.size());
    for (size_t v = 0; v < m.vertices.size(); ++v) {
        if (m.jointCount != 0)
            skinPosition(m, v, &out[3 * v]);
        else
            std::memcpy(&out[3 * v], m.vertices[v].position, 3 * sizeof(float));
    }
}

// Of one view of a mesh (posed at its frame already), the points framing must hold: each
// vertex of a face the camera at eye draws (every face without eye), turned, placed at offset,
// and its shadow on the ground.
void addViewPoints(Mesh& m, const FramingSettings& o, const Matrix34& turn, const float* offset,
                   const float* eye, std::vector<float>& points, std::vector<float>& at,
                   std::vector<char>& drawn, std::vector<float>& framePoints) {
    at.assign(3 * m.vertices.size(), 0.0f);
    for (size_t v = 0; v < m.vertices.size(); ++v) {
        float p[3];
        if (m.jointCount != 0)
            skinPosition(m, v, p);
        else
            std::memcpy(p, m.vertices[v].position, sizeof p);
        rotateVector(p, turn, &at[3 * v]);
        for (int c = 0; c < 3; ++c) at[3 * v + c] += offset[c];
    }
    drawn.assign(m.vertices.size(), eye ? 0 : 1);
    for (const MeshFace& f : m.faces) {
        if (!eye) break;
        if (f.cornerCount < 3) continue;
        const float* a = &at[3 * f.vertexIndex[0]];
        const float* b = &at[3 * f.vertexIndex[1]];
        const float* c = &at[3 * f.vertexIndex[2]];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                            u[0] * w[1] - u[1] * w[0]};
        const float towards =
            n[0] * (eye[0] - a[0]) + n[1] * (eye[1] - a[1]) + n[2] * (eye[2] - a[2]);
        // The front faces are those whose corners turn counter-clockwise about the
        // normal pointing towards the camera, as the renderers' facing test has it.
        const bool front = towards > 0;
        if (front != (o.cull == kCullBack)) continue;
        for (int corner = 0; corner < f.cornerCount; ++corner) drawn[f.vertexIndex[corner]] = 1;
    }
    framePoints.clear();
    for (size_t v = 0; v < m.vertices.size(); ++v)
        if (drawn[v]) addPointWithShadow(&at[3 * v], o.light, framePoints);
    addFramingExtremes(framePoints, o.pitch, points);
}

// The points framing must hold (world axes): in every frame the exports show, each vertex of
// a face the camera at eye draws (every face without eye) and its shadow on the ground.
void addFramedPoints(World& world, const FramingSettings& o, const std::vector<Placement>& placed,
                     const float* eye, std::vector<float>& points) {
    std::vector<float> at, framePoints;
    std::vector<char> drawn;
    for (int i = 0; i < world.meshCount; ++i) {
        Mesh& m = world.meshes[i];
        Matrix34 turn;
        eulerToMatrix(m.rotation, turn);
        const float* offset = placed[i].position;
        // The export frames repeat after the animation's length.
        const int shown = m.jointCount == 0 ? 1 : std::min(o.frames, std::max(1, m.totalFrames));
        for (int k = 0; k < shown; ++k) {
            if (m.jointCount != 0)
                poseSkeleton(m, static_cast<float>(exportFrame(k, o.every, m.totalFrames)));
            addViewPoints(m, o, turn, offset, eye, points, at, drawn, framePoints);
        }
    }
}

// A turntable's view of a mesh: its turn step and its animation frame.
struct TurnView {
    int step;
    int frame;
    bool operator<(const TurnView& t) const {
        return step != t.step ? step < t.step : frame < t.frame;
    }
    bool operator==(const TurnView& t) const { return step == t.step && frame == t.frame; }
};

// The views of mesh m the export frames of a turntable show, each once.
std::vector<TurnView> turnViews(const Mesh& m, const FramingSettings& o) {
    // A turntable alone turns the first frame; with a series the animation plays as it turns.
    const bool plays = o.frames > 1 && m.jointCount != 0;
    std::vector<TurnView> views;
    for (int k = 0; k < (o.frames > 1 ? o.frames : o.turns); ++k)
        views.push_back({k % o.turns, plays ? exportFrame(k, o.every, m.totalFrames) : 0});
    std::sort(views.begin(), views.end());
    views.erase(std::unique(views.begin(), views.end()), views.end());
    return views;
}

// The turn of a turntable's step, as the models are turned for it and the renderer takes it.
void stepTurn(const FramingSettings& o, int step, Matrix34& turn) {
    float angles[3];
    modelTurn(o.up, o.turn, turnDegrees(o, step), angles);
    eulerToMatrix(angles, turn);
}

// A turntable's model: its centre (the middle across x and z of its box over every frame
// shown) and the box, about that centre, that holds it in every view.
Box turntableBox(Mesh& m, const FramingSettings& o, ModelTurn& pivot) {
    const std::vector<TurnView> views = turnViews(m, o);
    std::vector<float> at;
    Box own = emptyBox();
    std::vector<int> frames;
    for (const TurnView& view : views) frames.push_back(view.frame);
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    for (int frame : frames) {
        posedPositions(m, frame, at);
        for (size_t v = 0; v < at.size(); v += 3) extendBox(own, &at[v]);
    }
    if (boxIsEmpty(own)) own = Box{{0, 0, 0}, {0, 0, 0}};
    const float c[3] = {0.5f * (own.lo[0] + own.hi[0]), 0, 0.5f * (own.lo[2] + own.hi[2])};
    std::memcpy(pivot.centre, c, sizeof c);
    Box box = emptyBox();
    for (const TurnView& view : views) {
        posedPositions(m, view.frame, at);
        Matrix34 turn;
        stepTurn(o, view.step, turn);
        float rc[3];
        rotateVector(c, turn, rc);
        for (size_t v = 0; v < at.size(); v += 3) {
            float q[3];
            rotateVector(&at[v], turn, q);
            for (int a = 0; a < 3; ++a) q[a] -= rc[a];
            extendBox(box, q);
        }
    }
    if (m.jointCount != 0) {
        std::memcpy(m.boundsMin, own.lo, sizeof own.lo);
        std::memcpy(m.boundsMax, own.hi, sizeof own.hi);
    }
    return box;
}

// The points a turntable's framing must hold: those of addFramedPoints in every view its
// export frames show, each model turned about its centre in its place.
void addTurntablePoints(World& world, const FramingSettings& o,
                        const std::vector<ModelTurn>& pivots, const float* eye,
                        std::vector<float>& points) {
    std::vector<float> at, framePoints;
    std::vector<char> drawn;
    for (int i = 0; i < world.meshCount; ++i) {
        Mesh& m = world.meshes[i];
        for (const TurnView& view : turnViews(m, o)) {
            if (m.jointCount != 0) poseSkeleton(m, static_cast<float>(view.frame));
            Matrix34 turn;
            stepTurn(o, view.step, turn);
            float rc[3], offset[3];
            rotateVector(pivots[i].centre, turn, rc);
            for (int a = 0; a < 3; ++a) offset[a] = pivots[i].place[a] - rc[a];
            addViewPoints(m, o, turn, offset, eye, points, at, drawn, framePoints);
        }
    }
}

} // namespace

bool lightFromBelow(const float towardsLight[3]) {
    return !(towardsLight[1] > 0.0f);
}

int shownMode(int mode, const float towardsLight[3]) {
    // Modes 6 to 9 are 2 to 5 with the planar shadows.
    if (lightFromBelow(towardsLight) && mode >= kModeLitClampedShadowed &&
        mode <= kModeFaceColourShadowed)
        return mode - 4;
    return mode;
}

float turnDegrees(const FramingSettings& o, int index) {
    if (o.turns <= 1) return o.yaw;
    return o.yaw + 360.0f * static_cast<float>(index % o.turns) / static_cast<float>(o.turns);
}

void turnModels(World& world, const FramingSettings& o, const std::vector<ModelTurn>& turns,
                int index) {
    if (o.turns <= 1) return;
    for (int i = 0; i < world.meshCount && static_cast<size_t>(i) < turns.size(); ++i) {
        Mesh& m = world.meshes[i];
        modelTurn(o.up, o.turn, turnDegrees(o, index), m.rotation);
        Matrix34 turn;
        eulerToMatrix(m.rotation, turn);
        float rc[3];
        rotateVector(turns[i].centre, turn, rc);
        setMeshPosition(m, turns[i].place[0] - rc[0], turns[i].place[1] - rc[1],
                        turns[i].place[2] - rc[2]);
    }
}

void frameModels(World& world, const FramingSettings& o, float eye[3],
                 std::vector<ModelTurn>* turns) {
    const bool turning = o.turns > 1;
    std::vector<ModelTurn> pivots(turning ? world.meshCount : 0);
    std::vector<Box> boxes;
    for (int i = 0; i < world.meshCount; ++i) {
        Mesh& m = world.meshes[i];
        setRenderMode(m, shownMode(o.mode, o.light));
        setAnimFps(m, 0); // the frame of each export is set, not played
        modelTurn(o.up, o.turn, o.yaw, m.rotation);
        boxes.push_back(turning ? turntableBox(m, o, pivots[i]) : posedBox(m, o));
    }
    std::vector<Placement> placed;
    layOutRow(boxes, placed);
    for (int i = 0; i < world.meshCount; ++i) {
        const float* p = placed[i].position;
        setMeshPosition(world.meshes[i], p[0], p[1], p[2]);
        world.meshes[i].shadowPlaneOffset = placed[i].shadowPlaneOffset;
        if (turning) std::memcpy(pivots[i].place, p, sizeof pivots[i].place);
    }
    // The framing holds the vertices themselves and their shadows: a box's corners stand out
    // beyond the model and would leave it smaller than asked. Only faces the camera draws
    // count, and only they cast shadows, which the camera's place decides: a first fit takes
    // every face, a second the faces drawn from where the first put the camera.
    const ViewShape shape{o.width, o.height, o.fov, o.pitch, kFill * o.zoom};
    std::vector<float> points;
    eye[0] = eye[1] = eye[2] = 0;
    const auto addPoints = [&](const float* at) {
        if (turning)
            addTurntablePoints(world, o, pivots, at, points);
        else
            addFramedPoints(world, o, placed, at, points);
    };
    addPoints(nullptr);
    fitCamera(points, shape, eye);
    if (o.cull != kCullNone) {
        points.clear();
        addPoints(eye);
        fitCamera(points, shape, eye);
    }
    initCamera(world.camera, 0, -o.pitch, 0, eye[0], eye[1], -eye[2]);
    if (turning) turnModels(world, o, pivots, 0);
    if (turns) turns->swap(pivots);
}

float fovFromDegrees(float degrees) {
    return 90.0f * std::tan(degrees * 0.5f * 0.017453292f);
}

void setRenderScene(World& world, const SceneLook& o) {
    resetWorld(world);
    setWorldFieldOfView(world, o.fov);
    // The light's Z points towards the viewer, world +z: a scene's z is written negated.
    const float light[3] = {o.light[0], o.light[1], -o.light[2]};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    const float ambient[3] = {o.ambient, o.ambient, o.ambient};
    setWorldLight(world, light, white, ambient);
    setWorldColours(world, o.background, o.shadow);
}
