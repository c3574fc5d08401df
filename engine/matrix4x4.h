#pragma once
// A 4 by 4 matrix of floats; element (i, j) is row i, column j.
#include <array>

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
};

}  // namespace engine
