// The node and spring listings of the sub-lattice over a grid of four unit zones along x:
// only active zones are listed, an element that two zones list appears once, and the rows are
// ordered by grid node index (nodes) or by the position identifier of the midpoint (springs).
#include "exportfakes.h"

#include "export/resultexporter.h"
#include "lattice/jointprop.h"
#include "modeldata/modeldata.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

using namespace exportfakes;
using Kind = kavoro::RecordingOutput::Kind;

using kerneltest::fileBytes;

namespace {

// Zones 0, 1 and 3 are active, zone 2 is not, zone 3 holds no node.  Grid nodes: 0 on the face
// between zones 0 and 1 (listed by both), 1 in zone 1, 2 in zone 0, 3 only in zone 2.
// Springs: A (2-0) in zone 0 and again in zone 1, B (0-1) in zone 1 crossing a joint, C (0-1)
// in zone 1 flagged as kept in plain form, D (3-3) in zone 2.
class SubLatticeListings : public HandModelTest {
protected:
    void SetUp() override {
        HandModelTest::SetUp();
        GridSB& grid = sub.gridSB();
        grid.buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 4, 1, 1);
        addNode(DVect(1.0, 0.5, 0.5), DVect(0.001, 0.0, -0.002), DVect(0.5, 0.0, 0.0));
        addNode(DVect(1.5, 0.25, 0.5), DVect(0.0, 0.01, 0.0), DVect(0.0, -1.0, 0.0));
        addNode(DVect(0.5, 0.5, 0.5), DVect(0.0, 0.0, 0.0), DVect(0.0, 0.0, 0.25));
        addNode(DVect(2.5, 0.5, 0.5), DVect(1.0, 1.0, 1.0), DVect(1.0, 1.0, 1.0));
        zone(0).nodeIndices() = {2, 0};
        zone(1).nodeIndices() = {0, 1};
        zone(2).nodeIndices() = {3};
        for (int z : {0, 1, 3}) zone(z).setActiveFlag(true);

        for (int z : {0, 1}) {
            SpringSB* a = addSpring(z, 2, 0);
            a->force() = DVect(1234.5, 0.0, -2.0);
            a->setPorePressure(1e6);
            a->setBroken(true);
        }
        SpringSB* b = addSpring(1, 0, 1);
        b->setJoint(&joint, 0.0, 0.0, 0.0, false, 0.0, false, false);
        b->force() = DVect(0.0, 0.1, 0.0);
        addSpring(1, 0, 1)->addFlags(springflags::kFlag20);
        addSpring(2, 3, 3);
    }

    void addNode(const DVect& p, const DVect& u, const DVect& v) {
        auto* node = new NodeSB;
        node->position() = p;
        node->displacement() = u;
        node->velocity() = v;
        sub.gridSB().addNode(node);
    }
    SpringSB* addSpring(int z, int end1, int end2) {
        auto* spring = new SpringSB;
        spring->setEnd1(end1);
        spring->setEnd2(end2);
        zone(z).getSprings().push_back(spring);
        return spring;
    }
    ZoneSB& zone(int i) { return *sub.gridSB().zones()[i]; }

    // The sub-lattice in a single-process run; a midpoint is identified by its x in cm.
    RunningModelView view(bool active = true) {
        RunningModelView v = hand.view();
        v.subLatticeActive = active;
        v.subLatticeGrid = &sub.gridSB();
        v.positionId = [](const DVect& p) { return static_cast<std::int64_t>(std::llround(p.x() * 100.0)); };
        return v;
    }

    SBLattice sub{nullptr};
    JointProp joint;
};

