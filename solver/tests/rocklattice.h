#pragma once
// A lattice of one rock for the spring-kernel tests: bulk modulus 2e9 Pa (the material's
// Young's modulus slot holds the bulk modulus), shear modulus 1e9 Pa, tensile strength 4e6 Pa,
// its material rows built at the resolution, a time step of 1e-4 s, no nodes or springs yet.

#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice/lattice.h"

namespace solvertest {

inline voduzavavedur::Lattice* rockLattice(voduzavavedur::Global& global, double resolution) {
    global.setResolution(resolution);
    voduzavavedur::MaterialRecord rock;
    rock.youngsModulus = 2e9;
    rock.shearModulus = 1e9;
    rock.tensileStrength = 4e6;
    rock.ucs = 40e6;
    rock.fractureToughness = 1e9;
    rock.density = 2500.0;
    global.setMaterials({rock});
    voduzavavedur::Lattice* lattice = global.createLattice();
    lattice->materialParameters().build(global.materials(), global.getLatticeConstants(), resolution);
    lattice->setTimestep(1e-4);
    return lattice;
}

} // namespace solvertest
