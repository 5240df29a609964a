/*
 * Holds a matrix whose dimensions are part of its type, so a product of mismatched shapes does not
 * compile. Elements lie row by row in a member array, and transpose and the products return new
 * values, leaving their operands unchanged.
 */
#pragma once
// A small dense matrix of doubles with R rows and C columns, zero when made.

#include "vect.h"

#include <cstddef>

namespace kavoro {

template <std::size_t R, std::size_t C>
class DMatrix {
public:
    constexpr DMatrix() : m_{} {}

    static constexpr DMatrix identity() {
        // Checked only when identity() is used, so non-square matrices remain possible.
        static_assert(R == C, "only a square matrix has an identity");
        DMatrix m;
        for (std::size_t i = 0; i < R; ++i) m(i, i) = 1.0;
        return m;
    }

    constexpr double& operator()(std::size_t row, std::size_t column) { return m_[row][column]; }
    constexpr const double& operator()(std::size_t row, std::size_t column) const { return m_[row][column]; }

    constexpr DMatrix<C, R> transpose() const {
        DMatrix<C, R> t;
        for (std::size_t i = 0; i < R; ++i)
            for (std::size_t j = 0; j < C; ++j) t(j, i) = m_[i][j];
        return t;
    }

    template <std::size_t K>
    constexpr DMatrix<R, K> operator*(const DMatrix<C, K>& o) const {
        DMatrix<R, K> p;
        for (std::size_t i = 0; i < R; ++i)
            for (std::size_t k = 0; k < K; ++k) {
                double sum = 0.0;
                // Row i of this matrix times column k of o: a 2 by 3 times a 3 by 1 matrix gives 2
                // by 1, each entry a sum of three products.
                for (std::size_t j = 0; j < C; ++j) sum += m_[i][j] * o(j, k);
                p(i, k) = sum;
            }
        return p;
    }

    // Compares exactly, without tolerance; a matrix holding a NaN is unequal even to itself.
    constexpr bool operator==(const DMatrix& o) const {
        for (std::size_t i = 0; i < R; ++i)
            for (std::size_t j = 0; j < C; ++j)
                if (m_[i][j] != o.m_[i][j]) return false;
        return true;
    }

private:
    double m_[R][C];
};

// The product of a 3 by 3 matrix and a column vector.
inline constexpr DVect operator*(const DMatrix<3, 3>& m, const DVect& v) {
    return {m(0, 0) * v.x() + m(0, 1) * v.y() + m(0, 2) * v.z(), m(1, 0) * v.x() + m(1, 1) * v.y() + m(1, 2) * v.z(),
            m(2, 0) * v.x() + m(2, 1) * v.y() + m(2, 2) * v.z()};
}

} // namespace kavoro
