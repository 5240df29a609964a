// The kernel of springs that cross a pre-existing joint.  The joint is a Mohr-Coulomb
// interface in series with the rock spring: it opens once the tension passes its opening
// limit, slides once the shear force passes cohesion plus friction, dilates while sliding, and
// keeps no strength once it has opened or slid.  A joint with a fluid joint carries the fluid
// pressure.  Slip is reported as joint-slip events.
//
// Where the processor has AVX, the plain visits of closed joints are gathered four at a time
// and their spans and kernels computed side by side in the lanes of AVX registers
// (closedJointLanes), each lane with the scalar operations in their order, so each gives the
// scalar visit's bits; a lane whose joint opens or reaches its shear limit, or whose span lies
// too near the joint plane to tell its sense, writes nothing and takes the scalar visit.
// In a step of joint springs alone, a spring of the common case takes the checks and set-up of
// its plain visit from its row of the joint arrays (JointSpringArrays), and the lanes read the
// ends' positions and velocities from the copy of the node states that the intact springs read
// (IntactSpringArrays::refreshNodeStates): 72 bytes a node in the node array's order instead of
// two lines of each node object and the pointer to it.

#include "driver/global.h"
#include "facade/aevents.h"
#include "fluid/fjoint.h"
#include "lattice/crackfluid.h"
#include "lattice/flatjoint.h"
#include "lattice/jointlanes.h"
#include "lattice/jointprop.h"
#include "lattice/jointspringarrays.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/quadvect.h"
#include "lattice/shearlimit.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "lattice/springkernels.h"
#include "lattice/springprefetch.h"
#include "lattice/springvisitbody.h"
#include "sublattice/springsb.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace voduzavavedur {

namespace {

// A joint's stiffness per unit area is softened by this much before it is put in series with
// the rock spring; its shear spring takes this share of the rock spring's stiffness.
constexpr double kJointStiffnessDivisor = 1.3;
constexpr double kShearShare = 0.333;
// Factors that turn the joint's tensile strength and cohesion into the shear and opening limits
// of a spring-sized patch of joint (crossed on purpose: cohesion governs opening, tensile
// strength the cohesive part of the shear limit).
constexpr double kShearCohesionFactor = 3.3;
constexpr double kOpeningFactor = 2.53;
// A slip event is started only when the shear limit exceeds the force of a micrometre of
// shear displacement; below that the joint carries no measurable load.
constexpr double kEventSlipScale = 1e-6;

// -v when sense <= 0, else v, without a branch: a joint normal faces a spring's span one way as
// often as the other, and negation flips the sign bits alone.  The compare makes the sign mask
// in a vector register, where the components are, so that they need not pass through the
// general registers (and the stack) to have their signs flipped.
[[gnu::always_inline]] inline kavoro::DVect negatedUnlessPositive(const kavoro::DVect& v, double sense) {
    const __m128d negate = _mm_cmple_sd(_mm_set_sd(sense), _mm_setzero_pd());
    const __m128d sign = _mm_and_pd(negate, _mm_set_sd(-0.0));
    const auto flip = [sign](double x) { return _mm_cvtsd_f64(_mm_xor_pd(_mm_set_sd(x), sign)); };
    return {flip(v.x()), flip(v.y()), flip(v.z())};
}

} // namespace

// What the joint kernel reads of a spring's set-up: the general visits pass the record's
// values, the plain visit its own, which then need not go through the record.
struct JointSpan {
    double normalStiffness;         // N/m, kn
    double area;                    // m2
    kavoro::DVect relativeVelocity; // m/s, node 1 minus node 2
    kavoro::DVect direction;        // from node 2 towards node 1, read for its sense alone
    // The plain visits of a chunk: the series stiffnesses of the last spring (see
    // JointStiffnessMemo); null for a visit that computes them itself.
    JointStiffnessMemo* memo = nullptr;
};

namespace {

JointSpan spanOf(const SpringMechRecord& record) {
    return {record.normalStiffness, record.area, record.relativeVelocity, record.normal};
}

// The values of JointValues for the rock spring's stiffness kn (N/m) and cross-section area
// (m2).  block is the spring's joint block when memo is given (a plain visit), whose memo then
// gives and takes the values; withFluid for a spring with a fluid joint.
[[gnu::always_inline]] inline JointValues jointValuesOf(const SpringData& spring, const JointProp& joint,
                                                        double areaFactor, const JointKernelSettings& settings,
                                                        double kn, double area, const void* block, bool withFluid,
                                                        JointStiffnessMemo* memo) {
    JointValues v;
    const double faceArea = spring.faceArea();
    if (memo != nullptr && memo->blockValid && memo->block == block &&
        memo->blockStiffness == std::bit_cast<std::uint64_t>(kn) &&
        memo->blockArea == std::bit_cast<std::uint64_t>(area) &&
        memo->faceArea == std::bit_cast<std::uint64_t>(faceArea)) {
        v.jointArea = memo->areaOfJoint;
        v.pressureArea = memo->pressureArea;
        v.knEff = memo->normalEffective;
        v.ksEff = memo->shearEffective;
        v.openingLimit = memo->openingLimit;
        v.cohesionLimit = memo->cohesionLimit;
    } else {
        v.jointArea = areaFactor > 0.0 ? area * areaFactor : area;
        // The pore pressure in the joint pushes on the facet the spring stands for: the area
        // that the rock's in-situ stress acts on, so that a joint filled at its confining
        // stress is in balance.  A sliver of a facet counts as the pressure-area share of the
        // joint area, as a broken facet does: its fluid would otherwise be too stiff for any
        // practical fluid step.  A lattice spring without a facet uses the joint area.
        const double facet = faceArea * (areaFactor > 0.0 ? areaFactor : 1.0);
        v.pressureArea = facet != 0.0 ? std::max(facet, settings.pressureAreaFactor * v.jointArea) : v.jointArea;

        // Rock spring and joint in series.  A fluid-filled joint is carried by the fluid, not by
        // its asperities, so only the rock stiffness counts then.
        const double jointNormalStiffness = spring.jointNormalStiffness();
        const double ks = spring.jointShearStiffness();
        v.kj = jointNormalStiffness / kJointStiffnessDivisor;
        if (memo != nullptr && memo->valid && memo->normalStiffness == std::bit_cast<std::uint64_t>(kn) &&
            memo->jointArea == std::bit_cast<std::uint64_t>(v.jointArea) &&
            memo->jointNormalStiffness == std::bit_cast<std::uint64_t>(jointNormalStiffness) &&
            memo->jointShearStiffness == std::bit_cast<std::uint64_t>(ks)) {
            v.knEff = memo->normalEffective;
            v.ksEff = memo->shearEffective;
        } else {
            v.knEff = (v.kj > 0.0 && !withFluid) ? kn * v.kj * v.jointArea / (v.kj * v.jointArea + kn) : kn;
            v.ksEff = ks > 0.0 ? kShearShare * v.jointArea * ks * kn / (ks * v.jointArea + kShearShare * kn)
                             : kShearShare * kn;
            if (memo != nullptr) {
                memo->normalStiffness = std::bit_cast<std::uint64_t>(kn);
                memo->jointArea = std::bit_cast<std::uint64_t>(v.jointArea);
                memo->jointNormalStiffness = std::bit_cast<std::uint64_t>(jointNormalStiffness);
                memo->jointShearStiffness = std::bit_cast<std::uint64_t>(ks);
                memo->valid = true;
                memo->normalEffective = v.knEff;
                memo->shearEffective = v.ksEff;
            }
        }

        v.openingLimit = kOpeningFactor * spring.jointCohesion() * v.jointArea;
        v.cohesionLimit = kShearCohesionFactor * spring.jointTensileStrength() * v.jointArea;
        if (memo != nullptr) {
            memo->block = block;
            memo->blockStiffness = std::bit_cast<std::uint64_t>(kn);
            memo->blockArea = std::bit_cast<std::uint64_t>(area);
            memo->faceArea = std::bit_cast<std::uint64_t>(faceArea);
            memo->blockValid = true;
            memo->areaOfJoint = v.jointArea;
            memo->pressureArea = v.pressureArea;
            memo->openingLimit = v.openingLimit;
            memo->cohesionLimit = v.cohesionLimit;
        }
    }

    return v;
}

} // namespace

