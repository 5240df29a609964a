#include "fluid/flowkernels.h"

#include "fluid/cappedaperture.h"
#include "fluid/clusterkernels.h"
#include "fluid/fjointspring.h"
#include "fluid/fluidprefetch.h"
#include "fluid/heldopen.h"
#include "fluid/proppantkernels.h"

#include "driver/global.h"
#include "driver/materialtable.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "ostrel005_64/exception.h"
#include "wellbore/clust.h"
#include "wellbore/proppantproperties.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace voduzavavedur {

FlowContext makeFlowContext(FluidJoint& network, bool checkGhosts) {
    const FluidTable& table = network.fluids();
    if (table.fluidIndex() < 0 || table.fluidIndex() >= table.count())
        throw kavoro::Exception(QStringLiteral("The fluid network has no model fluid: none of the %1 fluid records "
                                               "is selected"),
                                table.count());
    FlowContext c;
    c.settings = &network.settings();
    c.fluids = table.records().data();
    c.model = &table.modelFluid();
    c.singleFluid = table.singleFluid();
    if (!c.singleFluid) {
        const auto valid = [&table](int i) { return i >= 0 && i < table.count(); };
        if (!valid(table.baseFluidIndex()) || !valid(table.highViscosityFluidIndex()))
            throw kavoro::Exception(
                QStringLiteral("The two-fluid mode needs a base and a high-viscosity fluid record"));
        c.base = &table.records()[static_cast<std::size_t>(table.baseFluidIndex())];
        c.highViscosity = &table.records()[static_cast<std::size_t>(table.highViscosityFluidIndex())];
    }
    c.calibration = network.flowCalibrationFactor();
    c.dt = network.fTimeStep();
    if (Lattice* lattice = network.lattice()) {
        c.nodes = lattice->getNodes().constData();
        c.nodeCount = lattice->getNodes().size();
    }
    c.checkGhosts = checkGhosts;
    c.limitsOfOwnJoints = LatticeInterface::ownBoxSetUpDomain();
    c.network = &network;
    if (const Global* global = Global::instance) {
        c.simulationTime = global->getSimulationTime();
        c.materials = global->materials().data();
        c.materialCount = global->materialCount();
    }
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade != nullptr && facade->mpiOn()) c.domain = facade->MPIDomain();
    c.proppant = network.proppantProperties();
    c.springStatesHeld = network.springStatesHeld();
    c.fetchAhead = network.getFJointCount() >= kFetchAheadJoints;
    c.streamStores = network.getFJointCount() >= network.streamJoints();
    c.capSettings = FJoint::activeSettings();
    c.pressureTallies = network.pressureTallies();
    return c;
}

namespace flowkernels {

namespace {

// Reads the spring's state and records it for the pipe passes.
inline bool jointActive(FJoint* j) { return j->refreshSpringState(); }

// Node flag of nodes whose material gives the leak-off coefficients (set where a seam
// defines its own leak-off).
constexpr std::uint64_t kOwnLeakoffMark = std::uint64_t(1) << 25;

// Zeroes a sum and keeps its quantum; far cheaper than storing 0.0 through fromDouble.
inline void clearSum(kavoro::Accumulator& a) { a.setRaw(0, 0); }

// A loop's own copies of its context and of the settings the context points to.  The loops
// store doubles, pointers and flags into the joints and pipes, and the compiler must take any
// such store to change a value the loop reads through the caller's context, which it then
// reads again for every element; copies in the loop's own frame, which no store of the loop can
// reach, are read once or stay in registers.
class LoopContext {
public:
    explicit LoopContext(const FlowContext& from) : settings_(*from.settings), context_(from) {
        context_.settings = &settings_;
    }
    LoopContext(const LoopContext&) = delete;
    LoopContext& operator=(const LoopContext&) = delete;
    const FlowContext& get() const { return context_; }

private:
    FlowSettings settings_;
    FlowContext context_;
};

inline bool skipJoint(FJoint* j, const FlowContext& c) {
    const bool active = c.springStatesHeld ? j->activeCache : jointActive(j);
    return (c.checkGhosts && j->remote) || !active;
}

// The node at index of the lattice's node array; an index outside it is a corrupt model.
const Node& nodeAt(const FlowContext& c, std::int64_t index) {
    if (index < 0 || index >= c.nodeCount || c.nodes == nullptr) throw std::out_of_range("invalid vector<T> subscript");
    return *c.nodes[index];
}

// The bodies of jointDensity, jointBulkModulus and endState.  The loops of this file call
// these, which the compiler builds into them, instead of the exported functions, which it must
// call through the library's symbol table once per element.
[[gnu::always_inline]] inline double densityOf(const FJoint& joint, const FlowContext& c) {
    if (c.singleFluid) return c.model->density;
    const double f = joint.fluidFraction;
    return (1.0 - f) * c.base->density + f * c.highViscosity->density;
}

[[gnu::always_inline]] inline double bulkModulusOf(const FJoint& joint, const FlowContext& c) {
    if (c.singleFluid) return c.model->bulkModulus;
    const double f = joint.fluidFraction;
    return (1.0 - f) * c.base->bulkModulus + f * c.highViscosity->bulkModulus;
}

// Pa of pressure at the joint plus its fluid's weight above z = 0.
[[gnu::always_inline]] inline double head(const FJoint& j, const FlowContext& c) {
    return j.pressure + densityOf(j, c) * c.settings->gravity * j.position.z();
}

[[gnu::always_inline]] inline PipeEndState stateOf(const FJoint& joint, const FlowContext& c) {
    PipeEndState s;
    s.head = head(joint, c);
    s.saturation = joint.saturation;
    s.proppantStress = joint.proppantStress;
    s.proppantConcentration = joint.proppantConcentration;
    s.pipeCount = joint.pipeCount;
    s.active = joint.activeCache;
    s.excluded = joint.flowExcluded();
    return s;
}

struct Heads {
    double h1 = 0.0;
    double h2 = 0.0;
    double dh = 0.0;  // h2 - h1, zero when it would push fluid out of an empty joint
};

// The bits of x where keep holds, else those of +0.0.  The pipe passes choose by the sign of
// a head difference, which follows no pattern a branch predictor could learn, so they choose
// by masks instead of jumps.
[[gnu::always_inline]] inline double keepIf(bool keep, double x) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & (std::uint64_t(0) - std::uint64_t(keep)));
}

[[gnu::always_inline]] inline Heads headsOf(const PipeEndState& s1, const PipeEndState& s2) {
    Heads h;
    h.h1 = s1.head;
    h.h2 = s2.head;
    const double dh = h.h2 - h.h1;
    const bool drop = ((dh > 0.0) & (s2.saturation == 0.0)) | ((dh < 0.0) & (s1.saturation == 0.0));
    h.dh = keepIf(!drop, dh);
    return h;
}

// The saturation of the joint a flow q (from end 2 into end 1) leaves: end 2's for q > 0,
// end 1's for q < 0, else 0.
[[gnu::always_inline]] inline double upstreamSaturation(double q, const PipeEndState& s1, const PipeEndState& s2) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(keepIf(q > 0.0, s2.saturation)) |
                                 std::bit_cast<std::uint64_t>(keepIf(q < 0.0, s1.saturation)));
}

// Joins the groups of the two ends of a pipe between saturated joints; holds the network lock.
void joinGroups(FJoint& a, FJoint& b, FluidJoint& network) {
    SpinLockGuard guard(network.lockWord());
    FJointGroup* ga = a.group;
    FJointGroup* gb = b.group;
    if (ga == nullptr && gb == nullptr) {
        FJointGroup* g = network.createGroup();
        g->addMember(&a);
        g->addMember(&b);
    } else if (gb == nullptr) {
        ga->addMember(&b);
    } else if (ga == nullptr) {
        gb->addMember(&a);
    } else if (ga != gb) {
        // The head of the chain always survives a merge.
        if (gb == network.groups())
            network.mergeGroups(gb, ga);
        else
            network.mergeGroups(ga, gb);
    }
}

} // namespace

double jointDensity(const FJoint& joint, const FlowContext& c) { return densityOf(joint, c); }

double jointBulkModulus(const FJoint& joint, const FlowContext& c) { return bulkModulusOf(joint, c); }

namespace {

// The body of pipeFluid, built into the pipe loops of this file.
[[gnu::always_inline]] inline PipeFluid fluidOf(const Pipe& pipe, const FlowContext& c, double cappedAperture, bool mix) {
    if (c.singleFluid || !mix) return {c.model->viscosity, c.model->behaviorIndex, c.model->flowCoefficient};
    const double f = 0.5 * (pipe.joint1->fluidFraction + pipe.joint2->fluidFraction);
    const auto viscosityOf = [&](const FluidRecord& r) {
        if (r.behaviorIndex == 1.0 || pipe.previousFlowRate == 0.0) return r.viscosity;
        // Apparent viscosity of a power-law fluid at the shear rate of the last flow.
        const double shear = cappedAperture * cappedAperture * pipe.length / (6.0 * std::fabs(pipe.previousFlowRate));
        double mu = c.model->consistencyIndex * std::pow(shear, 1.0 - r.behaviorIndex);
        if (r.lowerBoundViscosity > 0.0) mu = std::max(mu, r.lowerBoundViscosity);
        if (r.upperBoundViscosity > 0.0) mu = std::min(mu, r.upperBoundViscosity);
        return mu;
    };
    PipeFluid p;
    p.mu = (1.0 - f) * viscosityOf(*c.base) + f * viscosityOf(*c.highViscosity);
    p.n = (1.0 - f) * c.base->behaviorIndex + f * c.highViscosity->behaviorIndex;
    p.cf = 1.0 / (12.0 * p.mu);
    return p;
}

} // namespace

PipeFluid pipeFluid(const Pipe& pipe, const FlowContext& c, double cappedAperture, bool mix) {
    return fluidOf(pipe, c, cappedAperture, mix);
}

PipeEndState endState(const FJoint& joint, const FlowContext& c) { return stateOf(joint, c); }

Conductance pipeConductance(Pipe& pipe, const FlowContext& c, double b, const PipeFluid& fluid, double h1, double h2,
                            double dh, bool light, bool addPressureDrop) {
    return pipeConductance(pipe, endState(*pipe.joint1, c), endState(*pipe.joint2, c), c, b, fluid, h1, h2, dh, light,
                           addPressureDrop);
}

