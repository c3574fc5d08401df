#pragma once
// 4 by 4 matrix products m1 x m2, element (i, j) = sum over k of m1(i, k) * m2(k, j).
#include "engine/matrix4x4.h"

class SSMatrix {
public:
    using Matrix = engine::Matrix4x4;

    static Matrix Mul_v1_naive(const Matrix& m1, const Matrix& m2) {
        Matrix r = Matrix::zero();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) r(i, j) += m1(i, k) * m2(k, j);
        return r;
    }

    static Matrix Mul_v2_naive_expanded(Matrix m1, Matrix m2) {
        Matrix r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r(i, j) = m1(i, 0) * m2(0, j) + m1(i, 1) * m2(1, j) + m1(i, 2) * m2(2, j) + m1(i, 3) * m2(3, j);
        return r;
    }

    // result must be a matrix distinct from m1 and m2.
    static void Mul_v3_ref(Matrix& result, const Matrix& m1, const Matrix& m2) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                result(i, j) =
                    m1(i, 0) * m2(0, j) + m1(i, 1) * m2(1, j) + m1(i, 2) * m2(2, j) + m1(i, 3) * m2(3, j);
    }

    // Affine transforms: the bottom row is 0, 0, 0, 1 without being computed.
    static void Mul_v4_for_3d_trans(Matrix& result, const Matrix& m1, const Matrix& m2) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                result(i, j) =
                    m1(i, 0) * m2(0, j) + m1(i, 1) * m2(1, j) + m1(i, 2) * m2(2, j) + m1(i, 3) * m2(3, j);
        result(3, 0) = 0.0f;
        result(3, 1) = 0.0f;
        result(3, 2) = 0.0f;
        result(3, 3) = 1.0f;
    }
};
