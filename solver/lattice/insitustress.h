#pragma once

// The in-situ stress field of a model (a stress tensor at z = 0 and its vertical gradient) built
// from three principal stresses, and the initial force that field puts on one spring.

#include "ostrel005_64/symtensor.h"
#include "ostrel005_64/vect.h"

#include <array>

namespace voduzavavedur {

class ModelData;

// Stress (Pa) at the model's z = 0 and its gradient (Pa/m).  The model's z axis points up and
// the model lies at z <= 0, so the stress at z is stress - gradient * z and grows with depth.
struct InSituStress {
    kavoro::SymTensor stress;
    kavoro::SymTensor gradient;

    // The stress tensor (Pa) at elevation z (m).
    kavoro::SymTensor at(double z) const { return stress - gradient * z; }
    // sxx, syy, szz, sxy, syz, szx, then gxx, gyy, gzz, gxy, gyz, gzx: the order in which the
    // per-spring loading takes the field.
    std::array<double, 12> values() const;
};

// The unit direction of a principal stress with the given dip direction and dip angle (degrees):
// (sin a cos b, cos a cos b, -sin b), so dip 90 points straight down and dip 0 with dip direction
// 90 points along +x.
kavoro::DVect principalStressDirection(double dipDirectionDegrees, double dipAngleDegrees);

// The model's in-situ field from its three principal stresses (magnitude, dip direction, dip
// angle) and their gradients; magnitudes in MPa [psi] and gradients in MPa/m [psi/ft] are turned
// into Pa and Pa/m.  Each gradient takes its own principal's direction.
InSituStress materialInSituStress(const ModelData& model, bool imperial);

// A seam's field: the magnitudes of s1..s3 (MPa [psi]) and the three gradients (components of
// gradients, MPa/m [psi/ft]) are converted like the model's.
InSituStress seamInSituStress(const kavoro::DVect& gradients, const kavoro::DVect& s1, const kavoro::DVect& s2,
                              const kavoro::DVect& s3, bool imperial);

// The force on a Voronoi facet of the given area (m2) and unit normal at elevation z: the traction
// sigma . n over the area, scaled by -0.941 so that a compressive (negative) stress pushes the
// spring together with a positive force along n.
kavoro::DVect facetInSituForce(const InSituStress& field, const kavoro::DVect& normal, double area, double z);

// The force of an area-free lattice spring along its unit normal at elevation z, from the
// Poisson ratio nu and the spring's stiffness times its length (N): the uniaxial-strain normal
// stress of the field along n, times -stiffnessTimesLength * 100/91.
kavoro::DVect elasticInSituForce(const InSituStress& field, const kavoro::DVect& normal, double nu,
                                 double stiffnessTimesLength, double z);

// The area (m2) on which a change of pore pressure pushes along a spring: 0.941 of its
// Voronoi facet, or for an area-free lattice spring 1.42 R L rf / 2.73 (R the lattice
// resolution, L the spring's length and rf the mean resolution factor of its end nodes, m).
// Depletion and the in-situ loading of sub-lattice springs load a spring over it.
double porePressureArea(double faceArea, double resolution, double length, double resolutionFactor);

// A force split along a unit normal: the normal component (signed, along n) and the remaining
// shear vector, perpendicular to n.
struct SpringForceParts {
    double normal = 0.0;
    kavoro::DVect shear;
};
SpringForceParts splitForce(const kavoro::DVect& force, const kavoro::DVect& normal);

} // namespace voduzavavedur
