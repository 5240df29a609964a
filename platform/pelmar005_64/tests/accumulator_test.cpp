#include "pelmar005_64/accumulator.h"
#include "pelmar005_64/threadpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace accumulator_test {

using kavoro::Accumulator;
using kavoro::ThreadPool;

__extension__ typedef __int128 Int128;

constexpr std::int64_t kHiMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kHiMin = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t kLoMax = std::numeric_limits<std::uint64_t>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::int64_t highOf(Int128 v) { return static_cast<std::int64_t>(v >> 64); }
std::uint64_t lowOf(Int128 v) { return static_cast<std::uint64_t>(v); }

// The exact value of x in units of 2^-64, rounded to nearest with ties to even, made by the
// floating-point unit's own rounding instead of by taking the bits apart: scaling by 2^64 is
// exact, nearbyint rounds ties to even in the default mode, and an integral double converts to
// a 128-bit integer exactly.  Valid for |x| < 2^63.
Int128 referenceUnits(double x) { return static_cast<Int128>(std::nearbyint(std::ldexp(x, 64))); }

// Terms of mixed sign and magnitude (1e-12 .. 1e9), most of which need rounding at 2^-64.
std::vector<double> mixedTerms(std::size_t n, unsigned seed) {
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    std::uniform_int_distribution<int> decade(-12, 8);
    std::bernoulli_distribution negative(0.5);
    std::vector<double> t(n);
    for (double& x : t) x = (negative(gen) ? -1 : 1) * mant(gen) * std::pow(10.0, decade(gen));
    return t;
}

Accumulator sumOf(const std::vector<double>& terms) {
    Accumulator a;
    for (double x : terms) a.accumulate(x);
    return a;
}

// Each thread of the loop sums its chunks into its own accumulator; the partial sums are then
// combined in thread order.
Accumulator parallelSum(const std::vector<double>& terms, unsigned threads) {
    ThreadPool pool(nullptr, threads);
    std::vector<Accumulator> partial(threads);
    pool.parallelFor(terms.size(), 97, [&](std::size_t b, std::size_t e, unsigned t) {
        for (std::size_t i = b; i < e; ++i) partial[t].accumulate(terms[i]);
    });
    Accumulator total;
    for (const Accumulator& p : partial) total.accumulate(p);
    return total;
}

TEST(Accumulator, ConvertsDoublesToTheNearestQuantumTiesToEven) {
    struct Case {
        double value;
        std::int64_t hi;
        std::uint64_t lo;
    };
    const double q = std::ldexp(1.0, -64); // the default quantum
    const Case cases[] = {
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {1.0, 1, 0},
        {-1.0, -1, 0},
        {0.5, 0, 1ull << 63},
        {-0.5, -1, 1ull << 63},
        {q, 0, 1},
        {-q, -1, kLoMax},
        {q / 2, 0, 0},                       // half a quantum: tie, down to even 0
        {3 * q / 2, 0, 2},                   // 1.5 quanta: tie, up to even 2
        {5 * q / 2, 0, 2},                   // 2.5 quanta: tie, down to even 2
        {-3 * q / 2, -1, kLoMax - 1},        // -1.5 quanta -> -2
        {q / 2 + std::ldexp(1.0, -100), 0, 1}, // just above half a quantum
        {q / 2 - std::ldexp(1.0, -110), 0, 0}, // just below
        {2251799813685248.5, 2251799813685248, 1ull << 63}, // 2^51 + 0.5
        {1e18, 1000000000000000000, 0},
        {9223372036854774784.0, 9223372036854774784, 0}, // largest double below 2^63 fits
        {-9223372036854775808.0, kHiMin, 0},              // -2^63 is the most negative sum
        {9223372036854775808.0, kHiMax, kLoMax},          // 2^63 does not fit: saturates
        {1e19, kHiMax, kLoMax},
        {-1e19, kHiMin, 0},
        {DBL_MAX, kHiMax, kLoMax},
        {kInf, kHiMax, kLoMax},
        {-kInf, kHiMin, 0},
        {kNaN, kHiMax, kLoMax},
        {-kNaN, kHiMax, kLoMax},
        {DBL_MIN, 0, 0},
        {std::numeric_limits<double>::denorm_min(), 0, 0},
    };
    for (const Case& c : cases) {
        Accumulator set, added;
        set.fromDouble(c.value);
        added.accumulate(c.value);
        EXPECT_EQ(set.rawHigh(), c.hi) << c.value;
        EXPECT_EQ(set.rawLow(), c.lo) << c.value;
        EXPECT_EQ(added, set) << c.value;
    }
}