TEST_F(SubLatticeListings, NodesOfActiveZonesOnceEachByGridIndex) {
    const struct {
        bool field;
        QByteArray expected;
    } cases[] = {
        {false,
         "Location(m), , ,Displacement(m), , ,Velocity(m/s), , \nx, y, z, x, y, z, x, y, z, id\n"
         "1, 0.5, 0.5, 0.001, 0, -0.002, 0.5, 0, 0, 0\n"
         "1.5, 0.25, 0.5, 0, 0.01, 0, 0, -1, 0, 1\n"
         "0.5, 0.5, 0.5, 0, 0, 0, 0, 0, 0.25, 2\n"},
        // 1 m = 3.28084 ft, 0.001 m = 0.0393701 in, 0.5 m/s = 1.64042 ft/s.
        {true,
         "Location(ft), , ,Displacement(in), , ,Velocity(ft/s), , \nx, y, z, x, y, z, x, y, z, id\n"
         "3.28084, 1.64042, 1.64042, 0.0393701, 0, -0.0787402, 1.64042, 0, 0, 0\n"
         "4.92126, 0.82021, 1.64042, 0, 0.393701, 0, 0, -3.28084, 0, 1\n"
         "1.64042, 1.64042, 1.64042, 0, 0, 0, 0, 0, 0.82021, 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field ? "oil-field units" : "metric units");
        model.useFieldUnits = c.field;
        EXPECT_TRUE(ResultExporter(k, &model, view()).exportSBNodes(path("sbnodes.csv")));
        EXPECT_EQ(fileBytes(path("sbnodes.csv")), c.expected);
    }
    EXPECT_TRUE(out.entries().empty());
}

TEST_F(SubLatticeListings, SpringsOfTheZoneRangeOnceEachByMidpoint) {
    const QByteArray header =
        "Zone index, (x(m), y(m), z(m)), (fx, fy, fz), Pressure (Pa), Is broken, Has Joint, pos ID\n";
    // A, listed last by zone 1 when zone 1 is in the range; B; C and D are never listed.
    const QByteArray a0 =
        "0, (0.75, 0.5, 0.5), (1.23450000000000E+03, 0.00000000000000E+00, -2.00000000000000E+00), 1e+06, 1, 0, 75\n";
    const QByteArray a1 = "1" + a0.mid(1);
    const QByteArray b =
        "1, (1.25, 0.375, 0.5), (0.00000000000000E+00, 1.00000000000000E-01, 0.00000000000000E+00), 0, 0, 1, 125\n";
    const struct {
        unsigned start, end;
        QByteArray rows;
    } cases[] = {
        {0, 4, a1 + b},   // the menu's range
        {0, 99, a1 + b},  // the end clamped to the zone count
        {99, 100, a1 + b},  // a start beyond the zone count starts at zone 0
        {0, 1, a0},
        {1, 3, a1 + b},
        {2, 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
        EXPECT_TRUE(ResultExporter(k, &model, view()).exportSBSprings(path("sbsprings.csv"), c.start, c.end));
        EXPECT_EQ(fileBytes(path("sbsprings.csv")), header + c.rows);
    }
    EXPECT_TRUE(out.entries().empty());

    model.useFieldUnits = true;
    EXPECT_TRUE(ResultExporter(k, &model, view()).exportSBSprings(path("field.csv"), 0, 1));
    // 0.75 m = 2.46063 ft, 1234.5 N = 277.52658705 lbf (x 0.2248089), 1 MPa = 145.038 psi; the
    // identifier is that of the midpoint in metres.
    EXPECT_EQ(fileBytes(path("field.csv")),
              "Zone index, (x(ft), y(ft), z(ft)),  (fx, fy, fz), Pressure (psi), Is broken, Has Joint, pos ID\n"
              "0, (2.46063, 1.64042, 1.64042), (2.77526587050000E+02, 0.00000000000000E+00, -4.49617800000000E-01), "
              "145.038, 1, 0, 75\n");
}

TEST_F(SubLatticeListings, NothingIsListedWithoutARunningSubLatticeOrWithAnEmptyRange) {
    EXPECT_FALSE(ResultExporter(k, &model, view(false)).exportSBNodes(path("n.csv")));
    EXPECT_FALSE(ResultExporter(k, &model, view(false)).exportSBSprings(path("s.csv"), 0, 4));
    EXPECT_TRUE(out.entries().empty()) << "an inactive sub-lattice is not reported";

    for (const auto& [start, end] : {std::pair{3u, 3u}, std::pair{2u, 1u}, std::pair{0u, 0u}}) {
        out.clear();
        EXPECT_FALSE(ResultExporter(k, &model, view()).exportSBSprings(path("s.csv"), start, end));
        EXPECT_EQ(out.texts(Kind::Warning),
                  QStringList{QString("2)Start Zone Index %1 must be less than End Zone Index %2").arg(start).arg(end)});
    }
    EXPECT_FALSE(QFile::exists(path("n.csv")));
    EXPECT_FALSE(QFile::exists(path("s.csv")));

    // A distributed run whose domain does not number the sub-lattice nodes across its
    // processes cannot list them.
    out.clear();
    RunningModelView distributed = view();
    distributed.mpiActive = true;
    EXPECT_FALSE(ResultExporter(k, &model, distributed).exportSBNodes(path("n.csv")));
    EXPECT_EQ(out.texts(Kind::Warning).size(), 1);
    EXPECT_TRUE(out.texts(Kind::Warning).value(0).startsWith("Export sub-lattice nodes. "));
    EXPECT_FALSE(QFile::exists(path("n.csv")));
}

} // namespace
