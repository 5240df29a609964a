// The kernel of springs that cross a pre-existing joint.  The joint is a Mohr-Coulomb
// interface in series with the rock spring: it opens once the tension passes its opening
// limit, slides once the shear force passes cohesion plus friction, dilates while sliding, and
// keeps no strength once it has opened or slid.  A joint with a fluid joint carries the fluid
// pressure.  Slip is reported as joint-slip events.

#include "facade/aevents.h"
#include "fluid/fjoint.h"
#include "lattice/crackfluid.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/shearlimit.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "lattice/springkernels.h"
#include "lattice/springvisitbody.h"

#include <algorithm>
#include <cmath>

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

} // namespace

template <bool kRecordForces>
[[gnu::always_inline]] inline kavoro::DVect Lattice::jointSpringKernel(SpringMechRecord& record,
                                                                     bool unitTimeStep) {
    SpringData& spring = record.target();
    const JointProp& joint = *spring.joint();
    const JointKernelSettings& settings = jointKernelSettings_;
    const double dt = unitTimeStep ? 1.0 : timestep_;
    const double kn = record.normalStiffness;
    const kavoro::DVect& dv = record.relativeVelocity;
    // Sub-lattice springs carry no fluid joint and record no slip events.
    SpringML* latticeSpring = record.spring;
    FJoint* fluid = latticeSpring != nullptr ? latticeSpring->fjoint() : nullptr;
    const bool subLattice = latticeSpring == nullptr || spring.isSubLatticeSpring();

    // Once the joint opens or slides for the first time it becomes a flow path for good.
    // Only this lattice's own springs count among its permeable joints.
    const auto makePermeable = [this, &spring, latticeSpring] {
        if (!spring.hasFlag(springflags::kImpermeableJoint)) return;
        spring.removeFlags(springflags::kImpermeableJoint);
        if (latticeSpring != nullptr) permeableJointCount_.fetch_add(1, std::memory_order_relaxed);
    };
    const auto failJoint = [&spring, &makePermeable] {
        spring.setJointTensileStrength(0.0);
        spring.setJointCohesion(0.0);
        makePermeable();
    };

    const double jointArea = joint.areaFactor > 0.0 ? record.area * joint.areaFactor : record.area;
    // The pore pressure in the joint pushes on the facet the spring stands for: the area that
    // the rock's in-situ stress acts on, so that a joint filled at its confining stress is in
    // balance.  A sliver of a facet counts as the pressure-area share of the joint area, as a
    // broken facet does: its fluid would otherwise be too stiff for any practical fluid step.
    // A lattice spring without a facet uses the joint area.
    const double facet = spring.faceArea() * (joint.areaFactor > 0.0 ? joint.areaFactor : 1.0);
    const double pressureArea =
        facet != 0.0 ? std::max(facet, settings.pressureAreaFactor * jointArea) : jointArea;

    // Rock spring and joint in series.  A fluid-filled joint is carried by the fluid, not by
    // its asperities, so only the rock stiffness counts then.
    const double kj = spring.jointNormalStiffness() / kJointStiffnessDivisor;
    const double knEff = (kj > 0.0 && fluid == nullptr) ? kn * kj * jointArea / (kj * jointArea + kn) : kn;
    const double ks = spring.jointShearStiffness();
    const double ksEff =
        ks > 0.0 ? kShearShare * jointArea * ks * kn / (ks * jointArea + kShearShare * kn) : kShearShare * kn;

    const double openingLimit = kOpeningFactor * spring.jointCohesion() * jointArea;
    const double cohesionLimit = kShearCohesionFactor * spring.jointTensileStrength() * jointArea;

    // The joint plane decides the direction of opening and sliding; keep the spring's sense.
    kavoro::DVect n = joint.normal;
    if (n.dot(record.normal) <= 0.0) n = -n;
    if constexpr (kRecordForces) record.normal = n;
    const kavoro::DVect& force = spring.force();
    double fn = n.dot(force);
    kavoro::DVect fs = force - n * fn;
    if constexpr (kRecordForces) record.previousNormalForce = n.dot(spring.previousForce());

    const double normalRate = n.dot(dv);
    const double thermalOpening =
        record.thermalStrainOn ? spring.temperatureChange() * record.length * record.thermalExpansion : 0.0;
    const double forceIncrement = knEff * normalRate * dt - knEff * thermalOpening;
    const double opening = normalRate * dt;

    double w = spring.aperture();
    double p = spring.porePressure();

    if (fluid == nullptr) {
        fn += forceIncrement;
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
                failJoint();
                fn = -p * pressureArea;
                fs = kavoro::DVect();
            }
        }
    } else {
        if (!spring.hasFlag(springflags::kImpermeableJoint))
            updateClusterMembership(*latticeSpring, record.fluidCoupled);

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
                    failJoint();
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
                failJoint();
                fn = -pf * pressureArea;
                fs = kavoro::DVect();
            }
        }
        spring.setPorePressure(fluid->pressure);
        p = fluid->pressure;
    }

    AESlipJoint* event = nullptr;
    const bool recordEvents = settings.microseismicityActive && !subLattice;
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

    spring.setAperture(w);
    if (w > 0.0)
        spring.addFlags(springflags::kJointOpen);
    else
        spring.removeFlags(springflags::kJointOpen);

    if (fn + p * pressureArea > openingLimit) {
        // Pulled apart beyond the opening limit: the joint carries only its pore pressure.
        fs = kavoro::DVect();
        fn = -p * pressureArea;
        makePermeable();
        spring.setJointTensileStrength(0.0);
        spring.setJointCohesion(0.0);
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
            makePermeable();
            if (shear != 0.0) {
                fs *= frictionLimit / shear;
                spring.setJointTensileStrength(0.0);
                spring.setJointCohesion(0.0);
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
    (void)jointSpringKernel<true>(record, unitTimeStep);
}

void Lattice::visitJointSpring(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                               const double* constants, double resolution) {
    if (!setUpSpringBody<false>(record, materials, constants, resolution)) return;
    SpringForceGather* gather = directSlotGather(record);
    if (gather == nullptr) {
        (void)jointSpringKernel<true>(record, false);
        applySpringForces(record);
        return;
    }
    // The slot takes the force alone: the record's normal and forces are not needed.
    const kavoro::DVect force = jointSpringKernel<false>(record, false);
    SpringML& spring = *record.spring;
    if (spring.isInactive()) return;
    spring.force() = force;
    // A joint's force acts through the lever arm along the joint normal, the same arm for
    // both ends.
    const kavoro::DVect moment = gather->moments() ? record.leverArm.cross(force) : kavoro::DVect();
    storeVisitedForce(*gather, record, force, moment, moment);
}

} // namespace voduzavavedur