template <bool kRecordForces, bool kPlain>
[[gnu::always_inline]] inline kavoro::DVect Lattice::jointSpringKernel(SpringMechRecord& record, bool unitTimeStep,
                                                                     const JointSpan& span) {
    // kPlain: a lattice spring of a step without thermal strain or slip events, with no fluid
    // joint (see plainJointVisit); the branches for what it lacks drop out at compile time.
    SpringData& spring = kPlain ? *record.spring : record.target();
    // A lattice spring's live state is found from its class's size, without a load.
    SpringData::LiveState& live = kPlain ? record.spring->liveState() : spring.liveState();
    const JointProp& joint = *spring.joint();
    const JointKernelSettings& settings = jointKernelSettings_;
    const double dt = unitTimeStep ? 1.0 : timestep_;
    const double kn = span.normalStiffness;
    const kavoro::DVect& dv = span.relativeVelocity;
    // Sub-lattice springs carry no fluid joint and record no slip events.
    SpringML* latticeSpring = record.spring;
    FJoint* fluid = kPlain || latticeSpring == nullptr ? nullptr : latticeSpring->fjoint();
    const bool subLattice = !kPlain && (latticeSpring == nullptr || spring.isSubLatticeSpring());

    // Once the joint opens or slides for the first time it becomes a flow path for good.
    // Only this lattice's own springs count among its permeable joints.  Plain functions of
    // their arguments rather than closures over the visit's locals, which GCC would build on
    // the stack in every visit for the rare one that calls them.
    std::atomic<int>* const permeableCount = kPlain || latticeSpring != nullptr ? &permeableJointCount_ : nullptr;
    const auto makePermeable = [](SpringData& target, std::atomic<int>* count) {
        if (!target.hasFlag(springflags::kImpermeableJoint)) return;
        target.removeFlags(springflags::kImpermeableJoint);
        if (count != nullptr) count->fetch_add(1, std::memory_order_relaxed);
    };
    // A plain visit has no fluid joint, so its set-up values follow from the memo's keys alone.
    JointStiffnessMemo* const memo = kPlain ? span.memo : nullptr;
    // Every write of the joint values in a plain visit (and so every letting go of a joint
    // block) clears the memo's block part.
    const auto failJoint = [makePermeable](SpringData& target, std::atomic<int>* count, JointStiffnessMemo* written) {
        target.setJointTensileStrength(0.0);
        target.setJointCohesion(0.0);
        if (written != nullptr) written->blockValid = false;
        makePermeable(target, count);
    };

    // A sub-lattice spring takes the joint strength and area factor of the lattice springs it
    // stands in for: once the fluid has reached them through their failed joint, it keeps no
    // strength either.
    double areaFactor = joint.areaFactor;
    SpringSB* subSpring = nullptr;
    if constexpr (!kPlain) {
        if (record.subLatticeSpring != nullptr && settings.subLatticeExists) {
            subSpring = static_cast<SpringSB*>(record.subLatticeSpring);
            subSpring->averageParentJointStrength(true);
            areaFactor = subSpring->getParentAverageJointValue(*spring.joint());
        }
    }
    const JointValues values = jointValuesOf(spring, joint, areaFactor, settings, kn, span.area,
                                             kPlain ? spring.jointBlock() : nullptr, fluid != nullptr, memo);
    const double jointArea = values.jointArea;
    const double pressureArea = values.pressureArea;
    const double kj = values.kj;
    const double knEff = values.knEff;
    const double ksEff = values.ksEff;
    const double openingLimit = values.openingLimit;
    const double cohesionLimit = values.cohesionLimit;

    // The joint plane decides the direction of opening and sliding; keep the spring's sense.
    const kavoro::DVect n = negatedUnlessPositive(joint.normal, joint.normal.dot(span.direction));
    if constexpr (kRecordForces) record.normal = n;
    const kavoro::DVect& force = live.force;
    double fn = n.dot(force);
    kavoro::DVect fs = force - n * fn;
    if constexpr (kRecordForces) record.previousNormalForce = n.dot(spring.previousForce());

    const double normalRate = n.dot(dv);
    const double thermalOpening = !kPlain && record.thermalStrainOn
                                      ? spring.temperatureChange() * record.length * record.thermalExpansion
                                      : 0.0;
    const double forceIncrement = knEff * normalRate * dt - knEff * thermalOpening;
    const double opening = normalRate * dt;

    double w = spring.aperture();
    double p = live.porePressure;

    if (fluid == nullptr) {
        fn += forceIncrement;
        // A sub-lattice spring feels the fluid of the lattice springs it stands in for.
        if constexpr (!kPlain) {
            if (subSpring != nullptr) {
                p = subSpring->getParentPorePressure(true);
                live.porePressure = p;
            }
        }
        if (w > 0.0) {
            w += opening - thermalOpening;
            if (w < 0.0) {
                w = 0.0;  // closed this step: contact resumes from the force it had
            } else {
                fn = -p * pressureArea;
            }
            fs = kavoro::DVect();
        } else {
            const double tension = p * pressureArea + fn;
            if (tension > openingLimit) {
                w = tension / knEff;
                failJoint(spring, permeableCount, memo);
                fn = -p * pressureArea;
                fs = kavoro::DVect();
            }
        }
    } else if constexpr (!kPlain) {
        if (!spring.hasFlag(springflags::kImpermeableJoint)) clusterMembershipAtVisit(record, *latticeSpring);

        const bool freePressure = fluid->state;
        if ((!record.fluidCoupled || record.simplifiedFluidLogic || fluid->group != nullptr || !freePressure) &&
            settings.allowApertureChange) {
            fluid->aperture = crackfluid::movedAperture(fluid->aperture, opening, settings.apertureLimit,
                                                        latticeSpring->connectivityPath() != nullptr);
            const double change = crackfluid::refreshVolume(*fluid, settings.fluidJointFactor);
            crackfluid::addClusterVolumeChange(*this, record.threadIndex, *fluid, change);
        }

        const double pf = fluid->pressure;
        const double wf = fluid->aperture;
        const double dp = pf - p;
        // The bed's stress enters the transfer factor below.
        fluid->updateProppantState(settings.maxProppantFraction, fn, p, pressureArea);
        // The share of a fluid-pressure change that reaches the rock spring: the rest is taken
        // by the joint's asperities, or, in a packed crack, by the fluid-filled proppant bed.
        double transfer = 0.0;
        if (fluid->proppantStress != 0.0) {
            if (wf != 0.0) transfer = kn / ((kj + settings.fluidModulus / wf) * jointArea + kn);
        } else if (kj != 0.0) {
            transfer = kn / (kj * jointArea + kn);
        }
        const bool packed = fluid->proppantConcentration / settings.packedConcentration >= 1.0;
        const bool noNegative = settings.negativePressureAllowance == 0.0;

        if (record.fluidCoupled && wf > 0.0 && !record.simplifiedFluidLogic) {
            // The fluid network updates the aperture; the spring's motion changes the pressure.
            if (w == 0.0 || packed) {
                fn = forceIncrement - dp * transfer * pressureArea + fn;
                if (freePressure) {
                    double pn = pf - forceIncrement / pressureArea;
                    if (pn < 0.0 && (noNegative || packed)) pn = 0.0;
                    SpinLockGuard guard(fluid->lock);
                    fluid->pressure = pn;
                }
                const double pressure = fluid->pressure;
                if (pressureArea * pressure + fn >= openingLimit) {
                    w = std::max(0.0, (pressureArea * pressure + fn) / kn + w);
                    fn = -pressure * pressureArea;
                    failJoint(spring, permeableCount, memo);
                }
            } else {
                const double f = pressureArea * dp;
                w = std::max(0.0, w + f / kn);
                fn = forceIncrement - f + fn;
                double pn = pf - forceIncrement / pressureArea;
                if (pn < 0.0 && noNegative) pn = 0.0;
                if (freePressure) {
                    SpinLockGuard guard(fluid->lock);
                    fluid->pressure = pn;
                }
            }
        } else {
            fn = forceIncrement - dp * transfer * pressureArea + fn;
            if (w > 0.0 && !packed) {
                w += opening - thermalOpening;
                if (w < 0.0) {
                    w = 0.0;
                } else {
                    fn = -pf * pressureArea;
                }
                fs = kavoro::DVect();
            } else if (fn + pressureArea * pf > openingLimit) {
                w = w > 0.0 ? w + opening : (fn + pressureArea * pf) / knEff;
                failJoint(spring, permeableCount, memo);
                fn = -pf * pressureArea;
                fs = kavoro::DVect();
            }
        }
        live.porePressure = fluid->pressure;
        p = fluid->pressure;
    }

    AESlipJoint* event = nullptr;
    const bool recordEvents = !kPlain && settings.microseismicityActive && !subLattice;
    if (recordEvents) {
        SpinLockGuard guard(eventLock_);
        event = slipEventsBySpring_.value(latticeSpring, nullptr);
    }
    const double time = settings.simulationTime;
    // Called only for a spring with an event, so that the test stays inline.  The event is
    // passed in rather than captured, so that it can stay in a register.
    const auto dropEndedEvent = [this, latticeSpring, time](AESlipJoint* ended) {
        if (!ended->isFinished(time)) return;
        SpinLockGuard guard(eventLock_);
        slipEventsBySpring_.remove(latticeSpring);
    };

    // Not through the virtual entry: no spring class overrides it.
    spring.SpringData::setAperture(w);
    // The open flag is written only when it changes: a joint stays open or closed for many
    // steps, and the flags' writer is out of line in this long body.
    if ((w > 0.0) != spring.hasFlag(springflags::kJointOpen)) {
        if (w > 0.0)
            spring.addFlags(springflags::kJointOpen);
        else
            spring.removeFlags(springflags::kJointOpen);
    }

    if (fn + p * pressureArea > openingLimit) {
        // Pulled apart beyond the opening limit: the joint carries only its pore pressure.
        fs = kavoro::DVect();
        fn = -p * pressureArea;
        makePermeable(spring, permeableCount);
        spring.setJointTensileStrength(0.0);
        spring.setJointCohesion(0.0);
        if (memo != nullptr) memo->blockValid = false;
        if (event != nullptr) dropEndedEvent(event);
    } else {
        const kavoro::DVect slipVelocity = dv - n * normalRate;
        fs += slipVelocity * (ksEff * dt);
        const double frictionLimit = joint.frictionAngle * (-p * pressureArea - fn);
        const double shearLimit = cohesionLimit + frictionLimit;
        const double shear2 = fs.mag2();
        if (shearlimit::clearlyBelow(shear2, shearLimit)) {
            if (event != nullptr) dropEndedEvent(event);
        } else if (const double shear = std::sqrt(shear2); shear > shearLimit) {
            spring.addFlags(springflags::kJointSlipped);
            makePermeable(spring, permeableCount);
            if (shear != 0.0) {
                fs *= frictionLimit / shear;
                spring.setJointTensileStrength(0.0);
                spring.setJointCohesion(0.0);
                if (memo != nullptr) memo->blockValid = false;
            }
            const double slipSpeed = slipVelocity.mag();
            const double slip = dt * slipSpeed;
            // Dilation stops once the joint has slid its dilation distance (never, for 0).
            const double dilationDistance = joint.zeroDilationSlip;
            bool dilates = true;
            if (dilationDistance != 0.0) {
                const double accumulated = spring.accumulatedSlip() + slip;
                spring.setAccumulatedSlip(accumulated);
                dilates = accumulated < dilationDistance;
            }
            if (dilates) fn -= knEff * joint.dilationTangent * dt * slipSpeed;

            if (recordEvents && slip > 0.0) {
                if (event != nullptr) {
                    SpinLockGuard guard(eventLock_);
                    event->addSlip(time, slip);
                } else if (shearLimit > ksEff * kEventSlipScale) {
                    auto* created = new AESlipJoint(latticeSpring, *this, time, jointArea, record.shearModulus, slip);
                    created->setId(nextEventId());
                    SpinLockGuard guard(eventLock_);
                    jointSlipEvents_.append(created);
                    slipEventsBySpring_.insert(latticeSpring, created);
                }
            }
        } else {
            if (event != nullptr) dropEndedEvent(event);
        }
    }

    if constexpr (kRecordForces) {
        record.normalForce = fn;
        record.shearForce = fs;
        record.effectiveNormalForce = fn + p * pressureArea;
    }
    return n * fn + fs;
}

