#pragma once
// The model settings the fluid network's kernels read, gathered in one plain record so that a
// chunk body reads them with plain loads and no call into the model driver.  The network owns
// one; the model driver refreshes it from its own values (fromModel) when the model is
// initialised and whenever run parameters change, and writes cycleCounter before the pressure
// update of a cycle.

#include <cstdint>

namespace voduzavavedur {

class Global;
class ModelData;

class FlowSettings {
public:
    // Aperture-cap modes ("apply aperture cap").
    enum ApertureCapMode : int { NoCap = 0, FixedCap = 1, ClusterCap = 2 };

    // The settings of global's values and model's run parameters, converted to SI (model
    // values are in the description's units; the oil-field switch selects the factors).  With
    // a model the fluid resolution (resolution x "fluid resolution dsb") and the cavitation
    // pressure come from the description, as the driver derives its own copies.
    static FlowSettings fromModel(const Global& global, const ModelData* model);

    // True when mode 1 and aperture-cap effect 1 join saturated joints into pressure groups.
    bool groupsEnabled() const { return apertureCapMode == FixedCap && apertureCapEffect == 1; }
    // True when the groups are dissolved in this cycle.
    bool dissolveGroupsNow() const {
        return groupsEnabled() && groupDissolveInterval > 0 &&
               (cycleCounter + 1) % static_cast<std::uint64_t>(groupDissolveInterval) == 0;
    }

    double gravity = 9.81;  // m/s2, a magnitude
    bool allowApertureChange = false;
    int apertureCapMode = NoCap;
    double fixedApertureCap = 0.0;   // m
    double relativeCapFactor = 2.0;  // of the cluster's average aperture
    int apertureCapEffect = 0;
    double apertureLimit = 0.0;        // m, upper bound of the aperture update; 0: none
    double maxProppantFraction = 0.7;  // cmax of the slurry correction
    bool conductivityTable2D = false;
    int proppantEffectMode = 0;       // 1 Keck's formula, 2 Nolte's formula
    double resolution = 0.0;          // m, lattice resolution
    double fluidResolution = 0.0;     // m, lattice resolution x "fluid resolution dsb"
    double fluidJointFactor = 1.0;    // volume factor of a joint
    double cavitationPressure = 0.0;  // Pa; partial filling runs only while it is 0
    std::uint64_t cycleCounter = 0;
    int groupDissolveInterval = 10;  // cycles
    double timeScalingFactor = 1.0;  // of the scaled pressure update
    double fluidTimeStepFactor = 1.0;
    double maxFluidTimeStep = 1e50;  // s
    bool matrixFlow = false;         // "matrix flow option"
    bool carterLeakOff = false;      // Carter leak-off of the joints into the rock
    // Proppant inside perforation clusters ("cluster proppant" switch and its mode 0 or 1),
    // and the flow factor kc of the settling between a cluster's joints.
    bool clusterProppant = false;
    int clusterProppantMode = 0;
    double clusterFlowFactor = 1.0;
    // Two fluids (base and high-viscosity) share the joints; the network keeps it current
    // with its fluid table.
    bool twoFluidMode = false;
    bool subLatticeActive = false;
    double subLatticeResolution = 0.0;  // m
};

} // namespace voduzavavedur
