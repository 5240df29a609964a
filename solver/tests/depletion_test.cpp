// Depletion: the zone look-up of a pore-pressure grid in every storage direction (checked
// against a scan of the zone boxes), the loading of the springs mapped to zones, and the
// built-in cylinders with their logarithmic fall-off.

#include "fluidtesting.h"

#include "driver/global.h"
#include "driver/materialtable.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/nodebrick.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "operations/depletionzones.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace depletion_test {

using namespace voduzavavedur;
using kavoro::DVect;
using Box = kavoro::Cube<double>;

constexpr int kN[3] = {3, 2, 4};
constexpr double kSize[3] = {10.0, 5.0, 4.0};
const DVect kLower(100.0, -20.0, -50.0);  // away from the origin, so that signs matter

Box extentBox() {
    return Box(kLower, kLower + DVect(kN[0] * kSize[0], kN[1] * kSize[1], kN[2] * kSize[2]));
}

// The zones of a grid whose axes run up (true) or down (false), stored with the first index
// fastest; each zone's pressure is its storage position.
QVector<DepletionZones::Zone> makeZones(const bool up[3]) {
    QVector<DepletionZones::Zone> zones;
    const Box extent = extentBox();
    for (int k = 0; k < kN[2]; ++k)
        for (int j = 0; j < kN[1]; ++j)
            for (int i = 0; i < kN[0]; ++i) {
                const int idx[3] = {i, j, k};
                DVect lo, hi;
                for (int a = 0; a < 3; ++a) {
                    const double first = a == 0 ? extent.x1() : a == 1 ? extent.y1() : extent.z1();
                    const double last = a == 0 ? extent.x2() : a == 1 ? extent.y2() : extent.z2();
                    lo[a] = up[a] ? first + idx[a] * kSize[a] : last - (idx[a] + 1) * kSize[a];
                    hi[a] = lo[a] + kSize[a];
                }
                zones.append({Box(lo, hi), double(zones.size())});
            }
    return zones;
}

// The storage position of the zone box holding p, found by looking at every box.
int scan(const QVector<DepletionZones::Zone>& zones, const DVect& p) {
    for (int z = 0; z < zones.size(); ++z) {
        const Box& b = zones[z].first;
        if (p.x() >= b.x1() && p.x() <= b.x2() && p.y() >= b.y1() && p.y() <= b.y2() && p.z() >= b.z1() &&
            p.z() <= b.z2())
            return z;
    }
    return -1;
}

TEST(DepletionZones, LookUpMatchesTheZoneBoxesForEveryStorageDirection) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> inside(0.02, 0.98);
    for (int orientation = 0; orientation < 8; ++orientation) {
        const bool up[3] = {(orientation & 1) != 0, (orientation & 2) != 0, (orientation & 4) != 0};
        const QVector<DepletionZones::Zone> zones = makeZones(up);
        const DepletionZones grid(zones, kN[0], kN[1], kSize[0], kSize[1], kSize[2], extentBox());
        for (int a = 0; a < 3; ++a) EXPECT_EQ(grid.increasing(a), up[a]) << orientation;
        // Points inside every cell (away from shared faces, where two boxes hold them).
        for (int z = 0; z < zones.size(); ++z) {
            const Box& b = zones[z].first;
            for (int n = 0; n < 3; ++n) {
                const DVect p(b.x1() + inside(random) * kSize[0], b.y1() + inside(random) * kSize[1],
                              b.z1() + inside(random) * kSize[2]);
                ASSERT_EQ(grid.zoneOf(p), scan(zones, p)) << "orientation " << orientation << " zone " << z;
            }
        }
        // The far faces of the extent belong to the last zones; outside maps to nothing.
        const Box e = extentBox();
        EXPECT_EQ(grid.zoneOf(e.upper()), scan(zones, e.upper())) << orientation;
        EXPECT_EQ(grid.zoneOf(e.lower()), scan(zones, e.lower())) << orientation;
        EXPECT_EQ(grid.zoneOf(e.upper() + DVect(0.1, 0.0, 0.0)), -1);
        EXPECT_EQ(grid.zoneOf(e.lower() - DVect(0.0, 0.0, 0.1)), -1);
    }
}

// Two-node springs placed by hand on the fluid fixture's model, with one material whose Biot
// coefficient is 0.8, filed in the lattice's cell space.
struct DepletionModel {
    fluidtest::FluidModel fluid;
    Lattice& lattice = *fluid.lattice;