namespace {

// The mean proppant stress of a pipe's ends: a packed bed conducts through the pack instead of
// the open fracture (unless light).
[[gnu::always_inline]] inline double packStress(const PipeEndState& s1, const PipeEndState& s2) {
    return 0.5 * (s1.proppantStress + s2.proppantStress);
}

// Each end shares its volume among its pipes; a pipe counts at least at its own two ends.
[[gnu::always_inline]] inline int pipeEndCount(const PipeEndState& s1, const PipeEndState& s2) {
    return std::max(s1.pipeCount + s2.pipeCount, 2);
}

// The open-fracture flow scale 8 v b^3 / (12 (N1 + N2)) at aperture b.
[[gnu::always_inline]] inline double openFractureScale(const FlowContext& c, double b, int ends) {
    return 8.0 * c.calibration * b * b * b / (12.0 * ends);
}

// The settings of a pipe walk under which the conductance law reduces to the cubic law with the
// perforation friction alone (see plainLaw below): a single Newtonian fluid without inertial
// loss, no slurry correction and no proppant container.
inline bool plainLaw(const FlowContext& c) {
    const FlowSettings& s = *c.settings;
    return c.singleFluid && c.proppant == nullptr && c.model->behaviorIndex == 1.0 && c.model->inertialFactor == 0.0 &&
           !(s.proppantEffectMode != 0 && s.maxProppantFraction > 0.0);
}

// In a distributed run a pipe across the face between two boxes is walked on both processes:
// its part of the cluster's pressure drop counts on the process that owns its end lower in
// (x, y, z), so that the processes' drops add up to the drop one process finds.
inline bool countsPressureDrop(const Pipe& pipe, const FlowContext& c) {
    return c.domain == nullptr || c.domain->isIn(pipe.lowerEnd(), nullptr, nullptr) == 1;
}

// The body of pipeConductance, built into the pipe loops of this file.  With kPlain the walk's
// settings are those of plainLaw(c), and fluid is the model fluid's: the tests of the
// corrections that these settings switch off are left out, with the values they leave.
template <bool kPlain = false>
[[gnu::always_inline]] inline Conductance conductanceOf(Pipe& pipe, const PipeEndState& s1, const PipeEndState& s2,
                                                      const FlowContext& c, double b, const PipeFluid& fluid, double h1,
                                                      double h2, double dh, bool light, bool addPressureDrop) {
    Conductance r;
    const double stress = packStress(s1, s2);
    const int ends = pipeEndCount(s1, s2);
    const double v = c.calibration;
    if (stress != 0.0 && !light) {
        // A packed proppant bed conducts through the pack: its permeability across the opening,
        // or the conductivity of the curves at the pipe's areal proppant load.  The tables
        // belong to the wellbore flow container; without one the pack conducts nothing.
        const ProppantProperties* proppant = kPlain ? nullptr : c.proppant;
        if (proppant == nullptr || fluid.mu == 0.0) return r;
        const double share = v / (ends * fluid.mu);
        if (proppant->permeabilityMethod == 0) {
            r.value = b * share * interpolateTable(*proppant, 0.0, stress);
        } else {
            const double pc = 0.5 * (s1.proppantConcentration + s2.proppantConcentration);
            r.value = share * interpolateTable(*proppant, b * pc * proppant->proppantDensity, stress);
        }
        return r;
    }
    r.openFracture = true;
    r.q0 = openFractureScale(c, b, ends);
    double cond = 12.0 * r.q0 * fluid.cf;
    if (light) {
        r.value = cond;
        return r;
    }
    const FlowSettings& s = *c.settings;
    // A single fluid's behaviour index is the model fluid's.
    const double n = kPlain ? 1.0 : fluid.n;
    const double length = pipe.length;
    const double a = pipe.aperture;
    const double pc = 0.5 * (s1.proppantConcentration + s2.proppantConcentration);

    // Slurry: proppant raises the apparent viscosity.
    const double cmax = s.maxProppantFraction;
    if (!kPlain && s.proppantEffectMode != 0 && cmax > 0.0 && length > 0.0 && a > 0.0 && pc > 0.0) {
        double factor = 1.0;
        if (pc < cmax) {
            if (s.proppantEffectMode == 1) {
                const double shear = 3.0 * std::fabs(pipe.flowRate) / (length * a * a);
                const double e = shear > 0.0 ? std::exp(-0.001 * (1.0 - n) * shear) : 1.0;
                const double t = 1.0 + 0.75 * (std::exp(1.25 * n) - 1.0) * e * 1.25 * pc / (1.0 - pc / cmax);
                factor = t * t;
            } else if (s.proppantEffectMode == 2) {
                factor = 1.0 / std::pow(1.0 - pc / cmax, 2.5 * n);
            }
        } else {
            factor = 100.0;
        }
        factor = std::min(factor, 100.0);
        if (factor > 1.0) cond /= factor;
    }

    // Power-law fluid: the conductance follows the gradient.
    if (!kPlain && n != 1.0 && length > 0.0 && c.singleFluid && h1 > 0.0 && h2 > 0.0) {
        double g = 0.0;
        if (dh != 0.0) {
            g = std::pow(std::fabs(b * dh / length), 1.0 / n - 1.0);
            cond *= g;
        } else {
            cond = 0.0;
        }
        if (c.model->lowerBoundViscosity > 0.0) cond = std::min(cond, r.q0 / c.model->lowerBoundViscosity);
        if (c.model->upperBoundViscosity > 0.0) cond = std::max(cond, r.q0 / c.model->upperBoundViscosity);
    }

    // Perforation friction of a pipe that crosses a cluster boundary, linearised at the last
    // flow: R = kf x mean density x np^2 x |Q| (Pa s/m3), np the cluster's boundary pipes.
    double resistance = 0.0;
    if (pipe.boundaryCluster != nullptr) {
        auto* cluster = static_cast<Clust*>(pipe.boundaryCluster);
        const double np = cluster->pipeCount();
        if (addPressureDrop && np != 0.0 && countsPressureDrop(pipe, c)) {
            SpinLockGuard guard(cluster->lockWord());
            cluster->pressureDropSum.accumulate(std::fabs(dh) / np);
        }
        const double kf = cluster->perforationCoefficient();
        if (kf != 0.0)
            resistance = kf * 0.5 * (densityOf(*pipe.joint1, c) + densityOf(*pipe.joint2, c)) * np * np *
                         std::fabs(pipe.flowRate);
    }

    // Inertial (non-Darcy) loss of a Newtonian flow.
    if (n == 1.0) {
        const double beta = kPlain ? 0.0 : c.model->inertialFactor;
        const double inertial = (beta != 0.0 && length > 0.0)
                                    ? std::fabs(a * pipe.flowRate / length) * fluid.cf * c.model->density * beta
                                    : 0.0;
        // Stored only when it changes: most pipes keep theirs from step to step, and the line
        // then stays clean.
        if (std::bit_cast<std::uint64_t>(pipe.inertialFactor) != std::bit_cast<std::uint64_t>(inertial))
            pipe.inertialFactor = inertial;
        // A division by exactly 1 leaves the value as it is: most pipes are spared it.
        const double inertialDivisor = 1.0 + inertial;
        if (inertialDivisor != 1.0) cond /= inertialDivisor;
    }
    // The perforations in series with the fracture.
    const double seriesDivisor = 1.0 + resistance * cond;
    if (seriesDivisor != 1.0) cond /= seriesDivisor;
    r.value = cond;
    return r;
}

} // namespace

Conductance pipeConductance(Pipe& pipe, const PipeEndState& s1, const PipeEndState& s2, const FlowContext& c, double b,
                            const PipeFluid& fluid, double h1, double h2, double dh, bool light, bool addPressureDrop) {
    return conductanceOf(pipe, s1, s2, c, b, fluid, h1, h2, dh, light, addPressureDrop);
}

// ---- Joint bodies ----

void resetPipeCounts(FJoint* const* joints, qsizetype first, qsizetype end) {
    for (qsizetype i = first; i < end; ++i) {
        FJoint& j = *joints[i];
        jointActive(&j);
        j.pipeCount = 0;
        clearSum(j.averageLength);
        clearSum(j.conductanceSum);
        clearSum(j.weightedConductance);
        if (j.aperture == 0.0) j.zeroApertureAtSetUp = true;
        // The least apertures (wider for a joint that takes an injection) hold the joint open;
        // its volume per aperture is that of the last volume pass, if there was one.
        const double perAperture = j.volume > 0.0 && j.aperture > 0.0 ? j.volume / j.aperture : 0.0;
        holdOpen(j, 1e-6, perAperture);
        if (j.injectionRate != 0.0) holdOpen(j, 1e-4, perAperture);
    }
}

void averagePipeHalfLengths(FJoint* const* joints, qsizetype first, qsizetype end) {
    for (qsizetype i = first; i < end; ++i) {
        FJoint& j = *joints[i];
        if (j.pipeCount > 0) j.averageLength.fromDouble(j.averageLength.toDouble() / j.pipeCount);
    }
}

namespace {

// The loop of clearConductanceSums, with or without the requests for lines ahead: a network that fits
// in the caches runs the loop as it would be without them.
template <bool kFetch>
void clearConductanceSumsLoop(FJoint* const* joints, qsizetype first, qsizetype end, bool springStatesHeld) {
    constexpr bool fetchAhead = kFetch;
    // Refreshing a spring state reads the joint, its spring and the spring's extra block, each
    // found through the one before: the joint's lines are asked for furthest ahead, the
    // spring's once the joint's line with its address has had time to arrive, and the block's
    // once the spring's line with the block's address has.
    constexpr qsizetype kJointAhead = 16, kSpringAhead = 10, kBlockAhead = 4;
    for (qsizetype i = first; i < end; ++i) {
        if (fetchAhead && i + kJointAhead < end) {
            const FJoint* next = joints[i + kJointAhead];
            fluidprefetch::jointConductance(next);
            if (!springStatesHeld) {
                // The refresh compares the copies of the spring state with the spring's.
                __builtin_prefetch(&next->springPath);
                __builtin_prefetch(&next->spring);
            }
        }
        if (fetchAhead && !springStatesHeld) {
            if (i + kSpringAhead < end) joints[i + kSpringAhead]->spring->prefetchFluidState(false);
            if (i + kBlockAhead < end) joints[i + kBlockAhead]->spring->prefetchFluidState(true);
        }
        FJoint& j = *joints[i];
        if (!(springStatesHeld ? j.activeCache : jointActive(&j))) continue;
        clearSum(j.conductanceSum);
        clearSum(j.weightedConductance);
    }
}

} // namespace

void clearConductanceSums(FJoint* const* joints, qsizetype first, qsizetype end, bool springStatesHeld,
                          bool fetchAhead) {
    if (fetchAhead)
        clearConductanceSumsLoop<true>(joints, first, end, springStatesHeld);
    else
        clearConductanceSumsLoop<false>(joints, first, end, springStatesHeld);
}

void leakoffCoefficients(const FJoint& joint, const FlowContext& c, double& carter, double& spurt) {
    leakoffCoefficients(joint.spring->end1(), joint.spring->end2(), c, carter, spurt);
}

void leakoffCoefficients(std::int64_t end1, std::int64_t end2, const FlowContext& c, double& carter, double& spurt) {
    const Node& n1 = nodeAt(c, end1);
    const Node& n2 = nodeAt(c, end2);
    if (c.materials != nullptr && (n1.hasFlag(kOwnLeakoffMark) || n2.hasFlag(kOwnLeakoffMark))) {
        const auto material = [&c](const Node& n) -> const MaterialRecord& {
            if (n.materialIndex() < 0 || n.materialIndex() >= c.materialCount)
                throw std::out_of_range("invalid vector<T> subscript");
            return c.materials[n.materialIndex()];
        };
        carter = 0.5 * (material(n1).carterLeakOff + material(n2).carterLeakOff);
        spurt = 0.5 * (material(n1).carterSpurtLoss + material(n2).carterSpurtLoss);
        return;
    }
    carter = c.model->carterLeakoffCoefficient;
    spurt = c.model->carterSpurtLoss;
}

namespace {

// The loop of copyEndStates, with or without the requests for lines ahead: a network that fits
// in the caches runs the loop as it would be without them.
template <bool kFetch>
void copyEndStatesLoop(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                       PipeEndState* states) {
    constexpr bool fetchAhead = kFetch;
    for (qsizetype i = first; i < end; ++i) {
        if (fetchAhead) fluidprefetch::jointEndState(fluidprefetch::ahead(joints, i, end));
        states[i] = stateOf(*joints[i], c);
    }
}

} // namespace

void copyEndStates(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                   PipeEndState* states) {
    if (c.fetchAhead)
        copyEndStatesLoop<true>(joints, first, end, c, states);
    else
        copyEndStatesLoop<false>(joints, first, end, c, states);
}

namespace {

// The Carter leak-off of joint j at time: starts it (the joint's leak-off start time) once the
// joint is wetted by an active cluster, not both of its spring's end nodes lying inside a
// cluster; then, while the joint is open and its pressure not negative, gives its loss rate
// (m3/s) and true.  The joint's two faces leak, A being the area of one: 2 CL A / sqrt(t) after
// t seconds, the spurt CS A in the step it starts in.
[[gnu::always_inline]] inline bool carterLeakoffRate(FJoint& j, const FlowContext& c, double time, double& rate) {
    if (j.leakoffStartTime < 0.0) {
        const auto* cluster = static_cast<const Clust*>(j.cluster);
        if (cluster == nullptr || !cluster->isActive() || j.pressure < 0.0) return false;
        if (nodeAt(c, j.spring->end1()).isInsideCluster() && nodeAt(c, j.spring->end2()).isInsideCluster())
            return false;
        j.leakoffStartTime = time;
    }
    if (!(j.aperture > 0.0) || j.pressure < 0.0) return false;
    double carter = 0.0, spurt = 0.0;
    leakoffCoefficients(j, c, carter, spurt);
    const double area = j.volume / j.aperture;
    const double t = time - j.leakoffStartTime;
    rate = t > 0.0 ? 2.0 * carter * area / std::sqrt(t) : spurt * area;
    return true;
}

// Starts the step's inflow sum of one joint that the pass does not skip in inflow (the joint's
// flowRate, or a copy of it with its quantum): the matrix inflow (matrixFlow) or 0, replaced by
// the Carter leak-off loss once the joint's leak-off has started.
[[gnu::always_inline]] inline void startInflow(FJoint& j, kavoro::Accumulator& inflow, const FlowContext& c,
                                               bool carterOn, double time, bool matrixFlow) {
    if (matrixFlow)
        inflow.fromDouble(j.matrixFlowRate);
    else
        clearSum(inflow);
    if (!carterOn) return;
    double rate = 0.0;
    if (!carterLeakoffRate(j, c, time, rate)) return;
    inflow.fromDouble(-rate);
    const double lost = rate * c.dt;
    j.leakoffVolume += lost;
    if (j.cluster != nullptr && (c.domain == nullptr || c.domain->isIn(&j, nullptr, nullptr) == 1))
        static_cast<Clust*>(j.cluster)->addCarterLeakoff(lost, false);
}

} // namespace

void addCarterLeakOff(FJoint& joint, const FlowContext& c) {
    // A joint across a box face leaks on the process that owns it.
    if (c.domain != nullptr && c.domain->isIn(&joint, nullptr, nullptr) != 1) return;
    double rate = 0.0;
    if (!carterLeakoffRate(joint, c, c.simulationTime, rate)) return;
    auto* cluster = static_cast<Clust*>(joint.cluster);
    if (cluster == nullptr || !cluster->isActive()) return;
    const double lost = rate * c.dt;
    cluster->addCarterLeakoff(lost, true);
    joint.leakoffVolume += lost;
}

