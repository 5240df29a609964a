// Refreshing the kernel settings from the model driver and the fluid network.

#include "lattice/jointkernelsettings.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fluidjoint.h"
#include "lattice/intactspringarrays.h"
#include "sublattice/sblattice.h"

#include <atomic>

namespace voduzavavedur {

namespace {

// Copies settings from the model driver and the fluid network into the plain record the kernels
// read, and holds the process-wide switch for the AVX loop. The switch starts on only where AVX is
// available; it is atomic because any thread may read it while another sets it.
std::atomic<bool> avxLoopOn{IntactSpringArrays::avxAvailable()};

} // namespace

// Relaxed order is enough, as the flag publishes no other data.
bool JointKernelSettings::avxLoop() { return avxLoopOn.load(std::memory_order_relaxed); }

void JointKernelSettings::setAvxLoop(bool on) {
    // A request for AVX where it is unavailable stores false.
    avxLoopOn.store(on && IntactSpringArrays::avxAvailable(), std::memory_order_relaxed);
}

// The two sources are handled independently; a null one leaves its fields at their present values,
// which after an earlier refresh need not be the defaults.
void JointKernelSettings::refresh(const Global* global, const FluidJoint* network) {
    if (global != nullptr) {
        const DriverValues& v = global->values();
        simulationTime = v.simulationTime;
        allowApertureChange = v.allowApertureChange;
        fluidJointFactor = v.fluidJointFactor;
        packedConcentration = v.proppant.packingFraction;
        maxProppantFraction = v.maxPackingFraction;
        looseNodeCriterion = v.looseNodeCriterion;
        // An elastic cycle caps the spring forces at their strengths instead of breaking springs.
        strengthCapping = v.elasticOnly;
        pressureAreaFactor = v.latticeConstants[0];
        microseismicityActive = v.microseismicityActive;
        trackStimulatedArea = v.trackStimulatedArea;
        trackClusterFractureArea = v.trackClusterFractureArea;
        stimulatedConductivityThreshold = v.stimulatedConductivityThreshold;
        stimulatedConductivityOption = v.stimulatedUseApertureCap ? v.stimulatedApertureCap : -1.0;
        // The totals follow the histories: on the first step of a cycle call and on every step
        // the histories sample.
        const LatticeInterface* facade = LatticeInterface::me_;
        const long interval = facade != nullptr ? facade->histSamplingInterval() : 0;
        // With an interval of 10 this holds on steps 1, 10 and 20; with 0 only on step 1, the test
        // for a positive interval also keeps the remainder from dividing by zero.
        sampleStimulatedArea =
            trackStimulatedArea && (v.stepCount == 1 || (interval > 0 && v.stepCount % interval == 0));
        const SBLattice* sub = global->subLattice();
        subLatticeExists = sub != nullptr;
        subLatticeActive = sub != nullptr && sub->active();
        subLatticeLevel = sub != nullptr ? sub->levelNumber() : 0;
        subLatticeSpacing = sub != nullptr ? sub->resolution() : 1.0;
    }
    if (network != nullptr) {
        // A limit of zero or less counts as unset and keeps the current one.
        if (network->settings().apertureLimit > 0.0) apertureLimit = network->settings().apertureLimit;
        const FluidTable& fluids = network->fluids();
        // The index range is tested before modelFluid() is called, so an empty table or unselected
        // fluid leaves fluidModulus alone.
        if (fluids.count() > 0 && fluids.fluidIndex() >= 0 && fluids.fluidIndex() < fluids.count() &&
            fluids.modelFluid().bulkModulus > 0.0)
            fluidModulus = fluids.modelFluid().bulkModulus;
    }
}

} // namespace voduzavavedur
