#pragma once
// Per-material parameters of the lattice, derived once per build from the running model's
// material table, its lattice constants and its resolution, and read by the time-step, flow
// and heat calculations of the lattice by material index.

#include <array>
#include <utility>
#include <vector>

namespace voduzavavedur {

struct MaterialRecord;

class LatticeMaterialParameters {
public:
    // Number of values in one row.
    static constexpr int kRowSize = 18;
    // Positions of the values in a row (r the resolution, c_k the lattice constants).
    enum Entry : int {
        PoissonsRatio = 0,         // (3K - 2G) / (2 (3K + G))
        NormalStiffness = 1,       // c_5 r K
        TensileForce = 2,          // c_15 r^2 tensile strength
        NodeMass = 3,              // r^3 density
        Permeability = 6,          // c_6 r^2 permeability
        AnisotropyFlag = 7,        // 1 for an anisotropic material, else 0
        PermeabilityTensor = 8,    // 8 to 13: c_6 r^2 times the six tensor components
        ThermalConductance = 14,   // c_8 r^2 thermal conductivity
        HeatCapacity = 15,         // specific heat times the node mass
        ThermalExpansion = 16,     // coefficient of thermal expansion
        ToughnessForce = 17        // c_15 r^1.5 fracture toughness / c_16
    };
    using Row = std::array<double, kRowSize>;

    // Replaces every row by one per material record, in table order.  constants points at the
    // 17 lattice constants and resolution is the lattice spacing (m).
    void build(const std::vector<MaterialRecord>& materials, const double* constants, double resolution);

    // Number of rows.
    int count() const { return static_cast<int>(rows_.size()); }
    // The row of material index i (0 <= i < count()).
    const Row& row(int i) const { return rows_[static_cast<std::size_t>(i)]; }
    // Replaces every row by rows (a restored table).
    void assign(std::vector<Row> rows) { rows_ = std::move(rows); }

private:
    std::vector<Row> rows_;
};

} // namespace voduzavavedur
