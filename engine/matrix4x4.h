#pragma once
// A 4 by 4 matrix of floats; element (i, j) is row i, column j. Points are columns: a matrix
// maps p to M * p, so A * B applies B first.
#include <array>
#include <cmath>

#include "engine/math.h"

namespace engine {

struct Matrix4x4 {
    std::array<float, 16> m{};  // row-major

    float& operator()(int row, int col) { return m[row * 4 + col]; }
    float operator()(int row, int col) const { return m[row * 4 + col]; }

    static Matrix4x4 zero() { return Matrix4x4{}; }
    static Matrix4x4 identity() {
        Matrix4x4 r;
        for (int i = 0; i < 4; ++i) r(i, i) = 1.0f;
        return r;
    }
    friend bool operator==(const Matrix4x4&, const Matrix4x4&) = default;

    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
        Matrix4x4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
        return r;
    }

    // The product of two affine matrices (last rows 0 0 0 1), skipping what those rows give.
    static Matrix4x4 AffineProduct(const Matrix4x4& a, const Matrix4x4& b) {
        Matrix4x4 r;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j) r(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
            r(i, 3) += a(i, 3);
        }
        r(3, 3) = 1.0f;
        return r;
    }

    Vector4 GetColumn(int col) const { return {(*this)(0, col), (*this)(1, col), (*this)(2, col), (*this)(3, col)}; }
    void SetColumn(int col, Vector4 v) {
        (*this)(0, col) = v.x;
        (*this)(1, col) = v.y;
        (*this)(2, col) = v.z;
        (*this)(3, col) = v.w;
    }

    // A full projective transform of a point (divided by w; w = 0 leaves the point undivided).
    Vector3 MultiplyPoint(Vector3 p) const {
        const Matrix4x4& a = *this;
        Vector3 r{a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
                  a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
                  a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
        float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
        if (w != 0.0f && w != 1.0f) r = r / w;
        return r;
    }
    // An affine transform of a point (the last row is taken as 0 0 0 1).
    Vector3 MultiplyPoint3x4(Vector3 p) const {
        const Matrix4x4& a = *this;
        return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
                a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
                a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
    }
    // A direction: no translation.
    Vector3 MultiplyVector(Vector3 v) const {
        const Matrix4x4& a = *this;
        return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
                a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
    }

    // The smallest axis-aligned box that holds the box `local` mapped through this affine
    // transform: the centre mapped, the half sizes through the absolute linear part.
    Bounds TransformBounds(const Bounds& local) const {
        const Matrix4x4& a = *this;
        const Vector3 e = local.extents;
        Bounds out;
        out.center = MultiplyPoint3x4(local.center);
        out.extents = {std::fabs(a(0, 0)) * e.x + std::fabs(a(0, 1)) * e.y + std::fabs(a(0, 2)) * e.z,
                       std::fabs(a(1, 0)) * e.x + std::fabs(a(1, 1)) * e.y + std::fabs(a(1, 2)) * e.z,
                       std::fabs(a(2, 0)) * e.x + std::fabs(a(2, 1)) * e.y + std::fabs(a(2, 2)) * e.z};
        return out;
    }

    Matrix4x4 transpose() const {
        Matrix4x4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r(i, j) = (*this)(j, i);
        return r;
    }

    float determinant() const;
    // The inverse; the zero matrix when there is none (determinant 0).
    Matrix4x4 inverse() const;

    // Translation, then rotation, then scale applied to a point: T * R * S.
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
        const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
        Matrix4x4 r;
        r(0, 0) = (1 - 2 * (y * y + z * z)) * scale.x;
        r(0, 1) = (2 * (x * y - w * z)) * scale.y;
        r(0, 2) = (2 * (x * z + w * y)) * scale.z;
        r(1, 0) = (2 * (x * y + w * z)) * scale.x;
        r(1, 1) = (1 - 2 * (x * x + z * z)) * scale.y;
        r(1, 2) = (2 * (y * z - w * x)) * scale.z;
        r(2, 0) = (2 * (x * z - w * y)) * scale.x;
        r(2, 1) = (2 * (y * z + w * x)) * scale.y;
        r(2, 2) = (1 - 2 * (x * x + y * y)) * scale.z;
        r(0, 3) = position.x;
        r(1, 3) = position.y;
        r(2, 3) = position.z;
        r(3, 3) = 1;
        return r;
    }
    static Matrix4x4 Translate(Vector3 v) { return TRS(v, Quaternion::identity(), Vector3::one()); }
    static Matrix4x4 Rotate(Quaternion q) { return TRS({}, q, Vector3::one()); }
    static Matrix4x4 Scale(Vector3 s) { return TRS({}, Quaternion::identity(), s); }

    // Projections onto clip space with x, y, z in -1..1 (z -1 at the near plane), for a view
    // space that looks along -z.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
        Matrix4x4 r = identity();
        r(0, 0) = 2.0f / (right - left);
        r(1, 1) = 2.0f / (top - bottom);
        r(2, 2) = -2.0f / (zFar - zNear);
        r(0, 3) = -(right + left) / (right - left);
        r(1, 3) = -(top + bottom) / (top - bottom);
        r(2, 3) = -(zFar + zNear) / (zFar - zNear);
        return r;
    }
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar) {
        const float f = 1.0f / std::tan(fovDegrees * 0.5f * Quaternion::kDegToRad);
        Matrix4x4 r;
        r(0, 0) = f / aspect;
        r(1, 1) = f;
        r(2, 2) = (zFar + zNear) / (zNear - zFar);
        r(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
        r(3, 2) = -1.0f;
        return r;
    }
};

inline float Matrix4x4::determinant() const {
    const auto& a = m;
    float s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2], s2 = a[0] * a[7] - a[4] * a[3];
    float s3 = a[1] * a[6] - a[5] * a[2], s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
    float c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11], c3 = a[9] * a[14] - a[13] * a[10];
    float c2 = a[8] * a[15] - a[12] * a[11], c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

inline Matrix4x4 Matrix4x4::inverse() const {
    // Cofactors by 2x2 sub-determinants of the top and bottom row pairs.
    const auto& a = m;
    float s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2], s2 = a[0] * a[7] - a[4] * a[3];
    float s3 = a[1] * a[6] - a[5] * a[2], s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
    float c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11], c3 = a[9] * a[14] - a[13] * a[10];
    float c2 = a[8] * a[15] - a[12] * a[11], c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (det == 0.0f || !std::isfinite(det)) return zero();
    float inv = 1.0f / det;
    Matrix4x4 r;
    auto& b = r.m;
    b[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv;
    b[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv;
    b[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv;
    b[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv;
    b[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv;
    b[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv;
    b[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv;
    b[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv;
    b[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv;
    b[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv;
    b[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv;
    b[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv;
    b[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv;
    b[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv;
    b[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv;
    b[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv;
    return r;
}

}  // namespace engine
