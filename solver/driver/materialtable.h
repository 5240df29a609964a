#pragma once
// The running model's material table: one record per rock of the model description, in the
// order of its rock table (names ascending byte-wise, so an index is stable for one
// description), every value in SI, with the derived elastic constants, anisotropy ratios and
// the permeability tensor the lattice needs.  Building it informs the user about materials in
// use whose anisotropy the lattice cannot represent well; those checks never stop a run.

#include "ostrel005_64/symtensor.h"
#include "ostrel005_64/vect.h"

#include <string>
#include <vector>

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

class ModelData;

struct MaterialRecord {
    std::string name;                       // the rock's key
    bool anisotropic = false;               // "active anisotropy"
    double density = 0.0;                   // kg/m3
    // Holds the bulk modulus E / (3 (1 - 2 nu)); handed out as the material's Young's modulus.
    double youngsModulus = 0.0;             // Pa
    double shearModulus = 0.0;              // E / (2 (1 + nu)), Pa
    double value4 = 0.0;                    // 25.0 once built
    double value5 = 0.0;                    // not written by the build
    double ucs = 0.0;                       // Pa
    double tensileStrength = 0.0;           // Pa
    double damping = 0.0;
    double value9 = 3.0;                    // not written by the build
    double value10 = -100000.0;             // not written by the build
    double permeability = 0.0;              // m2
    kavoro::SymTensor permeabilityTensor;   // m2, lattice values along the principal axes
    double porosity = 0.0;
    double specificHeat = 0.0;              // J/(kg C)
    double thermalConductivity = 0.0;       // W/(m C)
    double thermalExpansion = 0.0;          // 1/C
    double fractureToughness = 0.0;         // Pa m^0.5
    double stiffnessAnisotropyRatio = 1.0;  // anisotropy Young's modulus / Young's modulus
    double strengthAnisotropyRatio = 1.0;   // anisotropy tensile strength / tensile strength
    kavoro::DVect anisotropyNormal;         // unit normal of the anisotropy plane
    // Spatial variability, each a standard deviation relative to its mean value.
    double youngsModulusVariability = 0.0;
    double tensileStrengthVariability = 0.0;
    double ucsVariability = 0.0;
    double fractureToughnessVariability = 0.0;
    std::string variabilityDistribution;    // "spacial variability distribution"
    double value23 = 0.0;                   // not written by the build
    double biotsCoefficient = 0.0;
    double carterLeakOff = 0.0;             // m/s^0.5
    double carterSpurtLoss = 0.0;           // m
};

// Lower and upper bounds of an anisotropy ratio that the lattice represents well, given the
// anisotropy bound constant F: L = 1.25 * 2F / (1 - F), U = (1 - 2F) / F / 1.25.
struct AnisotropyBounds {
    double lower;
    double upper;
};
AnisotropyBounds anisotropyBounds(double boundConstant);

// Rebuilds table from the description's rocks.  boundConstant is the lattice's anisotropy
// bound constant F and coupling the permeability coupling constant c (lattice constants 9 and
// 10); useVoronoi comes from the description.  Strong anisotropy of a material in use (the
// main material or a seam's) is reported to output with IKernelOutput::information; output
// may be null.
void buildMaterialTable(std::vector<MaterialRecord>& table, const ModelData& model, double boundConstant,
                        double coupling, kavoro::IKernelOutput* output);

} // namespace voduzavavedur
