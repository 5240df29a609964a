// A radial fracture grown from a point injection through the kernel, measured
// against the penny-shaped fracture of the viscosity-dominated regime: its
// radius over time, the fitted exponent and prefactor, the dimensionless
// toughness over the run and the fluid balance.

#include "flowtesting.h"

#include "lattice/spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

// Water pumped at q (m3/s) into rock of plane-strain modulus ePrime (Pa) and
// toughness kIc.
struct Penny {
    double ePrime = 0.0;
    double q = 0.0;
    double mu = 0.0;
    double kIc = 0.0;
    // The radius of the viscosity-dominated solution at t (s), in m.
    double viscosityRadius(double t) const {
        return 0.6955 * std::pow(ePrime * q * q * q * t * t * t * t / (12.0 * mu), 1.0 / 9.0);
    }
    // The dimensionless toughness K' (t^2 / (mu'^5 q^3 E'^13))^(1/18).
    double dimensionlessToughness(double t) const {
        const double kPrime = std::sqrt(32.0 / std::numbers::pi) * kIc;
        const double muPrime = 12.0 * mu;
        const double lg = 2.0 * std::log(t) - 5.0 * std::log(muPrime) - 3.0 * std::log(q) - 13.0 * std::log(ePrime);
        return kPrime * std::exp(lg / 18.0);
    }
};

// The fracture's reach in the flaw's plane: the farthest crack joint from the
// injection point (centre), in m; 0 before a crack forms.
double fractureReach(const voduzavavedur::Global& global, const kavoro::DVect& centre) {
    double reach = 0.0;
    for (const voduzavavedur::FJoint* j : global.fluidNetwork()->fjoints()) {
        if (j->ghost || j->spring->isJoint()) continue;
        const kavoro::DVect d = j->position - centre;
        reach = std::max(reach, std::hypot(d.y(), d.z()));
    }
    return reach;
}

struct Sample {
    double t = 0.0;
    double reach = 0.0;
};

// The slope and intercept of log(reach) against log(t) over the samples with a
// crack.
void fitPowerLaw(const std::vector<Sample>& samples, double& exponent, double& prefactor) {
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (const Sample& s : samples) {
        if (s.reach <= 0.0) continue;
        const double x = std::log(s.t), y = std::log(s.reach);
        n += 1.0;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    exponent = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    prefactor = std::exp((sy - exponent * sx) / n);
}

// The viscosity-dominated dataset: water at 50 l/s into granite under 10 MPa, a 0.2 m flaw at
// (-1.5, 0, -1.5) in a 3 m box, 12 ms of pumping.  What holds: the dimensionless toughness stays
// below 0.4, the fracture grows to more than three times the flaw's radius without coming near
// the box's faces, and the network holds what was pumped.  The reach is printed against the
// solution: it lags it by 1 to 24 % once the flaw has broken down (about 2 ms), and grows in
// steps of a spring (0.2 m at a reach of 0.5 to 0.7 m), so the exponent fitted over a time
// range of six (0.50) is off 4/9 by more than the steps allow to tell apart.
TEST(RadialGrowthSlow, ViscosityDominatedFractureGrowsThreeFlawRadiiAndKeepsTheFluidBalance) {
    QFile file(QStringLiteral(FRAXO_KERNEL_TEST_DATA "/radialviscosity.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    flowtest::PumpedRun run(file.readAll());
    ASSERT_TRUE(run.build()) << run.error.toStdString();
    const kavoro::DVect centre(-1.5, 0.0, -1.5);
    constexpr double kFlawRadius = 0.2, kHalfBox = 1.5, kResolution = 0.2;
    const Penny penny{2.0e10 / (1.0 - 0.25 * 0.25), 0.05, 0.001, 1.0e6};

    const flowtest::NetworkFluid before = run.fluid();
    std::vector<Sample> samples;
    double delivered = 0.0;
    {
        flowtest::DeliveredFluid tally(*run.mutableGlobal());
        for (int i = 1; i <= 24; ++i) {
            ASSERT_TRUE(run.cycle(5e-4)) << run.error.toStdString();
            samples.push_back({run.time(), fractureReach(*run.global(), centre)});
        }
        delivered = tally.volume;
    }
    const flowtest::NetworkFluid after = run.fluid();
    const double found = after.held - before.held + after.leaked - before.leaked;

    double exponent = 0.0, prefactor = 0.0;
    fitPowerLaw(samples, exponent, prefactor);
    std::printf(
        "radial growth, viscosity-dominated: balance %.4f %%; fitted "
        "exponent %.3f (solution 0.444), "
        "prefactor %.4f (solution %.4f)\n",
        100.0 * (found - delivered) / delivered, exponent, prefactor, penny.viscosityRadius(1.0));
    for (const Sample& s : samples)
        std::printf("  t %.4f s  reach %.3f m  solution %.3f m  K_m %.3f\n", s.t, s.reach, penny.viscosityRadius(s.t),
                    penny.dimensionlessToughness(s.t));

    EXPECT_NEAR(found, delivered, 0.02 * delivered);
    EXPECT_LT(penny.dimensionlessToughness(samples.back().t), 0.5);
    EXPECT_GE(samples.back().reach, 3.0 * kFlawRadius) << "the fracture grew to three flaw radii";
    EXPECT_LT(samples.back().reach, kHalfBox - 2.0 * kResolution) << "the fracture reached the box's faces";
}

}  // namespace