void Lattice::updateJointSpring(SpringMechRecord& record, bool unitTimeStep) {
    (void)jointSpringKernel<true, false>(record, unitTimeStep, spanOf(record));
}

bool Lattice::plainJointStep() const { return activeForceGather_ != nullptr && plainJointSettings(); }

bool Lattice::plainJointSettings() const {
    return !jointKernelSettings_.perSpringApplication() && !stepFlags_.thermalStrainOn &&
           !jointKernelSettings_.microseismicityActive && rotationalDof_;
}

template <bool kFlatJoints>
[[gnu::always_inline]] inline Lattice::PlainJointStart
Lattice::plainJointChecks(SpringMechRecord& record, SpringForceGather& gather, const std::vector<MaterialRecord>& materials,
                          JointStiffnessMemo* memo, JointSpan& span, PlainJointEnds& ends, const JointSpringRow* row) {
    SpringML& spring = *record.spring;
    const qsizetype position = record.position;
    if (row != nullptr) {
        // The spring's mark vouches for what the checks below ask of the spring itself, and the
        // row holds what follows from its end nodes' materials and resolution factors; the
        // ends are those of the list the row was made with (see JointSpringArrays).  The end
        // nodes' removed-core flags are read live.
        const auto s = static_cast<std::size_t>(position);
        const std::uint32_t* listEnds = gather.ends();
        const Node* n1 = nodes_.constData()[listEnds[2 * s]];
        const Node* n2 = nodes_.constData()[listEnds[2 * s + 1]];
        if (n1->hasFlag(nodeflags::kCoreRemoved) || n2->hasFlag(nodeflags::kCoreRemoved)) {
            gather.clearSlot(position);
            return PlainJointStart::kDone;
        }
        span.area = row->area;
        span.normalStiffness = row->normalStiffness;
        span.memo = memo;
        ends.node1 = n1;
        ends.node2 = n2;
        ends.end1 = listEnds[2 * s];
        ends.end2 = listEnds[2 * s + 1];
        return PlainJointStart::kReady;
    }
    if (spring.isInactive()) {
        gather.clearSlot(position);
        return PlainJointStart::kDone;
    }
    const Node* n1 = nodes_.constData()[spring.getNode1Index()];
    const Node* n2 = nodes_.constData()[spring.getNode2Index()];
    // Springs on the boundary of a removed core keep working; the others of such nodes do not.
    if (!spring.hasFlag(springflags::kCoreBoundary) &&
        (n1->hasFlag(nodeflags::kCoreRemoved) || n2->hasFlag(nodeflags::kCoreRemoved))) {
        gather.clearSlot(position);
        return PlainJointStart::kDone;
    }
    // A fluid joint and a fixed normal both live in the extra block: without one the spring has
    // neither, and its zero normal need not be squared to tell.  Without kFlatJoints no spring
    // holds a flat joint.
    if (spring.springModel() != nullptr || spring.variabilityFactorPending() ||
        (spring.hasExtraBlock() && (spring.fjoint() != nullptr || spring.springNormal().mag2() > 0.0)) ||
        (kFlatJoints && spring.flatJoint() != nullptr))
        return PlainJointStart::kRefused;
    // The kernel reads the spring's direction only for its sense against the joint plane, which
    // the span d gives when that sense is beyond doubt (as in the general set-up); the unit
    // vector, the length and the anisotropy correction are left to the general way.
    // What follows from the end nodes' materials and resolution factors: the materials'
    // anisotropy and the lattice form of the stiffness and cross-section, as the general set-up
    // has them.
    const int material1 = n1->materialIndex();
    const int material2 = n2->materialIndex();
    const double resolution1 = n1->resolutionFactor();
    const double resolution2 = n2->resolutionFactor();
    bool bothAnisotropic;
    if (memo != nullptr && memo->nodesValid && memo->material1 == material1 && memo->material2 == material2 &&
        memo->resolution1 == std::bit_cast<std::uint64_t>(resolution1) &&
        memo->resolution2 == std::bit_cast<std::uint64_t>(resolution2)) {
        bothAnisotropic = memo->bothAnisotropic;
        span.area = memo->area;
        span.normalStiffness = memo->rockStiffness;
    } else {
        bothAnisotropic = materials[static_cast<std::size_t>(material1)].anisotropic &&
                          materials[static_cast<std::size_t>(material2)].anisotropic;
        const LatticeMaterialParameters::Row& p1 = materialParameters_.row(material1);
        const LatticeMaterialParameters::Row& p2 = materialParameters_.row(material2);
        const double o = (resolution1 + resolution2) / 2.0;
        span.area = record.areaScale * o * o;
        span.normalStiffness =
            (p1[LatticeMaterialParameters::NormalStiffness] + p2[LatticeMaterialParameters::NormalStiffness]) *
            record.halfStiffnessFactor * o;
        if (memo != nullptr) {
            memo->material1 = material1;
            memo->material2 = material2;
            memo->resolution1 = std::bit_cast<std::uint64_t>(resolution1);
            memo->resolution2 = std::bit_cast<std::uint64_t>(resolution2);
            memo->nodesValid = true;
            memo->bothAnisotropic = bothAnisotropic;
            memo->area = span.area;
            memo->rockStiffness = span.normalStiffness;
        }
    }
    // As springsetup::senseIsClear, which refuses these whatever the span.
    if (record.thermalStrainOn || bothAnisotropic) return PlainJointStart::kRefused;
    span.memo = memo;
    ends.node1 = n1;
    ends.node2 = n2;
    ends.end1 = spring.getNode1Index();
    ends.end2 = spring.getNode2Index();
    return PlainJointStart::kReady;
}

