#pragma once
// The model settings that the joint-spring, flat-joint and crack kernels read for every spring,
// gathered in one plain record so that the kernels read them with plain loads and never call
// into the model driver per spring.  The lattice owns one; the force-displacement step refreshes
// it from the model driver and the fluid network (refresh) before its parallel loop, and unit
// work sets it directly.

#include <cstdint>
#include <limits>

namespace voduzavavedur {

class FluidJoint;
class Global;

struct JointKernelSettings {
    double simulationTime = 0.0;            // s
    bool allowApertureChange = false;       // fluid-joint apertures follow the spring motion
    double apertureLimit = 1.0;             // m, upper bound of a fluid joint's aperture
    double fluidJointFactor = 1.0;          // volume factor of a fluid joint
    double fluidModulus = 1e10;             // Pa, bulk modulus of the fracture fluid
    double packedConcentration = 0.7;       // proppant concentration of a packed bed
    double maxProppantFraction = 0.7;       // bound of the proppant volume fraction
    // Zero: opening a crack can never pull its fluid joint's pressure below zero.
    double negativePressureAllowance = 0.0;
    int looseNodeCriterion = 4;             // intact springs a node keeps at least
    // Share of a Voronoi facet that carries the pore pressure of the crack behind it.
    double pressureAreaFactor = 0.39;
    bool strengthCapping = false;           // the cycle's strength-capping mode
    bool microseismicityActive = false;     // slip events are recorded
    // Stimulated-area bookkeeping.
    bool trackStimulatedArea = false;
    double stimulatedConductivityThreshold = 0.0;  // m3
    double stimulatedConductivityOption = -1.0;    // aperture cap handed to the conductivity, -1: none
    // The force application adds to the stimulated-area totals in this step.
    bool sampleStimulatedArea = false;
    // The force application adds to the clusters' fracture-area tallies.
    bool trackClusterFractureArea = false;
    // Microseismicity is recorded and a broken-spring event is open: the force application
    // hands the strain-energy changes of the intact springs linked to it to the event.
    bool feedBrokenSpringEvents = false;
    // The running model's sub-lattice: whether it exists, whether it is in use, its level
    // number (SBLattice::levelNumber) and its node spacing (m).
    bool subLatticeExists = false;
    bool subLatticeActive = false;
    int subLatticeLevel = 0;
    double subLatticeSpacing = 1.0;

    // Springs whose first end node lies below this index are the ones this process adds to the
    // sums the processes share (every spring of a process that holds the whole model).
    std::int64_t tallyNodeEnd = std::numeric_limits<std::int64_t>::max();

    // True when every spring's forces must go through the general force application, for the
    // tallies or the events it feeds.
    bool perSpringApplication() const {
        return sampleStimulatedArea || trackClusterFractureArea || feedBrokenSpringEvents;
    }

    // True when the joint-spring loop of a step runs its AVX build: by default where the
    // processor and the system support it.  Both builds give the same bits; tests and
    // measurements may switch (process-wide).
    static bool avxLoop();
    static void setAvxLoop(bool on);

    // Takes the values global (may be null: defaults stay) and network (may be null) hold;
    // network's aperture limit and model fluid win over the driver's defaults when set.
    void refresh(const Global* global, const FluidJoint* network);
};

} // namespace voduzavavedur