    DepletionModel() {
        MaterialRecord rock;
        rock.name = "Rock";
        rock.biotsCoefficient = 0.8;
        fluid.global->setMaterials({rock});
    }
    // A vertical spring 0.2 m long centred at c.
    SpringML* spring(const DVect& c) { return fluid.addSpringAt(c); }
    void fileSprings() {
        lattice.nodeBucket().setUp(0.125, DVect(-10.0), DVect(10.0));
        const auto& nodes = lattice.getNodes();
        for (qsizetype i = 0; i < nodes.size(); ++i)
            lattice.nodeBucket().addItem(static_cast<std::int32_t>(i), nodes[i]->position());
        lattice.springCells().build(lattice.getSprings(), lattice.nodeBucket(), nodes, 0.6, false);
    }
    // The area a lattice spring of length 0.2 m and resolution factor 1 loads.
    static double area() { return fluidtest::FluidModel::kResolution * 1.42 * 0.2 / 2.73; }
};

TEST(Depletion, ZoneGridLoadsMappedSpringsAndCountsTheRest) {
    DepletionModel m;
    // Zones 2 x 1 x 1 over x in [0, 4], y in [0, 2], z in [0, 2], stored with x decreasing
    // (the first zone is the one at larger x): pressures 3 MPa (x in [2, 4]) and 0 (none).
    const QVector<DepletionZones::Zone> zones{{Box(2.0, 4.0, 0.0, 2.0, 0.0, 2.0), 3e6},
                                              {Box(0.0, 2.0, 0.0, 2.0, 0.0, 2.0), 0.0}};
    SpringML* high = m.spring(DVect(3.0, 1.0, 1.0));    // zone 0: drop 5 - 3 = 2 MPa
    SpringML* none = m.spring(DVect(1.0, 1.0, 1.0));    // zone 1: no pressure given, no drop
    SpringML* far = m.spring(DVect(8.0, 1.0, 1.0));     // outside the apply extent
    SpringML* beside = m.spring(DVect(5.0, 1.0, 1.0));  // inside the apply extent, outside the grid
    const double initial = 5e6;
    QString report;
    const QString text = m.lattice.applyDepletionFromFiles(report, initial, zones, 2, 1, 2.0, 2.0, 2.0,
                                                           Box(0.0, 4.0, 0.0, 2.0, 0.0, 2.0),
                                                           Box(-1.0, 6.0, -1.0, 3.0, -1.0, 3.0));
    EXPECT_EQ(text, report);
    EXPECT_DOUBLE_EQ(high->porePressure(), -2e6);
    EXPECT_TRUE(high->hasFlag(springflags::kDepleted));
    // Along the spring (end 1 above end 2): 0.8 x 2 MPa x area, pushing end 2 away from end 1.
    EXPECT_NEAR(high->force().z(), 0.8 * 2e6 * DepletionModel::area(), 1e-6);
    EXPECT_EQ(none->porePressure(), 0.0);
    EXPECT_EQ(none->force(), DVect());
    EXPECT_FALSE(far->hasFlag(springflags::kDepleted));
    EXPECT_FALSE(beside->hasFlag(springflags::kDepleted));
    EXPECT_TRUE(report.contains(QStringLiteral("\t\tTotal number of springs: 4")));
    EXPECT_TRUE(report.contains(QStringLiteral("\t\tSprings outside extent: 1")));
    EXPECT_TRUE(report.contains(QStringLiteral("\t\tMapped springs (applied pore pressure to): 2.")));
    EXPECT_TRUE(report.contains(QStringLiteral("\t\tNot mapped: 0")));

    QString empty;
    m.lattice.applyDepletionFromFiles(empty, initial, {}, 0, 0, 1.0, 1.0, 1.0, Box(), Box());
    EXPECT_TRUE(empty.endsWith(QStringLiteral("Number of zones read from file is 0!")));
    EXPECT_DOUBLE_EQ(high->porePressure(), -2e6) << "an empty grid changes nothing";
}