[[gnu::always_inline]] inline bool Lattice::plainJointSpan(SpringMechRecord& record, const PlainJointEnds& ends,
                                                           JointSpan& span, kavoro::DVect& leverArm) {
    const Node* n1 = ends.node1;
    const Node* n2 = ends.node2;
    const JointProp& joint = *record.spring->joint();
    const kavoro::DVect d = n1->position() - n2->position();
    if (!springsetup::senseIsClear(record, joint, d, false)) return false;
    span.direction = d;

    // The force acts through the lever arm along the joint normal, the same arm for both ends.
    leverArm = joint.normal * (d.dot(joint.normal) / 2.0);
    const kavoro::DVect& h = leverArm;
    span.relativeVelocity = n1->velocity() - n2->velocity();
    span.relativeVelocity -= (n1->angularVelocity() + n2->angularVelocity()).cross(h);
    return true;
}

[[gnu::always_inline]] inline void Lattice::plainJointFinish(SpringMechRecord& record, SpringForceGather& gather,
                                                             const JointSpan& span, const kavoro::DVect& h) {
    SpringML& spring = *record.spring;
    const qsizetype position = record.position;
    const kavoro::DVect force = jointSpringKernel<false, true>(record, false, span);
    if (spring.isInactive()) {
        gather.clearSlot(position);
        return;
    }
    // Component by component, from the registers that hold them.
    spring.force().fill(force.x(), force.y(), force.z());
    // The slot holds the force on end 2; the gather gives end 1 its negative.  The store
    // writes whatever clearing the slot would.  The moment is h.cross(force),
    // spelt out so that it stays inline.
    kavoro::DVect moment;
    if (gather.moments())
        moment = kavoro::DVect(h.y() * force.z() - h.z() * force.y(), h.z() * force.x() - h.x() * force.z(),
                               h.x() * force.y() - h.y() * force.x());
    gather.storeOneMomentInPlace(position, spring.getNode1Index(), spring.getNode2Index(), force, moment);
}

