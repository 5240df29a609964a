/*
 * Turns the model description's fluids into SI records and picks the ones in use. setUp converts
 * each entry, derives its slot-flow coefficient from the converted values, and puts the finished
 * table in place before it searches by name, because the selections are indices into that table.
 */
#include "fluid/fluidproperties.h"

#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"

#include <cmath>

namespace voduzavavedur {

double FluidRecord::computeFlowCoefficient() const {
    // Only an exponent of exactly 1 uses viscosity; any other reads consistencyIndex instead. A
    // viscosity of 0.001 Pa s gives about 83.3.
    if (behaviorIndex == 1.0) return 1.0 / (12.0 * viscosity);
    const double n = behaviorIndex;
    // With n = 0.5 and K = 1 this is 0.5 / (2 * 4 * 2) = 0.03125. As n nears 1 it tends to 1 / (12
    // K), so the two branches meet when K equals the viscosity.
    return n / (2.0 * std::pow(2.0 * consistencyIndex, 1.0 / n) * (1.0 + 2.0 * n));
}

void FluidTable::setUp(const ModelData& model) {
    const bool field = model.useFieldUnits;
    // The oil-field factors of the fluid items; the expansion, the inertial factor and the Carter
    // coefficients go with the foot.
    const auto f = [field](double value, const UnitFactor& factor) { return field ? factor.toSI(value) : value; };

    // The description's table is ordered by name byte-wise, which fixes the record order.
    std::vector<FluidRecord> records;
    records.reserve(model.fluidProperties.size());
    for (const auto& [name, p] : model.fluidProperties) {
        FluidRecord r;
        r.name = name;
        r.density = f(p.density, units::FluidDensity);
        r.bulkModulus = f(p.bulkModulus, units::Pressure);
        r.thermalConductivity = f(p.thermalConductivity, units::ThermalConductivity);
        r.specificHeat = f(p.specificHeat, units::SpecificHeat);
        r.thermalExpansion = f(p.thermalExpansionCoefficient, units::Length);
        r.consistencyIndex = f(p.flowConsistencyIndex, units::FlowConsistency);
        r.behaviorIndex = p.flowBehaviorIndex;
        r.lowerBoundViscosity = f(p.lowerBoundViscosity, units::Viscosity);
        r.upperBoundViscosity = f(p.upperBoundViscosity, units::Viscosity);
        r.viscosity = f(p.viscosity, units::Viscosity);
        r.inertialFactor = f(p.inertialFactor, units::Length);
        r.newtonian = p.newtonian;
        r.carterLeakoffCoefficient = f(p.carterLeakOffCoefficient, units::Length);
        r.carterSpurtLoss = f(p.carterSpurtLossCoefficient, units::Length);
        // Has to follow the assignments above: it reads the converted viscosity and consistency
        // index and the exponent.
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
        // The -1 guards keep an index that was found or selected earlier. A name that is not found
        // leaves -1, so the next setUp searches for it again.
        if (baseFluidIndex_ == -1) baseFluidIndex_ = find(model.fluidSettings.baseFluidType);
        if (highViscosityFluidIndex_ == -1) highViscosityFluidIndex_ = find(model.fluidSettings.highViscosityFluidType);
    }
}

} // namespace voduzavavedur
