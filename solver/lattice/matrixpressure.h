#pragma once
// What the matrix pore-pressure pass of the lattice reads besides the nodes and springs,
// gathered once per pass so that its chunk bodies read no model object.

namespace voduzavavedur {

struct MatrixPressureSettings {
    double gravity = 0.0;             // m/s2, magnitude along -z
    double density = 0.0;             // kg/m3 of the fluid in the pores
    double flowCoefficient = 0.0;     // 1 / (12 viscosity), 1/(Pa s)
    double timeIncrement = 0.0;       // s, pressure time increment of the pass
    double stiffnessConstant = 1.0;   // the lattice stiffness constant
    double resolution = 0.0;          // m
};

} // namespace voduzavavedur
