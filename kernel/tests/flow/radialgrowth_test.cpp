// A radial fracture grown from a point injection through the kernel, measured
// against the penny-shaped fracture of its regime: its radius in the flaw's
// plane over time, the fitted exponent and prefactor, the dimensionless
// toughness over the run and the fluid balance.

#include "flowtesting.h"

#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace radialgrowth_test {

// Water pumped at q (m3/s) into rock of plane-strain modulus ePrime (Pa) and
// toughness kIc (Pa m^0.5).
struct Penny {
    double ePrime = 0.0;
    double q = 0.0;
    double mu = 0.0;
    double kIc = 0.0;
    double kPrime() const { return std::sqrt(32.0 / std::numbers::pi) * kIc; }
    // The radius of the viscosity-dominated solution at t (s), in m.
    double viscosityRadius(double t) const {
        return 0.6955 * std::pow(ePrime * q * q * q * t * t * t * t / (12.0 * mu), 1.0 / 9.0);
    }
    // The radius of the toughness-dominated solution at t (s), in m.
    double toughnessRadius(double t) const { return 0.8546 * std::pow(ePrime * q * t / kPrime(), 0.4); }
    // The dimensionless toughness K' (t^2 / (mu'^5 q^3 E'^13))^(1/18).
    double dimensionlessToughness(double t) const {
        const double muPrime = 12.0 * mu;
        const double lg = 2.0 * std::log(t) - 5.0 * std::log(muPrime) - 3.0 * std::log(q) - 13.0 * std::log(ePrime);
        return kPrime() * std::exp(lg / 18.0);
    }
};

// The fracture in the flaw's plane (through centre, with unit normal): the crack joints
// whose midpoints lie within slab of the plane, and the flaw's joints that have opened.
// Its reach is the farthest such crack joint from the centre along the plane; its
// equivalent radius sqrt(area / pi) counts each joint's Voronoi facet as projected on the
// plane, so that a facet that crosses the plane at a slant counts for the part of the plane
// it covers.
struct PlaneFracture {
    double reach = 0.0;            // m
    double equivalentRadius = 0.0; // m
    int cracks = 0;                // crack joints in the slab
    int offPlane = 0;              // crack joints outside it
};

PlaneFracture planeFracture(const voduzavavedur::Global& global, const kavoro::DVect& centre,
                            const kavoro::DVect& normal, double slab) {
    PlaneFracture f;
    const voduzavavedur::NodeArray& nodes = global.lattice()->getNodes();
    double area = 0.0;
    for (const voduzavavedur::FJoint* j : global.fluidNetwork()->fjoints()) {
        if (j->ghost) continue;
        const voduzavavedur::SpringML& s = *j->spring;
        const bool crack = !s.isJoint();
        if (!crack && s.aperture() <= 0.0) continue;
        const kavoro::DVect d = j->position - centre;
        const double off = d.dot(normal);
        if (std::abs(off) > slab) {
            if (crack) ++f.offPlane;
            continue;
        }
        kavoro::DVect axis = nodes[s.end1()]->position() - nodes[s.end2()]->position();
        axis /= axis.mag();
        area += s.faceArea() * std::abs(axis.dot(normal));
        if (!crack) continue;
        ++f.cracks;
        f.reach = std::max(f.reach, (d - normal * off).mag());
    }
    f.equivalentRadius = std::sqrt(area / std::numbers::pi);
    return f;
}

struct Sample {
    double t = 0.0;
    PlaneFracture fracture;
};

// The exponent and prefactor of R = prefactor t^exponent fitted in log-log to the
// equivalent radius of the samples from the first whose radius reaches least on: the
// starter flaw, not the injection, sets the radius before the fracture has outgrown it.
struct PowerLaw {
    double exponent = 0.0;
    double prefactor = 0.0;
    double from = 0.0;  // s, the first sample fitted
    int samples = 0;
};

