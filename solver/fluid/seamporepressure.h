#pragma once
// The initial pore pressure a seam of the model description sets inside it, in SI units: a
// constant with an optional gradient over the depth below the seam's top.  The pressure
// initialisation of the fluid network reads one record per seam, in the description's order.

#include <vector>

namespace voduzavavedur {

class ModelData;

struct SeamPorePressure {
    bool active = false;             // the seam defines a pressure
    double pressure = 0.0;           // Pa
    bool withGradient = false;       // the pressure grows with depth
    double gradient = 0.0;           // Pa/m
    bool topKnown = false;           // the lattice build found the seam's top
    double referenceElevation = 0.0; // m, the seam's top
    double offset = 0.0;             // m, the elevation of the gradient's reference point

    // The pressure at elevation z (m) of a seam that defines one.
    double at(double z) const;
};

using SeamPorePressures = std::vector<SeamPorePressure>;

// One record per seam of model: its pressure from MPa (psi in oil-field units) and its
// gradient from MPa/m (psi/ft), measured from the top elevation the lattice build gave the seam.
SeamPorePressures seamPorePressures(const ModelData& model);

} // namespace voduzavavedur
