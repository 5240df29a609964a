// Zone statistics over the sub-lattice: a model built with its sub-lattice switched on, whose
// export grid holds the sub-lattice's springs, gives each zone the mean stress of those springs,
// with the branch vectors taken between the springs' own (sub-lattice grid) end nodes; the
// springs' strength limits come from those nodes too.

#include "facadetesting.h"
#include "recordingoutput.h"
#include "smallblock.h"

#include "driver/global.h"
#include "driver/zonegrid.h"
#include "lattice/ispring.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "sublattice/gridsb.h"
#include "sublattice/sblattice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sublatticezonestress_test {

using kavoro::DVect;
using kavoro::RecordingOutput;
using voduzavavedur::Global;

void checkZoneStresses(bool calibration, bool voronoi);

TEST(SubLatticeZoneStress, ExportGridZonesAverageTheSubLatticeSpringsBetweenTheirOwnNodes) {
    // An ordinary run averages a zone's stress over the volume weights of its springs' ends, a
    // calibration run over the zone's own volume; neither asks how the main lattice's springs
    // were made (the sub-lattice's springs are always made from Voronoi cells).
    const struct {
        const char* name;
        bool calibration, voronoi;
    } runs[] = {{"ordinary run, Voronoi springs", false, true}, {"calibration run, lattice springs", true, false}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        checkZoneStresses(run.calibration, run.voronoi);
    }
}

void checkZoneStresses(bool calibration, bool voronoi) {
    facadetest::facade().setCanceled(false);
    voduzavavedur::ModelData model;
    // A 2 m block (x -2..0, y -1..1, z -2..0) with export zones of 1 m, and a sub-lattice of
    // 25 cm over the 1 m cube about its centre, which straddles the zones' faces.
    smallblock::describe(model, 2.0, 50.0, voronoi);
    model.gridEdge = 1.0;
    model.subgridActive = true;
    model.subgridResolution = 25.0;  // cm
    model.subgridExtent = kavoro::DCube(-1.5, -0.5, -0.5, 0.5, -1.5, -0.5);
    model.calibrationMode = calibration;
    RecordingOutput out;
    Global g(&out);
    ASSERT_EQ(g.init(&model, calibration, QString(), {}, false), nullptr);
    voduzavavedur::SBLattice* sub = g.subLattice();
    ASSERT_NE(sub, nullptr);
    g.resetSubLattice(1);  // every sub-lattice zone on, with its springs
    ASSERT_GT(sub->gridSpringCount(), 0);

    const auto* grid = dynamic_cast<const voduzavavedur::Grid*>(g.getSubLatticeExportGrid());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->getZoneCount(), 8);

    // Every sub-lattice spring without force, then one spring with both ends in one zone loaded
    // along x: the zone's stress is -(b f) / V per listing of that spring in the zone, b the
    // branch vector between the spring's end nodes in the sub-lattice grid and V the zone's
    // volume in a calibration run, else the zone's weight sum.
    const voduzavavedur::GridSB& sbGrid = sub->gridSB();
    for (int z = 0; z < grid->getZoneCount(); ++z)
        for (voduzavavedur::ISpring* s : grid->zone(z).getSprings())
            static_cast<voduzavavedur::SpringData*>(s)->force() = DVect();
    int loadedZone = -1;
    voduzavavedur::ISpring* loaded = nullptr;
    for (int z = 0; z < grid->getZoneCount() && loaded == nullptr; ++z) {
        const voduzavavedur::ZoneExport& zone = grid->zone(z);
        for (std::size_t i = 0; i < zone.getSprings().size(); ++i)
            if (zone.getSpringIds()[i] == 0 && !zone.getSprings()[i]->isJoint()) {
                loaded = zone.getSprings()[i];
                loadedZone = z;
                break;
            }
    }
    ASSERT_NE(loaded, nullptr);
    const DVect f(1000.0, 200.0, 0.0);
    static_cast<voduzavavedur::SpringData*>(loaded)->force() = f;
    const DVect b = sbGrid.nodes()[loaded->getNode1Index()]->position() - sbGrid.nodes()[loaded->getNode2Index()]->position();
    int listings = 0;
    for (const voduzavavedur::ISpring* s : grid->zone(loadedZone).getSprings()) listings += s == loaded ? 1 : 0;

    const_cast<voduzavavedur::Grid*>(grid)->updateZones();
    for (int z = 0; z < grid->getZoneCount(); ++z) {
        SCOPED_TRACE(z);
        const voduzavavedur::IZoneData* data = grid->zone(z).getStressTensor(sub, false);
        ASSERT_NE(data, nullptr);
        const double* s = data->getSecondTensor();
        if (z != loadedZone) {
            for (int k = 0; k < 6; ++k) EXPECT_EQ(s[k], 0.0) << k;
            continue;
        }
        const double volume = calibration ? grid->zone(loadedZone).getVolume(false) : data->getWeightSum();
        ASSERT_GT(volume, 0.0);
        if (!calibration) {
            EXPECT_NE(volume, grid->zone(loadedZone).getVolume(false));
        }
        EXPECT_NEAR(s[0], -listings * b.x() * f.x() / volume, 1e-9 * std::abs(b.x() * f.x() / volume) + 1e-12);
        EXPECT_NEAR(s[1], -listings * b.y() * f.y() / volume, 1e-9 * std::abs(b.y() * f.y() / volume) + 1e-12);
        EXPECT_EQ(s[2], 0.0);
        EXPECT_NEAR(s[3], -listings * 0.5 * (b.x() * f.y() + b.y() * f.x()) / volume,
                    1e-9 * (std::abs(b.x() * f.y()) + std::abs(b.y() * f.x())) / volume + 1e-12);
    }

    // The spring's strength limits come from its own end nodes in the grid and the rock rows
    // the sub-lattice shares with the lattice.
    double tensile = -1.0, toughness = -1.0;
    loaded->computeStrength(&tensile, &toughness);
    EXPECT_TRUE(std::isfinite(tensile) && tensile > 0.0) << tensile;
    EXPECT_TRUE(std::isfinite(toughness) && toughness > 0.0) << toughness;

    // The same look-ups through the lattice interface answer from the sub-lattice's grid.
    EXPECT_TRUE(sub->getNodePosition(static_cast<int>(loaded->getNode1Index()), false) ==
                sbGrid.nodes()[loaded->getNode1Index()]->position());
}

}  // namespace sublatticezonestress_test