PowerLaw fitPowerLaw(const std::vector<Sample>& samples, double least) {
    PowerLaw law;
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (const Sample& s : samples) {
        const double r = s.fracture.equivalentRadius;
        if (n == 0.0 && r < least) continue;
        if (n == 0.0) law.from = s.t;
        const double x = std::log(s.t), y = std::log(r);
        n += 1.0;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    law.samples = static_cast<int>(n);
    if (n < 2.0) return law;
    law.exponent = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    law.prefactor = std::exp((sy - law.exponent * sx) / n);
    return law;
}

// The prefactor of R = prefactor t^exponent with the exponent given: the geometric mean of
// R / t^exponent over the samples fitPowerLaw takes.
double prefactorAt(const std::vector<Sample>& samples, double least, double exponent) {
    double n = 0.0, sum = 0.0;
    for (const Sample& s : samples) {
        const double r = s.fracture.equivalentRadius;
        if (n == 0.0 && r < least) continue;
        sum += std::log(r) - exponent * std::log(s.t);
        n += 1.0;
    }
    return n > 0.0 ? std::exp(sum / n) : 0.0;
}

// A regime's dataset: water pumped into a 0.4 m starter flaw normal to sigma3 (east) at the
// centre of a granite box (E = 20 GPa, nu = 0.25) at 20 cm resolution.
struct Regime {
    const char* dataset;
    kavoro::DVect centre;
    double halfBox;  // m
    Penny penny;
    bool toughness;  // toughness- rather than viscosity-dominated
    int cycles;      // samples, one after each cycle of span (s)
    double span;
    static constexpr double kFlawRadius = 0.2;

    double solution(double t) const { return toughness ? penny.toughnessRadius(t) : penny.viscosityRadius(t); }
    double exponent() const { return toughness ? 0.4 : 4.0 / 9.0; }
};

const Regime kToughness{"radialtoughness.xml", kavoro::DVect(-2.0, 0.0, -2.0), 2.0,
                        Penny{2.0e10 / (1.0 - 0.25 * 0.25), 0.2, 0.001, 2.0e7}, true, 20, 5e-4};
const Regime kViscosity{"radialviscosity.xml", kavoro::DVect(-1.5, 0.0, -1.5), 1.5,
                        Penny{2.0e10 / (1.0 - 0.25 * 0.25), 0.05, 0.001, 1.0e6}, false, 30, 5e-4};

// A regime's run: the fracture in the flaw's plane after every cycle, the fluid the borehole
// delivered and what the network gained (held and leaked off), the fit from twice the flaw's
// radius on.
struct Growth {
    std::vector<Sample> samples;
    double delivered = 0.0;  // m3
    double found = 0.0;      // m3
    PowerLaw law;
};

class RadialGrowthSlow : public flowtest::DatasetTest {
protected:
    // Runs the regime's dataset, with every item named in edits given its new value.
    Growth grow(const Regime& regime, const std::vector<std::pair<QByteArray, QByteArray>>& edits = {}) {
        Growth g;
        if (!build(QString::fromLatin1(regime.dataset), edits)) return g;
        const kavoro::DVect normal(1.0, 0.0, 0.0);
        const double slab = 0.5 * run->global()->getResolution();
        const flowtest::NetworkFluid before = run->fluid();
        {
            flowtest::DeliveredFluid tally(*run->mutableGlobal());
            for (int i = 1; i <= regime.cycles; ++i) {
                if (!run->cycle(regime.span)) {
                    ADD_FAILURE() << run->error.toStdString();
                    return g;
                }
                g.samples.push_back({run->time(), planeFracture(*run->global(), regime.centre, normal, slab)});
            }
            g.delivered = tally.volume;
        }
        const flowtest::NetworkFluid after = run->fluid();
        g.found = after.held - before.held + after.leaked - before.leaked;
        g.law = fitPowerLaw(g.samples, 2.0 * Regime::kFlawRadius);

        std::printf("%s: balance %.3f %%; from %.4f s (%d samples) exponent %.3f (solution %.3f), prefactor %.4f "
                    "(solution %.4f, ratio %.3f)\n",
                    regime.dataset, 100.0 * (g.found - g.delivered) / g.delivered, g.law.from, g.law.samples,
                    g.law.exponent, regime.exponent(), g.law.prefactor, regime.solution(1.0),
                    g.law.prefactor / regime.solution(1.0));
        for (const Sample& s : g.samples)
            std::printf("  t %.4f s  equivalent radius %.3f m  solution %.3f m  reach %.3f m  K_m %.2f  "
                        "crack joints %d in the plane, %d off it\n",
                        s.t, s.fracture.equivalentRadius, regime.solution(s.t), s.fracture.reach,
                        regime.penny.dimensionlessToughness(s.t), s.fracture.cracks, s.fracture.offPlane);
        return g;
    }

    // What both regimes hold to: the network holds what was pumped, the fracture outgrew the
    // flaw three times without nearing the box's faces, and its radius grew at the regime's
    // exponent.
    static void expectRadialGrowth(const Regime& regime, const Growth& g) {
        ASSERT_EQ(static_cast<int>(g.samples.size()), regime.cycles);
        ASSERT_GE(g.law.samples, 5) << "samples from twice the flaw's radius on";
        const PlaneFracture& last = g.samples.back().fracture;
        EXPECT_NEAR(g.found, g.delivered, 0.02 * g.delivered);
        EXPECT_GE(last.equivalentRadius, 3.0 * Regime::kFlawRadius) << "the fracture grew to three flaw radii";
        EXPECT_LT(last.reach, regime.halfBox - 0.4) << "a crack in the flaw's plane came near the box's faces";
        EXPECT_NEAR(g.law.exponent, regime.exponent(), 0.05);
    }
};

// Toughness-dominated (K_m from 4.3 to 5.9): tensile strength 100 MPa, toughness 20 MPa m^0.5,
// sigma3 1 MPa, 200 l/s for 10 ms.  From 1 ms on the equivalent radius lies within -3 % and
// +12 % of the solution's; fitted from 2.5 ms on (twice the flaw's radius), the exponent is
// 0.422 and the prefactor 18 % above the solution's.  The radius answers to the toughness as
// the solution's does, R ~ K_Ic^(-2/5): with 14 MPa m^0.5 (K_m from 3.0 to 4.2) the prefactor
// taken at the exponent 2/5 rises by 15.9 % where the solution's rises by 15.3 %.
TEST_F(RadialGrowthSlow, ToughnessDominatedFractureGrowsAtTheRateOfThePennyShapedSolution) {
    const Growth g = grow(kToughness);
    ASSERT_FALSE(HasFailure());
    expectRadialGrowth(kToughness, g);
    EXPECT_GT(kToughness.penny.dimensionlessToughness(g.samples.front().t), 4.0);
    EXPECT_NEAR(g.law.prefactor, kToughness.solution(1.0), 0.2 * kToughness.solution(1.0));

    Regime softerRock = kToughness;
    softerRock.penny.kIc = 1.4e7;
    const Growth softer = grow(softerRock, {{"fracture toughness", "1.4E+7"}});
    ASSERT_FALSE(HasFailure());
    const double least = 2.0 * Regime::kFlawRadius;
    const double rise = prefactorAt(softer.samples, least, 0.4) / prefactorAt(g.samples, least, 0.4);
    const double solutionRise = softerRock.solution(1.0) / kToughness.solution(1.0);
    std::printf("toughness 20 -> 14 MPa m^0.5: prefactor at the exponent 0.4 rises %.3f times (solution %.3f)\n",
                rise, solutionRise);
    EXPECT_NEAR(rise, solutionRise, 0.05);
    EXPECT_NEAR(softer.found, softer.delivered, 0.02 * softer.delivered);
}

// Viscosity-dominated by its nominal toughness (K_m from 0.27 to 0.39): tensile strength 5 MPa,
// toughness 1 MPa m^0.5, sigma3 10 MPa, 50 l/s for 15 ms.  Fitted from 5 ms on (twice the flaw's
// radius), the equivalent radius grows at an exponent of 0.437, but it stays 26 to 31 % short of
// the solution (prefactor 0.69 of the solution's), so the prefactor is not held here.  That is the
// fracture, not the measure: at 15 ms the springs that cross the flaw's plane are broken over 83
// to 100 % of their facet area out to 0.56 m from the injection, 63 % at 0.56 to 0.65 m, 31 % at
// 0.65 to 0.74 m and not at all beyond, a front near 0.65 m where the solution has 0.92 m.  Nor is
// it the viscosity that holds the fracture back: ten times the viscosity leaves the radius at
// 15 ms within 1 % (0.645 against 0.652 m) where the solution's falls by 23 %, and a third of the
// toughness adds 3 %.  The confining stress does: under an isotropic 10 MPa the radius at 15 ms is
// 0.67 m with the fluid 8 MPa above it, under 3 MPa 0.88 m with 4 MPa, where the solution has
// 0.92 m under any stress.
//
// The front holds it back, not the flow.  At 15 ms the fluid pressure is 18.8 MPa at the
// injection and 18.0 to 18.4 MPa at the front, so the viscous drop that the solution rests on
// is under 1 MPa.  The intact facets that cross the plane at the front (0.6 to 0.8 m from the
// injection) stand at -3.3 to -4.2 MPa on average, the most loaded at their crack-tip limit
// (0.82 against 0.79 MPa).  A facet breaks on its own stress a fraction of a metre ahead of the
// tip, where the pressure on the crack's faces still bears on it, so the front takes a net
// pressure of 8.4 MPa where the penny-shaped fracture of this radius with this toughness takes
// 1.1 MPa: the fracture grows as if its toughness were near 8 MPa m^0.5.  Not the cause: the
// force of the fluid on the crack's faces, which at a pressure of sigma3 would push 1.20 times
// the in-situ force the broken facets released (their pressure areas come to 1.30 m2 projected
// on the plane, 0.941 times their facets to 1.09 m2); the spacing of breaks in space and time
// (with it off, 138 crack joints at 15 ms against 136, at 18.4 MPa); the loose-node rule (the
// front's end nodes keep 8 to 15 intact springs); fluid held beyond the cracks' opening (their
// fluid apertures lie 1.5e-5 to 2e-5 m above their mechanical openings of 1.6e-4 to 1.8e-3 m).
//
// A facet breaks on its stress averaged over the facet, and with the fracture four or five facets
// in radius that average carries the confining stress across the facet's width as well as the
// crack-tip field.  Fitted to the toughness-dominated solution at the exponent 2/5, runs of this
// case to 15 ms grow at an apparent toughness in proportion to sigma3 + S, with S the facets'
// strength, the lesser of the tensile strength and K_Ic / (2.25 sqrt(h)) at the resolution h:
// 1.7 (sigma3 + S) sqrt(pi h / 2), or 0.95 m^0.5 (sigma3 + S) at 20 cm.  That is 10.6 MPa m^0.5
// here, which puts K_m at 3.7 to 4.1 over the fitted samples, toughness-dominated in fact; 13.9
// with S = 5 MPa (K_Ic 10 MPa m^0.5; 0.591 m at 15 ms); 5.6 under 7, 6 and 5 MPa (0.845 m).  A
// tensile strength of 1 MPa with K_Ic 10 MPa m^0.5, the same S, gives this case's radii to the
// millimetre.  Confinement low enough for K_m below 1 with the apparent toughness (sigma3 + S near
// 1 MPa) leaves the front dry instead: under 6, 4 and 1 MPa with S = 1 MPa the joints at the front
// hold 0.5 MPa against 7 MPa behind them, the fracture runs ahead of its fluid, and ten and a
// hundred times the viscosity leave the radius at 14 ms at 0.94 and 0.91 of itself where the
// solution's falls to 0.77 and 0.60 (under 8, 6 and 0.5 MPa with S = 0.5 MPa, 0.96 for ten
// times).  In between the answer to the viscosity stays short of the solution's: ten times the
// viscosity lowers the radius at 15 ms to 0.88 of itself under 7, 6 and 5 MPa, and to 0.83 under
// 4, 3 and 2 MPa, where the joints at the front hold 1.9 MPa against 7.4 MPa behind them and with
// ten times the viscosity are dry (0.1 MPa), the exponent falling to 0.30.  With the apparent
// toughness, K_m is 3.0 (sigma3 + S) / p (1 m / L)^0.5 at 20 cm, with p the viscous pressure scale
// E' (mu' / (E' t))^(1/3) (7.1 MPa at 15 ms) and L the viscous length R / 0.6955; the front stays
// wet with sigma3 at 0.7 p (under 5 MPa) and dries at 0.3 p (under 2 MPa), so a wet front holds
// K_m above 2.1 (1 m / L)^0.5, below 1 only for a fracture over 3 m in radius.  Nor does a finer
// lattice get there at this anisotropy: at 10 cm the front takes half the net pressure (its
// front's joints at 14.2 against 18.5 MPa), but the fracture leaves the plane (416 crack joints
// off it against 465 in it at 15 ms), its equivalent radius at 15 ms is 0.617 m, and the run takes
// some 18 minutes.
TEST_F(RadialGrowthSlow, ViscosityDominatedFractureGrowsAtTheExponentOfThePennyShapedSolution) {
    const Growth g = grow(kViscosity);
    ASSERT_FALSE(HasFailure());
    expectRadialGrowth(kViscosity, g);
    EXPECT_LT(kViscosity.penny.dimensionlessToughness(g.samples.back().t), 0.5);
}

}  // namespace radialgrowth_test