namespace {

// The loop of applyCarterLeakoff, with or without the requests for lines ahead: a network that fits
// in the caches runs the loop as it would be without them.
template <bool kFetch>
void applyCarterLeakoffLoop(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                            bool matrixFlow, PipeEndState* states) {
    const bool carterOn = c.settings->carterLeakOff;
    const double time = c.simulationTime;
    constexpr bool fetchAhead = kFetch;
    for (qsizetype i = first; i < end; ++i) {
        if (fetchAhead) {
            const FJoint* next = fluidprefetch::ahead(joints, i, end);
            fluidprefetch::jointEndState(next);
            fluidprefetch::jointFlowSum(next);
        }
        FJoint& j = *joints[i];
        const bool skip = skipJoint(&j, c);
        if (states != nullptr) states[i] = stateOf(j, c);
        if (!skip) startInflow(j, j.flowRate, c, carterOn, time, matrixFlow);
    }
}

} // namespace

void applyCarterLeakoff(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c, bool matrixFlow,
                        PipeEndState* states) {
    if (c.fetchAhead)
        applyCarterLeakoffLoop<true>(joints, first, end, c, matrixFlow, states);
    else
        applyCarterLeakoffLoop<false>(joints, first, end, c, matrixFlow, states);
}

namespace {

// Stores value into the member to unless it holds those bits already: a walk whose values stay
// as they were from one step to the next then leaves the member's line clean, and the line
// need not be written back to memory.
// True when a and b have the same bits (unlike ==, which takes -0 for 0 and NaN for no value).
[[gnu::always_inline]] inline bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

[[gnu::always_inline]] inline void storeIfChanged(double& to, double value) {
    if (!sameBits(to, value)) to = value;
}

[[gnu::always_inline]] inline void storeIfChanged(kavoro::Accumulator& to, const kavoro::Accumulator& value) {
    if (!(to == value)) to = value;
}

// Whether the volume update takes joint j: an active joint of the list with an aperture.
[[gnu::always_inline]] inline bool takesVolumeUpdate(FJoint& j, const FlowContext& c) {
    return !(skipJoint(&j, c) || j.aperture == 0.0);
}

// The volume update of a joint that takesVolumeUpdate, and the limits of the time step it
// lowers or raises, with the values of its conductance sums as sumOf() and weightedOf() give
// them (read only where the limits need them); the caller clears the sums.
template <class SumOf, class WeightedOf>
[[gnu::always_inline]] inline void updateVolumeWith(FJoint& j, const FlowContext& c, bool groups,
                                                    TimeStepTriple& limits, SumOf sumOf, WeightedOf weightedOf,
                                                    double bulkFactor) {
    const FlowSettings& s = *c.settings;
    storeIfChanged(j.startAperture, j.aperture);
    double r = j.averageLength.toDouble();
    if (r == 0.0) {
        const Node& n1 = nodeAt(c, j.spring->end1());
        const Node& n2 = nodeAt(c, j.spring->end2());
        r = 0.25 * s.fluidResolution * (n1.resolutionFactor() + n2.resolutionFactor());
        j.averageLength.fromDouble(r);
    }
    // Stored only when they change, as the volume does while the aperture and the pipe lengths
    // stay as they are: the line of the last volume then stays clean.
    storeIfChanged(j.previousVolume, j.volume);
    // The joint is a disc of the mean pipe half length, as thick as its aperture.
    const double volume = std::numbers::pi * s.fluidJointFactor * r * r * j.aperture;
    storeIfChanged(j.volume, volume);
    if (!(groups && j.group != nullptr)) {
        const double sum = sumOf();
        if (sum > 0.0) {
            const double kf = bulkModulusOf(j, c);
            const double k = bulkFactor != 0.0 ? j.aperture * bulkFactor : kf;
            if (k > 0.0) {
                limits.x = std::min(limits.x, volume / (k * sum));
                limits.y = std::min(limits.y, volume / (kf * sum));
            }
        }
        limits.z = std::max(limits.z, weightedOf() / volume);
    }
}

// The volume update of one joint, and the limits of the time step it lowers or raises: the
// body of updateJointVolumes, also built into the gather of the flows that ends a step's flow
// pass (gatherAllSharesAndUpdateVolumes).  The joint's conductance sums are conductanceSum and
// weightedSum, its own members or the gather's copies of them, which the update reads and
// clears in their place.
// takes and bulkFactor are takesVolumeUpdate(j, c) and the joint's springBulkFactor.
[[gnu::always_inline]] inline void updateJointVolume(FJoint& j, const FlowContext& c, bool groups,
                                                     TimeStepTriple& limits, kavoro::Accumulator& conductanceSum,
                                                     kavoro::Accumulator& weightedSum, bool takes,
                                                     double bulkFactor) {
    if (!takes) return;
    updateVolumeWith(
        j, c, groups, limits, [&conductanceSum] { return conductanceSum.toDouble(); },
        [&weightedSum] { return weightedSum.toDouble(); }, bulkFactor);
    clearSum(conductanceSum);
    clearSum(weightedSum);
}

[[gnu::always_inline]] inline void updateJointVolume(FJoint& j, const FlowContext& c, bool groups,
                                                     TimeStepTriple& limits, kavoro::Accumulator& conductanceSum,
                                                     kavoro::Accumulator& weightedSum) {
    updateJointVolume(j, c, groups, limits, conductanceSum, weightedSum, takesVolumeUpdate(j, c),
                      j.springBulkFactor);
}

// The same on the joint's own sums.
[[gnu::always_inline]] inline void updateJointVolume(FJoint& j, const FlowContext& c, bool groups,
                                                     TimeStepTriple& limits) {
    updateJointVolume(j, c, groups, limits, j.conductanceSum, j.weightedConductance);
}

// The loop of updateJointVolumes, with or without the requests for lines ahead: a network that fits
// in the caches runs the loop as it would be without them.
template <bool kFetch>
void updateJointVolumesLoop(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                            TimeStepTriple& triple) {
    const bool groups = c.settings->groupsEnabled();
    // Kept here and written back once: the threads' triples share cache lines.
    TimeStepTriple limits = triple;
    constexpr bool fetchAhead = kFetch;
    for (qsizetype i = first; i < end; ++i) {
        if (const FJoint* next = fetchAhead ? fluidprefetch::ahead(joints, i, end) : nullptr)
            fluidprefetch::jointLines(next);
        updateJointVolume(*joints[i], c, groups, limits);
    }
    triple = limits;
}

} // namespace

void updateJointVolumes(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                        TimeStepTriple& triple) {
    if (c.limitsOfOwnJoints != nullptr) {
        // Every joint's volume is updated; only the joints of this process's box set the limits.
        const bool groups = c.settings->groupsEnabled();
        for (qsizetype i = first; i < end; ++i) {
            TimeStepTriple ignored = triple;
            const bool own = c.limitsOfOwnJoints->isIn(joints[i], nullptr, nullptr) == 1;
            updateJointVolume(*joints[i], c, groups, own ? triple : ignored);
        }
        return;
    }
    if (c.fetchAhead)
        updateJointVolumesLoop<true>(joints, first, end, c, triple);
    else
        updateJointVolumesLoop<false>(joints, first, end, c, triple);
}

namespace {

// The settings of a pressure update that leave the plain update: the spring states held, no
// ghosts to skip, no proppant container, no groups dissolved, no scale, no aperture change,
// partial filling, and every joint's pressure copied to its spring.
inline bool plainPressureUpdate(const FlowContext& c, bool skipSpringCopy, bool keepAperture, bool scaled) {
    const FlowSettings& s = *c.settings;
    return c.springStatesHeld && !c.checkGhosts && c.proppant == nullptr && !s.dissolveGroupsNow() &&
           !(scaled && s.timeScalingFactor != 1.0) && !(s.allowApertureChange && !keepAperture) &&
           (!skipSpringCopy || keepAperture) && s.cavitationPressure == 0.0;
}

// Widens (or, for dv < 0, narrows) the joint's aperture by the volume dv (m3) over its volume
// per aperture (m2), to no more than limit (m; 0: no limit).  The fluid that would widen the
// joint beyond the limit is kept as a negative debt (FJoint::owedVolume): the joint holds it
// compressed, and its outflow gives it up first.
inline void widenBy(FJoint& j, double dv, double perAperture, double limit, const FlowContext& c) {
    double a = perAperture > 0.0 ? j.aperture + dv / perAperture : j.aperture;
    if (limit > 0.0 && a > limit) [[unlikely]] {
        const double kept = (a - limit) * perAperture;
        j.owedVolume -= kept;
        if (PressureUpdateTallies* tallies = c.pressureTallies) {
            tallies->aboveLimit.fetch_add(kept, std::memory_order_relaxed);
            tallies->aboveLimitJoints.fetch_add(1, std::memory_order_relaxed);
        }
        a = limit;
    }
    j.aperture = std::isfinite(a) ? a : 0.0;
}

// Lists the joint at position i of the pressure walk for its upstream search in cluster unless
// the search cannot link it.  Out of line: few joints search, and the walk keeps the registers
// of the update.
[[gnu::noinline, gnu::cold]] void listUpstreamSearch(const Clust& cluster, const FlowContext& c, qsizetype i) {
    if (!clusterkernels::upstreamSearchMayLink(cluster)) return;
    clusterkernels::UpstreamSearches* searches = c.upstreamSearches;
    if (searches == nullptr || searches->marks == nullptr)
        throw std::logic_error("a pressure walk without a record of its upstream searches");
    searches->marks[i] = clusterkernels::kUpstreamSearch;
    searches->anyMarked.store(true, std::memory_order_relaxed);
}

// The loop of updateJointPressures, with or without the requests for lines ahead: a network that fits
// in the caches runs the loop as it would be without them.  With kPlain the settings are those
// of plainPressureUpdate: the tests of the others are left out, with the values they give.
// With kLinks each joint's spring and connectivity path are read from links (by position),
// and the joint's line that holds them is neither asked for nor read.
template <bool kFetch, bool kPlain = false, bool kLinks = false>
void updateJointPressuresLoop(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                              bool skipSpringCopy, bool keepAperture, bool scaled, const JointLinks* links) {
    const FlowSettings& s = *c.settings;
    const bool held = kPlain || c.springStatesHeld;
    const bool checkGhosts = !kPlain && c.checkGhosts;
    const bool dissolve = !kPlain && s.dissolveGroupsNow();
    const bool partialFilling = kPlain || s.cavitationPressure == 0.0;
    const double scale = scaled ? s.timeScalingFactor : 1.0;
    const double dt = c.dt * scale;
    // The moduli are divided by the scale only where it is not 1, which would leave them as
    // they are: the division is on the path of every joint's pressure.
    const bool divide = !kPlain && scale != 1.0;
    const bool copyToSpring = kPlain || !skipSpringCopy || keepAperture;
    const bool changeAperture = !kPlain && s.allowApertureChange && !keepAperture;
    const bool moveProppant = !kPlain && c.proppant != nullptr && !keepAperture;
    constexpr bool fetchAhead = kFetch;
    const bool fetchSpring = fetchAhead && copyToSpring;
    // What the upstream searches after the walk read of a joint later in the list than the
    // searching one, kept before the walk changes it: no body but a joint's own changes these
    // values, and the chunk's lines are then at hand for the walk.  A loop of its own leaves
    // the walk as it is when nothing is kept.
    if (const clusterkernels::UpstreamSearches* searches = c.upstreamSearches)
        if (double* const pressureBefore = searches->pressureBefore) {
            for (qsizetype i = first; i < end; ++i) pressureBefore[i] = joints[i]->pressure;
            if (std::uint8_t* const activeBefore = searches->activeBefore)
                for (qsizetype i = first; i < end; ++i) activeBefore[i] = joints[i]->activeCache ? 1 : 0;
        }
    const auto springOf = [joints, links](qsizetype i) {
        if constexpr (kLinks)
            return links[i].spring;
        else
            return joints[i]->spring;
    };
    for (qsizetype i = first; i < end; ++i) {
        if (fetchAhead) {
            if constexpr (kLinks)
                fluidprefetch::jointStepWithoutLinks(fluidprefetch::ahead(joints, i, end));
            else
                fluidprefetch::jointStep(fluidprefetch::ahead(joints, i, end));
        }
        // The spring's line is asked for half as far ahead: its address is read from the joint,
        // whose lines were asked for that many elements before (or from the links, which the
        // processor fetches ahead by itself as the walk reads them in order).
        if (fetchSpring && i + fluidprefetch::kDistance / 2 < end)
            if (const SpringML* spring = springOf(i + fluidprefetch::kDistance / 2))
                __builtin_prefetch(spring->porePressureAddress(), 1);
        FJoint& j = *joints[i];
        const auto springPathOf = [&j, links, i] {
            if constexpr (kLinks)
                return links[i].springPath;
            else
                return static_cast<const ICluster*>(j.springPath);
        };
        // skipJoint with the values above.
        if ((checkGhosts && j.remote) || !(held ? j.activeCache : jointActive(&j)) || j.flowExcluded()) continue;
        const double t = j.startAperture;
        const double bulkFactor = j.springBulkFactor;
        const double modulus = bulkFactor != 0.0 ? bulkFactor * t : bulkModulusOf(j, c);
        const double k = divide ? modulus / scale : modulus;
        const double volume = j.volume;
        // The fluid the joint holds is its saturation times the disc as it is now: the sub-steps
        // of a step, and the joints made since the last volume pass, change the aperture and
        // the disc after the volume pass, so inflow is measured against this, not the volume
        // of that pass.  A joint without a disc of its own keeps that pass's.  Worked out only
        // where it is read (a filling joint, an aperture change): a full joint of a step that
        // keeps its apertures, the usual case, needs none.
        const auto volumePerApertureNow = [&j, &s, t, volume] {
            double perAperture = volumePerAperture(j, s.fluidJointFactor);
            if (perAperture == 0.0 && t > 0.0) perAperture = volume / t;
            return perAperture;
        };

        if (!j.state) {
            // Held pressure: the joint is full exactly while it has a pressure.
            if (t > 0.0) j.saturation = j.pressure != 0.0 ? 1.0 : 0.0;
        } else if (t > 0.0 && j.saturation != 1.0) {
            // A filling joint takes the inflow into its saturation; what exceeds its volume
            // compresses the fluid at once.
            const double perAperture = partialFilling ? volumePerApertureNow() : 0.0;
            const double heldVolume = perAperture * j.aperture;
            if (heldVolume != 0.0) {
                j.saturation += (j.flowRate.toDouble() + j.injectionRate) * dt / heldVolume;
                if (j.saturation < 0.0) {
                    j.saturation = 0.0;
                    j.pressure = 0.0;
                } else if (j.saturation > 1.0) [[unlikely]] {
                    const double excess = j.saturation - 1.0;
                    j.pressure += k * excess;
                    j.saturation = 1.0;
                    if (PressureUpdateTallies* tallies = c.pressureTallies) {
                        tallies->overflow.fetch_add(excess * heldVolume, std::memory_order_relaxed);
                        tallies->overflowJoints.fetch_add(1, std::memory_order_relaxed);
                    }
                    // The fluid beyond the joint's volume stays in it: where apertures follow
                    // the fluid, the joint widens by it as a full joint does by its inflow.
                    if (changeAperture) widenBy(j, excess * heldVolume, perAperture, s.apertureLimit, c);
                }
            }
        } else if (t > 0.0) {
            // Stored only when it changes: a joint whose aperture and spring stay as they were
            // keeps its stiffness, and the update then leaves the line of its pipe lengths,
            // injection and debt clean.
            storeIfChanged(j.stiffness, k / t);
            if (volume != 0.0) {
                double dv = (j.flowRate.toDouble() + j.injectionRate) * dt;
                if (j.owedVolume > 0.0 && dv > 0.0) {
                    // A new crack's inflow first brings the fluid it was made with.
                    const double paid = std::min(dv, j.owedVolume);
                    j.owedVolume -= paid;
                    dv -= paid;
                }
                bool apertureTookFlow = false;
                if (j.group != nullptr && j.group->averaged) {
                    storeIfChanged(j.pressure, j.group->pressure);
                } else {
                    // Stored only where it changes: a joint whose inflow stays nil keeps its
                    // pressure, and the update then leaves the joint's first line clean.
                    storeIfChanged(j.pressure, j.pressure + k * dv / volume);
                    if (changeAperture) {
                        // The joint takes its net inflow as a change of its aperture.  A joint
                        // that would drain below its least aperture (wider for a cluster's
                        // joint, which takes the injection) is held open at it, and the fluid
                        // of the part held open is owed: the joint did not keep fluid that
                        // flowed out of it.
                        const double perAperture = volumePerApertureNow();
                        if (j.owedVolume < 0.0 && dv < 0.0) {
                            // Outflow first gives up the fluid held beyond the aperture limit.
                            const double given = std::max(dv, j.owedVolume);
                            j.owedVolume -= given;
                            dv -= given;
                        }
                        widenBy(j, dv, perAperture, s.apertureLimit, c);
                        holdOpen(j, 1e-6, perAperture);
                        if (springPathOf() != nullptr) holdOpen(j, 1e-4, perAperture);
                        apertureTookFlow = true;
                    }
                }
                if (partialFilling && j.pressure < 0.0) {
                    // The fluid cannot take tension: the joint drains instead.  Where the
                    // aperture has already given up the outflow, the joint holds what is left,
                    // and draining it as well would lose that fluid a second time.
                    const double drained = std::min(j.saturation, -j.pressure / k);
                    if (PressureUpdateTallies* tallies = c.pressureTallies; tallies != nullptr && apertureTookFlow) {
                        tallies->drainAfterOutflow.fetch_add(drained * volumePerApertureNow() * j.aperture,
                                                             std::memory_order_relaxed);
                        tallies->drainJoints.fetch_add(1, std::memory_order_relaxed);
                    }
                    if (!apertureTookFlow) j.saturation -= drained;
                    j.pressure = 0.0;
                }
            }
        }
        if (moveProppant) proppantkernels::applyJointChanges(j, c);
        // The search reads neighbours that this walk changes: it runs after the walk.
        if (j.upstream == nullptr) [[unlikely]]
            if (const auto* cluster = static_cast<const Clust*>(springPathOf())) listUpstreamSearch(*cluster, c, i);
        if (dissolve) j.group = nullptr;
        // Each spring carries one joint, so no other thread writes this spring's pressure.  The
        // copy is stored only where it differs, so that the spring's line stays clean while the
        // joint's pressure stays as it is.
        if (copyToSpring) {
            SpringML* const spring = springOf(i);
            if (!sameBits(spring->porePressure(), j.pressure)) spring->setPorePressure(j.pressure);
        }
    }
}

} // namespace

