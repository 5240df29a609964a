// The library's random numbers against the generator's recurrence worked by hand.
#include "core/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kavoro3d::Random;

std::vector<double> draws(Random& random, int n) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(random.uniform());
    return out;
}

// One step of the recurrence, with integer division truncating toward zero:
//   s1 = 171 (s1 mod 177) - 2 (s1 div 177)    (+30269 when negative)
//   s2 = 172 (s2 mod 176) - 35 (s2 div 176)   (+30307 when negative)
//   s3 = 170 (s3 mod 178) - 63 (s3 div 178)   (+30323 when negative)
//   u  = frac(s1/30269 + s2/30307 + s3/30323)
//
// Default start (s1, s2, s3) = (1, 10000, 3000):
//   step 1: s1 = 171*1 - 0 = 171
//           s2: 10000 = 56*176 + 144 -> 172*144 - 35*56 = 24768 - 1960 = 22808
//           s3: 3000 = 16*178 + 152  -> 170*152 - 63*16 = 25840 - 1008 = 24832
//           u = 0.0056493442 + 0.7525654139 + 0.8189163341 = 0.5771310923
//   step 2: s1 = 171*171 = 29241
//           s2: 22808 = 129*176 + 104 -> 17888 - 4515 = 13373
//           s3: 24832 = 139*178 + 90  -> 15300 - 8757 = 6543
//           u = 0.9660378605 + 0.4412511961 + 0.2157768031 - 1 = 0.6230658597
//   step 3: (5826, 27131, 20682), u = 0.7697364013
// Seed 12345 replaces s2 only:
//   step 1: s2: 12345 = 70*176 + 25 -> 4300 - 2450 = 1850; s1, s3 as above
//           u = 0.0056493442 + 0.0610420035 + 0.8189163341 = 0.8856076818
//   step 2: s2: 1850 = 10*176 + 90 -> 15480 - 350 = 15130; u = 0.6810392652
// Seed -5 (truncation toward zero: -5 mod 176 = -5, -5 div 176 = 0):
//   step 1: s2 = 172*(-5) - 0 = -860 -> -860 + 30307 = 29447
//           u = 0.0056493442 + 0.9716237173 + 0.8189163341 - 1 = 0.7961893956
TEST(Random, FollowsTheRecurrenceWorkedByHand) {
    struct Case {
        const char* what;
        bool seed;
        qint32 value;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"fresh", false, 0, {0.5771310923, 0.6230658597, 0.7697364013}},
        {"seed 0 is the default", true, 0, {0.5771310923, 0.6230658597, 0.7697364013}},
        {"seed 10000 is the default", true, 10000, {0.5771310923, 0.6230658597, 0.7697364013}},
        {"seed 12345", true, 12345, {0.8856076818, 0.6810392652}},
        {"seed -5", true, -5, {0.7961893956}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Random random;
        if (c.seed) {
            random.uniform(); // a seed restarts whatever ran before
            random.setSeed(c.value);
        }
        const std::vector<double> got = draws(random, int(c.expected.size()));
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 5e-11) << "draw " << i;
    }
}

// The polar method on the first two default uniforms:
//   a = 2*0.5771310923 - 1 = 0.1542621846, b = 2*0.6230658597 - 1 = 0.2461317194
//   s = a^2 + b^2 = 0.0843776449 (inside the unit circle: accepted)
//   f = sqrt(-2 ln s / s) = 7.6553544103
//   first gauss = b f = 1.8842255436, second = a f = 1.1809316949 (no further uniform drawn)
TEST(Random, GaussGivesBothDeviatesOfOnePair) {
    Random random;
    EXPECT_NEAR(random.gauss(), 1.8842255436, 1e-9);
    EXPECT_NEAR(random.gauss(), 1.1809316949, 1e-9);
    // The pair used exactly two uniforms: the next is the third of the default sequence.
    EXPECT_NEAR(random.uniform(), 0.7697364013, 5e-11);
}

// A pair outside the unit circle is drawn again.  Seed 3 (s1 and s3 as in the default sequence):
//   u1: s2 = 172*3 = 516;                       u1 = 0.0056493442 + 0.0170257696 + 0.8189163341 = 0.8415914480
//   u2: 516 = 2*176 + 164 -> 28208 - 70 = 28138; u2 = 0.9660378605 + 0.9284323754 + 0.2157768031 - 2 = 0.1102470390
//   a = 0.6831828960, b = -0.7795059220: s = 1.0743683519 >= 1, rejected
//   u3: 28138 = 159*176 + 154 -> 26488 - 5565 = 20923; u3 = 0.5648992349
//   u4: 20923 = 118*176 + 155 -> 26660 - 4130 = 22530; u4 = 0.6060812113
//   a = 0.1297984698, b = 0.2121624226: s = 0.0618605363, f = 9.4853822838
//   first gauss = b f = 2.0124416837, second = a f = 1.2311881066
TEST(Random, GaussDrawsAgainOutsideTheUnitCircle) {
    Random random;
    random.setSeed(3);
    EXPECT_NEAR(random.gauss(), 2.0124416837, 1e-9);
    EXPECT_NEAR(random.gauss(), 1.2311881066, 1e-9);
}

TEST(Random, SeedDropsTheWaitingDeviateAndCopiesCarryItOn) {
    Random random;
    const double first = random.gauss();
    Random copy(random);
    const double spare = random.gauss();
    EXPECT_EQ(copy.gauss(), spare);
    EXPECT_EQ(copy.uniform(), random.uniform());
    EXPECT_EQ(&Random::instance(), &random); // the copy did not take over

    random.setSeed(0);
    random.gauss();
    random.setSeed(0);
    EXPECT_EQ(random.gauss(), first); // not the spare of the previous pair
}

} // namespace