template <bool kFlatJoints>
[[gnu::always_inline]] inline bool Lattice::plainJointVisit(SpringMechRecord& record, SpringForceGather& gather,
                                                            const std::vector<MaterialRecord>& materials,
                                                            JointStiffnessMemo* memo, const JointSpringRow* row) {
    JointSpan span;
    PlainJointEnds ends;
    const PlainJointStart start = plainJointChecks<kFlatJoints>(record, gather, materials, memo, span, ends, row);
    if (start != PlainJointStart::kReady) return start == PlainJointStart::kDone;
    kavoro::DVect h;
    if (!plainJointSpan(record, ends, span, h)) return false;
    plainJointFinish(record, gather, span, h);
    return true;
}

void Lattice::visitJointSpring(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                               const double* constants, double resolution) {
    if (record.position >= 0 && record.subLatticeSpring == nullptr && plainJointStep() &&
        plainJointVisit<true>(record, *activeForceGather_, materials, nullptr))
        return;
    visitJointSpringInGeneral(record, materials, constants, resolution);
}

void Lattice::visitJointSpringInGeneral(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                                        const double* constants, double resolution) {
    if (!setUpSpringBody<false>(record, materials, constants, resolution)) return;
    SpringForceGather* gather = directSlotGather(record);
    if (gather == nullptr) {
        (void)jointSpringKernel<true, false>(record, false, spanOf(record));
        applySpringForces(record);
        return;
    }
    // The slot takes the force alone: the record's normal and forces are not needed.
    const kavoro::DVect force = jointSpringKernel<false, false>(record, false, spanOf(record));
    SpringML& spring = *record.spring;
    if (spring.isInactive()) return;
    spring.force() = force;
    // A joint's force acts through the lever arm along the joint normal, the same arm for
    // both ends.
    const kavoro::DVect moment = gather->moments() ? record.leverArm.cross(force) : kavoro::DVect();
    storeVisitedForce(*gather, record, force, moment, moment);
}

namespace {

// The four lanes of an array of JointLanes, and of three arrays as the components of vectors.
[[gnu::always_inline, gnu::target("avx")]] inline quad::Quad laneValues(const double* a) { return _mm256_load_pd(a); }
[[gnu::always_inline, gnu::target("avx")]] inline quad::QuadVect laneVector(const double* x, const double* y,
                                                                            const double* z) {
    return {laneValues(x), laneValues(y), laneValues(z)};
}
// std::abs, lane by lane: the sign bits cleared.
[[gnu::always_inline, gnu::target("avx")]] inline quad::Quad magnitude(quad::Quad v) {
    return _mm256_andnot_pd(quad::all(-0.0), v);
}

// The closed lanes [first, end) of a step that sums directly, in lane order: each spring's
// force goes to its object, and its terms straight into the records of its ends, with the
// record of end 1, mostly shared by neighbours, kept in registers from one to the next and
// written back before the return.
[[gnu::noinline, gnu::target("avx")]] void addClosedJointLanes(const JointLanes& lanes, SpringForceGather& gather,
                                                             bool moments, int first, int end) {
    using quad::Quad;
    Quad force[4], moment[4];
    quad::byElement(_mm256_load_pd(lanes.forceX), _mm256_load_pd(lanes.forceY), _mm256_load_pd(lanes.forceZ), force);
    if (moments)
        quad::byElement(_mm256_load_pd(lanes.momentX), _mm256_load_pd(lanes.momentY), _mm256_load_pd(lanes.momentZ),
                        moment);
    else
        moment[0] = moment[1] = moment[2] = moment[3] = _mm256_setzero_pd();
    HeldRecordSums held;
    for (int k = first; k < end; ++k) {
        SpringML& spring = *lanes.springs[k];
        spring.force().fill(lanes.forceX[k], lanes.forceY[k], lanes.forceZ[k]);
        gather.addOneMomentHeld(held, lanes.positions[k], spring.getNode1Index(), spring.getNode2Index(), force[k],
                                moment[k]);
    }
    gather.releaseHeld(held);
}

// The positions, velocities and angular velocities of the four lanes' ends 1 and 2.
struct LaneEnds {
    quad::QuadVect x1, x2, v1, v2, w1, w2;
};
// Of ends1 and ends2 (nodes, or entries of the copy of the node states), by their fields
// (accessors or members) position, velocity and angularVelocity.
template <class End, class Field>
[[gnu::always_inline, gnu::target("avx")]] inline LaneEnds laneEnds(const End* const* ends1, const End* const* ends2,
                                                                   Field position, Field velocity,
                                                                   Field angularVelocity) {
    using quad::QuadVect;
    return {QuadVect::ofEach(ends1, position),        QuadVect::ofEach(ends2, position),
            QuadVect::ofEach(ends1, velocity),        QuadVect::ofEach(ends2, velocity),
            QuadVect::ofEach(ends1, angularVelocity), QuadVect::ofEach(ends2, angularVelocity)};
}

// The kernels of the four lanes for a step of dt seconds, from each spring's live force and
// pore pressure.  Returns the lanes (bit k lane k) whose joints stay closed and within their
// shear limits, whose forces and moments the lanes then hold; the kernel of any other lane
// takes a branch the lanes leave out, and that spring is left to the scalar kernel, nothing of
// it written here.
template <bool kStates>
[[gnu::noinline, gnu::target("avx")]] int closedJointLanes(JointLanes& lanes, double dt) {
    using quad::Quad;
    using quad::QuadVect;
    using State = JointLanes::NodeState;
    // The ends' positions, velocities and angular velocities, from the nodes or from the copy of
    // their states.
    LaneEnds e;
    if constexpr (kStates)
        e = laneEnds(lanes.states1, lanes.states2, &State::position, &State::velocity, &State::angularVelocity);
    else
        e = laneEnds(lanes.nodes1, lanes.nodes2, &Node::position, &Node::velocity, &Node::angularVelocity);
    // The span of each spring and the sense of it against the joint plane, which must be beyond
    // doubt (springsetup::senseIsClear).
    const QuadVect jointNormal = laneVector(lanes.normalX, lanes.normalY, lanes.normalZ);
    const QuadVect d = e.x1 - e.x2;
    const Quad alongX = jointNormal.x * d.x;
    const Quad alongY = jointNormal.y * d.y;
    const Quad alongZ = jointNormal.z * d.z;
    const Quad size = magnitude(alongX) + magnitude(alongY) + magnitude(alongZ);
    const Quad clear = quad::andMask(
        quad::andMask(quad::greater(size, quad::all(springsetup::kClearSenseMin)),
                      quad::greater(quad::all(springsetup::kClearSenseMax), size)),
        quad::greater(magnitude(alongX + alongY + alongZ), quad::all(springsetup::kClearSenseShare) * size));
    // The lever arm along the joint normal and the ends' relative velocity.
    const QuadVect h = jointNormal * (d.dot(jointNormal) / quad::all(2.0));
    QuadVect dv = e.v1 - e.v2;
    dv = dv - (e.w1 + e.w2).cross(h);

    SpringML* const* springs = lanes.springs;
    const SpringData::LiveState& live0 = springs[0]->liveState();
    const SpringData::LiveState& live1 = springs[1]->liveState();
    const SpringData::LiveState& live2 = springs[2]->liveState();
    const SpringData::LiveState& live3 = springs[3]->liveState();
    const QuadVect force = QuadVect::of(live0.force, live1.force, live2.force, live3.force);
    const Quad p = quad::at(live0.porePressure, live1.porePressure, live2.porePressure, live3.porePressure);

    const Quad knEff = laneValues(lanes.knEff);
    const Quad pressureArea = laneValues(lanes.pressureArea);
    const Quad openingLimit = laneValues(lanes.openingLimit);
    const Quad zero = quad::all(0.0);
    const Quad step = quad::all(dt);

    // negatedUnlessPositive: the sign bits flipped where the sense is not positive.
    const Quad sense = jointNormal.dot(d);
    const Quad flip = quad::andMask(Quad(_mm256_cmp_pd(sense, zero, _CMP_LE_OQ)), quad::all(-0.0));
    const QuadVect n{Quad(_mm256_xor_pd(jointNormal.x, flip)), Quad(_mm256_xor_pd(jointNormal.y, flip)),
                     Quad(_mm256_xor_pd(jointNormal.z, flip))};
    Quad fn = n.dot(force);
    QuadVect fs = force - n * fn;
    const Quad normalRate = n.dot(dv);
    // A plain step has no thermal opening.
    const Quad forceIncrement = knEff * normalRate * step - knEff * zero;
    fn = fn + forceIncrement;
    const Quad tension = p * pressureArea + fn;
    const Quad opens = quad::greater(tension, openingLimit);

    const QuadVect slipVelocity = dv - n * normalRate;
    fs = fs + slipVelocity * (laneValues(lanes.ksEff) * step);
    const Quad frictionLimit = laneValues(lanes.friction) * (-p * pressureArea - fn);
    const Quad shearLimit = laneValues(lanes.cohesionLimit) + frictionLimit;
    const Quad shear2 = fs.x * fs.x + fs.y * fs.y + fs.z * fs.z;
    // shearlimit::clearlyBelow, lane by lane.
    const Quad below = quad::andMask(
        quad::andMask(quad::greater(shearLimit, quad::all(shearlimit::kSquarableMin)),
                      quad::greater(quad::all(shearlimit::kSquarableMax), shearLimit)),
        quad::greater(shearLimit * shearLimit * quad::all(shearlimit::kClearlyBelowShare), shear2));

    const QuadVect total = n * fn + fs;
    const QuadVect moment = h.cross(total);
    _mm256_store_pd(lanes.forceX, total.x);
    _mm256_store_pd(lanes.forceY, total.y);
    _mm256_store_pd(lanes.forceZ, total.z);
    _mm256_store_pd(lanes.momentX, moment.x);
    _mm256_store_pd(lanes.momentY, moment.y);
    _mm256_store_pd(lanes.momentZ, moment.z);
    return quad::lanes(quad::andMask(clear, below)) & ~quad::lanes(opens);
}

// True while spring, at position s of the joint arrays' list of ends, still takes its visits
// from its row: the spring's own fields behind the row are vouched for by its mark, which every
// write of them clears; its general-way flags and its ends are checked here.
[[gnu::always_inline]] inline bool springHoldsJointRow(const SpringML& spring, const std::uint32_t* ends,
                                                       std::size_t s) {
    return spring.jointRowCurrent() && (spring.flags() & springflags::kGeneralWay) == 0 &&
           spring.endsAre(ends[2 * s], ends[2 * s + 1]);
}

} // namespace

