// The intact-rock spring kernel of the force-displacement phase and the application of a
// spring's force to its end nodes.

#include "lattice/springkernels.h"

#include "ostrel005_64/exception.h"

#include "driver/global.h"
#include "facade/aevents.h"
#include "fluid/fjoint.h"
#include "lattice/crackfluid.h"
#include "lattice/ispringmodel.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "sublattice/springsb.h"

namespace voduzavavedur {

namespace {

// Defaults of the settings the kernel reads, used while no model is current (a lattice built
// on its own, as in unit work).
constexpr double kDefaultPressureAreaFactor = 0.39;
using latticeconstants::kDefaultLooseNodeCriterion;

} // namespace

// Only part of a Voronoi facet carries the pore pressure of the crack behind it.
double runningPressureAreaFactor() {
    return Global::instance != nullptr ? Global::instance->getLatticeConstants()[0] : kDefaultPressureAreaFactor;
}

int runningLooseNodeCriterion() {
    return Global::instance != nullptr ? Global::instance->getLooseNodeCriterion() : kDefaultLooseNodeCriterion;
}

bool Lattice::updateIntactSpring(SpringMechRecord& record, BrokenSpringList* broken, bool unitTimeStep) {
    SpringData& spring = record.target();
    const double dt = unitTimeStep ? 1.0 : timestep_;
    const double kn = record.normalStiffness;
    const kavoro::DVect& n = record.normal;
    const kavoro::DVect& dv = record.relativeVelocity;

    const kavoro::DVect& force = spring.force();
    record.normalForce = n.dot(force);
    record.shearForce = force - n * record.normalForce;
    record.previousNormalForce = n.dot(spring.previousForce());

    const bool voronoi = spring.faceArea() != 0.0;
    const double pressureArea =
        voronoi ? record.area * (record.modelSettingsTaken ? record.pressureAreaFactor : runningPressureAreaFactor())
                : record.area;
    // A lattice spring stands for a bond that is much softer in shear than in tension; a
    // Voronoi facet is not.
    const double shearRatio = voronoi ? 1.0 : 0.1;
    const double normalRate = n.dot(dv);
    const double thermalOpening =
        record.thermalStrainOn ? spring.temperatureChange() * record.length * record.thermalExpansion : 0.0;
    const double increment = dt * kn * normalRate - kn * thermalOpening;

    // A sub-lattice spring takes its pore pressure from the lattice springs it stands in for.
    SpringSB* subSpring = spring.isSubLatticeSpring() && record.subLatticeSpring != nullptr
                              ? static_cast<SpringSB*>(record.subLatticeSpring)
                              : nullptr;
    const JointKernelSettings& settings = jointKernelSettings_;

    if (!spring.broken()) {
        record.normalForce += increment;
        record.shearForce += (dv - n * normalRate) * (dt * kn * shearRatio);

        if (subSpring != nullptr && settings.subLatticeExists) spring.setPorePressure(subSpring->getParentPorePressure(false));
        const double pressureForce = (voronoi ? spring.faceArea() : record.area) * spring.porePressure();
        record.effectiveNormalForce = record.normalForce + pressureForce;

        if (spring.isUnbreakable()) return true;
        if (spring.isSubLatticeSpring()) return updateIntactSubLatticeSpring(record, pressureForce);
        const int minimum = record.modelSettingsTaken ? record.looseNodeCriterion : runningLooseNodeCriterion();
        const Node* end1 = nodes_[static_cast<NodeArray::Position>(spring.getNode1Index())];
        const Node* end2 = nodes_[static_cast<NodeArray::Position>(spring.getNode2Index())];
        // A node left with too few intact springs would drift free of the lattice.
        const bool endsKeepEnough = end1->intactSpringCount() > minimum && end2->intactSpringCount() > minimum;

        if (jointKernelSettings_.strengthCapping) {
            // Strength capping (an elastic run): no spring breaks; a spring loaded past a
            // strength is held at nine tenths of it instead, so the lattice stays whole while
            // it settles.  The toughness cap follows the tensile one and only a Voronoi facet
            // has a toughness limit.
            if (endsKeepEnough) {
                if (record.normalForce + pressureForce > record.tensileStrengthForce)
                    record.normalForce = 0.9 * (record.tensileStrengthForce - pressureForce);
                // While a sub-lattice is active its facets, not the lattice's, carry the
                // crack-tip limit.
                if (voronoi && !settings.subLatticeActive && record.normalForce + pressureForce > record.toughnessForce)
                    record.normalForce = 0.9 * (record.toughnessForce - pressureForce);
                record.effectiveNormalForce = record.normalForce + pressureForce;
            }
            return true;
        }

        bool breaks = false;
        if (ISpringModel* model = spring.springModel()) {
            if (Global::instance != nullptr) breaks = model->evaluateSpring(record, *Global::instance) == 1;
        } else if (endsKeepEnough) {
            // Without an active sub-lattice a Voronoi facet also fails once the crack-tip limit
            // is passed, even below the tensile strength.  With one, the sub-lattice's facets
            // carry that limit: a lattice spring in tension fails once a sub-lattice spring near
            // it has broken.
            const double fe = record.effectiveNormalForce;
            if (fe > record.tensileStrengthForce)
                breaks = true;
            else if (!settings.subLatticeActive)
                breaks = voronoi && fe > record.toughnessForce;
            else
                breaks = record.spring != nullptr && record.spring->nearBrokenCount() > 0 && fe > 0.0;
        }
        if (!breaks) return true;
        if (broken == nullptr) return true;
        broken->push_back(BrokenSpringEntry{record.spring, record});
        // Its forces go in after the breakage decision, once the springs after it have stored
        // theirs.
        if (activeForceGather_ != nullptr && record.position >= 0 && record.spring != nullptr)
            activeForceGather_->deferStore(record.position, record.spring->getNode1Index(),
                                           record.spring->getNode2Index());
        return false;
    }

    if (FJoint* fluid = spring.fluidJoint()) {
        updateCrackWithFluidJoint(record, *fluid, dt, increment, pressureArea, thermalOpening);
        return true;
    }

    // Broken spring without a fluid joint: a crack that carries no shear and opens against
    // its pore pressure.  It connects its end nodes hydraulically.
    if (record.spring != nullptr && !spring.isSubLatticeSpring()) clusterMembershipAtVisit(record, *record.spring);
    record.shearForce = kavoro::DVect();
    if (subSpring != nullptr && settings.subLatticeExists) spring.setPorePressure(subSpring->getParentPorePressure(true));
    double aperture = spring.aperture();
    const double pressure = spring.porePressure();
    if (aperture > 0.0) {
        aperture += dt * normalRate - thermalOpening;
        if (aperture < 0.0)
            aperture = 0.0;  // closed this step: contact starts next step from the force it had
        else
            record.normalForce = -pressure * pressureArea;
    } else {
        record.normalForce += increment;
        if (pressureArea * pressure + record.normalForce > 0.0) {
            aperture = record.normalForce / kn;
            record.normalForce = -pressure * pressureArea;
        }
    }
    spring.setAperture(aperture);
    record.effectiveNormalForce = record.normalForce + pressureArea * pressure;
    return true;
}

void Lattice::updateCoreBoundarySpring(SpringMechRecord& record) {
    SpringML& spring = *record.spring;
    FJoint* fluid = spring.fluidJoint();
    record.normalForce = 0.0;
    record.shearForce = kavoro::DVect();
    // Without borehole fluid the face of the removed core carries no load.
    if (fluid == nullptr) return;
    const JointKernelSettings& settings = jointKernelSettings_;
    const double pressureArea =
        spring.faceArea() != 0.0
            ? record.area * (record.modelSettingsTaken ? record.pressureAreaFactor : runningPressureAreaFactor())
            : record.area;
    if (settings.allowApertureChange) {
        // The joint opens and closes with the wall; it never shuts.
        const double opening = record.relativeVelocity.dot(record.normal) * timestep_;
        fluid->aperture =
            std::min(std::max(fluid->aperture + opening, crackfluid::kMinimumAperture), settings.apertureLimit);
        const double change = crackfluid::refreshVolume(*fluid, settings.fluidJointFactor);
        if (record.fluidCoupled) crackfluid::addClusterVolumeChange(*this, record.threadIndex, *fluid, change);
    }
    // The borehole fluid pushes on the wall at once, whatever the crack's own opening, and
    // the open wall takes no shear.
    spring.setPorePressure(fluid->pressure);
    record.normalForce = -fluid->pressure * pressureArea;
    record.effectiveNormalForce = 0.0;
}

bool Lattice::updateIntactSubLatticeSpring(SpringMechRecord& record, double pressureForce) {
    SpringData& spring = record.target();
    const JointKernelSettings& settings = jointKernelSettings_;
    const bool voronoi = spring.faceArea() != 0.0;
    // A facet of a sub-lattice that has only just started stepping is held at nine tenths of
    // its crack-tip limit, as every facet is in an elastic run; the tensile cap is the lattice
    // springs' alone.
    constexpr int kSettlingLevel = 50;
    const bool settling = settings.subLatticeLevel <= kSettlingLevel;
    if ((settings.strengthCapping || settling) && voronoi &&
        record.normalForce + pressureForce > record.toughnessForce) {
        record.normalForce = 0.9 * (record.toughnessForce - pressureForce);
    }
    record.effectiveNormalForce = record.normalForce + pressureForce;
    if (settings.strengthCapping || !voronoi) return true;
    // Without a sub-lattice in use a facet fails at its crack-tip limit; a settled sub-lattice
    // breaks its facets there too.
    const bool breaks = (!settings.subLatticeActive || !settling) && record.effectiveNormalForce > record.toughnessForce;
    if (!breaks) return true;

    // A sub-lattice spring breaks at once: the sub-lattice has no breakage pass of its own.
    if (Global::instance != nullptr) updateIntrinsicTimestep(*Global::instance, spring);
    spring.setBroken(true);
    spring.setBreakTime(settings.simulationTime);
    if (record.subLatticeSpring != nullptr)
        static_cast<const SpringSB*>(record.subLatticeSpring)->countBrokenNearParents(settings.subLatticeSpacing);
    spring.setAperture(record.normalForce / record.normalStiffness);
    record.normalForce = 0.0;
    record.shearForce = kavoro::DVect();
    spring.setPorePressure(0.0);
    return true;
}

void Lattice::updateCrackWithFluidJoint(SpringMechRecord& record, FJoint& fluid, double dt, double increment,
                                        double pressureArea, double thermalOpening) {
    SpringML& spring = *record.spring;
    const JointKernelSettings& settings = jointKernelSettings_;
    const double kn = record.normalStiffness;
    const double opening = dt * record.normal.dot(record.relativeVelocity);
    if (!spring.isSubLatticeSpring()) clusterMembershipAtVisit(record, spring);

    // In a coupled full-flow step the network moves the aperture of a joint outside a pressure
    // group itself (from the fluid it takes in); the spring's motion moves it otherwise.
    const bool networkMovesAperture = record.fluidCoupled && !record.simplifiedFluidLogic && fluid.group == nullptr;
    if (!networkMovesAperture && settings.allowApertureChange) {
        fluid.aperture =
            crackfluid::movedAperture(fluid.aperture, opening, settings.apertureLimit, fluid.injectionRate != 0.0);
        const double change = crackfluid::refreshVolume(fluid, settings.fluidJointFactor);
        crackfluid::addClusterVolumeChange(*this, record.threadIndex, fluid, change);
    }

    const double porePressure = spring.porePressure();
    fluid.updateProppantState(settings.maxProppantFraction, record.normalForce, porePressure, pressureArea);
    const double pf = fluid.pressure;
    const double wf = fluid.aperture;
    // Share of a pressure change that reaches the rock: a packed proppant bed in series with
    // the fluid takes the rest.
    const double series = (fluid.proppantStress != 0.0 && wf != 0.0)
                              ? kn / ((settings.fluidModulus / wf) * pressureArea + kn)
                              : 1.0;
    const double dp = pf - porePressure;
    const bool packed = fluid.proppantConcentration / settings.packedConcentration >= 1.0;
    const bool freePressure = fluid.state;
    double w = spring.aperture();
    double& fn = record.normalForce;

    if (record.fluidCoupled && !record.simplifiedFluidLogic) {
        // Full flow: the spring's motion compresses or sucks on the fluid of its joint.
        double force = (freePressure ? fn + increment : fn) - series * dp * pressureArea;
        double pn = pf - increment / pressureArea;
        if (pn < 0.0 && (settings.negativePressureAllowance == 0.0 || packed)) {
            // The fluid holds no suction: the part of the force the negative pressure would
            // carry is dropped with it.
            force += pn * pressureArea;
            pn = 0.0;
        }
        if (w == 0.0 || packed) {
            const double tension = pressureArea * pn + force;
            w = std::max(0.0, w + tension / kn);
            fn = tension >= 0.0 ? -pn * pressureArea : force;
        } else {
            w = std::max(0.0, w + dp * pressureArea / kn);
            fn = force;
        }
        if (freePressure) {
            SpinLockGuard guard(fluid.lock);
            fluid.pressure = pn;
        }
    } else {
        fn = increment - series * dp * pressureArea + fn;
        if (w > 0.0 && !packed) {
            w += opening - thermalOpening;
            if (w < 0.0)
                w = 0.0;
            else
                fn = -pf * pressureArea;
        } else if (pressureArea * pf + fn > 0.0) {
            w = w > 0.0 ? w + opening : (pressureArea * pf + fn) / kn;
            fn = -pf * pressureArea;
        }
    }
    spring.setAperture(w);
    record.shearForce = kavoro::DVect();
    spring.setPorePressure(fluid.pressure);
    record.effectiveNormalForce = fn + pressureArea * fluid.pressure;
}

void Lattice::applySpringForces(SpringMechRecord& record) {
    SpringML& spring = *record.spring;
    if (spring.isInactive()) return;

    SpringForceGather* gather = record.position >= 0 ? activeForceGather_ : nullptr;
    if (gather != nullptr) {
        // The spring's slot holds the force on end 2 (end 1 takes its negative); a flat joint
        // builds its two end forces as exact negatives of each other.
        const bool moments = gather->moments();
        if (spring.flatJoint() != nullptr) {
            gather->store(record.position, spring.getNode1Index(), spring.getNode2Index(), record.forceOnNode2,
                          moments ? record.momentOnNode1 : kavoro::DVect(),
                          moments ? record.momentOnNode2 : kavoro::DVect());
        } else {
            const kavoro::DVect force = record.normal * record.normalForce + record.shearForce;
            spring.force() = force;
            if (moments) {
                const bool contactArms = spring.faceArea() != 0.0 && !spring.broken() && spring.joint() == nullptr;
                const kavoro::DVect& arm1 = contactArms ? record.contactArm1 : record.leverArm;
                const kavoro::DVect& arm2 = contactArms ? record.contactArm2 : record.leverArm;
                gather->store(record.position, spring.getNode1Index(), spring.getNode2Index(), force,
                              arm1.cross(force), arm2.cross(force));
            } else {
                gather->store(record.position, spring.getNode1Index(), spring.getNode2Index(), force,
                              kavoro::DVect(), kavoro::DVect());
            }
        }
    } else {
        // The end nodes are looked up only where the forces go to them directly.
        Node& end1 = *nodes_[static_cast<NodeArray::Position>(spring.getNode1Index())];
        Node& end2 = *nodes_[static_cast<NodeArray::Position>(spring.getNode2Index())];
        if (spring.flatJoint() != nullptr) {
            // Each node is locked on its own, never both at once, so no lock order is needed.  The
            // accumulators sum exactly, so the totals do not depend on which thread comes first.
            {
                SpinLockGuard guard(end1.lockWord());
                end1.accumulateForce(record.forceOnNode1);
                if (rotationalDof_) end1.accumulateMoment(record.momentOnNode1);
            }
            {
                SpinLockGuard guard(end2.lockWord());
                end2.accumulateForce(record.forceOnNode2);
                if (rotationalDof_) end2.accumulateMoment(record.momentOnNode2);
            }
        } else {
            const kavoro::DVect force = record.normal * record.normalForce + record.shearForce;
            spring.force() = force;
            // The force acts at the contact point; its moment about each node is the arm from the
            // node to that point crossed with the force on the node, which reduces to these.
            const bool contactArms = spring.faceArea() != 0.0 && !spring.broken() && spring.joint() == nullptr;
            const kavoro::DVect& arm1 = contactArms ? record.contactArm1 : record.leverArm;
            const kavoro::DVect& arm2 = contactArms ? record.contactArm2 : record.leverArm;
            {
                SpinLockGuard guard(end1.lockWord());
                end1.accumulateForce(-force);
                if (rotationalDof_) end1.accumulateMoment(arm1.cross(force));
            }
            {
                SpinLockGuard guard(end2.lockWord());
                end2.accumulateForce(force);
                if (rotationalDof_) end2.accumulateMoment(arm2.cross(force));
            }
        }
    }
    if (record.thermalStrainOn) spring.setTemperatureChange(0.0);
    if (jointKernelSettings_.microseismicityActive && !spring.broken()) {
        // The strain energy an intact spring gives up goes into the open event of the break
        // near it.
        AEBrokenSpring* event = spring.event();
        if (event != nullptr && event->remainingSteps() > 0) {
            const double change = spring.computeStiffnessRatio(*this, record.halfStiffnessFactor);
            if (change != 0.0) event->addEnergy(-change);
        }
    }
    if (jointKernelSettings_.sampleStimulatedArea) stimulatedAreaAtVisit(record, spring);
    if (jointKernelSettings_.trackClusterFractureArea) crackAreaAtVisit(record, spring);
}

} // namespace voduzavavedur