void updateJointPressures(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                          bool skipSpringCopy, bool keepAperture, bool scaled, const JointLinks* links) {
    const bool plain = plainPressureUpdate(c, skipSpringCopy, keepAperture, scaled);
    const auto run = [&]<bool kFetch, bool kPlain>() {
        // A walk that refreshes the spring states reads the springs for them anyway.
        if (links != nullptr && c.springStatesHeld)
            updateJointPressuresLoop<kFetch, kPlain, true>(joints, first, end, c, skipSpringCopy, keepAperture,
                                                           scaled, links);
        else
            updateJointPressuresLoop<kFetch, kPlain>(joints, first, end, c, skipSpringCopy, keepAperture, scaled,
                                                     nullptr);
    };
    if (c.fetchAhead) {
        if (plain)
            run.template operator()<true, true>();
        else
            run.template operator()<true, false>();
    } else if (plain) {
        run.template operator()<false, true>();
    } else {
        run.template operator()<false, false>();
    }
}

// ---- Pipe bodies ----

void addPipeHalfLengths(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& c) {
    for (qsizetype i = first; i < end; ++i) {
        Pipe& p = *pipes[i];
        if (c.checkGhosts && p.ghost) continue;
        const double half = 0.5 * p.length;
        for (FJoint* j : {p.joint1, p.joint2}) {
            SpinLockGuard guard(j->lock);
            j->averageLength.accumulate(half);
            ++j->pipeCount;
        }
    }
}

namespace {

// The state of end e (0 or 1) of the pipe at position i: the copy of the pass, or for a joint
// outside the list a fresh one in spare.  With kListed every end lies in the list
// (EndStates::allListed).
template <bool kListed = false>
inline const PipeEndState& stateAt(const EndStates& ends, qsizetype i, int e, const Pipe& p, const FlowContext& c,
                                   PipeEndState& spare) {
    const std::uint32_t at = ends.pipeEnds[2 * i + e];
    if (kListed || static_cast<qsizetype>(at) < ends.stateCount) return ends.states[at];
    spare = stateOf(e == 0 ? *p.joint1 : *p.joint2, c);
    return spare;
}

// Asks for the lines of the pipe kDistance places ahead of i and for its ends' states (kListed
// as in stateAt).
template <bool kListed = false>
[[gnu::always_inline]] inline void fetchPipeAhead(Pipe* const* pipes, qsizetype i, qsizetype end,
                                                  const EndStates& ends) {
    if (i + fluidprefetch::kDistance >= end) return;
    const qsizetype next = i + fluidprefetch::kDistance;
    fluidprefetch::pipeStep(pipes[next]);
    // An end state lies on one line or across two: its first and last bytes name them.
    static_assert(sizeof(PipeEndState) <= 64);
    for (int e = 0; e < 2; ++e) {
        const std::uint32_t at = ends.pipeEnds[2 * next + e];
        if (kListed || static_cast<qsizetype>(at) < ends.stateCount) {
            const char* state = reinterpret_cast<const char*>(ends.states + at);
            __builtin_prefetch(state);
            __builtin_prefetch(state + sizeof(PipeEndState) - 1);
        }
    }
}

} // namespace

namespace {

// The conductance of the pipe at position i into its share (the body of computePipeConductances,
// also built into the fused pipe walk of computePipeConductancesAndFlows).
[[gnu::always_inline]] inline void pipeConductanceStep(Pipe& p, qsizetype i, const FlowContext& c,
                                                       const EndStates& ends, ConductanceShare& share,
                                                       bool forFlowPass, PipeEndState& spare1,
                                                       PipeEndState& spare2) {
    share = ConductanceShare{};
    if (c.checkGhosts && p.ghost) return;
    const PipeEndState& s1 = stateAt(ends, i, 0, p, c, spare1);
    const PipeEndState& s2 = stateAt(ends, i, 1, p, c, spare2);
    if (!s1.active || !s2.active) return;
    if (s1.excluded && s2.excluded) return;
    if (!(p.aperture > 0.0)) return;
    const double b = cappedAperture(p.aperture, p.cluster, c.capSettings);
    const PipeFluid fluid = fluidOf(p, c, b, true);
    const Heads h = headsOf(s1, s2);
    const double cond = conductanceOf(p, s1, s2, c, b, fluid, h.h1, h.h2, h.dh, false, false).value;
    share.conductance = cond;
    share.weighted = cond * p.length;
    // The recomputing flow pass skips only impermeable pipes besides those skipped here and
    // writes its conductance into the others: their lines stay clean until then.
    if (forFlowPass && !p.impermeable) return;
    storeIfChanged(p.conductance, cond);
}

// The loop of computePipeConductances, with or without the requests for lines ahead: a network that fits
// in the caches runs the loop as it would be without them.
template <bool kFetch>
void computePipeConductancesLoop(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& c,
                                 const EndStates& ends, ConductanceShare* shares, bool forFlowPass) {
    PipeEndState spare1, spare2;
    constexpr bool fetchAhead = kFetch;
    for (qsizetype i = first; i < end; ++i) {
        if (fetchAhead) fetchPipeAhead(pipes, i, end, ends);
        pipeConductanceStep(*pipes[i], i, c, ends, shares[i], forFlowPass, spare1, spare2);
    }
}

} // namespace

void computePipeConductances(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& c,
                             const EndStates& ends, ConductanceShare* shares, bool forFlowPass) {
    if (c.fetchAhead)
        computePipeConductancesLoop<true>(pipes, first, end, c, ends, shares, forFlowPass);
    else
        computePipeConductancesLoop<false>(pipes, first, end, c, ends, shares, forFlowPass);
}