template <bool kFlatJoints, bool kLanes>
[[gnu::always_inline]] inline void Lattice::jointChunkBody(const Global& global, SpringList::Position first,
                                                           SpringList::Position end, int threadIndex,
                                                           std::vector<BrokenSpringList>& broken) {
    const double* constants = global.getLatticeConstants();
    const double resolution = global.getResolution();
    const std::vector<MaterialRecord>& materials = global.materials();
    BrokenSpringList* list = &broken[static_cast<std::size_t>(threadIndex)];
    SpringForceGather& gather = *activeForceGather_;
    SpringML* const* springs = springs_.constData();
    const springprefetch::NodeSlots nodeEntries(nodes_);

    const bool flatLanes = kFlatJoints && FlatJoint::contactLanes();
    SpringMechRecord record = springRecordBase(global, threadIndex);
    JointLaneChunk chunk;
    beginJointLanes(chunk, global, true);
    // The lanes read their ends from the copy of the node states when the step made it current
    // (where the joint arrays list the springs' ends and no flat joint exists, whose fetches
    // ahead then ask for the copy's entries).
    if (!kFlatJoints && stepJointStates_) chunk.states = intactArrays_->rotatingNodeStates();
    JointStiffnessMemo& memo = chunk.memo;
    const SpringForceGather::SlotArrays slotLines = gather.slotArrays();
    // The step's joint arrays, when it visits from them: a spring with a row takes it in place
    // of the plain visit's checks.  Each spring's mark, flags and ends are checked only while a
    // write since the last step that checked them all may have taken a spring off its row.
    JointSpringArrays* const arrays = stepJointArrays_;
    std::uint32_t* const rowOf = arrays != nullptr ? arrays->rowIndices() : nullptr;
    const JointSpringRow* const rows = arrays != nullptr ? arrays->rows() : nullptr;
    const std::uint32_t* const listEnds = arrays != nullptr ? arrays->ends() : nullptr;
    const bool checkSprings = arrays != nullptr && arrays->checksSprings();
    qsizetype rowVisits = 0;
    qsizetype dropped = 0;
    for (SpringList::Position i = first; i < end; ++i) {
        // At the start of each run of eight springs, the slots of the eight springs two runs
        // ahead are asked for to be owned: other threads read those lines in the last gather.
        if (((i - first) & 7) == 0 && i + 24 <= end)
            slotLines.fetchForStores(static_cast<std::size_t>(i + 16), 8);
        if (chunk.states != nullptr) {
            springprefetch::jointVisitAheadFromStates(springs, rowOf, listEnds, chunk.states, i, end, nodeEntries);
        } else if constexpr (kFlatJoints) {
            springprefetch::generalVisitAhead(springs, i, end, nodeEntries);
        } else {
            springprefetch::visitAheadWithoutFlatJoints(springs, i, end, nodeEntries);
        }
        // A joint or flat-joint spring that visitSpring would hand to visitJointSpring or
        // visitFlatJointSpring, in the common case.
        SpringML* spring = springs[i];
        if (!spring->hasFlag(springflags::kCoreBoundary | springflags::kInactive | springflags::kSkipMech)) {
            if (kFlatJoints && spring->flatJoint() != nullptr) {
                record.spring = spring;
                record.position = i;
                if constexpr (kLanes) finishJointLanesBefore<kFlatJoints>(chunk, record);
                if (flatLanes ? plainFlatJointVisitInLanes(record, gather) : plainFlatJointVisit(record, gather))
                    continue;
                gather.clearSlot(i);
                visitFlatJointSpringInGeneral(record, materials, constants, resolution);
                memo.blockValid = false;
                continue;
            }
            if (spring->joint() != nullptr) {
                record.spring = spring;
                record.position = i;
                const JointSpringRow* row = nullptr;
                if (rowOf != nullptr) {
                    const auto s = static_cast<std::size_t>(i);
                    if (const std::uint32_t r = rowOf[s]; r != JointSpringArrays::kGeneral) {
                        if (!checkSprings || springHoldsJointRow(*spring, listEnds, s)) [[likely]] {
                            row = &rows[r];
                            ++rowVisits;
                        } else {
                            // Changed since the arrays were built: the checks from now on.
                            rowOf[s] = JointSpringArrays::kGeneral;
                            ++dropped;
                        }
                    }
                }
                bool plain;
                if constexpr (kLanes)
                    plain = jointToLanes<kFlatJoints>(chunk, record, row);
                else
                    plain = plainJointVisit<kFlatJoints>(record, gather, materials, &memo, row);
                if (!plain) refusedJointVisit(chunk, record);
                continue;
            }
        }
        // Where stores go in the list's order, the springs in the lanes store first.
        if constexpr (kLanes) finishJointLanesBefore<kFlatJoints>(chunk, record);
        visitSpring(record, i, materials, constants, resolution, list);
        memo.blockValid = false;
    }
    if constexpr (kLanes) finishJointLanesOf<kFlatJoints>(chunk, record);
    if (arrays != nullptr) {
        jointArrayVisits_[static_cast<std::size_t>(threadIndex)].count += rowVisits;
        if (dropped != 0) arrays->countDropped(dropped);
        if (checkSprings) arrays->countSpringsChecked(end - first);
    }
}

