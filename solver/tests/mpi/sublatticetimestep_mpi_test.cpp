// The critical time step of the sub-lattice in a run over several processes: every process
// ends with the smallest step of all, also one whose own zones are all off.

#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice/lattice.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/zonesb.h"
#include "worlddomain.h"
#include "worldfacade.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>

namespace sublatticetimestep_mpi_test {

using kavoro::DVect;

// One unit zone holding two nodes 0.1 m apart joined by a facet of 0.01 m2, of a rock whose
// Young's-modulus slot is youngsModulus (Pa) and whose node mass value is 100 (density 800 at
// r = 0.5 m): its critical step is sqrt(100 / (1.42 x 0.1 x youngsModulus)).
struct OneFacet {
    voduzavavedur::Global global{nullptr};
    voduzavavedur::SBLattice sub{nullptr};

    OneFacet(double youngsModulus, bool switchedOn) {
        voduzavavedur::Lattice* lattice = global.createLattice();
        global.values().latticeConstants[voduzavavedur::DriverValues::kResolution] = 0.5;
        voduzavavedur::MaterialRecord rock;
        rock.density = 800.0;
        rock.youngsModulus = youngsModulus;
        rock.tensileStrength = 1e6;
        rock.ucs = 1e7;
        rock.fractureToughness = 1e6;
        global.setMaterials({rock});
        lattice->materialParameters().build(global.materials(), global.getLatticeConstants(), 0.5);
        voduzavavedur::GridSB& grid = sub.gridSB();
        grid.buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 1, 1, 1);
        for (double x : {0.45, 0.55}) {
            auto* node = new voduzavavedur::NodeSB;
            node->writablePosition() = DVect(x, 0.5, 0.5);
            grid.addNode(node);
        }
        grid.connections().resize(2);
        grid.connections()[0].connections.append(voduzavavedur::SBConnection{1, 0.01, DVect(0.5, 0.5, 0.5), false});
        grid.connections()[1].connections.append(voduzavavedur::SBConnection{0, 0.01, DVect(0.5, 0.5, 0.5), false});
        grid.assignNodesToZones();
        // Springs are made in one process only: the zone is switched on before the run is
        // decomposed.
        if (switchedOn) {
            voduzavavedur::ZoneActivation context;
            context.resolution = 0.1;
            grid.zones()[0]->setActive(true, nullptr, context);
        }
    }
};

double facetStep(double youngsModulus) { return std::sqrt(100.0 / (1.42 * 0.1 * youngsModulus)); }

TEST(SubLatticeTimestepMpi, EveryProcessTakesTheSmallestStep) {
    int rank = 0, size = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    voduzavavedur::LatticeInterface& facade = mpitest::worldFacade();
    {
        // Rank r's rock is r + 1 times as stiff: the last rank's step is the smallest.
        OneFacet model(1e9 * (rank + 1), true);
        facade.setMPIDomain(new mpitest::WorldDomain);
        ASSERT_TRUE(facade.mpiOn());
        const double expected = facetStep(1e9 * size);
        EXPECT_NEAR(model.sub.computeTimestep(model.global), expected, 1e-9 * expected);
        facade.deleteMpi();
    }
    {
        // Only rank 0 has a zone on; the others have no stiffness (1e20) and still take part.
        OneFacet model(1e9, rank == 0);
        facade.setMPIDomain(new mpitest::WorldDomain);
        const double expected = facetStep(1e9);
        EXPECT_NEAR(model.sub.computeTimestep(model.global), expected, 1e-9 * expected);
        facade.deleteMpi();
    }
}

}  // namespace sublatticetimestep_mpi_test
