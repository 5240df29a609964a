// Draws of a property distribution: the fixed value without spread (no random number taken),
// the sample statistics of "Uniform", "Gauss" and "Log-Normal" against theory, reproducible
// draws for a seed, the transformed mean and the lower limit.

#include "facade/distribution.h"
#include "lattice/inputconversion.h"
#include "ostrel005_64/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace distribution_test {

using namespace voduzavavedur;

constexpr int kDraws = 200000;

struct Moments {
    double mean = 0.0;
    double sd = 0.0;
};

Moments momentsOf(const std::vector<double>& x) {
    double sum = 0.0;
    for (double v : x) sum += v;
    const double mean = sum / static_cast<double>(x.size());
    double squares = 0.0;
    for (double v : x) squares += (v - mean) * (v - mean);
    return {mean, std::sqrt(squares / static_cast<double>(x.size() - 1))};
}

std::vector<double> draw(const Distribution& d, int n) {
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x) v = d.ranValue();
    return x;
}

double standardNormalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

TEST(DistributionDraw, WithoutSpreadTheValueAndNoRandomNumberTaken) {
    Distribution reset(3.0, 2.0, "Gauss");
    reset.reset();
    const struct {
        const char* name;
        Distribution d;
        double expected;
    } cases[] = {
        {"deviation 0", Distribution(5.0, 0.0, "Gauss"), 5.0},
        {"negative deviation", Distribution(5.0, -1.0, "Uniform"), 5.0},
        {"deviation not a number", Distribution(5.0, std::nan(""), "Gauss"), 5.0},
        {"unknown name", Distribution(5.0, 1.0, "Normal"), 5.0},
        {"empty name", Distribution(5.0, 1.0, ""), 5.0},
        {"after reset", reset, 0.0},
    };
    Distribution::setSeed(77);
    const double firstUniform = kavoro::Random::Uniform();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Distribution::setSeed(77);
        EXPECT_EQ(c.d.ranValue(), c.expected);
        EXPECT_EQ(c.d.ranValue([](const double& v) { return v * 10.0; }), c.expected * 10.0);
        EXPECT_EQ(c.d.ranValueMin(0.1), c.expected);
        // The generator is where the seed left it.
        EXPECT_EQ(kavoro::Random::Uniform(), firstUniform);
    }
}

TEST(DistributionDraw, SampleStatisticsMatchTheory) {
    // Tolerances are 5 standard errors: the mean's is s/sqrt(N); the sample deviation's is
    // s sqrt((kurtosis - 1) / (4N)), with kurtosis 1.8 for the uniform and 3 for the normal law.
    const double v = 10.0;
    const double s = 2.0;
    const double n = kDraws;
    // Log-normal with mean v and deviation s: sigma² = ln(1 + (s/v)²), and its kurtosis
    // e^{4σ²} + 2e^{3σ²} + 3e^{2σ²} - 3.
    const double sigma2 = std::log(1.0 + (s / v) * (s / v));
    const double logNormalKurtosis = std::exp(4 * sigma2) + 2 * std::exp(3 * sigma2) + 3 * std::exp(2 * sigma2) - 3;
    const struct {
        const char* name;
        double kurtosis;
    } cases[] = {{"Uniform", 1.8}, {"uniform", 1.8}, {"Gauss", 3.0}, {"GAUSS", 3.0}, {"Log-Normal", logNormalKurtosis},
                 {"log-normal", logNormalKurtosis}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Distribution::setSeed(2024);
        const std::vector<double> x = draw(Distribution(v, s, c.name), kDraws);
        const Moments m = momentsOf(x);
        EXPECT_NEAR(m.mean, v, 5 * s / std::sqrt(n));
        EXPECT_NEAR(m.sd, s, 5 * s * std::sqrt((c.kurtosis - 1) / (4 * n)));

        const QString kind = QString::fromLatin1(c.name).toLower();
        if (kind == "uniform") {
            // Flat on [v - sqrt(3) s, v + sqrt(3) s]: a quarter of the draws in each quarter.
            const double lo = v - std::sqrt(3.0) * s;
            const double hi = v + std::sqrt(3.0) * s;
            int firstQuarter = 0;
            for (double d : x) {
                ASSERT_GE(d, lo);
                ASSERT_LE(d, hi);
                if (d < lo + (hi - lo) / 4) ++firstQuarter;
            }
            EXPECT_NEAR(firstQuarter / n, 0.25, 5 * std::sqrt(0.25 * 0.75 / n));
        } else if (kind == "gauss") {
            // 68.27 % within one deviation.
            int within = 0;
            for (double d : x) within += std::abs(d - v) < s ? 1 : 0;
            const double p = standardNormalCdf(1.0) - standardNormalCdf(-1.0);
            EXPECT_NEAR(within / n, p, 5 * std::sqrt(p * (1 - p) / n));
        } else {
            // Positive, and ln x normal with mean ln v - σ²/2 and variance σ².
            std::vector<double> logs;
            logs.reserve(x.size());
            for (double d : x) {
                ASSERT_GT(d, 0.0);
                logs.push_back(std::log(d));
            }
            const Moments lm = momentsOf(logs);
            EXPECT_NEAR(lm.mean, std::log(v) - sigma2 / 2, 5 * std::sqrt(sigma2 / n));
            EXPECT_NEAR(lm.sd, std::sqrt(sigma2), 5 * std::sqrt(sigma2 / (2 * n)));
        }
    }
}