JointSpringArrays* Lattice::prepareJointArrays(const Global& global, std::size_t threads) {
    jointArrayVisits_.assign(threads, ThreadCount());
    if (!jointArraysEnabled_ || activeForceGather_ == nullptr) return nullptr;
    // The arrays take the springs' ends from the gather's incidence list, current from here on.
    activeForceGather_->refresh(nodes_, springs_, [this] { return breakOrderIds(); });
    if (!jointArrays_) jointArrays_ = std::make_unique<JointSpringArrays>();
    jointArrays_->prepare(*this, global, springRecordBase(global, 0), activeForceGather_->ends(),
                          activeForceGather_->buildCount());
    return jointArrays_->jointCount() > 0 ? jointArrays_.get() : nullptr;
}

qsizetype Lattice::jointArrayVisitCount() const {
    qsizetype count = 0;
    for (const ThreadCount& thread : jointArrayVisits_) count += thread.count;
    return count;
}

void Lattice::beginJointLanes(JointLaneChunk& chunk, const Global& global, bool finishesEarly) {
    chunk.lanes.count = 0;
    chunk.memo = JointStiffnessMemo();
    chunk.gather = activeForceGather_;
    chunk.materials = &global.materials();
    chunk.constants = global.getLatticeConstants();
    chunk.resolution = global.getResolution();
    chunk.dt = timestep_;
    chunk.moments = activeForceGather_ != nullptr && activeForceGather_->moments();
    chunk.flatJoints = FlatJoint::anyExists();
    // The lanes store their springs after springs that come later in the list, which a step
    // that sums the forces directly allows only where the lanes are finished before any other
    // store of the chunk.
    chunk.inOrder = activeForceGather_->sumsDirectly();
    chunk.on = plainJointStep() && JointKernelSettings::avxLoop() && (finishesEarly || !chunk.inOrder);
}

template <bool kFlatJoints>
[[gnu::always_inline]] inline void Lattice::finishJointLanesBefore(JointLaneChunk& chunk, SpringMechRecord& record) {
    if (chunk.inOrder && chunk.lanes.count > 0) [[unlikely]]
        finishJointLanesOutOfLine<kFlatJoints>(chunk, record);
}

// Out of line: the loop body would otherwise hold a copy of the lanes' visits at each of its
// few places that finish them early, and lose more to the instruction cache than it saves.
template <bool kFlatJoints>
[[gnu::noinline]] void Lattice::finishJointLanesOutOfLine(JointLaneChunk& chunk, SpringMechRecord& record) {
    SpringML* const spring = record.spring;
    const qsizetype position = record.position;
    finishJointLanesOf<kFlatJoints>(chunk, record);
    record.spring = spring;
    record.position = position;
}

template <bool kFlatJoints>
[[gnu::always_inline]] inline bool Lattice::jointToLanes(JointLaneChunk& chunk, SpringMechRecord& record,
                                                         const JointSpringRow* row) {
    SpringForceGather& gather = *chunk.gather;
    SpringML* spring = record.spring;
    const bool closed = !(spring->aperture() > 0.0) && !spring->hasFlag(springflags::kJointOpen);
    if (closed && row != nullptr && chunk.states != nullptr) {
        // A closed joint with a row whose lanes read the copy of the node states: the row and
        // the list's ends give what the checks would, and the nodes themselves are not read.
        // A removed core at an end marks the end's entry, which sends the lane to the scalar
        // visit, and that visit decides from the nodes' flags.  Apart from the way below, whose
        // span and ends this visit would only fill to read back (a step 8 % slower with them).
        const auto s = static_cast<std::size_t>(record.position);
        const std::uint32_t* listEnds = gather.ends();
        const JointProp& joint = *spring->joint();
        chunk.lanes.addFromStates(spring, record.position, chunk.states + listEnds[2 * s],
                                  chunk.states + listEnds[2 * s + 1], joint,
                                  jointValuesOf(*spring, joint, joint.areaFactor, jointKernelSettings_,
                                                row->normalStiffness, row->area, spring->jointBlock(), false,
                                                &chunk.memo));
        if (chunk.lanes.count == JointLanes::kSize) finishJointLanesOf<kFlatJoints>(chunk, record);
        return true;
    }
    // An open joint stores here, after the springs in the lanes where stores go in order; the
    // checks below may change the memo, which the lanes' own visits then take as they find it.
    if (!closed) finishJointLanesBefore<kFlatJoints>(chunk, record);
    JointSpan span;
    PlainJointEnds ends;
    const PlainJointStart start =
        plainJointChecks<kFlatJoints>(record, gather, *chunk.materials, &chunk.memo, span, ends, row);
    if (start != PlainJointStart::kReady) {
        // The caller visits a refused spring the general way, which stores.
        if (start == PlainJointStart::kRefused) finishJointLanesBefore<kFlatJoints>(chunk, record);
        return start == PlainJointStart::kDone;
    }
    // A closed joint goes to the lanes, with the set-up values its kernel would work out first
    // (taking them from the memo, or leaving them there, as the kernel does); an open one takes
    // the rest of the plain visit here.
    if (closed) {
        const JointProp& joint = *spring->joint();
        const JointValues values = jointValuesOf(*spring, joint, joint.areaFactor, jointKernelSettings_,
                                                 span.normalStiffness, span.area, spring->jointBlock(), false,
                                                 &chunk.memo);
        if (chunk.states != nullptr)
            chunk.lanes.addFromStates(spring, record.position, chunk.states + ends.end1, chunk.states + ends.end2,
                                      joint, values);
        else
            chunk.lanes.add(spring, record.position, ends.node1, ends.node2, joint, values);
        if (chunk.lanes.count == JointLanes::kSize) finishJointLanesOf<kFlatJoints>(chunk, record);
        return true;
    }
    kavoro::DVect h;
    if (!plainJointSpan(record, ends, span, h)) return false;
    plainJointFinish(record, gather, span, h);
    return true;
}

