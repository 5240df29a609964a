#pragma once
// The fluid property records of the network: every fluid of the model description in SI, with
// the slot-flow coefficient the flow law needs, and the choice of the record (or the pair of
// records of a two-fluid run) the kernels use.

#include <string>
#include <vector>

namespace voduzavavedur {

class ModelData;

// One fluid in SI units.
struct FluidRecord {
    std::string name;                  // 8-bit name, the key of the description's table
    double density = 0.0;              // kg/m3
    double flowCoefficient = 0.0;      // slot-flow coefficient (1/(12 mu) for a Newtonian fluid)
    double bulkModulus = 0.0;          // Pa
    double thermalConductivity = 0.0;  // W/(m K)
    double specificHeat = 0.0;         // J/(kg K)
    double thermalExpansion = 0.0;
    double consistencyIndex = 0.0;     // power-law K, Pa s^n
    double behaviorIndex = 1.0;        // power-law n
    double lowerBoundViscosity = 0.0;  // Pa s
    double upperBoundViscosity = 0.0;  // Pa s
    double viscosity = 0.001;          // Pa s
    double inertialFactor = 0.0;       // non-Darcy factor
    bool newtonian = true;
    double carterLeakoffCoefficient = 0.0;
    double carterSpurtLoss = 0.0;

    // The slot-flow coefficient: 1 / (12 mu) when n is exactly 1, else
    // n / (2 (2K)^(1/n) (1 + 2n)).
    double computeFlowCoefficient() const;
};

// The records and the selection of the fluid in use.
class FluidTable {
public:
    // Replaces the records by the description's fluids in name order (converted from oil-field
    // units when the description uses them) and selects the model fluid by "Fluid Type"
    // (ignoring case; an unknown name keeps the previous selection).  A base fluid type other
    // than "NONE" switches to the two-fluid mode for good, and looks up the base and
    // high-viscosity records once (exact names).
    void setUp(const ModelData& model);

    const std::vector<FluidRecord>& records() const { return records_; }
    std::vector<FluidRecord>& records() { return records_; }
    int count() const { return static_cast<int>(records_.size()); }
    int fluidIndex() const { return fluidIndex_; }
    bool singleFluid() const { return singleFluid_; }
    int baseFluidIndex() const { return baseFluidIndex_; }
    int highViscosityFluidIndex() const { return highViscosityFluidIndex_; }
    // Chooses the records directly (hand-built networks and tests).
    void select(int fluidIndex, bool singleFluid = true, int baseIndex = -1, int highViscosityIndex = -1) {
        fluidIndex_ = fluidIndex;
        singleFluid_ = singleFluid;
        baseFluidIndex_ = baseIndex;
        highViscosityFluidIndex_ = highViscosityIndex;
    }
    // The model fluid's record; fluidIndex() must be valid.
    const FluidRecord& modelFluid() const { return records_[static_cast<std::size_t>(fluidIndex_)]; }

private:
    std::vector<FluidRecord> records_;
    int fluidIndex_ = -1;
    bool singleFluid_ = true;
    int baseFluidIndex_ = -1;
    int highViscosityFluidIndex_ = -1;
};

} // namespace voduzavavedur