TEST(DistributionDraw, SameSeedSameDraws) {
    const Distribution gauss(1.0, 0.5, "Gauss");
    const Distribution lower(1.0, 0.5, "gauss");
    const Distribution uniform(3.0, 1.0, "Uniform");
    auto sequence = [&](int seed) {
        Distribution::setSeed(seed);
        std::vector<double> x;
        for (int i = 0; i < 20; ++i) x.push_back(i % 2 ? gauss.ranValue() : uniform.ranValue());
        return x;
    };
    const std::vector<double> first = sequence(5);
    EXPECT_EQ(sequence(5), first);
    EXPECT_NE(sequence(6), first);

    // The name is matched without regard to case: the same draws.
    Distribution::setSeed(9);
    const std::vector<double> a = draw(gauss, 10);
    Distribution::setSeed(9);
    EXPECT_EQ(draw(lower, 10), a);
}

TEST(DistributionDraw, SeedReportsTheSeedGiven) {
    for (int seed : {0, 1, 12345, -7}) {
        Distribution::setSeed(seed);
        EXPECT_EQ(Distribution::Seed(), seed);
    }
}

TEST(DistributionDraw, TransformedMeanKeepsTheDeviation) {
    // fn = ln: draws around ln(100) with deviation 0.5.
    const Distribution d(100.0, 0.5, "Gauss");
    Distribution::setSeed(31);
    std::vector<double> x(kDraws);
    for (double& v : x) v = d.ranValue([](const double& value) { return std::log(value); });
    const Moments m = momentsOf(x);
    EXPECT_NEAR(m.mean, std::log(100.0), 5 * 0.5 / std::sqrt(double(kDraws)));
    EXPECT_NEAR(m.sd, 0.5, 5 * 0.5 / std::sqrt(2.0 * kDraws));

    // Without a function the plain draw.
    Distribution::setSeed(31);
    const std::vector<double> plain = draw(d, 5);
    Distribution::setSeed(31);
    for (double p : plain) EXPECT_EQ(d.ranValue(nullptr), p);
}

// A distribution given in feet or inches draws what its metric form draws: its deviation goes
// through the unit as its value does (a spacing of 10 ft +- 1 ft spreads by 0.3048 m, not 1 m).
TEST(DistributionDraw, InAnotherUnitTheDeviationIsConvertedWithTheValue) {
    struct Case {
        const char* name;
        double (*unit)(const double&);
        double scale;  // metres per unit
    };
    for (const Case& c : {Case{"Gauss", feetToMeters, 0.3048}, Case{"Uniform", feetToMeters, 0.3048},
                          Case{"Log-Normal", inchesToMetres, 0.0254}}) {
        SCOPED_TRACE(c.name);
        const Distribution field(10.0, 1.0, c.name);
        const Distribution metric(c.unit(10.0), c.unit(1.0), c.name);
        EXPECT_NEAR(metric.stdDev(), c.scale, 1e-15);
        Distribution::setSeed(7);
        const std::vector<double> plain = draw(metric, 50);
        Distribution::setSeed(7);
        for (double p : plain) EXPECT_EQ(field.ranValueIn(c.unit), p);
    }
    // Without a unit the plain draw.
    const Distribution d(2.0, 0.5, "Gauss");
    Distribution::setSeed(3);
    const std::vector<double> plain = draw(d, 5);
    Distribution::setSeed(3);
    for (double p : plain) EXPECT_EQ(d.ranValueIn(nullptr), p);
}

TEST(DistributionDraw, LowerLimitHoldsDrawsAtATenthOfThePositiveMean) {
    // Mean 1, deviation 10: a Gauss draw falls below 0.1 with probability Φ((0.1 - 1) / 10).
    const Distribution wide(1.0, 10.0, "Gauss");
    Distribution::setSeed(3);
    int atLimit = 0;
    for (int i = 0; i < kDraws; ++i) {
        const double x = wide.ranValueMin(0.1);
        ASSERT_GE(x, 0.1);
        if (x == 0.1) ++atLimit;
    }
    const double p = standardNormalCdf(-0.09);
    EXPECT_NEAR(atLimit / double(kDraws), p, 5 * std::sqrt(p * (1 - p) / kDraws));

    // A mean of zero or below gives no fraction to hold to: the draws pass unchanged.
    const Distribution negative(-5.0, 1.0, "Gauss");
    Distribution::setSeed(4);
    const std::vector<double> x = draw(negative, 50);
    Distribution::setSeed(4);
    for (double expected : x) EXPECT_EQ(negative.ranValueMin(0.1), expected);
}

}  // namespace distribution_test