namespace {

// The flow of pipe p (at position i) at its conductance, from end 2 into end 1, into
// flowOut (the pipe's entry of the pass's flows, or the walk's copy of it), and what the flow
// carries into shares[i] when the pass may carry (mu the pipe's viscosity and apertureBefore
// its aperture before the pass): the end of a flow pass's pipe.
[[gnu::always_inline]] inline void pipeFlowStep(Pipe& p, qsizetype i, const FlowContext& c, const Heads& h,
                                                const PipeEndState& s1, const PipeEndState& s2, double mu,
                                                double apertureBefore, bool mayCarry, double& maxFlow,
                                                double& flowOut, PipeShare* shares) {
    // Flow from end 2 into end 1, throttled by how full the upstream joint is.
    const double q = h.dh * p.conductance;
    // Both stored only where they change: a pipe whose flow stays as it was (a network at rest,
    // or in a steady flow) then leaves its line clean.
    storeIfChanged(p.previousFlowRate, p.flowRate);
    const double up = upstreamSaturation(q, s1, s2);
    const double flow = q * up * up * (3.0 - 2.0 * up);
    storeIfChanged(p.flowRate, flow);
    maxFlow = std::max(maxFlow, std::fabs(flow));

    proppantkernels::Transport moved;
    // The volume update gives every open joint a volume; between joints without one
    // nothing is carried, so that what one end gives the other takes.
    const bool carry = mayCarry && p.joint1->volume != 0.0 && p.joint2->volume != 0.0;
    if (carry) moved = proppantkernels::pipeTransport(p, c, mu, apertureBefore);

    // The ends take the flow and what the flow carries from the pipe's share.  The
    // conductance sums that bound the fluid time step are the conductance pass's: the
    // step runs that pass just before this one, and adding the recomputed conductances
    // as well would count every pipe twice at each end and halve the step.
    flowOut = flow;
    if (carry) {
        PipeShare& share = shares[i];
        share.proppant = moved.proppant;
        share.fluid = moved.fluid;
        share.parts = PipeShare::kCarry;
    }
}

// Marks the ends of a pipe between saturated joints and joins their groups when the pipe is
// wide enough (aperture before the pass's update; mu the pipe's viscosity).
[[gnu::always_inline]] inline void formPipeGroup(FJoint& e1, FJoint& e2, const FlowContext& c, double mu,
                                                 double apertureBefore) {
    for (FJoint* j : {&e1, &e2}) {
        SpinLockGuard guard(j->lock);
        j->auxValue = 0.0;
    }
    const FlowSettings& s = *c.settings;
    const double threshold =
        c.singleFluid ? s.fixedApertureCap : s.fixedApertureCap * std::sqrt(mu / c.highViscosity->viscosity);
    if (apertureBefore >= threshold) joinGroups(e1, e2, *c.network);
}

// The loop of computePipeFlows, with or without the requests for lines ahead: a network that fits
// in the caches runs the loop as it would be without them.
// With kConductancesFirst each pipe first takes its conductance into conductanceOut[i] as
// computePipeConductances with forFlowPass does, which is what a conductance pass right before
// this one would leave: the pipe walks of both passes in one, since neither reads another pipe.
template <bool kFetch, bool kConductancesFirst = false>
void computePipeFlowsLoop(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& c,
                          FlowPassRecord& record, const EndStates& ends, double* flows, PipeShare* shares,
                          const ConductanceShare* conductances, ConductanceShare* conductanceOut = nullptr,
                          bool forFlowPass = false) {
    const FlowSettings& s = *c.settings;
    const bool light = record.light;
    const bool recompute = record.recompute;
    const bool formGroups = record.formGroups;
    // The thread's totals are kept here and written back once: the records of the threads
    // share cache lines.
    double maxFlow = record.maxFlow;
    std::int32_t pipeCount = record.pipeCount;
    kavoro::Accumulator viscositySum = record.viscositySum;
    // Only a pass that may carry proppant writes shares.
    const bool mayCarry = c.proppant != nullptr && !light;
    if (mayCarry && shares == nullptr) throw std::invalid_argument("computePipeFlows: a carrying pass needs shares");
    // The conductances of the pass before are this pass's own when this pass computes them from
    // the same values: not light (which drops corrections) and with the pipes' apertures as they
    // were (an aperture change takes the ends' apertures first).
    const bool takeConductances = conductances != nullptr && recompute && !light && !s.allowApertureChange;
    PipeEndState spare1, spare2;
    constexpr bool fetchAhead = kFetch;
    for (qsizetype i = first; i < end; ++i) {
        if (fetchAhead) fetchPipeAhead(pipes, i, end, ends);
        Pipe& p = *pipes[i];
        if constexpr (kConductancesFirst)
            pipeConductanceStep(p, i, c, ends, conductanceOut[i], forFlowPass, spare1, spare2);
        flows[i] = 0.0;
        if (mayCarry) shares[i].parts = 0;
        if (p.impermeable || (c.checkGhosts && p.ghost)) continue;
        const PipeEndState& s1 = stateAt(ends, i, 0, p, c, spare1);
        const PipeEndState& s2 = stateAt(ends, i, 1, p, c, spare2);
        if (!s1.active || !s2.active) continue;
        if (s1.excluded && s2.excluded) continue;
        if (!(p.aperture > 0.0)) continue;
        FJoint& e1 = *p.joint1;
        FJoint& e2 = *p.joint2;
        const Heads h = headsOf(s1, s2);
        // The pipe's aperture and viscosity before this pass changes them, for the proppant.
        const double apertureBefore = p.aperture;
        double mu = c.model->viscosity;

        if (recompute) {
            if (s.allowApertureChange && !light) {
                if (s1.excluded)
                    p.aperture = e2.aperture;
                else if (s2.excluded)
                    p.aperture = e1.aperture;
                else
                    p.aperture = 0.5 * (e1.aperture + e2.aperture);
            }
            const double b = cappedAperture(p.aperture, p.cluster, c.capSettings);
            const PipeFluid fluid = fluidOf(p, c, b, !light);
            mu = fluid.mu;
            if (formGroups && s1.saturation > 0.999 && s2.saturation > 0.999)
                formPipeGroup(e1, e2, c, fluid.mu, apertureBefore);
            Conductance cond;
            if (takeConductances && p.boundaryCluster == nullptr) {
                // What the law gives besides the value follows from the ends and the aperture.
                cond.value = conductances[i].conductance;
                cond.openFracture = packStress(s1, s2) == 0.0;
                if (cond.openFracture) cond.q0 = openFractureScale(c, b, pipeEndCount(s1, s2));
            } else {
                cond = conductanceOf(p, s1, s2, c, b, fluid, h.h1, h.h2, h.dh, light, true);
            }
            // A pipe across a box face counts in the average once, on one of its processes.
            if (cond.openFracture && !light && !p.countedElsewhere) {
                ++pipeCount;
                // The effective viscosity is the open-fracture flow scale over the conductance.
                viscositySum.accumulate(cond.value != 0.0 ? cond.q0 / cond.value : c.model->viscosity);
            }
            storeIfChanged(p.conductance, cond.value);
        }

        pipeFlowStep(p, i, c, h, s1, s2, mu, apertureBefore, mayCarry, maxFlow, flows[i], shares);
    }
    record.maxFlow = maxFlow;
    record.pipeCount = pipeCount;
    record.viscositySum = viscositySum;
}

} // namespace

void computePipeFlows(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& c,
                      FlowPassRecord& record, const EndStates& ends, double* flows, PipeShare* shares,
                      const ConductanceShare* conductances) {
    if (c.fetchAhead)
        computePipeFlowsLoop<true>(pipes, first, end, c, record, ends, flows, shares, conductances);
    else
        computePipeFlowsLoop<false>(pipes, first, end, c, record, ends, flows, shares, conductances);
}

namespace {

// The loop of computePipeConductancesAndFlows for a recomputing pass that is not light and
// keeps the pipes' apertures: each pipe's conductance, capped aperture, fluid and heads are
// those its flow takes (computePipeFlowsLoop with kConductancesFirst takes the same values
// from the conductance share, or computes them again from the same inputs), so each pipe
// reads its ends and evaluates the law once.  Without kCapped the cap settings leave every
// aperture as it is (cappedAperture), and the pipe's cluster, on a line of the pipe that the
// walk reads for nothing else, is not read.  With kPlain the settings are those of plainLaw(c)
// and the pass forms no groups: every pipe's fluid is the model fluid's, taken once, and no
// flow carries anything.  With kListed every pipe end lies in the list (EndStates::allListed).
// With kStream each pipe's conductance share and flow are made in the walk's own copies and
// streamed into the arrays once (fluidprefetch::streamStore).
template <bool kFetch, bool kCapped, bool kPlain = false, bool kListed = false, bool kStream = false>
void conductancesAndFlowsLoop(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& context,
                              FlowPassRecord& record, const EndStates& endStates, ConductanceShare* conductances,
                              double* flows, PipeShare* shares) {
    // The loop's own copies, as LoopContext says (the end states' pointers likewise).
    const LoopContext local(context);
    const FlowContext& c = local.get();
    const EndStates ends = endStates;
    const bool formGroups = !kPlain && record.formGroups;
    double maxFlow = record.maxFlow;
    std::int32_t pipeCount = record.pipeCount;
    kavoro::Accumulator viscositySum = record.viscositySum;
    const bool mayCarry = !kPlain && c.proppant != nullptr;
    if (mayCarry && shares == nullptr) throw std::invalid_argument("computePipeFlows: a carrying pass needs shares");
    // fluidOf's value for a single fluid.
    const PipeFluid modelFluid{c.model->viscosity, c.model->behaviorIndex, c.model->flowCoefficient};
    PipeEndState spare1, spare2;
    for (qsizetype i = first; i < end; ++i) {
        if (kFetch) fetchPipeAhead<kListed>(pipes, i, end, ends);
        Pipe& p = *pipes[i];
        // Streamed, the share and the flow are made here and stored once after the pipe; else
        // they are the arrays' entries.
        ConductanceShare shareCopy;
        double flowCopy = 0.0;
        ConductanceShare& share = kStream ? shareCopy : conductances[i];
        double& flow = kStream ? flowCopy : flows[i];
        share = ConductanceShare{};
        flow = 0.0;
        if (mayCarry) shares[i].parts = 0;
        // The pipe's steps; a pipe that the passes leave out breaks off.
        do {
            if (c.checkGhosts && p.ghost) break;
            const PipeEndState& s1 = stateAt<kListed>(ends, i, 0, p, c, spare1);
            const PipeEndState& s2 = stateAt<kListed>(ends, i, 1, p, c, spare2);
            if (!s1.active || !s2.active) break;
            if (s1.excluded && s2.excluded) break;
            if (!(p.aperture > 0.0)) break;
            const double b = kCapped ? cappedAperture(p.aperture, p.cluster, c.capSettings) : p.aperture;
            const PipeFluid fluid = kPlain ? modelFluid : fluidOf(p, c, b, true);
            const Heads h = headsOf(s1, s2);
            Conductance cond = conductanceOf<kPlain>(p, s1, s2, c, b, fluid, h.h1, h.h2, h.dh, false, false);
            share.conductance = cond.value;
            share.weighted = cond.value * p.length;
            if (p.impermeable) {
                // The flow pass skips the pipe: it keeps the conductance of the conductance pass.
                storeIfChanged(p.conductance, cond.value);
                break;
            }
            const double apertureBefore = p.aperture;
            if (formGroups && s1.saturation > 0.999 && s2.saturation > 0.999)
                formPipeGroup(*p.joint1, *p.joint2, c, fluid.mu, apertureBefore);
            // A pipe across a cluster boundary adds to the cluster's pressure drop as it computes
            // its conductance again.
            if (p.boundaryCluster != nullptr)
                cond = conductanceOf<kPlain>(p, s1, s2, c, b, fluid, h.h1, h.h2, h.dh, false, true);
            if (cond.openFracture && !p.countedElsewhere) {
                ++pipeCount;
                viscositySum.accumulate(cond.value != 0.0 ? cond.q0 / cond.value : modelFluid.mu);
            }
            storeIfChanged(p.conductance, cond.value);
            pipeFlowStep(p, i, c, h, s1, s2, fluid.mu, apertureBefore, mayCarry, maxFlow, flow, shares);
        } while (false);
        if constexpr (kStream) {
            fluidprefetch::streamStore<true>(conductances + i, shareCopy);
            fluidprefetch::streamStore<true>(flows + i, flowCopy);
        }
    }
    fluidprefetch::streamFence<kStream>();
    record.maxFlow = maxFlow;
    record.pipeCount = pipeCount;
    record.viscositySum = viscositySum;
}

// conductancesAndFlowsLoop with kPlain on the one pipe at position i, for plainWalkLoop: a pipe
// across a cluster boundary, which takes the cluster's lock and reads its perforations, is left
// to the general body.  The walk's totals travel through record.
template <bool kListed>
[[gnu::noinline]] void plainBoundaryPipe(Pipe* const* pipes, qsizetype i, const FlowContext& c, FlowPassRecord& record,
                                         const EndStates& ends, ConductanceShare* conductances, double* flows,
                                         PipeShare* shares) {
    conductancesAndFlowsLoop<false, false, true, kListed>(pipes, i, i + 1, c, record, ends, conductances, flows,
                                                          shares);
}

// conductancesAndFlowsLoop with kPlain (its settings those of plainLaw(c), no groups formed,
// no cap), whose pipes mostly cross no cluster boundary: for such a pipe the conductance law is
// the cubic law of the model fluid without any correction, taken once, in the operations and
// the order conductanceOf<true> takes them (the inertial loss 0, the perforation resistance 0,
// a packed bed 0), so the walk builds that in straight and leaves only the boundary pipes to
// the general body (plainBoundaryPipe).  kFetch, kListed and kStream as there.
template <bool kFetch, bool kListed, bool kStream>
void plainWalkLoop(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& context,
                   FlowPassRecord& record, const EndStates& endStates, ConductanceShare* conductances, double* flows,
                   PipeShare* shares) {
    const LoopContext local(context);
    const FlowContext& c = local.get();
    const EndStates ends = endStates;
    double maxFlow = record.maxFlow;
    std::int32_t pipeCount = record.pipeCount;
    kavoro::Accumulator viscositySum = record.viscositySum;
    const double mu = c.model->viscosity;
    const double cf = c.model->flowCoefficient;
    const bool checkGhosts = c.checkGhosts;
    PipeEndState spare1, spare2;
    for (qsizetype i = first; i < end; ++i) {
        if (kFetch) fetchPipeAhead<kListed>(pipes, i, end, ends);
        Pipe& p = *pipes[i];
        if (p.boundaryCluster != nullptr) [[unlikely]] {
            FlowPassRecord r = record;
            r.maxFlow = maxFlow;
            r.pipeCount = pipeCount;
            r.viscositySum = viscositySum;
            plainBoundaryPipe<kListed>(pipes, i, context, r, endStates, conductances, flows, shares);
            maxFlow = r.maxFlow;
            pipeCount = r.pipeCount;
            viscositySum = r.viscositySum;
            continue;
        }
        ConductanceShare share;
        double flow = 0.0;
        do {
            if (checkGhosts && p.ghost) break;
            const PipeEndState& s1 = stateAt<kListed>(ends, i, 0, p, c, spare1);
            const PipeEndState& s2 = stateAt<kListed>(ends, i, 1, p, c, spare2);
            if (!s1.active || !s2.active) break;
            if (s1.excluded && s2.excluded) break;
            const double b = p.aperture;
            if (!(b > 0.0)) break;
            const Heads h = headsOf(s1, s2);
            // A packed bed conducts nothing without a proppant container.
            const bool open = packStress(s1, s2) == 0.0;
            double cond = 0.0;
            double q0 = 0.0;
            if (open) [[likely]] {
                q0 = openFractureScale(c, b, pipeEndCount(s1, s2));
                cond = 12.0 * q0 * cf;
                // The inertial loss of a fluid without an inertial factor, stored only when it
                // changes; its divisor 1 is left out, as conductanceOf leaves it out.
                if (std::bit_cast<std::uint64_t>(p.inertialFactor) != 0) p.inertialFactor = 0.0;
                // No perforations in series: the divisor is 1 unless the conductance is not
                // finite.
                const double seriesDivisor = 1.0 + 0.0 * cond;
                if (seriesDivisor != 1.0) cond /= seriesDivisor;
            }
            share.conductance = cond;
            share.weighted = cond * p.length;
            storeIfChanged(p.conductance, cond);
            // The flow pass skips an impermeable pipe, which keeps the conductance of the
            // conductance pass.
            if (p.impermeable) break;
            if (open && !p.countedElsewhere) {
                ++pipeCount;
                viscositySum.accumulate(cond != 0.0 ? q0 / cond : mu);
            }
            pipeFlowStep(p, i, c, h, s1, s2, mu, b, false, maxFlow, flow, shares);
        } while (false);
        if constexpr (kStream) {
            fluidprefetch::streamStore<true>(conductances + i, share);
            fluidprefetch::streamStore<true>(flows + i, flow);
        } else {
            conductances[i] = share;
            flows[i] = flow;
        }
    }
    fluidprefetch::streamFence<kStream>();
    record.maxFlow = maxFlow;
    record.pipeCount = pipeCount;
    record.viscositySum = viscositySum;
}

} // namespace

