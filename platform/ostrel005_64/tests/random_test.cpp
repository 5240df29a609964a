#include "ostrel005_64/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace random_test {

using kavoro::Random;

struct Moments {
    double mean = 0.0;
    double deviation = 0.0;
};

Moments momentsOf(const std::vector<double>& x) {
    double sum = 0.0;
    for (double v : x) sum += v;
    Moments m;
    m.mean = sum / x.size();
    double sq = 0.0;
    for (double v : x) sq += (v - m.mean) * (v - m.mean);
    m.deviation = std::sqrt(sq / (x.size() - 1));
    return m;
}

template <typename Draw>
std::vector<double> draws(int n, Draw draw) {
    std::vector<double> x(n);
    for (double& v : x) v = draw();
    return x;
}

TEST(Random, SeedFixesTheSequenceAndIsReported) {
    Random::Seed(1234);
    EXPECT_EQ(Random::GetInfo(), 1234);
    const std::vector<double> a = draws(50, [] { return Random::Uniform() + Random::Gauss(); });
    Random::Seed(1234);
    const std::vector<double> b = draws(50, [] { return Random::Uniform() + Random::Gauss(); });
    EXPECT_EQ(a, b);
    Random::Seed(-1234);
    EXPECT_EQ(Random::GetInfo(), -1234);
    const std::vector<double> c = draws(50, [] { return Random::Uniform() + Random::Gauss(); });
    EXPECT_NE(a, c);
}

TEST(Random, SeedDropsAPendingNormalVariate) {
    Random::Seed(7);
    const double first = Random::Gauss(); // leaves the pair's second value pending
    Random::Seed(7);
    EXPECT_EQ(Random::Gauss(), first);
}

TEST(Random, UniformIsTheTop53BitsOfTheStandardMersenneTwister) {
    // The engine's output is fixed by the C++ standard, so this pins the sequence for
    // every library version.
    Random::Seed(42);
    std::mt19937_64 reference(42);
    for (int i = 0; i < 1000; ++i) {
        const double expected = static_cast<double>(reference() >> 11) / 9007199254740992.0;
        ASSERT_EQ(Random::Uniform(), expected) << i;
    }
}

TEST(Random, UniformStaysInTheHalfOpenUnitInterval) {
    Random::Seed(3);
    const std::vector<double> x = draws(200000, Random::Uniform);
    EXPECT_GE(*std::min_element(x.begin(), x.end()), 0.0);
    EXPECT_LT(*std::max_element(x.begin(), x.end()), 1.0);
    // Mean 1/2 and deviation 1/sqrt(12); the standard error of the mean over n = 2e5 is
    // 0.29/447 = 6.5e-4, so 0.004 is over six standard errors.
    const Moments m = momentsOf(x);
    EXPECT_NEAR(m.mean, 0.5, 0.004);
    EXPECT_NEAR(m.deviation, 1.0 / std::sqrt(12.0), 0.004);
}

TEST(Random, GaussHasZeroMeanAndUnitDeviation) {
    Random::Seed(11);
    const Moments m = momentsOf(draws(200000, Random::Gauss));
    // n = 2e5: the standard error of the mean is 1/447 = 2.2e-3 and that of the sample
    // deviation 1/sqrt(2n) = 1.6e-3; the tolerances are over four of them.
    EXPECT_NEAR(m.mean, 0.0, 0.01);
    EXPECT_NEAR(m.deviation, 1.0, 0.007);
}

TEST(Random, LogNormalHasTheRequestedMeanAndDeviation) {
    Random::Seed(5);
    const std::vector<double> x = draws(200000, [] { return Random::LogNormal(2.0, 0.5); });
    EXPECT_GT(*std::min_element(x.begin(), x.end()), 0.0);
    const Moments m = momentsOf(x);
    // Standard error of the mean 0.5/447 = 1.1e-3.  For the deviation, with the
    // underlying sigma^2 = ln(1.0625) the excess kurtosis is about 1.06, so the standard
    // error of the sample deviation is 0.5 * sqrt((2 + 1.06) / n) / 2 = 4.9e-4.
    // Both tolerances are over five standard errors.
    EXPECT_NEAR(m.mean, 2.0, 0.006);
    EXPECT_NEAR(m.deviation, 0.5, 0.003);
}

TEST(Random, LogNormalDegenerateArguments) {
    EXPECT_EQ(Random::LogNormal(3.5, 0.0), 3.5);
    EXPECT_EQ(Random::LogNormal(0.0, 1.0), 0.0);
    EXPECT_EQ(Random::LogNormal(-2.0, 1.0), 0.0);
}

TEST(Random, ConcurrentDrawsShareOneSequence) {
    constexpr int threads = 8;
    constexpr int perThread = 20000;
    for (auto draw : {&Random::Uniform, &Random::Gauss}) {
        Random::Seed(99);
        std::vector<double> serial = draws(threads * perThread, draw);

        Random::Seed(99);
        std::vector<std::vector<double>> parts(threads);
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&parts, t, draw] { parts[t] = draws(perThread, draw); });
        for (std::thread& th : pool) th.join();

        std::vector<double> parallel;
        for (const auto& p : parts) parallel.insert(parallel.end(), p.begin(), p.end());
        std::sort(serial.begin(), serial.end());
        std::sort(parallel.begin(), parallel.end());
        EXPECT_EQ(serial, parallel);
    }
}

TEST(Random, UniformAtDependsOnlyOnItsArguments) {
    constexpr int keys = 2000;
    constexpr int counters = 4;
    std::vector<double> forward(keys * counters);
    for (int k = 0; k < keys; ++k)
        for (int c = 0; c < counters; ++c) forward[k * counters + c] = Random::UniformAt(k, c, 17);

    // The same draws from several threads in reverse order, with the shared generator in use.
    std::vector<double> threaded(keys * counters);
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t)
        pool.emplace_back([&threaded, t] {
            for (int k = keys - 1 - t; k >= 0; k -= 4)
                for (int c = counters - 1; c >= 0; --c) {
                    Random::Uniform();
                    threaded[k * counters + c] = Random::UniformAt(k, c, 17);
                }
        });
    for (std::thread& th : pool) th.join();
    EXPECT_EQ(forward, threaded);

    EXPECT_NE(Random::UniformAt(5, 0, 17), Random::UniformAt(5, 0, 18));
    EXPECT_NE(Random::UniformAt(5, 0, 17), Random::UniformAt(6, 0, 17));
    EXPECT_NE(Random::UniformAt(5, 0, 17), Random::UniformAt(5, 1, 17));
}

TEST(Random, UniformAtIsUniformOverConsecutiveKeys) {
    std::vector<double> x(200000);
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = Random::UniformAt(k, 0, 1);
    EXPECT_GE(*std::min_element(x.begin(), x.end()), 0.0);
    EXPECT_LT(*std::max_element(x.begin(), x.end()), 1.0);
    const Moments m = momentsOf(x);
    EXPECT_NEAR(m.mean, 0.5, 0.004); // six standard errors, as for Uniform
    EXPECT_NEAR(m.deviation, 1.0 / std::sqrt(12.0), 0.004);
    // Neighbouring keys must not be correlated: lag-one correlation ~ N(0, 1/n).
    double c = 0.0;
    for (std::size_t k = 1; k < x.size(); ++k) c += (x[k] - m.mean) * (x[k - 1] - m.mean);
    c /= (x.size() - 1) * m.deviation * m.deviation;
    EXPECT_LT(std::abs(c), 0.012); // over five standard errors of 1/447
}

}  // namespace random_test