// Grid files are written with x up, y down and z up or down, or with x and y down and z up;
// any other storage order is refused and changes nothing.  The grid lies away from the origin,
// so a zone found from the distance to the extent's absolute corner values would miss the
// spring there (by x + 100 in place of x - 100 for x up, or z + zmax for z down).
TEST(Depletion, ZoneGridsInTheFileStorageOrdersAreAppliedAndOthersRefused) {
    const double initial = 1000.0;
    const DVect p = kLower + DVect(15.0, 7.5, 10.0);  // inside zone (1, 1, 2) counted upwards
    for (int orientation = 0; orientation < 8; ++orientation) {
        const bool up[3] = {(orientation & 1) != 0, (orientation & 2) != 0, (orientation & 4) != 0};
        const bool supported = up[0] ? !up[1] : (!up[1] && up[2]);
        const QVector<DepletionZones::Zone> zones = makeZones(up);
        const int zone = scan(zones, p);
        ASSERT_GT(zone, 0);
        DepletionModel m;
        SpringML* s = m.spring(p);
        QString report;
        m.lattice.applyDepletionFromFiles(report, initial, zones, kN[0], kN[1], kSize[0], kSize[1], kSize[2],
                                          extentBox(), extentBox());
        if (supported) {
            // The zone's pressure is its storage position.
            EXPECT_DOUBLE_EQ(s->porePressure(), -(initial - zone)) << orientation;
            EXPECT_TRUE(report.contains(QStringLiteral("\t\tMapped springs (applied pore pressure to): 1.")))
                << orientation << report.toStdString();
        } else {
            EXPECT_EQ(report, QStringLiteral("\tDepletion from pore-pressure file:\n\t\tCannot apply depletion pore "
                                             "pressure. Grid file IJK direction not supported!"))
                << orientation;
            EXPECT_EQ(s->porePressure(), 0.0) << orientation;
            EXPECT_FALSE(s->hasFlag(springflags::kDepleted)) << orientation;
        }
    }

    // An axis of one zone runs either way: one zone along x with y running up is refused for
    // its y, one zone along z with x down and y down is taken as z up.
    const auto apply = [&](const QVector<DepletionZones::Zone>& zones, int nx, int ny) {
        DepletionModel m;
        m.spring(DVect(0.5, 0.5, 0.5));
        QString report;
        m.lattice.applyDepletionFromFiles(report, initial, zones, nx, ny, 1.0, 1.0, 1.0, Box(0.0, 2.0, 0.0, 2.0, 0.0, 1.0),
                                          Box(0.0, 2.0, 0.0, 2.0, 0.0, 1.0));
        return report;
    };
    const QVector<DepletionZones::Zone> yUp{{Box(0.0, 1.0, 0.0, 1.0, 0.0, 1.0), 1.0},
                                            {Box(0.0, 1.0, 1.0, 2.0, 0.0, 1.0), 2.0}};
    EXPECT_TRUE(apply(yUp, 1, 2).endsWith(QStringLiteral("IJK direction not supported!")));
    const QVector<DepletionZones::Zone> xDownYDown{{Box(1.0, 2.0, 1.0, 2.0, 0.0, 1.0), 1.0},
                                                   {Box(0.0, 1.0, 1.0, 2.0, 0.0, 1.0), 2.0},
                                                   {Box(1.0, 2.0, 0.0, 1.0, 0.0, 1.0), 3.0},
                                                   {Box(0.0, 1.0, 0.0, 1.0, 0.0, 1.0), 4.0}};
    EXPECT_TRUE(apply(xDownYDown, 2, 2).contains(QStringLiteral("Mapped springs (applied pore pressure to): 1.")));
}

TEST(Depletion, BuiltInCylinderFallsOffLogarithmically) {
    DepletionModel m;
    // Cylinder at the origin, 4 m high, r1 = 1 m, r2 = 4 m, drop 1 MPa.  Springs at radius
    // 0.5 (full drop), 2 (ln(4/2)/ln(4) = 0.5 of it), 5 (none) and one at radius 0.5 but on
    // the top face's plane (left out by the cylinder test).
    SpringML* centre = m.spring(DVect(0.5, 0.0, 0.0));
    SpringML* middle = m.spring(DVect(0.0, 2.0, 0.0));
    SpringML* outside = m.spring(DVect(5.0, 0.0, 0.0));
    SpringML* onTop = m.spring(DVect(0.5, 0.0, 2.0));
    m.fileSprings();
    ModelData model;
    DepletionSpecification record;
    record.layerName = QStringLiteral("None");
    record.height = 4.0;
    record.radius1 = 1.0;
    record.radius2 = 4.0;
    record.pressureDrop = 1e6;
    model.depletionSpecifications.push_back(record);
    const QString report = m.lattice.applyBuiltInDepletion(model);
    EXPECT_DOUBLE_EQ(centre->porePressure(), -1e6);
    EXPECT_NEAR(middle->porePressure(), -0.5e6, 1e-6);
    EXPECT_EQ(outside->porePressure(), 0.0);
    EXPECT_EQ(onTop->porePressure(), 0.0);
    EXPECT_EQ(report, QStringLiteral("1 'Depletion built-in' record(s) was(were) applied pore pressure to 2 springs "
                                     "and 0 sub-lattice nodes"));

    // A record naming a seam the model does not have is left out.
    model.depletionSpecifications[0].layerName = QStringLiteral("3");
    const QString refused = m.lattice.applyBuiltInDepletion(model);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("No matching seams found")));
    EXPECT_DOUBLE_EQ(centre->porePressure(), -1e6);
}

