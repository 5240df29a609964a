#pragma once
// A pre-existing joint crossed by springs, as plot items and exports read it.

#include "ostrel005_64/vect.h"

namespace voduzavavedur {

class IJointProp {
public:
    // Friction angle (degrees).
    virtual const double& getFrictionAngle() const = 0;
    // Unit normal of the joint plane.
    virtual const kavoro::DVect& getNormal() const = 0;
    // Cohesion in psi when imperial, else in MPa (not Pa).
    virtual double getCohesion(bool imperial) const = 0;
    // Tensile strength, in the units of getCohesion.
    virtual double getTensileStrength(bool imperial) const = 0;

protected:
    // Joint records belong to their lattice.
    ~IJointProp() = default;
};

} // namespace voduzavavedur