TEST(Accumulator, ToDoubleRoundsTheSumToNearestTiesToEven) {
    struct Case {
        std::int64_t hi;
        std::uint64_t lo;
        double expected;
    };
    const Case cases[] = {
        {0, 0, 0.0},
        {0, 1, std::ldexp(1.0, -64)},
        {-1, kLoMax, -std::ldexp(1.0, -64)},
        {0, (1ull << 53) + 1, std::ldexp(1.0, -11)},                     // tie, down to even
        {0, (1ull << 53) + 3, std::ldexp(double((1ull << 53) + 4), -64)}, // tie, up to even
        {1, 1ull << 11, 1.0},                                             // tie across the words
        {1, (1ull << 11) + 1, 1.0 + DBL_EPSILON},                         // just above the tie
        {1, 3ull << 11, 1.0 + 2 * DBL_EPSILON},                           // tie, up to even
        {kHiMax, kLoMax, 9223372036854775808.0},
        {kHiMin, 0, -9223372036854775808.0},
    };
    for (const Case& c : cases) {
        Accumulator a;
        a.setRaw(c.hi, c.lo);
        EXPECT_EQ(a.rawHigh(), c.hi);
        EXPECT_EQ(a.rawLow(), c.lo);
        EXPECT_EQ(a.toDouble(), c.expected) << c.hi << ":" << c.lo;
    }

    // Random sums against the compiler's own 128-bit conversion.
    std::mt19937_64 gen(7);
    for (int i = 0; i < 20000; ++i) {
        const auto hi = static_cast<std::int64_t>(gen()) >> (gen() % 64);
        const std::uint64_t lo = gen();
        Accumulator a;
        a.setRaw(hi, lo);
        const Int128 v = (static_cast<Int128>(hi) << 64) | lo;
        ASSERT_EQ(a.toDouble(), std::ldexp(static_cast<double>(v), -64)) << hi << ":" << lo;
    }
}

TEST(Accumulator, ToDoubleScalesExactlyAtEveryQuantum) {
    // Sums at the finest and coarsest quanta and between, whose scaled values reach from
    // 2^-1022 up to the largest finite doubles, against the compiler's 128-bit conversion.
    std::mt19937_64 gen(11);
    for (const double limit : {1e-300, 1e-20, 1.0, 1e20, 1e300, 1e307, DBL_MAX}) {
        Accumulator seeded;
        seeded.seed(limit);
        const int shift = seeded.shift();
        for (int i = 0; i < 2000; ++i) {
            const int width = static_cast<int>(gen() % 127);
            const Int128 magnitude = width == 0 ? Int128(1) : (static_cast<Int128>(gen()) << 64 | gen()) >> (127 - width);
            const Int128 v = (i % 2 == 0 ? magnitude : -magnitude) | (width == 0 ? 0 : 1);
            Accumulator a = seeded;
            a.setRaw(highOf(v), lowOf(v));
            ASSERT_EQ(a.toDouble(), std::ldexp(static_cast<double>(v), -shift)) << limit << " " << width;
        }
    }
}

TEST(Accumulator, ValuesOnTheQuantumSurviveTheRoundTrip) {
    std::mt19937_64 gen(11);
    std::vector<double> values = {1.5, -3.25, 12345 * std::ldexp(1.0, -64), 1e18, -(std::ldexp(1.0, 62) + 1024),
                                  123456789.125};
    for (int i = 0; i < 1000; ++i) {
        // n * 2^p with |n| < 2^53 and p >= -64 lies on the quantum; |value| stays below 2^62.
        const auto n = static_cast<std::int64_t>(gen() >> 11) - (std::int64_t(1) << 52);
        values.push_back(std::ldexp(double(n), int(gen() % 74) - 64));
    }
    for (double x : values) {
        Accumulator a;
        a.fromDouble(x);
        EXPECT_EQ(a.toDouble(), x);
    }
}