// The closed joints waiting for their kernels in lanes.  Every visit writes only its own
// spring's state and slot (and counts permeable joints in a sum), so a spring left to the
// lanes may be finished after the springs that follow it: each gets the forces its visit in
// order would give it.  A lane that leaves the closed way has nothing written and takes the
// scalar visit, which finds the same inputs.  Where the step sums directly, each node's record
// must take its terms in the list's order: the chunk then finishes the lanes before any later
// spring stores (finishJointLanesBefore), and the lanes store in their order.
template <bool kFlatJoints>
[[gnu::always_inline]] inline void Lattice::finishJointLanesOf(JointLaneChunk& chunk, SpringMechRecord& record) {
    JointLanes& lanes = chunk.lanes;
    const int count = lanes.count;
    if (count == 0) return;
    SpringForceGather& gather = *chunk.gather;
    lanes.padFromFirst();
    const int closed = chunk.states != nullptr ? closedJointLanes<true>(lanes, chunk.dt)
                                               : closedJointLanes<false>(lanes, chunk.dt);
    for (int k = 0; k < count;) {
        SpringML& spring = *lanes.springs[k];
        const qsizetype position = lanes.positions[k];
        if ((closed & (1 << k)) == 0) {
            // The visit in full: plain, or, for a span whose sense is in doubt, general.
            record.spring = &spring;
            record.position = position;
            if (!plainJointVisit<kFlatJoints>(record, gather, *chunk.materials, &chunk.memo))
                refusedJointVisit(chunk, record);
            ++k;
            continue;
        }
        if (chunk.inOrder) {
            // The run of closed lanes from k on at once, into the nodes' records.
            int end = k + 1;
            while (end < count && (closed & (1 << end)) != 0) ++end;
            addClosedJointLanes(lanes, gather, chunk.moments, k, end);
            k = end;
            continue;
        }
        const kavoro::DVect force(lanes.forceX[k], lanes.forceY[k], lanes.forceZ[k]);
        spring.force().fill(force.x(), force.y(), force.z());
        const kavoro::DVect moment =
            chunk.moments ? kavoro::DVect(lanes.momentX[k], lanes.momentY[k], lanes.momentZ[k]) : kavoro::DVect();
        gather.storeOneMomentInPlace(position, spring.getNode1Index(), spring.getNode2Index(), force, moment);
        ++k;
    }
    lanes.count = 0;
}

namespace {

// The spring at position of springs when visitSpring would hand it to visitJointSpring, whose
// plain visit the chunk's visits are; else null.
[[gnu::always_inline]] inline SpringML* plainJointAt(const JointLaneChunk& chunk, SpringML* const* springs,
                                                     SpringList::Position position) {
    SpringML* spring = springs[position];
    if (spring->hasFlag(springflags::kCoreBoundary | springflags::kInactive | springflags::kSkipMech) ||
        spring->joint() == nullptr || (chunk.flatJoints && spring->flatJoint() != nullptr))
        return nullptr;
    return spring;
}

} // namespace

bool Lattice::visitJointInLanes(JointLaneChunk& chunk, SpringMechRecord& record, SpringList::Position position) {
    SpringML* spring = plainJointAt(chunk, springs_.constData(), position);
    if (spring == nullptr) return false;
    record.spring = spring;
    record.position = position;
    if (!jointToLanes<true>(chunk, record)) refusedJointVisit(chunk, record);
    return true;
}

bool Lattice::visitJointWithMemo(JointLaneChunk& chunk, SpringMechRecord& record, SpringList::Position position) {
    SpringML* spring = plainJointAt(chunk, springs_.constData(), position);
    if (spring == nullptr) return false;
    record.spring = spring;
    record.position = position;
    if (!plainJointVisit<true>(record, *chunk.gather, *chunk.materials, &chunk.memo)) refusedJointVisit(chunk, record);
    return true;
}

void Lattice::refusedJointVisit(JointLaneChunk& chunk, SpringMechRecord& record) {
    chunk.gather->clearSlot(record.position);
    visitJointSpringInGeneral(record, *chunk.materials, chunk.constants, chunk.resolution);
    // The general ways write joint values without the memo's knowing.
    chunk.memo.blockValid = false;
}

void Lattice::finishJointLanes(JointLaneChunk& chunk, SpringMechRecord& record) {
    finishJointLanesOf<true>(chunk, record);
}

void Lattice::updateSpringChunkWithJoints(const Global& global, SpringList::Position first, SpringList::Position end,
                                          int threadIndex, std::vector<BrokenSpringList>& broken) {
    // While no flat joint exists in the process no spring holds one, and the body leaves out
    // the flat-joint tests and fetches; flat joints are made only between steps.
    const bool flatJoints = FlatJoint::anyExists();
    // The lanes of a chunk alone of joints keep the list's order where the step sums directly.
    if (JointKernelSettings::avxLoop())
        jointChunkInAvx(global, first, end, threadIndex, broken, flatJoints);
    else
        jointChunk(global, first, end, threadIndex, broken, flatJoints);
}

void Lattice::jointChunk(const Global& global, SpringList::Position first, SpringList::Position end, int threadIndex,
                         std::vector<BrokenSpringList>& broken, bool flatJoints) {
    if (flatJoints)
        jointChunkBody<true, false>(global, first, end, threadIndex, broken);
    else
        jointChunkBody<false, false>(global, first, end, threadIndex, broken);
}

// The same bodies, with the visits and kernels they build in, encoded for AVX.
void Lattice::jointChunkInAvx(const Global& global, SpringList::Position first, SpringList::Position end,
                              int threadIndex, std::vector<BrokenSpringList>& broken, bool flatJoints) {
    if (flatJoints)
        jointChunkBody<true, true>(global, first, end, threadIndex, broken);
    else
        jointChunkBody<false, true>(global, first, end, threadIndex, broken);
}

} // namespace voduzavavedur