void computePipeConductancesAndFlows(Pipe* const* pipes, qsizetype first, qsizetype end, const FlowContext& c,
                                     FlowPassRecord& record, const EndStates& ends, ConductanceShare* conductances,
                                     double* flows, PipeShare* shares) {
    if (record.recompute && !record.light && !c.settings->allowApertureChange) {
        const bool capped = c.capSettings != nullptr && c.capSettings->allowApertureChange;
        if (!capped && !record.formGroups && plainLaw(c)) {
            if (c.fetchAhead) {
                if (ends.allListed && c.streamStores)
                    plainWalkLoop<true, true, true>(pipes, first, end, c, record, ends, conductances, flows, shares);
                else if (ends.allListed)
                    plainWalkLoop<true, true, false>(pipes, first, end, c, record, ends, conductances, flows, shares);
                else
                    plainWalkLoop<true, false, false>(pipes, first, end, c, record, ends, conductances, flows, shares);
            } else if (ends.allListed) {
                plainWalkLoop<false, true, false>(pipes, first, end, c, record, ends, conductances, flows, shares);
            } else {
                plainWalkLoop<false, false, false>(pipes, first, end, c, record, ends, conductances, flows, shares);
            }
            return;
        }
        if (c.fetchAhead) {
            if (capped && c.streamStores)
                conductancesAndFlowsLoop<true, true, false, false, true>(pipes, first, end, c, record, ends,
                                                                         conductances, flows, shares);
            else if (capped)
                conductancesAndFlowsLoop<true, true>(pipes, first, end, c, record, ends, conductances, flows, shares);
            else if (c.streamStores)
                conductancesAndFlowsLoop<true, false, false, false, true>(pipes, first, end, c, record, ends,
                                                                          conductances, flows, shares);
            else
                conductancesAndFlowsLoop<true, false>(pipes, first, end, c, record, ends, conductances, flows, shares);
        } else if (capped) {
            conductancesAndFlowsLoop<false, true>(pipes, first, end, c, record, ends, conductances, flows, shares);
        } else {
            conductancesAndFlowsLoop<false, false>(pipes, first, end, c, record, ends, conductances, flows, shares);
        }
        return;
    }
    // A recomputing pass takes the conductances just computed, as after a conductance pass.
    const ConductanceShare* taken = record.recompute ? conductances : nullptr;
    if (c.fetchAhead)
        computePipeFlowsLoop<true, true>(pipes, first, end, c, record, ends, flows, shares, taken, conductances,
                                         record.recompute);
    else
        computePipeFlowsLoop<false, true>(pipes, first, end, c, record, ends, flows, shares, taken, conductances,
                                          record.recompute);
}

namespace {

// The record of the pipe of a pipe end (coded 2 x pipe + end) in an array of one record per
// pipe: array[pipeEnd >> 1], reached as (pipeEnd & ~1) x sizeof(T) / 2 bytes in, which the
// processor's addressing takes in one operand (a scale of 2, 4 or 8) instead of a shift and a
// multiply.
template <class T>
[[gnu::always_inline]] inline const T& ofPipe(const T* array, std::uint32_t pipeEnd) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8 || sizeof(T) == 16);
    const std::size_t offset = static_cast<std::size_t>(pipeEnd & ~1u) * (sizeof(T) / 2);
    return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(array) + offset);
}

// The flow of a pipe into the end pipeEnd: end 2 takes it with the other sign.  The sign bit is
// flipped without a jump, since the ends of a joint's pipes follow no pattern that a branch
// predictor could learn.
[[gnu::always_inline]] inline double flowInto(const double* flows, std::uint32_t pipeEnd) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(ofPipe(flows, pipeEnd));
    return std::bit_cast<double>(bits ^ (std::uint64_t(pipeEnd & 1u) << 63));
}

// Adds the parts of one pipe end's share other than the flow; kept in this file so that the
// gather loop compiles it inline instead of calling the exported function through the
// library's symbol table for every pipe end.
[[gnu::always_inline]] inline void takeCarry(FJoint& j, std::uint32_t pipeEnd, const PipeShare& share) {
    if ((pipeEnd & 1u) != 0) {
        j.proppantChange.accumulate(-share.proppant / j.volume);
        j.fluidFractionChange -= share.fluid / j.volume;
    } else {
        j.proppantChange.accumulate(share.proppant / j.volume);
        j.fluidFractionChange += share.fluid / j.volume;
    }
}

// Adds the conductance shares of the pipe ends ends[row .. last) to joint j, as accumulate() of
// each in turn would: the two sums are summed in registers (see the flows in gatherPipeShares).
// A pipe the pass skipped adds 0, which leaves the sums as they are.
// With fromZero the sums are cleared first, as clearSum of each would, in the same store.
[[gnu::always_inline]] inline void takeConductances(FJoint& j, const std::uint32_t* ends, std::uint32_t row,
                                                    std::uint32_t last, const ConductanceShare* shares,
                                                    bool fromZero = false) {
    // The runs start from the sums as they are, or from zero at the sums' quanta.
    kavoro::Accumulator conductanceSum = j.conductanceSum;
    kavoro::Accumulator weightedSum = j.weightedConductance;
    if (fromZero) {
        clearSum(conductanceSum);
        clearSum(weightedSum);
    }
    if (row == last) {
        if (fromZero) {
            j.conductanceSum = conductanceSum;
            j.weightedConductance = weightedSum;
        }
        return;
    }
    kavoro::Accumulator::Run conductance(conductanceSum);
    kavoro::Accumulator::Run weighted(weightedSum);
    for (std::uint32_t k = row; k < last; ++k) {
        const ConductanceShare& share = shares[ends[k] >> 1];
        conductance.add(share.conductance);
        weighted.add(share.weighted);
    }
    if (!conductance.addTo(conductanceSum))
        for (std::uint32_t k = row; k < last; ++k) conductanceSum.accumulate(shares[ends[k] >> 1].conductance);
    if (!weighted.addTo(weightedSum))
        for (std::uint32_t k = row; k < last; ++k) weightedSum.accumulate(shares[ends[k] >> 1].weighted);
    j.conductanceSum = conductanceSum;
    j.weightedConductance = weightedSum;
}

// The terms of one accumulator for the walk that takes a joint's conductances and flows at
// once, summed in blocks of up to kBlockTerms: each term is rounded as accumulate() rounds it
// in its usual case (|term| x 2^shift below 2^63 units, the processor's conversion rounding to
// nearest) and, while each stays within 2^59 units, a block's terms are summed in a 64-bit
// word that cannot overflow and then added to the 128-bit sum once.  Integers add exactly, so
// the sum is the one accumulate() of every term in turn makes, unless a term leaves the bound
// or the sum nears the 128-bit bounds: the run then fails, and the caller adds the terms one by
// one.
// The sum's distance from its bounds is read from its high word alone.  A run keeps only the
// scale of its quantum: the sums stay in their accumulators between blocks, so that the loop
// over a block's terms has the processor's registers to itself.
class BlockRun {
public:
    static constexpr std::uint32_t kBlockTerms = 16;

    explicit BlockRun(const kavoro::Accumulator& a) : BlockRun(a.shift()) {}
    // The run of an accumulator whose quantum has this shift (kavoro::Accumulator::shift).
    explicit BlockRun(int shift) : scale_(std::bit_cast<double>(static_cast<std::uint64_t>(1023 + shift) << 52)) {}
    // The units of value (a signed word), with their offset from -2^59 ORed into spread:
    // bounded(spread) holds while every term so far lies in [-2^59, 2^59) units.  A term beyond
    // 2^63 units or NaN converts to the processor's indefinite value -2^63, whose offset fails
    // the bound like that of any other term outside.  (-2^59 itself passes: 16 such terms sum
    // to -2^63, which a word still holds.)
    [[gnu::always_inline]] std::uint64_t units(double value, std::uint64_t& spread) const {
#if defined(__x86_64__)
        const auto u = static_cast<std::uint64_t>(_mm_cvtsd_si64(_mm_set_sd(value * scale_)));
        spread |= u + (std::uint64_t(1) << 59);
        return u;
#else
        (void)value;
        spread = ~std::uint64_t(0);
        return 0;
#endif
    }
    static bool bounded(std::uint64_t spread) { return (spread >> 60) == 0; }
    // Adds a block's sum of units (a signed word) to sum, the accumulator the run was opened on
    // or a copy of it; ok turns false when the sum before the block has the extreme high word of
    // either sign, within 2^64 units of the 128-bit bounds.  A block's terms, each within 2^59
    // units, move the sum by at most 2^63 at every term, so away from the bounds no term of the
    // block, added in turn, would have saturated (accumulate() saturates term by term, and a
    // block whose terms cancel could hide a saturation between them), and the sum after the
    // block cannot overflow.  The words of a run that fails may wrap; the caller drops them.
    [[gnu::always_inline]] static void add(std::uint64_t& high, std::uint64_t& low, std::uint64_t block, bool& ok) {
        // (high ^ 2^63) - 1 takes the high words -2^63 and 2^63 - 1 to the top two values.
        ok &= (high ^ (std::uint64_t(1) << 63)) - 1 < ~std::uint64_t(1);
        const std::uint64_t newLow = low + block;
        high += static_cast<std::uint64_t>(static_cast<std::int64_t>(block) >> 63) + (newLow < low ? 1 : 0);
        low = newLow;
    }
    // The same on the words of an accumulator.
    [[gnu::always_inline]] static void add(kavoro::Accumulator& sum, std::uint64_t block, bool& ok) {
        auto high = static_cast<std::uint64_t>(sum.rawHigh());
        std::uint64_t low = sum.rawLow();
        add(high, low, block, ok);
        sum.setRaw(static_cast<std::int64_t>(high), low);
    }

private:
    double scale_;
};

// The units of one block of a joint's pipe ends, ends[k .. stop): the conductances, weighted
// conductances and flows summed in three words (BlockRun::units with the runs given); ok turns
// false when a term leaves the bound.
struct BlockSums {
    std::uint64_t conductance = 0;
    std::uint64_t weighted = 0;
    std::uint64_t flow = 0;
};
[[gnu::always_inline]] inline BlockSums sumBlock(const std::uint32_t* ends, std::uint32_t k, std::uint32_t stop,
                                                 const ConductanceShare* shares, const double* flows,
                                                 const BlockRun& conductance, const BlockRun& weighted,
                                                 const BlockRun& flow, bool& ok) {
    BlockSums sums;
    std::uint64_t spread = 0;
    for (; k < stop; ++k) {
        const std::uint32_t e = ends[k];
        const ConductanceShare& share = ofPipe(shares, e);
        sums.conductance += conductance.units(share.conductance, spread);
        sums.weighted += weighted.units(share.weighted, spread);
        sums.flow += flow.units(flowInto(flows, e), spread);
    }
    ok &= BlockRun::bounded(spread);
    return sums;
}

