#pragma once
// LU factorisation with partial pivoting of small dense matrices (n at most 3), and the solve
// with its factors.  Indices start at 1: an n x n matrix is n + 1 rows of n + 1 doubles, row by
// row, element (i, j) at position i (n + 1) + j, row 0 and column 0 unused; the permutation and
// the right-hand side likewise hold n + 1 entries with entry 0 unused.

namespace voduzavavedur {

// Largest order the factorisation accepts.
inline constexpr int kDenseSolverMaxOrder = 3;

// Replaces matrix by its LU factors (Crout, implicit row scaling), fills permutation (entry j:
// the row swapped into row j) and sets parity to +1 or -1 for an even or odd number of swaps.
// Returns true, with the matrix untouched and the permutation not filled, when a row is entirely
// zero (singular); a zero pivot found later is replaced by 1e-20 and false is returned.
// Throws kavoro::Exception when n is outside 1..3.
bool factorLU(double* matrix, int n, int* permutation, double& parity);

// Solves A x = b with the factors and permutation of factorLU; b is replaced by x.
void solveLU(const double* factors, int n, const int* permutation, double* b);

} // namespace voduzavavedur
