/*
 * Turns each material record into one row of lattice-scale values by multiplying its continuum
 * properties by powers of the resolution r and calibration factors from c, which needs at least 17
 * entries.
 */
#include "driver/latticematerialparameters.h"

#include "driver/materialtable.h"

#include <cmath>

namespace voduzavavedur {

void LatticeMaterialParameters::build(const std::vector<MaterialRecord>& materials, const double* c,
                                      double r) {
    // Replaces rows from an earlier build; row i belongs to material i.
    rows_.assign(materials.size(), Row{});
    const double r2 = r * r;
    for (std::size_t i = 0; i < materials.size(); ++i) {
        const MaterialRecord& m = materials[i];
        Row& row = rows_[i];
        const double K = m.youngsModulus;  // the record holds the bulk modulus there
        const double G = m.shearModulus;
        // A material without stiffness has no Poisson effect rather than 0 / 0.
        const double poissonDenominator = 2.0 * (3.0 * K + G);
        // With K = G this gives 1 / 8 = 0.125.
        row[PoissonsRatio] = poissonDenominator != 0.0 ? (3.0 * K - 2.0 * G) / poissonDenominator : 0.0;
        row[NormalStiffness] = c[5] * r * K;
        row[TensileForce] = c[15] * r2 * m.tensileStrength;
        row[NodeMass] = r2 * r * m.density;
        row[Permeability] = c[6] * r2 * m.permeability;
        row[AnisotropyFlag] = m.anisotropic ? 1.0 : 0.0;
        for (int k = 0; k < 6; ++k) row[PermeabilityTensor + k] = c[6] * r2 * m.permeabilityTensor[k];
        row[ThermalConductance] = c[8] * r2 * m.thermalConductivity;
        // Reads the node mass, so that must be set first.
        row[HeatCapacity] = m.specificHeat * row[NodeMass];
        row[ThermalExpansion] = m.thermalExpansion;
        // Toughness (stress times root length) needs r^1.5 to become a force; c[16] must not be 0.
        row[ToughnessForce] = c[15] * r * std::sqrt(r) * m.fractureToughness / c[16];
    }
}

} // namespace voduzavavedur
