#include "fluid/fluidproperties.h"

#include "modeldata/modeldata.h"

#include <cmath>

namespace voduzavavedur {

namespace {

// Oil-field factors of the fluid items.
constexpr double kDensity = 119.826427;           // lb/gal -> kg/m3
constexpr double kPressure = 6894.757;            // psi -> Pa
constexpr double kThermalConductivity = 1.73074;  // BTU/(hr ft F) -> W/(m K)
constexpr double kSpecificHeat = 4186.8;          // BTU/(lbm F) -> J/(kg K)
constexpr double kFoot = 0.3048;
constexpr double kConsistency = 47.88025898;  // lbf s^n/ft2 -> Pa s^n
constexpr double kCentipoise = 0.001;         // cP -> Pa s

} // namespace

double FluidRecord::computeFlowCoefficient() const {
    if (behaviorIndex == 1.0) return 1.0 / (12.0 * viscosity);
    const double n = behaviorIndex;
    return n / (2.0 * std::pow(2.0 * consistencyIndex, 1.0 / n) * (1.0 + 2.0 * n));
}

void FluidTable::setUp(const ModelData& model) {
    const bool field = model.useFieldUnits;
    const auto f = [field](double value, double factor) { return field ? value * factor : value; };

    // The description's table is ordered by name byte-wise, which fixes the record order.
    std::vector<FluidRecord> records;
    records.reserve(model.fluidProperties.size());
    for (const auto& [name, p] : model.fluidProperties) {
        FluidRecord r;
        r.name = name;
        r.density = f(p.density, kDensity);
        r.bulkModulus = f(p.bulkModulus, kPressure);
        r.thermalConductivity = f(p.thermalConductivity, kThermalConductivity);
        r.specificHeat = f(p.specificHeat, kSpecificHeat);
        r.thermalExpansion = f(p.thermalExpansionCoefficient, kFoot);
        r.consistencyIndex = f(p.flowConsistencyIndex, kConsistency);
        r.behaviorIndex = p.flowBehaviorIndex;
        r.lowerBoundViscosity = f(p.lowerBoundViscosity, kCentipoise);
        r.upperBoundViscosity = f(p.upperBoundViscosity, kCentipoise);
        r.viscosity = f(p.viscosity, kCentipoise);
        r.inertialFactor = f(p.inertialFactor, kFoot);
        r.newtonian = p.newtonian;
        r.carterLeakoffCoefficient = p.carterLeakOffCoefficient;
        r.carterSpurtLoss = p.carterSpurtLossCoefficient;
        r.flowCoefficient = r.computeFlowCoefficient();
        records.push_back(std::move(r));
    }
    records_ = std::move(records);

    const QString fluidType = model.fluidSettings.fluidType;
    for (int i = 0; i < count(); ++i) {
        if (QString::fromLatin1(records_[static_cast<std::size_t>(i)].name).compare(fluidType, Qt::CaseInsensitive) ==
            0) {
            fluidIndex_ = i;
            break;
        }
    }

    if (model.fluidSettings.baseFluidType.compare(QStringLiteral("NONE"), Qt::CaseInsensitive) != 0) {
        singleFluid_ = false;
        const auto find = [this](const QString& name) {
            const std::string key = name.toLatin1().toStdString();
            for (int i = 0; i < count(); ++i)
                if (records_[static_cast<std::size_t>(i)].name == key) return i;
            return -1;
        };
        if (baseFluidIndex_ == -1) baseFluidIndex_ = find(model.fluidSettings.baseFluidType);
        if (highViscosityFluidIndex_ == -1) highViscosityFluidIndex_ = find(model.fluidSettings.highViscosityFluidType);
    }
}

} // namespace voduzavavedur