TEST(Accumulator, SumsOfTermsOnTheQuantumAreExact) {
    // Terms n * 2^p from 2^-64 up to about 1e9; their exact sum is the integer sum of n * 2^(p+64).
    std::mt19937_64 gen(3);
    std::vector<double> terms;
    Int128 exact = 0;
    for (int i = 0; i < 50000; ++i) {
        const auto n = static_cast<std::int64_t>(gen() % (1ull << 31)) - (std::int64_t(1) << 30);
        const int p = int(gen() % 65) - 64;
        terms.push_back(std::ldexp(double(n), p));
        exact += static_cast<Int128>(n) << (p + 64);
    }
    const Accumulator a = sumOf(terms);
    EXPECT_EQ(a.rawHigh(), highOf(exact));
    EXPECT_EQ(a.rawLow(), lowOf(exact));
}

TEST(Accumulator, SumsOfMixedMagnitudesDoNotDependOnOrderOrThreads) {
    const std::vector<double> terms = mixedTerms(100000, 5);
    Int128 exact = 0;
    for (double x : terms) exact += referenceUnits(x);

    const Accumulator forward = sumOf(terms);
    EXPECT_EQ(forward.rawHigh(), highOf(exact));
    EXPECT_EQ(forward.rawLow(), lowOf(exact));

    std::mt19937_64 gen(9);
    std::vector<double> shuffled = terms;
    for (int round = 0; round < 5; ++round) {
        std::shuffle(shuffled.begin(), shuffled.end(), gen);
        EXPECT_EQ(sumOf(shuffled), forward) << "shuffle " << round;
    }
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(sumOf(shuffled), forward);

    for (unsigned threads : {1u, 2u, 3u, 8u}) EXPECT_EQ(parallelSum(terms, threads), forward) << threads << " threads";

    // A plain double sum of the same terms does depend on the order: the test data can show it.
    double plainForward = 0, plainSorted = 0;
    for (double x : terms) plainForward += x;
    for (double x : shuffled) plainSorted += x;
    EXPECT_NE(plainForward, plainSorted);
}

// At every quantum a seed can choose, a term becomes the nearest number of units (ties to
// even, saturating beyond the range) and a one-term sum turns back into that number of units as
// a double: checked against the floating-point unit's own rounding of the scaled term, over
// magnitudes from far below one unit to beyond the range, exact ties included.
TEST(Accumulator, EveryQuantumRoundsTermsToTheNearestUnit) {
    constexpr double kTop = 170141183460469231731687303715884105728.0;  // 2^127
    std::mt19937_64 gen(13);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    for (const double limit : {0.0, 1e-280, 1e-20, 1e-6, 1.0, 1000.0, 1e20, 1e260}) {
        Accumulator probe;
        probe.seed(limit);
        const int shift = probe.shift();
        SCOPED_TRACE(shift);
        for (int p = -70; p <= 130; ++p) {
            for (int i = 0; i < 24; ++i) {
                const double sign = (i & 1) != 0 ? -1.0 : 1.0;
                // Odd i below 2^53 units: an exact tie between two units.
                const double units = i % 4 == 3 && p >= 1 && p < 53
                                         ? double(gen() >> (64 - p)) + 0.5
                                         : std::ldexp(mantissa(gen), p);
                const double x = sign * std::ldexp(units, -shift);
                const double rounded = std::nearbyint(std::ldexp(x, shift));
                const Int128 expected = rounded >= kTop ? ~(Int128(1) << 127)
                                        : rounded < -kTop ? Int128(1) << 127
                                                          : static_cast<Int128>(rounded);
                Accumulator a;
                a.seed(limit);
                a.accumulate(x);
                ASSERT_EQ(a.rawHigh(), highOf(expected)) << x;
                ASSERT_EQ(a.rawLow(), lowOf(expected)) << x;
                if (std::fabs(rounded) < kTop) {
                    ASSERT_EQ(a.toDouble(), std::ldexp(rounded, -shift)) << x;
                }
            }
        }
    }
}

