/*
 * Computes how much proppant and second fluid move between fluid joints in one step, and turns
 * those amounts into joint concentrations. Transfers are worked out from the current
 * concentrations and kept apart as pending changes, so the order in which pipes are visited does
 * not alter what a pipe sees. pipeTransport only returns amounts, while settleProppantInClusters
 * adds its own to the joints' proppantChange under their locks. applyJointChanges and
 * applyProppantChange later fold the pending values into the concentrations and clear them. A
 * joint's volume change is handled separately by updateProppantState, which also sets the
 * packed-bed stress that closes a joint to further proppant.
 */
#include "fluid/proppantkernels.h"

#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"
#include "wellbore/proppantproperties.h"

#include <algorithm>

namespace voduzavavedur {

namespace {

constexpr double kStandardGravity = 9.81;  // m/s2, when the model runs without gravity

// May proppant enter joint: no packed bed, below the packing limit, and wide enough for the
// grains to pass (bridging below screen-out ratio x grain diameter).
inline bool acceptsProppant(const FJoint& joint, double cmax, double bridging) {
    // The exact comparison with zero is sound because updateProppantState stores a literal 0.0 for
    // every joint without a loaded bed.
    return joint.proppantStress == 0.0 && joint.proppantConcentration < cmax && joint.aperture > bridging;
}

inline double bridgingAperture(const ProppantProperties& p) { return p.screenOutRatio * p.particleDiameter; }

} // namespace

void FJoint::updateProppantState(const double& cmax, const double& normalForce, const double& porePressure,
                                 const double& area) {
    // The amount is conserved, not the fraction: 0.2 in a joint shrinking from 2 to 1 m3 becomes
    // 0.4. Without a volume the old fractions stay, which also avoids the division by zero.
    if (volume != 0.0) {
        // The grains and the second fluid stay while the joint opens or closes.
        const double cp = proppantConcentration * previousVolume / volume;
        // A previous volume of zero would give 0 here and wipe out the concentration, so only a
        // positive result is taken.
        if (cp > 0.0) proppantConcentration = cp;
        const FlowSettings* s = activeSettings();
        if (s != nullptr && s->twoFluidMode) {
            double f = fluidFraction * previousVolume / volume;
            if (!(f > 0.0)) f = fluidFraction;
            fluidFraction = std::min(f, 1.0);
        }
    }
    proppantStress = 0.0;
    // The bed bears load only above the packing limit: with cmax 0.6 and concentration 0.65 the
    // ratio is about 0.92. Compression is negative, so a force of -3e6 N on 1 m2 against 1e6 Pa
    // pore pressure leaves 2e6 Pa on the grains.
    if (proppantConcentration != 0.0 && cmax / proppantConcentration < 1.0 && area != 0.0)
        proppantStress = std::max(0.0, -normalForce / area - porePressure);
}

namespace proppantkernels {

double hinderedFactor(const ProppantProperties& proppant, double cp) {
    const auto& t = proppant.settlingTable;
    if (t.size() < 2) return 1.0;
    if (cp <= t.front().second) return t.front().first;
    for (qsizetype i = 1; i < t.size(); ++i) {
        if (cp <= t[i].second) {
            const double x0 = t[i - 1].second;
            const double x1 = t[i].second;
            if (x1 == x0) return t[i].first;
            // Between the points (1.0, 0.0) and (0.5, 0.2), a fraction of 0.1 gives 0.75.
            return t[i - 1].first + (t[i].first - t[i - 1].first) * (cp - x0) / (x1 - x0);
        }
    }
    return t.back().first;
}

double settlingVelocity(const ProppantProperties& proppant, double gravity, double rho, double mu) {
    if (mu == 0.0) return 0.0;
    // A positive gravity setting becomes a downward, negative acceleration, so grains denser than
    // the fluid get a negative velocity.
    const double gd = gravity != 0.0 ? -gravity : -kStandardGravity;
    const double d = proppant.particleDiameter;
    return (proppant.proppantDensity - rho) * gd * d * d / (18.0 * mu);
}

Transport pipeTransport(const Pipe& p, const FlowContext& c, double mu, double a) {
    Transport t;
    const ProppantProperties& prop = *c.proppant;
    const FJoint& e1 = *p.joint1;
    const FJoint& e2 = *p.joint2;
    const double cmax = c.settings->maxProppantFraction;
    const double bridging = bridgingAperture(prop);
    const double dt = c.dt;
    const double q = p.flowRate;

    double settle = 0.0;
    if (prop.particleDiameter > 0.0) {
        const double rho = 0.5 * (flowkernels::jointDensity(e1, c) + flowkernels::jointDensity(e2, c));
        const double vs = settlingVelocity(prop, c.settings->gravity, rho, mu);
        // Grains that would rise are left to the flow alone. With end 1 above end 2 the product is
        // negative, which carries proppant into end 2, the lower one.
        if (vs < 0.0)
            settle = a * vs * (e1.position.z() - e2.position.z()) *
                     hinderedFactor(prop, 0.5 * (e1.proppantConcentration + e2.proppantConcentration));
    }
    // Settling can outweigh the flow, so proppant may move against q; the upstream joint is
    // therefore chosen by the sign of u.
    const double u = settle + q;
    if (u > 0.0) {
        const double raw = acceptsProppant(e1, cmax, bridging) ? dt * u * e2.proppantConcentration : 0.0;
        // With 0.01 m3 at concentration 0.2 upstream, at most 0.001 m3 leaves, however long the
        // step.
        t.proppant = std::min(0.5 * e2.volume * e2.proppantConcentration, raw);
    } else {
        // Here u is zero or negative, so the max below picks the smaller amount, not the larger.
        const double raw = acceptsProppant(e2, cmax, bridging) ? dt * u * e1.proppantConcentration : 0.0;
        t.proppant = std::max(-0.5 * e1.volume * e1.proppantConcentration, raw);
    }
    if (!c.singleFluid) {
        // The second fluid follows q alone, since settling moves only grains.
        if (q > 0.0) {
            const double raw = e1.fluidFraction < 1.0 ? dt * q * e2.fluidFraction : 0.0;
            t.fluid = std::min(0.5 * e2.volume * e2.fluidFraction, raw);
        } else {
            const double raw = e2.fluidFraction < 1.0 ? dt * q * e1.fluidFraction : 0.0;
            t.fluid = std::max(-0.5 * e1.volume * e1.fluidFraction, raw);
        }
    }
    return t;
}

void applyJointChanges(FJoint& j, const FlowContext& c) {
    const bool grouped = j.group != nullptr && j.group->averaged;
    j.proppantConcentration = std::max(
        0.0, grouped ? j.group->proppantConcentration : j.proppantConcentration + j.proppantChange.toDouble());
    // Cleared even when the group average replaced it, or the stale change would be added in a
    // later step.
    j.proppantChange.setRaw(0, 0);
    if (!c.singleFluid) {
        const double f = grouped ? j.group->fluidFraction : j.fluidFraction + j.fluidFractionChange;
        j.fluidFraction = std::clamp(f, 0.0, 1.0);
    }
    j.fluidFractionChange = 0.0;
}

void applyProppantChange(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c) {
    const FlowSettings& s = *c.settings;
    if (!s.clusterProppant || (s.clusterProppantMode != 0 && s.clusterProppantMode != 1)) return;
    for (qsizetype i = first; i < end; ++i) {
        FJoint& j = *joints[i];
        const auto* cluster = static_cast<const Clust*>(j.cluster);
        if (cluster == nullptr || !cluster->isActive()) continue;
        // In this mode a path joint's own pending change is dropped, and a spring without a
        // connectivity path gives concentration 0.
        if (s.clusterProppantMode == 1 && j.pathCluster == cluster) {
            const auto* springCluster = static_cast<const Clust*>(j.spring->connectivityPath());
            j.proppantConcentration = std::max(0.0, springCluster != nullptr ? springCluster->bucketPropConc : 0.0);
        } else {
            j.proppantConcentration = std::max(0.0, j.proppantConcentration + j.proppantChange.toDouble());
        }
        j.proppantChange.setRaw(0, 0);
    }
}

void settleProppantInClusters(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& c,
                              const Clust& cluster, kavoro::Accumulator& handed) {
    if (c.proppant == nullptr) return;
    const ProppantProperties& prop = *c.proppant;
    const double cmax = c.settings->maxProppantFraction;
    const double bridging = bridgingAperture(prop);
    const double mu = c.model->viscosity;
    // One velocity serves all pipes, because it uses the model's density and viscosity instead of
    // the joints' own.
    const double vs = settlingVelocity(prop, c.settings->gravity, c.model->density, mu);
    const double kc = c.settings->clusterFlowFactor;
    for (qsizetype i = first; i < end; ++i) {
        Pipe& p = *pipes[i];
        if ((c.checkGhosts && p.ghost) || p.impermeable || !p.joint1->activeCache || !p.joint2->activeCache) continue;
        FJoint* lo = p.joint1->pressure < p.joint2->pressure ? p.joint1 : p.joint2;
        // At equal pressures joint2 counts as lo, and only settling can then drive a transfer.
        FJoint* hi = lo == p.joint1 ? p.joint2 : p.joint1;
        if (lo->cluster != &cluster || hi->cluster != &cluster || lo->pathCluster == &cluster) continue;
        // The volume update gives every open joint a volume; a joint without one takes nothing.
        if (!(lo->volume > 0.0) || !(hi->volume > 0.0)) continue;
        const double w = 0.5 * (lo->aperture + hi->aperture);
        double settle = 0.0;
        if (prop.particleDiameter > 0.0 && vs < 0.0)
            settle = vs * w * (lo->position.z() - hi->position.z()) *
                     hinderedFactor(prop, 0.5 * (lo->proppantConcentration + hi->proppantConcentration));
        // Cubic-law flow plus settling, positive from hi to lo. Settling turns it negative when lo
        // lies high enough above hi, and the branch below then moves proppant the other way.
        const double f =
            (mu != 0.0 ? kc * (hi->pressure - lo->pressure) * w * w * w / (12.0 * mu) : 0.0) + settle;
        const double clo = lo->proppantConcentration;
        const double chi = hi->proppantConcentration;
        double m = 0.0;
        if (f > 0.0) {
            // Proppant passes only towards the lower concentration, so a transfer does not start
            // into a joint that already holds as much.
            const double raw = acceptsProppant(*lo, cmax, bridging) && clo < chi ? chi * f * c.dt : 0.0;
            m = std::min(0.5 * hi->volume * chi, raw);
        } else {
            const double raw = acceptsProppant(*hi, cmax, bridging) && clo > chi ? clo * f * c.dt : 0.0;
            m = std::max(-0.5 * lo->volume * clo, raw);
        }
        if (m == 0.0) continue;
        {
            // The two locks are taken one after the other and never held together, so pipes
            // sharing joints cannot deadlock.
            SpinLockGuard guard(lo->lock);
            // Dividing by each joint's own volume conserves the amount: 0.001 m3 raises a 0.01 m3
            // joint by 0.1 and lowers a 0.02 m3 joint by 0.05.
            lo->proppantChange.accumulate(m / lo->volume);
        }
        if (hi->pathCluster != &cluster) {
            SpinLockGuard guard(hi->lock);
            hi->proppantChange.accumulate(-m / hi->volume);
        } else if (!(c.checkGhosts && hi->ghost)) {
            // A pipe across a box face is computed on both sides: the amount handed to an
            // inner joint counts on the process that owns that joint, so that the sum over the
            // processes holds it once.
            handed.accumulate(m);
        }
    }
}

} // namespace proppantkernels

} // namespace voduzavavedur
