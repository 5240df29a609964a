/*
 * Solves small dense systems in two passes: factorLU overwrites the matrix with its factors and
 * records the row swaps, and solveLU reads both to turn a right-hand side into the solution. The
 * factors stay unchanged there, so one factorisation serves several right-hand sides. solveLU
 * needs a false return from factorLU first.
 */
#include "driver/densesolver.h"

#include "ostrel005_64/exception.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace voduzavavedur {

namespace {
// Stands in for a zero pivot so that the factorisation completes.
constexpr double kTinyPivot = 1.0e-20;
} // namespace

bool factorLU(double* a, int n, int* permutation, double& parity) {
    if (n < 1 || n > kDenseSolverMaxOrder)
        throw kavoro::Exception("factorLU: matrix order %1 is outside 1 to %2", n, kDenseSolverMaxOrder);
    const int stride = n + 1;
    auto at = [a, stride](int i, int j) -> double& { return a[i * stride + j]; };
    double scale[kDenseSolverMaxOrder + 1] = {};
    parity = 1.0;
    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        for (int j = 1; j <= n; ++j) big = std::max(big, std::fabs(at(i, j)));
        if (big == 0.0) return true;
        // Makes pivots comparable between rows: a row (1000, 2000) gets 0.0005, so its 1000 counts
        // as 0.5 and loses to the 1 of a row (1, 1).
        scale[i] = 1.0 / big;
    }
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i < j; ++i) {
            double sum = at(i, j);
            for (int k = 1; k < i; ++k) sum -= at(i, k) * at(k, j);
            at(i, j) = sum;
        }
        double big = 0.0;
        int pivot = j;
        for (int i = j; i <= n; ++i) {
            double sum = at(i, j);
            for (int k = 1; k < j; ++k) sum -= at(i, k) * at(k, j);
            at(i, j) = sum;
            // ">=" lets the later of two equally good rows win.
            const double merit = scale[i] * std::fabs(sum);
            if (merit >= big) {
                big = merit;
                pivot = i;
            }
        }
        if (pivot != j) {
            for (int k = 1; k <= n; ++k) std::swap(at(pivot, k), at(j, k));
            parity = -parity;
            // A one-way copy is enough: row j is finished and its scale is not read again.
            scale[pivot] = scale[j];
        }
        permutation[j] = pivot;
        if (at(j, j) == 0.0) at(j, j) = kTinyPivot;
        if (j < n)
            for (int i = j + 1; i <= n; ++i) at(i, j) /= at(j, j);
    }
    return false;
}

void solveLU(const double* a, int n, const int* permutation, double* b) {
    const int stride = n + 1;
    auto at = [a, stride](int i, int j) { return a[i * stride + j]; };
    // Forward substitution; leading zeros of the permuted right-hand side are skipped.
    int first = 0;
    for (int i = 1; i <= n; ++i) {
        const int p = permutation[i];
        double sum = b[p];
        // Replays the swap of step i; p is never below i, so solved entries stay put.
        b[p] = b[i];
        if (first != 0) {
            for (int j = first; j < i; ++j) sum -= at(i, j) * b[j];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    // Back substitution runs upwards because row i needs the unknowns after it; the lower factor's
    // unit diagonal is not stored, so only this pass divides.
    for (int i = n; i >= 1; --i) {
        double sum = b[i];
        for (int j = i + 1; j <= n; ++j) sum -= at(i, j) * b[j];
        b[i] = sum / at(i, i);
    }
}

} // namespace voduzavavedur
