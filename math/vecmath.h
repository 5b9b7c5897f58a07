// vecmath.h: vectors, 3x4 affine matrices, rotations from angles and quaternions.
// All storage is single precision; vectors are passed as pointers to three floats.
#pragma once

struct Vec3 {
    float x, y, z;
};

// Row-major, three rows of four: element (i, j) at index 4i + j. Column 3 is the
// translation, so a point maps to R p + t.
struct Matrix34 {
    float m[12];
};

struct Quaternion {
    float x, y, z, w;
};

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// Rz(az) Ry(ay) Rx(ax) into the 3x3 part; translation cleared.
void eulerToMatrix(const float* angles, Matrix34& out);
// out = a * b (b applied first). out must differ from a and b.
void multiplyMatrix(const Matrix34& a, const Matrix34& b, Matrix34& out);
void rotateVector(const float* v, const Matrix34& m, float* out);
void rotateVectorInverse(const float* v, const Matrix34& m, float* out);
// R v + t. Inline: the vertex passes call it for every vertex of every frame. Every row is
// formed before any is stored, so out may be v.
inline void transformPoint(const float* v, const Matrix34& m, float* out) {
    const float x = v[0], y = v[1], z = v[2];
    const float* r = m.m;
    const float o0 = r[0] * x + r[1] * y + r[2] * z + r[3];
    const float o1 = r[4] * x + r[5] * y + r[6] * z + r[7];
    const float o2 = r[8] * x + r[9] * y + r[10] * z + r[11];
    out[0] = o0;
    out[1] = o1;
    out[2] = o2;
}
void inverseTransformPoint(const float* v, const Matrix34& m, float* out);
void copyQuaternion(const Quaternion& src, Quaternion& dst);
void eulerToQuaternion(const float* angles, Quaternion& out);
// Rotation part only; the translation column is left as it was.
void quaternionToMatrix(const Quaternion& q, Matrix34& out);
// May negate `to` in place to take the shorter arc.
void slerpQuaternion(const Quaternion& from, Quaternion& to, float t, Quaternion& out);
// Nine values fill the 3x3 part column by column.
void setRotationPart(Matrix34& m, const float* nine);
void setIdentityRotation(Matrix34& m);
void planeRotation(Matrix34& m, int a, int b, float angle);
// 3x3 of a becomes (3x3 of a) * (3x3 of b); b may be a.
void multiplyRotationInPlace(Matrix34& a, const Matrix34& b);