// An active sub-lattice of 2 x 2 x 2 nodes spaced 0.25 m over [x0, x0 + 0.5] x [0, 0.5] x
// [0, 0.5] in the depletion model's running model.
SBLattice& addSubLattice(DepletionModel& m, double x0) {
    std::vector<PbrickRecord> records;
    for (double x : {0.125, 0.375})
        for (double y : {0.125, 0.375})
            for (double z : {0.125, 0.375}) {
                PbrickRecord r;
                r.x = x;
                r.y = y;
                r.z = z;
                r.radius = 0.05;
                records.push_back(r);
            }
    Pbrick brick;
    brick.assign(DVect(0, 0, 0), DVect(0.5, 0.5, 0.5), records);
    m.lattice.setBrick(brick);
    ModelData model;
    model.material = "Rock";
    model.subgridActive = true;
    model.subgridResolution = 20.0;  // cm: the brick at its own size
    model.subgridExtent = kavoro::DCube(x0, x0 + 0.5, 0.0, 0.5, 0.0, 0.5);
    m.fluid.global->createSubLattice(model);
    return *m.fluid.global->subLattice();
}

double dropAt(const SBLattice& sub, const DVect& p) {
    const NodeArray& nodes = sub.gridSB().nodes();
    for (qsizetype i = 0; i < nodes.size(); ++i)
        if ((nodes[i]->position() - p).mag() < 1e-9) return static_cast<const NodeSB*>(nodes[i])->depletionPressure();
    ADD_FAILURE() << "no sub-lattice node at " << p.x() << ", " << p.y() << ", " << p.z();
    return -1.0;
}

TEST(Depletion, ActiveSubLatticeNodesTakeTheDropOfTheirCylinderOrZone) {
    {
        DepletionModel m;
        SBLattice& sub = addSubLattice(m, 0.0);
        ASSERT_EQ(sub.getNodeCount(), 8);
        // Cylinder at the origin, r1 = 0.3 m, r2 = 4 m, drop 1 MPa: the nodes at horizontal
        // radius 0.177 take all of it, those at 0.395 ln(4/0.395)/ln(4/0.3) = 0.893515 of it,
        // those at 0.530 0.780055 of it.
        ModelData model;
        DepletionSpecification record;
        record.layerName = QStringLiteral("None");
        record.height = 4.0;
        record.radius1 = 0.3;
        record.radius2 = 4.0;
        record.pressureDrop = 1e6;
        model.depletionSpecifications.push_back(record);
        const QString report = m.lattice.applyBuiltInDepletion(model);
        EXPECT_EQ(report, QStringLiteral("1 'Depletion built-in' record(s) was(were) applied pore pressure to 0 "
                                         "springs and 8 sub-lattice nodes"));
        EXPECT_DOUBLE_EQ(dropAt(sub, DVect(0.125, 0.125, 0.375)), 1e6);
        EXPECT_NEAR(dropAt(sub, DVect(0.375, 0.125, 0.125)), 893515.3, 0.1);
        EXPECT_NEAR(dropAt(sub, DVect(0.125, 0.375, 0.375)), 893515.3, 0.1);
        EXPECT_NEAR(dropAt(sub, DVect(0.375, 0.375, 0.125)), 780054.7, 0.1);
        // A second application overwrites the nodes' drops rather than adding to them.
        m.lattice.applyBuiltInDepletion(model);
        EXPECT_DOUBLE_EQ(dropAt(sub, DVect(0.125, 0.125, 0.375)), 1e6);
    }
    {
        DepletionModel m;
        // Nodes at x = 2.125 (inside the apply extent) and 2.375 (beyond it), all in zone 0.
        SBLattice& sub = addSubLattice(m, 2.0);
        const QVector<DepletionZones::Zone> zones{{Box(2.0, 4.0, 0.0, 2.0, 0.0, 2.0), 3e6},
                                                  {Box(0.0, 2.0, 0.0, 2.0, 0.0, 2.0), 0.0}};
        QString report;
        m.lattice.applyDepletionFromFiles(report, 5e6, zones, 2, 1, 2.0, 2.0, 2.0, Box(0.0, 4.0, 0.0, 2.0, 0.0, 2.0),
                                          Box(-1.0, 2.25, -1.0, 3.0, -1.0, 3.0));
        EXPECT_DOUBLE_EQ(dropAt(sub, DVect(2.125, 0.375, 0.125)), 2e6);
        EXPECT_EQ(dropAt(sub, DVect(2.375, 0.375, 0.125)), 0.0);
        EXPECT_TRUE(report.contains(QStringLiteral("\t\tMapped sub-lattice nodes (applied pore pressure to): 4.")));
        EXPECT_TRUE(report.contains(QStringLiteral("\t\tSub-lattice nodes outside extent: 4.")));
        EXPECT_TRUE(report.contains(QStringLiteral("\t\tNot mapped sub-lattice nodes: 0")));
        EXPECT_TRUE(report.endsWith(QStringLiteral("\t\tNot mapped: 0"))) << "the spring lines close the report";
    }
}

}  // namespace depletion_test
