// vecmath.cpp: vector, 3x4 matrix, Euler-angle and quaternion operations in single precision.
#include "math/vecmath.h"

#include <cmath>

namespace {

// Sines and cosines are taken in double and rounded once, so every stored value is the
// nearest float of the true function.
inline float fsin(float a) {
    return static_cast<float>(std::sin(static_cast<double>(a)));
}
inline float fcos(float a) {
    return static_cast<float>(std::cos(static_cast<double>(a)));
}

inline float el(const Matrix34& m, int i, int j) {
    return m.m[4 * i + j];
}
inline float& el(Matrix34& m, int i, int j) {
    return m.m[4 * i + j];
}

} // namespace

// Angles are in radians, in the order x, y, z. With only angles[2] = 90 degrees, m[1] becomes -1
// and m[4] becomes 1, so the x axis turns onto the y axis.
void eulerToMatrix(const float* angles, Matrix34& out) {
    const float cx = fcos(angles[0]), sx = fsin(angles[0]);
    const float cy = fcos(angles[1]), sy = fsin(angles[1]);
    const float cz = fcos(angles[2]), sz = fsin(angles[2]);
    float* m = out.m;
    m[0] = cz * cy;
    m[1] = cz * sy * sx - sz * cx;
    m[2] = cz * sy * cx + sz * sx;
    m[3] = 0.0f;
    m[4] = sz * cy;
    m[5] = sz * sy * sx + cz * cx;
    m[6] = sz * sy * cx - cz * sx;
    m[7] = 0.0f;
    m[8] = -sy;
    m[9] = cy * sx;
    m[10] = cy * cx;
    m[11] = 0.0f;
}

// The result is stored while a and b are still being read, which is why out can be neither of
// them.
void multiplyMatrix(const Matrix34& a, const Matrix34& b, Matrix34& out) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            el(out, i, j) =
                el(a, i, 0) * el(b, 0, j) + el(a, i, 1) * el(b, 1, j) + el(a, i, 2) * el(b, 2, j);
        }
        // The translation of b is turned by a and then shifted by a's own translation, as if
        // transformPoint ran with b and then with a.
        el(out, i, 3) = el(a, i, 0) * el(b, 0, 3) + el(a, i, 1) * el(b, 1, 3) +
                        el(a, i, 2) * el(b, 2, 3) + el(a, i, 3);
    }
}

// out must not be v: out[0] is stored before the second row reads v[0]. The translation is left
// out, so this suits directions.
void rotateVector(const float* v, const Matrix34& m, float* out) {
    for (int i = 0; i < 3; ++i) {
        out[i] = el(m, i, 0) * v[0] + el(m, i, 1) * v[1] + el(m, i, 2) * v[2];
    }
}

// Multiplies by the transpose, which is the inverse only while the 3x3 part is a pure rotation; a
// scaled matrix would not be undone.
void rotateVectorInverse(const float* v, const Matrix34& m, float* out) {
    for (int j = 0; j < 3; ++j) {
        out[j] = el(m, 0, j) * v[0] + el(m, 1, j) * v[1] + el(m, 2, j) * v[2];
    }
}

void inverseTransformPoint(const float* v, const Matrix34& m, float* out) {
    // Undoing R p + t takes the translation off first, then the rotation. Since the differences
    // are complete before any store, out may be v.
    const float d0 = v[0] - el(m, 0, 3);
    const float d1 = v[1] - el(m, 1, 3);
    const float d2 = v[2] - el(m, 2, 3);
    for (int j = 0; j < 3; ++j) {
        out[j] = el(m, 0, j) * d0 + el(m, 1, j) * d1 + el(m, 2, j) * d2;
    }
}

void copyQuaternion(const Quaternion& src, Quaternion& dst) {
    dst.x = src.x;
    dst.y = src.y;
    dst.z = src.z;
    dst.w = src.w;
}

