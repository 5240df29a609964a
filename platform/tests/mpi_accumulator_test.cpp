// Under mpirun every rank sums its share of a common set of terms into an accumulator;
// combining the exact partial sums over the ranks must give, bit for bit, the sum that one
// process makes of all terms in one order.
#include "pelmar005_64/accumulator.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace mpi_accumulator_test {

using kavoro::Accumulator;

std::vector<double> terms() {
    // The same terms on every rank: mixed signs and magnitudes from 1e-9 to 1e6.
    std::mt19937_64 gen(12345);
    std::uniform_real_distribution<double> mant(-1.0, 1.0);
    std::uniform_int_distribution<int> expo(-30, 20);
    std::vector<double> t(20000);
    for (double& x : t) x = std::ldexp(mant(gen), expo(gen));
    return t;
}

// Adds two 128-bit fixed-point sums given as (high, low) words.
void addRaw(std::int64_t& hi, std::uint64_t& lo, std::int64_t h2, std::uint64_t l2) {
    const std::uint64_t sum = lo + l2;
    hi = static_cast<std::int64_t>(static_cast<std::uint64_t>(hi) + static_cast<std::uint64_t>(h2) +
                                   (sum < lo ? 1u : 0u));
    lo = sum;
}

TEST(MpiAccumulator, CombinedPartialSumsEqualTheSingleProcessSum) {
    int rank = 0, size = 1;
    ASSERT_EQ(MPI_Comm_rank(MPI_COMM_WORLD, &rank), MPI_SUCCESS);
    ASSERT_EQ(MPI_Comm_size(MPI_COMM_WORLD, &size), MPI_SUCCESS);

    const std::vector<double> t = terms();

    Accumulator serial;
    for (auto it = t.rbegin(); it != t.rend(); ++it) serial.accumulate(*it); // reverse order on purpose

    // Every rank takes every size-th term, starting at its rank.
    Accumulator part;
    for (std::size_t i = rank; i < t.size(); i += size) part.accumulate(t[i]);

    std::int64_t mine[2] = {part.rawHigh(), static_cast<std::int64_t>(part.rawLow())};
    std::vector<std::int64_t> all(2 * size);
    ASSERT_EQ(MPI_Allgather(mine, 2, MPI_INT64_T, all.data(), 2, MPI_INT64_T, MPI_COMM_WORLD), MPI_SUCCESS);

    std::int64_t hi = 0;
    std::uint64_t lo = 0;
    for (int r = 0; r < size; ++r) addRaw(hi, lo, all[2 * r], static_cast<std::uint64_t>(all[2 * r + 1]));
    Accumulator combined;
    combined.setRaw(hi, lo);

    EXPECT_EQ(combined.rawHigh(), serial.rawHigh());
    EXPECT_EQ(combined.rawLow(), serial.rawLow());
    EXPECT_EQ(combined.toDouble(), serial.toDouble());
}

}  // namespace mpi_accumulator_test