TEST(Accumulator, SumsSaturateInsteadOfWrapping) {
    const double big = std::ldexp(1.0, 62);
    Accumulator up;
    for (int i = 0; i < 3; ++i) up.accumulate(big);
    EXPECT_EQ(up.rawHigh(), kHiMax);
    EXPECT_EQ(up.rawLow(), kLoMax);

    Accumulator down;
    for (int i = 0; i < 3; ++i) down.accumulate(-big);
    EXPECT_EQ(down.rawHigh(), kHiMin);
    EXPECT_EQ(down.rawLow(), 0u);

    Accumulator combined;
    combined.fromDouble(big);
    combined.accumulate(up);
    EXPECT_EQ(combined.rawHigh(), kHiMax);
    EXPECT_EQ(combined.rawLow(), kLoMax);

    // Opposite signs never overflow: the largest sums cancel to -1 quantum exactly.
    up.accumulate(down);
    EXPECT_EQ(up.toDouble(), -std::ldexp(1.0, -64));
}

// Terms of a few units, which convert within 64 bits, and whole terms of 2^63 units and more,
// added to sums at the edges of the words and of the range: the carry and borrow between the
// words and the saturation must be those of 128-bit arithmetic.
TEST(Accumulator, TermsCarryBetweenTheWordsAndSaturateAtTheRange) {
    const double unit = std::ldexp(1.0, -64);  // one quantum at the default
    struct Case {
        const char* what;
        std::int64_t startHigh;
        std::uint64_t startLow;
        double term;
        std::int64_t high;  // expected, worked out by hand
        std::uint64_t low;
    };
    const Case cases[] = {
        {"a carry into the high word", 0, kLoMax, 1.0 * unit, 1, 0},
        {"a borrow from the high word", 1, 0, -1.0 * unit, 0, kLoMax},
        {"zero minus one quantum", 0, 0, -1.0 * unit, -1, kLoMax},
        {"minus one quantum plus two", -1, kLoMax, 2.0 * unit, 0, 1},
        {"up to the largest sum", kHiMax, kLoMax - 5, 5.0 * unit, kHiMax, kLoMax},
        {"past the largest sum", kHiMax, kLoMax - 5, 9.0 * unit, kHiMax, kLoMax},
        {"down from the largest sum", kHiMax, kLoMax, -7.0 * unit, kHiMax, kLoMax - 7},
        {"down to the smallest sum", kHiMin, 4, -4.0 * unit, kHiMin, 0},
        {"past the smallest sum", kHiMin, 4, -6.0 * unit, kHiMin, 0},
        {"up from the smallest sum", kHiMin, 0, 3.0 * unit, kHiMin, 3},
        {"a term of 2^62 quanta past the largest", kHiMax, kLoMax - (std::uint64_t(1) << 61), std::ldexp(1.0, -2), kHiMax,
         kLoMax},
        {"a term of -2^62 quanta with a borrow", 5, 0, -std::ldexp(1.0, -2), 4, kLoMax - (std::uint64_t(1) << 62) + 1},
        {"a term of 2^63 quanta", 0, 0, 0.5, 0, std::uint64_t(1) << 63},
        {"a term of -2^63 quanta", 0, 0, -0.5, -1, std::uint64_t(1) << 63},
        {"a term of 3 * 2^63 quanta with a carry", 0, std::uint64_t(1) << 63, 1.5, 2, 0},
        {"a term of -2^64 quanta", 3, 7, -1.0, 2, 7},
        {"a term of 2^100 + 2^48 quanta", 0, 1, std::ldexp(1.0, 36) + std::ldexp(1.0, -16), std::int64_t(1) << 36,
         (std::uint64_t(1) << 48) + 1},
        {"a term of 2^126 quanta past the largest", std::int64_t(1) << 62, 0, std::ldexp(1.0, 62), kHiMax, kLoMax},
        {"a term of -2^126 quanta past the smallest", -(std::int64_t(1) << 62) - 1, 0, -std::ldexp(1.0, 62), kHiMin, 0},
        {"a term of -2^126 quanta down to the smallest", -(std::int64_t(1) << 62), 0, -std::ldexp(1.0, 62), kHiMin, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Accumulator a;
        a.setRaw(c.startHigh, c.startLow);
        a.accumulate(c.term);
        EXPECT_EQ(a.rawHigh(), c.high);
        EXPECT_EQ(a.rawLow(), c.low);
    }
}

TEST(Accumulator, SeedingChoosesTheQuantumFromTheLimit) {
    struct Case {
        double limit;
        int shift; // 126 - ceil(log2(limit)), worked out by hand
    };
    const Case cases[] = {
        {1000.0, 116}, {1024.0, 116}, {1025.0, 115}, {1.0, 126}, {0.75, 126}, {0.5, 127},
        {1e20, 59},          // log2(1e20) = 66.4
        {1e300, -871},       // log2(1e300) = 996.6
        {1e-300, 1022},      // 1122 bounded to the finest quantum
        {DBL_MAX, -896},     // -898 bounded to the coarsest
        {0.0, 64}, {-5.0, 64}, {kInf, 64}, {kNaN, 64},
    };
    for (const Case& c : cases) {
        Accumulator a;
        a.accumulate(3.0);
        a.seed(c.limit);
        EXPECT_EQ(a.shift(), c.shift) << c.limit;
        EXPECT_EQ(a.toDouble(), 0.0) << c.limit;
        if (c.shift > -896 && c.shift < 1022 && c.shift != 64) {
            // +-limit fits with room to spare.
            for (double v : {c.limit, -c.limit, 1.5 * c.limit, -1.5 * c.limit}) {
                Accumulator b = a;
                b.accumulate(v);
                EXPECT_EQ(b.toDouble(), v) << c.limit;
            }
        }
    }
    Accumulator a;
    a.seed(1000.0);
    a.reset();
    EXPECT_EQ(a.shift(), 64);
}

TEST(Accumulator, SeededAccumulatorsHoldTinyValuesFinely) {
    Accumulator seeded, plain;
    seeded.seed(1000.0); // quantum 2^-116

    // Flow rates of 1e-9 and below: their lowest bits lie under 2^-64 but above 2^-116.
    for (double x : {1e-9, -3.3e-15, 7.77e-19}) {
        seeded.fromDouble(x);
        plain.fromDouble(x);
        EXPECT_EQ(seeded.toDouble(), x);
        EXPECT_NE(plain.toDouble(), x);
        EXPECT_LE(std::fabs(plain.toDouble() - x), std::ldexp(1.0, -65));
    }
    // Below the default quantum altogether.
    const double tiny = 1.234567e-25;
    seeded.fromDouble(tiny);
    plain.fromDouble(tiny);
    EXPECT_LE(std::fabs(seeded.toDouble() - tiny), std::ldexp(1.0, -117));
    EXPECT_EQ(plain.toDouble(), 0.0);

    // A million rates of 1e-9: seeded, every term is exact, so the sum is the exact product
    // 1e6 * 1e-9, which one correctly rounded multiplication also gives.  At the default
    // quantum every term carries the same rounding, a million times over.
    Accumulator seededSum, plainSum;
    seededSum.seed(1000.0);
    for (int i = 0; i < 1000000; ++i) {
        seededSum.accumulate(1e-9);
        plainSum.accumulate(1e-9);
    }
    EXPECT_EQ(seededSum.toDouble(), 1e6 * 1e-9);
    EXPECT_EQ(plainSum.toDouble(), std::ldexp(static_cast<double>(1000000 * referenceUnits(1e-9)), -64));
    EXPECT_GT(std::fabs(plainSum.toDouble() - 1e-3), 1e3 * std::fabs(seededSum.toDouble() - 1e-3));
}

TEST(Accumulator, SeedFromConfigurationOnlyInIntegerMode) {
    const Accumulator::Config saved = Accumulator::config_;
    Accumulator::config_.limits[Accumulator::Config::FlowRate] = 1025.0;
    Accumulator::config_.limits[Accumulator::Config::Moment] = 1e20;

    struct Case {
        Accumulator::Config::AccumulationMode mode;
        Accumulator::Config::Limit limit;
        int shift;
    };
    const Case cases[] = {
        {Accumulator::Config::Integer, Accumulator::Config::FlowRate, 115},
        {Accumulator::Config::Integer, Accumulator::Config::Moment, 59},
        {Accumulator::Config::Normal, Accumulator::Config::FlowRate, 64},
        {Accumulator::Config::Deterministic, Accumulator::Config::Moment, 64},
    };
    for (const Case& c : cases) {
        Accumulator::config_.mode = c.mode;
        Accumulator a;
        a.seed(1.0);
        a.accumulate(0.25);
        a.seedFromConfig(c.limit);
        EXPECT_EQ(a.shift(), c.shift);
        EXPECT_EQ(a.toDouble(), 0.0);
    }
    Accumulator::config_ = saved;
}

TEST(Accumulator, ConfigurationsAreEqualWhenModeAndEveryLimitAre) {
    const Accumulator::Config base;
    Accumulator::Config otherMode, otherLimit, same;
    otherMode.mode = Accumulator::Config::Integer;
    otherLimit.limits[Accumulator::Config::Moment] = 2e20;
    EXPECT_TRUE(base == same);
    EXPECT_FALSE(base == otherMode);
    EXPECT_FALSE(base == otherLimit);
    EXPECT_TRUE(base != otherLimit);
}

TEST(Accumulator, AccumulatorsOfDifferentQuantaCombineThroughTheirDoubleValue) {
    const double q = std::ldexp(1.0, -64);
    Accumulator fine, coarse;
    fine.seed(1.0);    // quantum 2^-126
    coarse.seed(1e20); // quantum 2^-59
    fine.accumulate(0.75);
    fine.accumulate(std::ldexp(1.0, -120));
    coarse.accumulate(1.5);

    Accumulator plain;
    plain.accumulate(q);
    plain.accumulate(fine);   // 0.75 + 2^-120: the 2^-120 is lost at 2^-64
    plain.accumulate(coarse); // 1.5, exact
    EXPECT_EQ(plain.rawHigh(), 2);
    EXPECT_EQ(plain.rawLow(), (1ull << 62) + 1);
}

// A run adds the very bits that accumulate() of each term gives, at every quantum, starting
// from any sum, with terms of any size; where an addition would saturate it declines and
// leaves the target alone.
TEST(Accumulator, RunsAddWhatEveryTermAddsOrDecline) {
    struct Case {
        const char* what;
        double seedLimit;  // 0: the default quantum
        double start;
        std::vector<double> terms;
        bool taken;
    };
    const double big = std::ldexp(1.0, 62);  // 2^126 units at the default quantum
    const std::vector<Case> cases = {
        {"mixed terms", 0.0, 0.0, mixedTerms(200, 11), true},
        {"mixed terms on a large start", 0.0, -3.5e15, mixedTerms(200, 12), true},
        {"ties and tiny terms", 0.0, 0.25,
         {std::ldexp(1.0, -65), std::ldexp(3.0, -65), -std::ldexp(5.0, -65), 1e-30, -0.0, DBL_TRUE_MIN}, true},
        {"a coarse quantum", 1e30, 7.0, {0.1, 1e9, -3.3e11, 2.5e-3}, true},
        {"a fine quantum", 1e-6, 0.0, {1e-7, -3e-9, 4.4e-12}, true},
        {"a sum near the bound that comes back", 0.0, big, {big * 0.9, -big, -big}, true},
        {"a sum that saturates", 0.0, big, {big, big, -big}, false},
        {"an infinite term", 0.0, 0.0, {1e-3, kInf}, false},
        {"a NaN term alone, which saturates at once", 0.0, 0.0, {kNaN}, true},
        {"a NaN term after another", 0.0, 0.0, {1e-3, kNaN}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Accumulator one, target;
        if (c.seedLimit > 0.0) {
            one.seed(c.seedLimit);
            target.seed(c.seedLimit);
        }
        one.fromDouble(c.start);
        target.fromDouble(c.start);
        for (double x : c.terms) one.accumulate(x);
        Accumulator::Run run(target);
        EXPECT_TRUE(run.empty());
        for (double x : c.terms) run.add(x);
        EXPECT_FALSE(run.empty());
        const Accumulator before = target;
        ASSERT_EQ(run.addTo(target), c.taken);
        EXPECT_TRUE(c.taken ? target == one : target == before);
    }

    // A target of another quantum is declined.
    Accumulator coarse;
    coarse.seed(1e9);
    Accumulator::Run run{Accumulator()};
    run.add(1.0);
    EXPECT_FALSE(run.addTo(coarse));
    EXPECT_EQ(coarse.toDouble(), 0.0);
}


// Sums beyond 64 bits at the finest, the default and the coarsest quanta: exact ties between
// two doubles at every width of the sum, one unit either side of them, and the extremes,
// in both signs, against the compiler's own 128-bit conversion.
TEST(Accumulator, WideSumsRoundTiesToEvenAtEveryWidth) {
    std::mt19937_64 gen(17);
    for (const double limit : {1e-300, 0.0, DBL_MAX}) {
        Accumulator seeded;
        seeded.seed(limit);
        const int shift = seeded.shift();
        SCOPED_TRACE(shift);
        for (int width = 64; width <= 127; ++width) {
            // 53 kept bits with the lowest of them 0 or 1 (ties go down or up to even), and the
            // halfway bit below them.
            const std::uint64_t kept = (gen() >> 11) | (std::uint64_t(1) << 52);
            for (const std::uint64_t lowest : {0u, 1u}) {
                const Int128 tie = static_cast<Int128>(((kept & ~std::uint64_t(1)) | lowest) * 2 + 1) << (width - 54);
                for (const Int128 offset : {Int128(-1), Int128(0), Int128(1)}) {
                    for (const int sign : {1, -1}) {
                        const Int128 v = sign * (tie + offset);
                        Accumulator a = seeded;
                        a.setRaw(highOf(v), lowOf(v));
                        ASSERT_EQ(a.toDouble(), std::ldexp(static_cast<double>(v), -shift))
                            << width << " " << lowest << " " << static_cast<int>(offset) << " " << sign;
                    }
                }
            }
        }
        for (const Int128 v : {~(Int128(1) << 127), Int128(1) << 127, Int128(1) << 63, -(Int128(1) << 63),
                               (Int128(1) << 64) - 1, -(Int128(1) << 64) + 1}) {
            Accumulator a = seeded;
            a.setRaw(highOf(v), lowOf(v));
            EXPECT_EQ(a.toDouble(), std::ldexp(static_cast<double>(v), -shift)) << highOf(v) << ":" << lowOf(v);
        }
    }
}

// Terms of 2^62 up to 2^128 units in both signs, added to random sums and to sums at the edges
// of the range, at the finest, the default and the coarsest quanta: each is exactly its scaled
// value (an integer from 2^63 units on), and the sum is the 128-bit one, saturated at the
// extreme of the term's sign.
TEST(Accumulator, WholeTermsAddExactlyAndSaturate) {
    constexpr double kTop = 170141183460469231731687303715884105728.0;  // 2^127
    const Int128 kMax = ~(Int128(1) << 127);
    const Int128 kMin = Int128(1) << 127;
    std::mt19937_64 gen(19);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    for (const double limit : {1e-300, 0.0, DBL_MAX}) {
        Accumulator seeded;
        seeded.seed(limit);
        const int shift = seeded.shift();
        SCOPED_TRACE(shift);
        for (int p = 62; p <= 127; ++p) {
            for (int i = 0; i < 40; ++i) {
                const double units = i % 5 == 0 ? std::ldexp(1.0, p) : std::ldexp(mantissa(gen), p);
                const double scaled = (i & 1) != 0 ? -units : units;
                const double x = std::ldexp(scaled, -shift);
                const Int128 term = std::fabs(scaled) >= kTop ? (scaled < 0 ? kMin : kMax)
                                                             : static_cast<Int128>(std::nearbyint(scaled));
                // The start that the term takes to its extreme exactly, and one unit beyond.
                const Int128 edge = term >= 0 ? kMax - term : kMin - term;
                const Int128 random = (static_cast<Int128>(static_cast<std::int64_t>(gen())) << 64 | gen()) >> (gen() % 64);
                const Int128 starts[] = {0, random, kMax, kMin, edge, term >= 0 ? edge + 1 : edge - 1};
                for (const Int128 start : starts) {
                    Int128 expected;
                    if (__builtin_add_overflow(start, term, &expected)) expected = term < 0 ? kMin : kMax;
                    Accumulator a = seeded;
                    a.setRaw(highOf(start), lowOf(start));
                    a.accumulate(x);
                    ASSERT_EQ(a.rawHigh(), highOf(expected)) << x << " " << highOf(start) << ":" << lowOf(start);
                    ASSERT_EQ(a.rawLow(), lowOf(expected)) << x << " " << highOf(start) << ":" << lowOf(start);
                }
            }
        }
    }
}

}  // namespace accumulator_test
