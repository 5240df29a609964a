#include "symtensor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavoro {

SymTensor SymTensor::fromPrincipal(const DVect& principalValues, const Axes3D& axes) {
    SymTensor t;
    for (int k = 0; k < 3; ++k) {
        const DVect& e = axes.getDir(k);
        const double v = principalValues[k];
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j) t(i, j) += v * e[i] * e[j];
    }
    return t;
}

SymTensorInfo SymTensor::getEigenInfo() const {
    // Cyclic Jacobi: each rotation zeroes one off-diagonal pair exactly, and the sum of the
    // off-diagonal squares falls quadratically, so a handful of sweeps reach round-off.  It
    // needs no special case for repeated values: their eigenvectors come out as some
    // orthonormal basis of the shared eigenspace.
    double a[3][3];
    double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = (*this)(i, j);

    double norm2 = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) norm2 += a[i][j] * a[i][j];
    const double eps = std::numeric_limits<double>::epsilon();

    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        if (off == 0.0 || off <= eps * eps * 1e-4 * norm2) break;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                const double apq = a[p][q];
                if (apq == 0.0) continue;
                // Rotation angle chosen so that the new (p, q) entry vanishes, taking the
                // smaller root for stability.
                const double theta = (a[q][q] - a[p][p]) / (2.0 * apq);
                double t;
                if (std::abs(theta) > 1e150) {
                    t = 0.5 / theta;
                } else {
                    t = (theta >= 0.0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
                }
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                for (int k = 0; k < 3; ++k) { // columns: A P
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) { // rows: P^T (A P)
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                a[p][q] = a[q][p] = 0.0;
                for (int k = 0; k < 3; ++k) { // eigenvectors: V P
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }

    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&a](int l, int r) { return a[l][l] < a[r][r]; });
    DVect values;
    DVect vec[3];
    for (int r = 0; r < 3; ++r) {
        const int c = order[r];
        values[r] = a[c][c];
        vec[r] = DVect(v[0][c], v[1][c], v[2][c]).unit();
    }
    // Jacobi rotations keep the determinant +1, but sorting may swap two columns.
    if (vec[0].cross(vec[1]).dot(vec[2]) < 0.0) vec[2] = -vec[2];
    return SymTensorInfo(values, vec[0], vec[1], vec[2]);
}

DVect SymTensor::getEigenInfo(SymTensorInfo* info) const {
    const SymTensorInfo result = getEigenInfo();
    if (info) *info = result;
    return result.getValues();
}

} // namespace kavoro
