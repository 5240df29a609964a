#pragma once
// The proppant properties of the wellbore flow: grain values and the tables that give the
// permeability or conductivity of a propped fracture from the stress on the proppant pack
// and the proppant concentration.  Values are SI except the tables' stresses, held in MPa.
// The wellbore flow container holds one record; the fluid kernels only read it.

#include "modeldata/designs.h"

#include <QPair>
#include <QString>
#include <QVector>

namespace voduzavavedur {

class ModelData;

class ProppantProperties {
public:
    // Fills every value from model with its unit conversion, then the conductivity curves of
    // the model's selected curve table.
    void load(const ModelData& model);
    // Rebuilds the conductivity curves: none when model selects no curve table or has no
    // table called name; otherwise those of the model's selected table, converted and sorted.
    void resetConductivityCurves(const QString& name, const ModelData& model);

    double proppantDensity = 1500.0;                  // kg/m3
    double confinedModulus = 1e10;                    // Pa, of the packed proppant
    double screenOutRatio = 1.0;                      // aperture / particle diameter below which proppant screens out
    double particleDiameter = 0.0;                    // m
    int slurryViscosityLaw = 0;                       // the model's "effect of prop on slurry viscosity"
    int permeabilityMethod = 0;                       // 0 permeability table, otherwise conductivity curves
    QVector<QPair<double, double>> permeabilityTable; // (permeability m2, stress MPa), model order
    QVector<QPair<double, double>> settlingTable;     // (settling velocity, concentration), as given
    QVector<ConductivityCurve> conductivityCurves;    // (stress MPa, conductivity m3), ascending concentration
};

// Replaces target by curves converted to SI (from oil-field units when fieldUnits), sorted by
// ascending concentration (equal concentrations in no promised order).
void buildConductivityCurves(const QVector<ConductivityCurve>& curves, bool fieldUnits,
                             QVector<ConductivityCurve>& target);

// The permeability (m2) of the pack under stress (Pa) with method 0, else the conductivity
// (m3) of the curves at the areal concentration (kg/m2).
double interpolateTable(const ProppantProperties& properties, const double& concentration, const double& stress);

// The conductivity (m3) at the areal concentration (kg/m2) and stress (Pa): linear between the
// two curves around the concentration, scaled towards 0 below the lowest curve, the highest
// curve above it; 0 without curves.
double interpolateConductivity(const ProppantProperties& properties, const double& concentration, const double& stress);

} // namespace voduzavavedur
