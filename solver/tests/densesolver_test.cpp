// LU factorisation with partial pivoting and the solve with its factors, checked against
// systems whose solutions are known and by multiplying the results back.

#include "driver/densesolver.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace densesolver_test {

using voduzavavedur::factorLU;
using voduzavavedur::solveLU;

// A 1-based matrix of order n (rows and column 0 unused) from its rows.
std::vector<double> oneBased(const std::vector<std::vector<double>>& rows) {
    const int n = static_cast<int>(rows.size());
    std::vector<double> a(static_cast<std::size_t>((n + 1) * (n + 1)), 0.0);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) a[static_cast<std::size_t>(i * (n + 1) + j)] = rows[i - 1][j - 1];
    return a;
}

struct SystemCase {
    const char* name;
    std::vector<std::vector<double>> rows;
    std::vector<double> solution;          // x, chosen first
    std::vector<double> rhs;               // A x worked out by hand
    double parity;
    std::vector<int> permutation;          // 1-based entries 1..n
};

TEST(DenseSolver, SolvesSystemsWithKnownSolutions) {
    const std::vector<SystemCase> cases = {
        {"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {4, -5, 6}, {4, -5, 6}, 1.0, {1, 2, 3}},
        // Rows 1 and 2 trade places: one swap.
        {"swapped rows", {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {2, 1, 3}, {1, 2, 3}, -1.0, {2, 2, 3}},
        // 2 + 2 + 3 = 7, 1 + 6 + 6 = 13, 1.
        {"general 3x3", {{2, 1, 1}, {1, 3, 2}, {1, 0, 0}}, {1, 2, 3}, {7, 13, 1}, 0.0, {}},
        // 4 - 3 = 1, 6 - 3 = 3; both rows scale to the same pivot merit, and the later wins.
        {"2x2 tied pivots", {{4, 3}, {6, 3}}, {1, -1}, {1, 3}, -1.0, {2, 2}},
        {"1x1", {{5}}, {2}, {10}, 1.0, {1}},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.rows.size());
        std::vector<double> a = oneBased(c.rows);
        std::vector<int> perm(static_cast<std::size_t>(n + 1), 0);
        double parity = 0.0;
        ASSERT_FALSE(factorLU(a.data(), n, perm.data(), parity));
        if (c.parity != 0.0) {
            EXPECT_EQ(parity, c.parity);
        }
        for (std::size_t j = 0; j < c.permutation.size(); ++j) EXPECT_EQ(perm[j + 1], c.permutation[j]) << j + 1;
        std::vector<double> b(static_cast<std::size_t>(n + 1), 0.0);
        for (int i = 1; i <= n; ++i) b[static_cast<std::size_t>(i)] = c.rhs[static_cast<std::size_t>(i - 1)];
        solveLU(a.data(), n, perm.data(), b.data());
        for (int i = 1; i <= n; ++i) EXPECT_NEAR(b[static_cast<std::size_t>(i)], c.solution[i - 1], 1e-12) << i;
    }
}

TEST(DenseSolver, ThreeSolvesWithTheIdentityColumnsInvertTheMatrix) {
    const std::vector<std::vector<double>> rows = {{3, -1, 2}, {1, 4, -2}, {-2, 1, 5}};
    std::vector<double> a = oneBased(rows);
    int perm[4] = {};
    double parity = 0.0;
    ASSERT_FALSE(factorLU(a.data(), 3, perm, parity));
    std::array<std::array<double, 3>, 3> inverse{};
    for (int col = 1; col <= 3; ++col) {
        double b[4] = {0.0, 0.0, 0.0, 0.0};
        b[col] = 1.0;
        solveLU(a.data(), 3, perm, b);
        for (int i = 1; i <= 3; ++i) inverse[i - 1][col - 1] = b[i];
    }
    // A times its inverse is the identity.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += rows[i][k] * inverse[k][j];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-13) << i << ',' << j;
        }
    // det = 3 (20 + 2) + 1 (5 - 4) + 2 (1 + 8) = 85; the (1, 1) entry is (20 + 2) / 85.
    EXPECT_NEAR(inverse[0][0], 22.0 / 85.0, 1e-14);
}

TEST(DenseSolver, ZeroRowIsSingularAndLeavesTheMatrixUntouched) {
    const std::vector<std::vector<double>> rows = {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}};
    std::vector<double> a = oneBased(rows);
    const std::vector<double> before = a;
    int perm[4] = {-7, -7, -7, -7};
    double parity = 0.0;
    EXPECT_TRUE(factorLU(a.data(), 3, perm, parity));
    EXPECT_EQ(parity, 1.0);
    EXPECT_EQ(a, before);
    for (int p : perm) EXPECT_EQ(p, -7) << "the permutation is not filled";
}

TEST(DenseSolver, ZeroPivotWithoutZeroRowIsReplacedByATinyValue) {
    // Equal rows: no row is zero, but elimination leaves a zero in the last pivot.
    std::vector<double> a = oneBased({{1, 1}, {1, 1}});
    int perm[3] = {};
    double parity = 0.0;
    EXPECT_FALSE(factorLU(a.data(), 2, perm, parity));
    EXPECT_EQ(a[2 * 3 + 2], 1e-20);
}

TEST(DenseSolver, RefusesOrdersBeyondThree) {
    std::vector<double> a(25, 1.0);
    int perm[5] = {};
    double parity = 0.0;
    EXPECT_THROW(factorLU(a.data(), 4, perm, parity), kavoro::Exception);
    EXPECT_THROW(factorLU(a.data(), 0, perm, parity), kavoro::Exception);
}

}  // namespace densesolver_test