// takeConductancesAndFlows of a joint whose ends take more than one block, or whose run of one
// block failed: the blocks in turn, and the terms one by one when a run fails.
[[gnu::noinline]] void takeConductancesAndFlowsInBlocks(kavoro::Accumulator& conductanceTotal,
                                                        kavoro::Accumulator& weightedTotal,
                                                        kavoro::Accumulator& flowTotal, const std::uint32_t* ends,
                                                        std::uint32_t row, std::uint32_t last,
                                                        const ConductanceShare* shares, const double* flows,
                                                        bool fromZero) {
    kavoro::Accumulator conductanceSum = conductanceTotal;
    kavoro::Accumulator weightedSum = weightedTotal;
    if (fromZero) {
        clearSum(conductanceSum);
        clearSum(weightedSum);
    }
    const BlockRun conductance(conductanceSum);
    const BlockRun weighted(weightedSum);
    const BlockRun flow(flowTotal);
    // The sums as the blocks leave them; a run that fails starts again from the sums above.
    kavoro::Accumulator conductanceRun = conductanceSum;
    kavoro::Accumulator weightedRun = weightedSum;
    kavoro::Accumulator flowRun = flowTotal;
    bool ok = true;
    for (std::uint32_t k = row; k < last && ok;) {
        const std::uint32_t stop = std::min(last, k + BlockRun::kBlockTerms);
        const BlockSums block = sumBlock(ends, k, stop, shares, flows, conductance, weighted, flow, ok);
        k = stop;
        BlockRun::add(conductanceRun, block.conductance, ok);
        BlockRun::add(weightedRun, block.weighted, ok);
        BlockRun::add(flowRun, block.flow, ok);
    }
    if (ok) {
        conductanceTotal = conductanceRun;
        weightedTotal = weightedRun;
        flowTotal = flowRun;
        return;
    }
    for (std::uint32_t k = row; k < last; ++k) {
        const ConductanceShare& share = shares[ends[k] >> 1];
        conductanceSum.accumulate(share.conductance);
        weightedSum.accumulate(share.weighted);
        flowTotal.accumulate(flowInto(flows, ends[k]));
    }
    conductanceTotal = conductanceSum;
    weightedTotal = weightedSum;
}

// Adds the conductance shares and the flows of the pipe ends ends[row .. last) to a joint's
// sums (its conductance sums conductanceTotal and weightedTotal, its inflow flowTotal), in
// one pass over the ends, with the same sums as takeConductances (fromZero as there) and the
// flows' accumulate() one by one: every sum is exact, so only a run that fails changes the
// way, not the result.
// A joint of up to kBlockTerms pipe ends, the usual case, sums them in one block before it reads
// the accumulators' words, which then take no registers from the loop over the ends (the walk
// around it reads its context from its own copy, which leaves that loop enough registers); the
// others go through takeConductancesAndFlowsInBlocks, out of line.  One instance for each
// fromZero, so that neither tests it and the instance of the active joints, the usual case,
// knows the conductance sums it starts from.
template <bool fromZero>
[[gnu::always_inline]] inline void takeConductancesAndFlows(kavoro::Accumulator& conductanceTotal,
                                                            kavoro::Accumulator& weightedTotal,
                                                            kavoro::Accumulator& flowTotal, const std::uint32_t* ends,
                                                            std::uint32_t row, std::uint32_t last,
                                                            const ConductanceShare* shares, const double* flows) {
    if (row == last) {
        if (fromZero) {
            clearSum(conductanceTotal);
            clearSum(weightedTotal);
        }
        return;
    }
    if (last - row <= BlockRun::kBlockTerms) {
        bool ok = true;
        const BlockSums block = sumBlock(ends, row, last, shares, flows, BlockRun(conductanceTotal),
                                         BlockRun(weightedTotal), BlockRun(flowTotal), ok);
        if (ok) {
            auto conductanceHigh = fromZero ? 0 : static_cast<std::uint64_t>(conductanceTotal.rawHigh());
            std::uint64_t conductanceLow = fromZero ? 0 : conductanceTotal.rawLow();
            auto weightedHigh = fromZero ? 0 : static_cast<std::uint64_t>(weightedTotal.rawHigh());
            std::uint64_t weightedLow = fromZero ? 0 : weightedTotal.rawLow();
            auto flowHigh = static_cast<std::uint64_t>(flowTotal.rawHigh());
            std::uint64_t flowLow = flowTotal.rawLow();
            BlockRun::add(conductanceHigh, conductanceLow, block.conductance, ok);
            BlockRun::add(weightedHigh, weightedLow, block.weighted, ok);
            BlockRun::add(flowHigh, flowLow, block.flow, ok);
            if (ok) {
                conductanceTotal.setRaw(static_cast<std::int64_t>(conductanceHigh), conductanceLow);
                weightedTotal.setRaw(static_cast<std::int64_t>(weightedHigh), weightedLow);
                flowTotal.setRaw(static_cast<std::int64_t>(flowHigh), flowLow);
                return;
            }
        }
    }
    takeConductancesAndFlowsInBlocks(conductanceTotal, weightedTotal, flowTotal, ends, row, last, shares, flows,
                                     fromZero);
}

// Adds what the flows of the pipe ends ends[row .. last) carry to joint j, in the ends' order.
[[gnu::always_inline]] inline void takeCarries(FJoint& j, const std::uint32_t* ends, std::uint32_t row,
                                               std::uint32_t last, const PipeShare* shares) {
    for (std::uint32_t k = row; k < last; ++k) {
        const PipeShare& share = shares[ends[k] >> 1];
        if ((share.parts & PipeShare::kCarry) != 0) takeCarry(j, ends[k], share);
    }
}

} // namespace

void takePipeShare(FJoint& j, std::uint32_t pipeEnd, const ConductanceShare* conductances, const double* flows,
                   const PipeShare* shares) {
    if (conductances != nullptr) {
        j.conductanceSum.accumulate(conductances[pipeEnd >> 1].conductance);
        j.weightedConductance.accumulate(conductances[pipeEnd >> 1].weighted);
    }
    if (flows != nullptr) j.flowRate.accumulate(flowInto(flows, pipeEnd));
    if (shares != nullptr && (shares[pipeEnd >> 1].parts & PipeShare::kCarry) != 0)
        takeCarry(j, pipeEnd, shares[pipeEnd >> 1]);
}

namespace {

// The value of a sum of zero at the quantum of shift once it took a block's words (a signed
// word): what kavoro::Accumulator::toDouble gives for a sum within 64 bits, whose high word is
// the low word's sign, by the same operations.
[[gnu::always_inline]] inline double zeroSumPlus(int shift, std::uint64_t words) {
    return static_cast<double>(static_cast<std::int64_t>(words)) *
           std::bit_cast<double>(static_cast<std::uint64_t>(1023 - shift) << 52);
}

[[gnu::always_inline]] inline bool isZero(const kavoro::Accumulator& a) { return a.rawHigh() == 0 && a.rawLow() == 0; }

// Records in to whether the walk left a joint's conductance sums at zero, with their shifts;
// stored only where the record differs, so that its line stays clean from step to step.
[[gnu::always_inline]] inline void recordSums(JointSkipState& to, bool clear, int conductanceShift,
                                              int weightedShift) {
    const auto c = static_cast<std::int16_t>(conductanceShift);
    const auto w = static_cast<std::int16_t>(weightedShift);
    if (to.sumsClear != clear || to.conductanceShift != c || to.weightedShift != w) {
        to.sumsClear = clear;
        to.conductanceShift = c;
        to.weightedShift = w;
    }
}

// What the gather of the pipe shares does to each joint after its shares: nothing, the volume
// update of the time step (updateJointVolume), or the clear of the conductance sums of the
// active joints as the steps that keep the time step clear them.
enum class AfterShares { Nothing, Volumes, ClearSums };

// The loop of gatherPipeShares, with or without the requests for lines ahead: a network that fits
// in the caches runs the loop as it would be without them.  With kAfter other than Nothing, c
// is the context of the joint walk that follows, and with Volumes triple takes its limits.
// With kAfter other than Nothing each joint first takes its conductance shares and starts its
// inflow as gatherConductancesAndStartInflow does (its sums from zero when active, the copies of
// the spring states current), then takes its flows: the joint walks of both passes and the walk
// after them in one, since the flow pass's pipes read neither the sums nor the inflow.
// With kSkips (and kAfter other than Nothing) each joint's skip flags and spring bulk factor
// are read from c's firstWalkStates instead of the joint, whose first line the walk then reads
// only for the Carter leak-off.
template <bool kFetch, AfterShares kAfter = AfterShares::Nothing, bool kSkips = false>
void gatherPipeSharesLoop(FJoint* const* joints, qsizetype first, qsizetype end, const std::uint32_t* start,
                          const std::uint32_t* ends, const ConductanceShare* conductances, const double* flows,
                          const PipeShare* shares, const FlowContext* context = nullptr,
                          TimeStepTriple* triple = nullptr, bool matrixFlow = false) {
    constexpr bool kStartInflow = kAfter != AfterShares::Nothing;
    // The loop's own copies (LoopContext) when it reads a context.
    std::optional<LoopContext> local;
    if (kStartInflow) local.emplace(*context);
    const FlowContext* const c = kStartInflow ? &local->get() : nullptr;
    constexpr bool fetchAhead = kFetch;
    const bool groups = kAfter == AfterShares::Volumes && c->settings->groupsEnabled();
    const bool carterOn = kStartInflow && c->settings->carterLeakOff;
    const double time = kStartInflow ? c->simulationTime : 0.0;
    JointSkipState* const skips = kSkips ? c->firstWalkStates : nullptr;
    // The records of the walk before (JointSkipState::sumsClear) hold for the joints as they are.
    const bool sumsKnown = kSkips && c->clearedSumsKnown;
    // Kept here and written back once: the threads' triples share cache lines.
    TimeStepTriple limits = kAfter == AfterShares::Volumes ? *triple : TimeStepTriple{};
    for (qsizetype i = first; i < end; ++i) {
        if (const FJoint* next = fetchAhead ? fluidprefetch::ahead(joints, i, end) : nullptr) {
            if constexpr (kSkips) {
                // The same but the first line, unless the leak-off reads its pressure, and but the
                // line of the conductance sums of an active joint recorded clear, which the walk
                // then reaches only when the joint's ends take more than one block.
                fluidprefetch::jointVolumeLines(next);
                const JointSkipState& ahead = skips[i + fluidprefetch::kDistance];
                if (!(sumsKnown && ahead.sumsClear && ahead.active)) fluidprefetch::jointSums(next);
                if (carterOn) __builtin_prefetch(&next->pressure, 1);
            } else if constexpr (kStartInflow) {
                // The inflow and the volume update read four lines of the joint (fluidprefetch.h).
                fluidprefetch::jointLines(next);
            } else {
                if (flows != nullptr || shares != nullptr) fluidprefetch::jointFlowSum(next);
                if (conductances != nullptr) fluidprefetch::jointConductance(next);
            }
            // The pipe ends of that joint lie wherever its pipes were made in the list.
            const qsizetype n = i + fluidprefetch::kDistance;
            if constexpr (kStartInflow) {
                // This walk always takes the conductances and the flows.
                for (std::uint32_t k = start[n]; k < start[n + 1]; ++k) {
                    __builtin_prefetch(&ofPipe(conductances, ends[k]));
                    __builtin_prefetch(&ofPipe(flows, ends[k]));
                }
                if (shares != nullptr)
                    for (std::uint32_t k = start[n]; k < start[n + 1]; ++k)
                        fluidprefetch::span(shares + (ends[k] >> 1), shares + (ends[k] >> 1));
            } else {
                for (std::uint32_t k = start[n]; k < start[n + 1]; ++k) {
                    if (conductances != nullptr) __builtin_prefetch(conductances + (ends[k] >> 1));
                    if (flows != nullptr) __builtin_prefetch(flows + (ends[k] >> 1));
                    if (shares != nullptr) fluidprefetch::span(shares + (ends[k] >> 1), shares + (ends[k] >> 1));
                }
            }
        }
        FJoint& j = *joints[i];
        const std::uint32_t row = start[i];
        const std::uint32_t last = start[i + 1];
        if constexpr (kStartInflow) {
            // The inflow starts before the flows arrive and reads no conductance sum: the
            // conductances and the flows are then taken in one pass over the ends.
            const bool active = kSkips ? skips[i].active : j.activeCache;
            const bool skipped = (c->checkGhosts && (kSkips ? skips[i].remote : j.remote)) || !active;
            const double bulkFactor = kSkips ? skips[i].springBulkFactor : j.springBulkFactor;
            // takesVolumeUpdate with the values above (the spring states are held).
            const bool takesUpdate = !(skipped || j.aperture == 0.0);
            // The inflow is summed in a copy and stored only where it differs from the step
            // before, so that a joint whose inflow stays as it was keeps its line clean.
            kavoro::Accumulator inflow = j.flowRate;
            if (!skipped) startInflow(j, inflow, *c, carterOn, time, matrixFlow);
            if constexpr (kAfter == AfterShares::Volumes) {
                // The usual joint: updated, and with its ends in one block.  Its conductance sums
                // start from zero, take the block and are cleared by the update, which reads
                // only their values: those are the block's words at the sums' quanta, as the
                // sums would hold them, and the sums themselves are not built.  A run that fails
                // leaves the joint as it was, for the way below.
                // A joint recorded clear by the walk before holds zero sums at the recorded
                // quanta, and its sums' line is left alone.
                if (row < last && last - row <= BlockRun::kBlockTerms && takesUpdate) {
                    const bool recordedClear = sumsKnown && skips[i].sumsClear;
                    const int conductanceShift =
                        recordedClear ? skips[i].conductanceShift : j.conductanceSum.shift();
                    const int weightedShift =
                        recordedClear ? skips[i].weightedShift : j.weightedConductance.shift();
                    bool ok = true;
                    const BlockSums block =
                        sumBlock(ends, row, last, conductances, flows, BlockRun(conductanceShift),
                                 BlockRun(weightedShift), BlockRun(inflow), ok);
                    auto flowHigh = static_cast<std::uint64_t>(inflow.rawHigh());
                    std::uint64_t flowLow = inflow.rawLow();
                    BlockRun::add(flowHigh, flowLow, block.flow, ok);
                    if (ok) {
                        inflow.setRaw(static_cast<std::int64_t>(flowHigh), flowLow);
                        storeIfChanged(j.flowRate, inflow);
                        if (shares != nullptr) takeCarries(j, ends, row, last, shares);
                        updateVolumeWith(
                            j, *c, groups, limits, [&] { return zeroSumPlus(conductanceShift, block.conductance); },
                            [&] { return zeroSumPlus(weightedShift, block.weighted); }, bulkFactor);
                        // The cleared sums, stored only where they differ.
                        if (!recordedClear)
                            for (kavoro::Accumulator* sum : {&j.conductanceSum, &j.weightedConductance})
                                if (sum->rawHigh() != 0 || sum->rawLow() != 0) clearSum(*sum);
                        // A joint recorded clear keeps its record as it is.
                        if constexpr (kSkips)
                            if (!recordedClear) recordSums(skips[i], true, conductanceShift, weightedShift);
                        continue;
                    }
                }
            }
            // The conductance sums are summed into copies: the volume update, which reads them,
            // clears those of the joints it updates, and a joint's sums are then stored only if
            // the cleared ones differ from what it holds (the update of the step before cleared
            // them), so that the line of the sums stays clean.
            kavoro::Accumulator conductanceSum = j.conductanceSum;
            kavoro::Accumulator weightedSum = j.weightedConductance;
            if (active)
                takeConductancesAndFlows<true>(conductanceSum, weightedSum, inflow, ends, row, last,
                                               conductances, flows);
            else
                takeConductancesAndFlows<false>(conductanceSum, weightedSum, inflow, ends, row, last,
                                                conductances, flows);
            storeIfChanged(j.flowRate, inflow);
            if (shares != nullptr) takeCarries(j, ends, row, last, shares);
            // The carries above divide by the volume the joint had before this update, as they
            // would in a gather of its own before the time step's walk.
            if constexpr (kAfter == AfterShares::Volumes)
                updateJointVolume(j, *c, groups, limits, conductanceSum, weightedSum, takesUpdate, bulkFactor);
            if constexpr (kAfter == AfterShares::ClearSums) {
                if (active) {
                    clearSum(conductanceSum);
                    clearSum(weightedSum);
                }
            }
            storeIfChanged(j.conductanceSum, conductanceSum);
            storeIfChanged(j.weightedConductance, weightedSum);
            if constexpr (kSkips)
                recordSums(skips[i], isZero(conductanceSum) && isZero(weightedSum), conductanceSum.shift(),
                           weightedSum.shift());
            continue;
        } else if (conductances != nullptr) {
            takeConductances(j, ends, row, last, conductances);
        }
        if (!kStartInflow && flows != nullptr) {
            // The flows are rounded one by one, as accumulate() rounds them, and summed in
            // registers; the sum then reaches the joint at once.  A pipe that gave nothing adds
            // a flow of 0, which leaves the sum as it is.  A run that would have saturated
            // leaves the accumulator alone, which then takes the flows one by one.
            kavoro::Accumulator::Run flow(j.flowRate);
            for (std::uint32_t k = row; k < last; ++k) flow.add(flowInto(flows, ends[k]));
            if (!flow.addTo(j.flowRate))
                for (std::uint32_t k = row; k < last; ++k) j.flowRate.accumulate(flowInto(flows, ends[k]));
        }
        if (shares != nullptr) takeCarries(j, ends, row, last, shares);
    }
    if constexpr (kAfter == AfterShares::Volumes) *triple = limits;
}

} // namespace