// The same turn order as eulerToMatrix, built from half angles: 90 degrees about z alone gives z
// and w of about 0.7071, which quaternionToMatrix turns into m[1] = -1 and m[4] = 1.
void eulerToQuaternion(const float* angles, Quaternion& out) {
    const float hx = angles[0] / 2.0f, hy = angles[1] / 2.0f, hz = angles[2] / 2.0f;
    const float cx = fcos(hx), sx = fsin(hx);
    const float cy = fcos(hy), sy = fsin(hy);
    const float cz = fcos(hz), sz = fsin(hz);
    out.x = sx * cy * cz - cx * sy * sz;
    out.y = cx * sy * cz + sx * cy * sz;
    out.z = cx * cy * sz - sx * sy * cz;
    out.w = cx * cy * cz + sx * sy * sz;
}

// q must have unit length, as nothing here normalises it.
void quaternionToMatrix(const Quaternion& q, Matrix34& out) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    float* m = out.m;
    m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m[1] = 2.0f * x * y - 2.0f * z * w;
    m[2] = 2.0f * z * x + 2.0f * w * y;
    m[4] = 2.0f * z * w + 2.0f * x * y;
    m[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m[6] = 2.0f * z * y - 2.0f * x * w;
    m[8] = 2.0f * z * x - 2.0f * w * y;
    m[9] = 2.0f * z * y + 2.0f * x * w;
    m[10] = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

void slerpQuaternion(const Quaternion& from, Quaternion& to, float t, Quaternion& out) {
    // Shorter arc: the distance to -to is smaller exactly when the dot product is negative.
    const float f[4] = {from.x, from.y, from.z, from.w};
    float g[4] = {to.x, to.y, to.z, to.w};
    float apart = 0.0f, together = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const float d = f[i] - g[i];
        const float s = f[i] + g[i];
        apart += d * d;
        together += s * s;
    }
    // q and -q are the same rotation, so the flip changes the path but not the end orientation.
    if (apart > together) {
        to.x = -to.x;
        to.y = -to.y;
        to.z = -to.z;
        to.w = -to.w;
        for (int i = 0; i < 4; ++i) g[i] = -g[i];
    }
    const float cosom = f[0] * g[0] + f[1] * g[1] + f[2] * g[2] + f[3] * g[3];
    float s0, s1;
    // Keeps sinom from being zero in the division, and keeps acos from a cosine that rounding
    // pushed above 1. For unit inputs halfway along a 90 degree omega, both weights are about
    // 0.7071.
    if (1.0f - cosom > 1e-8f) {
        const float omega = static_cast<float>(std::acos(static_cast<double>(cosom)));
        const float sinom = fsin(omega);
        s0 = fsin((1.0f - t) * omega) / sinom;
        s1 = fsin(t * omega) / sinom;
    } else {
        // Nearly the same orientation: the arc is a straight line.
        s0 = 1.0f - t;
        s1 = t;
    }
    out.x = s0 * f[0] + s1 * g[0];
    out.y = s0 * f[1] + s1 * g[1];
    out.z = s0 * f[2] + s1 * g[2];
    out.w = s0 * f[3] + s1 * g[3];
}

void setRotationPart(Matrix34& m, const float* nine) {
    // nine[1] lands in row 1, column 0, which is m[4]; column 3 is not touched.
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) el(m, i, j) = nine[3 * j + i];
    }
}

void setIdentityRotation(Matrix34& m) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) el(m, i, j) = (i == j) ? 1.0f : 0.0f;
    }
}

// a and b must be different axes from 0 to 2. A positive angle turns axis b towards axis a: at 90
// degrees b lands on a, and a on -b. For the pairs (0, 1) and (1, 2) this is the opposite sense to
// eulerToMatrix.
void planeRotation(Matrix34& m, int a, int b, float angle) {
    setIdentityRotation(m);
    const float c = fcos(angle);
    const float s = fsin(angle);
    el(m, a, a) = c;
    el(m, b, b) = c;
    el(m, a, b) = s;
    el(m, b, a) = -s;
}

void multiplyRotationInPlace(Matrix34& a, const Matrix34& b) {
    // The product is gathered here because every row of b, which may be a itself, is needed until
    // the last element is formed.
    float r[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[3 * i + j] =
                el(a, i, 0) * el(b, 0, j) + el(a, i, 1) * el(b, 1, j) + el(a, i, 2) * el(b, 2, j);
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) el(a, i, j) = r[3 * i + j];
    }
}
