#pragma once
// Turning a joint set's entered values into the SI values a spring that crosses one of its
// joints carries.  Every kind of joint set (statistical, DXF, DFN, rectangular, FRACMAN and
// DXF joint layers) marks its springs through these, so the unit handling lives in one place.

namespace voduzavavedur {

class JointProp;
class JointSet;
class SpringData;

// A joint strength (tensile strength or cohesion) in Pa: entered in psi with field units,
// in MPa otherwise.
double jointStrengthToSI(double value, bool fieldUnits);
// A joint normal or shear stiffness in Pa/m: entered in psi/ft with field units, in GPa/m
// otherwise.
double jointStiffnessToSI(double value, bool fieldUnits);
// A joint aperture in m: entered in inches with field units, in metres otherwise.
double jointApertureToSI(double value, bool fieldUnits);

// Marks spring as crossing joint with the given aperture (m) and stiffnesses (Pa/m), and
// with set's impermeable and exclude-from-sub-lattice options.  Joints from a set never
// start as initial cracks here and leave the spring's current aperture at 0.
void putJointOnSpring(SpringData& spring, JointProp* joint, const JointSet& set, double aperture,
                      double normalStiffness, double shearStiffness);
// As above with set's own normal and shear stiffness, converted from the entered units.
void putJointOnSpring(SpringData& spring, JointProp* joint, const JointSet& set, double aperture, bool fieldUnits);

} // namespace voduzavavedur