void gatherPipeShares(FJoint* const* joints, qsizetype first, qsizetype end, const std::uint32_t* start,
                      const std::uint32_t* ends, const ConductanceShare* conductances, const double* flows,
                      const PipeShare* shares, bool fetchAhead) {
    if (fetchAhead)
        gatherPipeSharesLoop<true>(joints, first, end, start, ends, conductances, flows, shares);
    else
        gatherPipeSharesLoop<false>(joints, first, end, start, ends, conductances, flows, shares);
}

namespace {

// gatherPipeSharesLoop with kAfter, built for c's fetches ahead and for the first walk's copies
// of the joints' first lines when c holds them.
template <AfterShares kAfter>
void gatherAllShares(FJoint* const* joints, qsizetype first, qsizetype end, const std::uint32_t* start,
                     const std::uint32_t* ends, const ConductanceShare* conductances, const double* flows,
                     const PipeShare* shares, const FlowContext& c, bool matrixFlow, TimeStepTriple* triple) {
    const auto loop = [&]<bool kFetch, bool kSkips>() {
        gatherPipeSharesLoop<kFetch, kAfter, kSkips>(joints, first, end, start, ends, conductances, flows, shares,
                                                     &c, triple, matrixFlow);
    };
    const bool skips = c.firstWalkStates != nullptr;
    if (c.fetchAhead) {
        if (skips)
            loop.template operator()<true, true>();
        else
            loop.template operator()<true, false>();
    } else if (skips) {
        loop.template operator()<false, true>();
    } else {
        loop.template operator()<false, false>();
    }
}

} // namespace

void gatherAllSharesAndUpdateVolumes(FJoint* const* joints, qsizetype first, qsizetype end,
                                     const std::uint32_t* start, const std::uint32_t* ends,
                                     const ConductanceShare* conductances, const double* flows,
                                     const PipeShare* shares, const FlowContext& c, bool matrixFlow,
                                     TimeStepTriple& triple) {
    if (conductances == nullptr || flows == nullptr)
        throw std::invalid_argument("gatherAllSharesAndUpdateVolumes: the walk takes the conductances and the flows");
    gatherAllShares<AfterShares::Volumes>(joints, first, end, start, ends, conductances, flows, shares, c, matrixFlow,
                                          &triple);
}

void gatherAllSharesAndClearSums(FJoint* const* joints, qsizetype first, qsizetype end, const std::uint32_t* start,
                                 const std::uint32_t* ends, const ConductanceShare* conductances,
                                 const double* flows, const PipeShare* shares, const FlowContext& c,
                                 bool matrixFlow) {
    if (conductances == nullptr || flows == nullptr)
        throw std::invalid_argument("gatherAllSharesAndClearSums: the walk takes the conductances and the flows");
    gatherAllShares<AfterShares::ClearSums>(joints, first, end, start, ends, conductances, flows, shares, c,
                                            matrixFlow, nullptr);
}

namespace {

// The first walk's copies of a joint's links and skip state, stored only where a member's bits
// differ from what the copy holds.
[[gnu::always_inline]] inline void storeLinksIfChanged(JointLinks& to, const FJoint& j) {
    if (to.spring != j.spring || to.springPath != j.springPath) to = JointLinks{j.spring, j.springPath};
}

// The record of the conductance sums, which the last walk of the passes keeps, stays as it is.
[[gnu::always_inline]] inline void storeSkipsIfChanged(JointSkipState& to, const FJoint& j) {
    if (!sameBits(to.springBulkFactor, j.springBulkFactor) || to.active != j.activeCache || to.remote != j.remote) {
        to.springBulkFactor = j.springBulkFactor;
        to.active = j.activeCache;
        to.remote = j.remote;
    }
}

// The loop of clearSumsAndCopyEndStates, with or without the requests for lines ahead, and with
// kStream streaming the end states (fluidprefetch::streamStore).
template <bool kFetch, bool kStream = false>
void clearSumsAndCopyEndStatesLoop(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                                   PipeEndState* states, JointLinks* links, JointSkipState* skips) {
    const bool held = c.springStatesHeld;
    // As in clearConductanceSums: the joint's lines furthest ahead, then its spring's, then the
    // spring's extra block.  This walk does more per joint than the clear alone, and every
    // step is further ahead: the extra block's line is the walk's slowest fetch.
    constexpr qsizetype kJointAhead = 24, kSpringAhead = 16, kBlockAhead = 8;
    for (qsizetype i = first; i < end; ++i) {
        if (kFetch && i + kJointAhead < end) {
            const FJoint* next = joints[i + kJointAhead];
            fluidprefetch::jointEndState(next);
            if (!held) {
                // The refresh compares the copies of the spring state with the spring's.
                __builtin_prefetch(&next->springPath);
                __builtin_prefetch(&next->spring);
            }
        }
        if (kFetch && !held) {
            if (i + kSpringAhead < end) joints[i + kSpringAhead]->spring->prefetchFluidState(false);
            if (i + kBlockAhead < end) joints[i + kBlockAhead]->spring->prefetchFluidState(true);
        }
        FJoint& j = *joints[i];
        // The sums of the active joints start from zero in the gather of the shares
        // (gatherConductancesAndStartInflow), which is as if they were cleared here.
        if (!held) jointActive(&j);
        fluidprefetch::streamStore<kStream>(states + i, stateOf(j, c));
        // The two short copies are stored through the caches even where the end states stream:
        // each stream holds a write-combining buffer while its line fills, and with three
        // streams the walk's fetches of joint and spring lines, which bound it, had fewer
        // buffers to wait in (measured: the walk took longer with these two streamed).  Each
        // is stored only where it differs from the copy of the step before: a joint's spring
        // state seldom changes, and the copies' lines, read here anyway, then stay clean and
        // need not be written back.
        if (links != nullptr) storeLinksIfChanged(links[i], j);
        if (skips != nullptr) storeSkipsIfChanged(skips[i], j);
    }
    fluidprefetch::streamFence<kStream>();
}

// The loop of gatherConductancesAndStartInflow, with or without the requests for lines ahead.
template <bool kFetch>
void gatherConductancesAndStartInflowLoop(FJoint* const* joints, qsizetype first, qsizetype end,
                                          const std::uint32_t* start, const std::uint32_t* ends,
                                          const ConductanceShare* shares, const FlowContext& c, bool matrixFlow) {
    const bool carterOn = c.settings->carterLeakOff;
    const double time = c.simulationTime;
    for (qsizetype i = first; i < end; ++i) {
        if (const FJoint* next = kFetch ? fluidprefetch::ahead(joints, i, end) : nullptr) {
            // The flags, the conductance sums and the flow sum: three lines of the joint.
            fluidprefetch::span(&next->pressure, &next->pressure, 1);
            fluidprefetch::span(&next->conductanceSum, &next->weightedConductance, 1);
            fluidprefetch::jointFlowSum(next);
            const qsizetype n = i + fluidprefetch::kDistance;
            for (std::uint32_t k = start[n]; k < start[n + 1]; ++k) __builtin_prefetch(shares + (ends[k] >> 1));
        }
        FJoint& j = *joints[i];
        // The walk before left the sums of inactive joints as they were and those of the active
        // ones for this walk to start from zero.
        const bool active = c.springStatesHeld ? j.activeCache : jointActive(&j);
        takeConductances(j, ends, start[i], start[i + 1], shares, active);
        if (!((c.checkGhosts && j.remote) || !active)) startInflow(j, j.flowRate, c, carterOn, time, matrixFlow);
    }
}

} // namespace

void clearSumsAndCopyEndStates(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                               PipeEndState* states, JointLinks* links, JointSkipState* skips) {
    if (c.fetchAhead && c.streamStores)
        clearSumsAndCopyEndStatesLoop<true, true>(joints, first, end, c, states, links, skips);
    else if (c.fetchAhead)
        clearSumsAndCopyEndStatesLoop<true>(joints, first, end, c, states, links, skips);
    else
        clearSumsAndCopyEndStatesLoop<false>(joints, first, end, c, states, links, skips);
}

void gatherConductancesAndStartInflow(FJoint* const* joints, qsizetype first, qsizetype end,
                                      const std::uint32_t* start, const std::uint32_t* ends,
                                      const ConductanceShare* shares, const FlowContext& c, bool matrixFlow) {
    if (c.fetchAhead)
        gatherConductancesAndStartInflowLoop<true>(joints, first, end, start, ends, shares, c, matrixFlow);
    else
        gatherConductancesAndStartInflowLoop<false>(joints, first, end, start, ends, shares, c, matrixFlow);
}

} // namespace flowkernels

} // namespace voduzavavedur
