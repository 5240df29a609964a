// The node and spring listings of the sub-lattice over a grid of four unit zones along x:
// only active zones are listed, an element that two zones list appears once, and the rows are
// ordered by grid node index (nodes) or by the position identifier of the midpoint (springs).
#include "exportfakes.h"

#include "driver/global.h"
#include "export/resultexporter.h"
#include "lattice/jointprop.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace export_sublattice_test {

using namespace exportfakes;
using Kind = kavoro::RecordingOutput::Kind;
using kerneltest::fileBytes;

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
        node->writablePosition() = p;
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

TEST_F(SubLatticeListings, MicrocracksOfTheSubLatticeAreItsBrokenSpringsOnceEachAtTheirMidpoints) {
    // Spring A (nodes 2-0) is broken and held by zones 0 and 1; B, C and D are intact.  A
    // sub-lattice spring carries no fluid joint: no aperture, no saturation, never connected.
    RunningModelView v = view();
    v.subLattice = &sub;
    v.subLatticeResolution = 0.05;
    for (int z : {0, 1}) static_cast<SpringSB*>(zone(z).getSprings()[0])->setBreakTime(0.25);
    const QByteArray header =
        "x(m), y(m), z(m), Layer, Dip, DipDirection, Radius(m), Counter, Pressure(Pa), Temperature(C), "
        "ProppantConcentration(kg/m2, Aperture(m), Capped Aperture(m), Conductivity(m3), Time(s), Connected, "
        "Cluster\n";
    // Midpoint of (0.5, 0.5, 0.5) and (1, 0.5, 0.5); the axis points east, horizontal: dip 90,
    // dip direction 90; radius half the sub-lattice's 5 cm.
    const QByteArray a = "0.75, 0.5, 0.5, \"Main Rock\",90,90,0.025,0, 1e+06, 0, 0, 0, 0, 0, 0.25, No, None\n";
    const struct {
        const char* name;
        bool connectedOnly, proppedOnly;
        double threshold;
        QByteArray rows;
    } cases[] = {
        {"every broken spring", false, false, 0.0, a},
        {"threshold below every saturation", false, false, -0.5, a},
        {"threshold above every saturation", false, false, 1e-9, ""},
        {"connected only", true, false, 0.0, ""},
        {"propped only", false, true, 0.0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        out.clear();
        ResultExporter exporter(k, &model, v);
        ASSERT_TRUE(exporter.exportMicrocracksCSVSprings(false, path("mc.csv"), c.connectedOnly, c.proppedOnly, -1.0,
                                                         true, c.threshold, true, nullptr))
            << exporter.failures().join('\n').toStdString();
        EXPECT_EQ(fileBytes(path("mc.csv")), header + c.rows);
    }

    // The FRACMAN file: one square about the midpoint, of radius |p2 - p1| = 0.5 m, normal to
    // the spring (east), aperture 0.
    ResultExporter exporter(k, &model, v);
    ASSERT_TRUE(exporter.exportMicrocracksToFracman(path("mc.fab"), false, false, -1.0, true, 0.0, nullptr));
    const QStringList lines = kerneltest::linesOf(path("mc.fab"));
    EXPECT_TRUE(lines.contains("\tNo_Fractures = 1"));
    const qsizetype record = lines.indexOf("BEGIN FRACTURE") + 1;
    ASSERT_GT(record, 0);
    EXPECT_EQ(lines.value(record), "\t1\t4\t1\t0\t\"Main Rock\"");
    DVect centre;
    for (int k = 1; k <= 4; ++k) {
        const QStringList f = lines.value(record + k).split('\t');
        ASSERT_EQ(f.size(), 5);
        const DVect corner(f[2].toDouble(), f[3].toDouble(), f[4].toDouble());
        EXPECT_NEAR(corner.x(), 0.75, 1e-9) << "in the plane normal to the spring";
        EXPECT_NEAR((corner - DVect(0.75, 0.5, 0.5)).mag(), 0.5, 1e-5);
        centre += corner * 0.25;
    }
    EXPECT_NEAR((centre - DVect(0.75, 0.5, 0.5)).mag(), 0.0, 1e-5);
    EXPECT_EQ(lines.value(record + 5), "\t0\t1\t0\t0");
    EXPECT_EQ(lines.value(record + 6), "END FRACTURE");

    // No broken spring above the threshold: nothing to write.
    EXPECT_FALSE(exporter.exportMicrocracksToFracman(path("none.fab"), false, false, -1.0, true, 1e-9, nullptr));
    EXPECT_EQ(exporter.failures().value(0), "There are no microcracks (broken springs) in the model.");
    EXPECT_FALSE(QFile::exists(path("none.fab")));
}

// The sub-lattice's microcrack listing, FRACMAN file and grid statistics are gathered over the
// processes of a distributed run (see the MPI tests), and need the domain's look-ups.
TEST_F(SubLatticeListings, MicrocrackExportsOfTheSubLatticeAreRefusedWhileNoneRunsAndWithoutTheDomainsLookUps) {
    const QString none = "Unable to find 'Sub-Lattice'.\nMake sure that you have activated Sub-Lattice checkbox on "
                         "Solution/Mechanical Tab.";
    const QString distributedText =
        "Export microcracks. The MPI domain of the run cannot locate the springs of the grid blocks.";
    RunningModelView off = view(false);
    RunningModelView on = view();
    on.subLattice = &sub;
    RunningModelView distributed = on;
    distributed.mpiActive = true;
    // The grids the statistics need are there; the domain's look-ups are not.
    distributed.exportGrid = &sub.gridSB();
    distributed.subLatticeExportGrid = [this] { return static_cast<IGrid*>(&sub.gridSB()); };
    const QVector<GridCentroid> centres{GridCentroid(DVect(0.5, 0.5, 0.5), kavoro::Vector3<int>(1, 1, 1))};
    const QString noLookUps =
        "Export microcracks. The MPI domain of the run cannot locate the microcracks of the sub-lattice.";
    const struct {
        const char* name;
        RunningModelView view;
        QString text, listingText;
    } cases[] = {{"no sub-lattice running", off, none, none},
                 {"distributed run", distributed, distributedText, noLookUps}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = [&](const std::function<bool(ResultExporter&)>& exportIt, const QString& text) {
            out.clear();
            ResultExporter exporter(k, &model, c.view);
            EXPECT_FALSE(exportIt(exporter));
            EXPECT_EQ(exporter.failures(), QStringList{text});
        };
        refused([&](ResultExporter& e) {
            return e.exportMicrocracksCSVSprings(false, path("mc.csv"), false, false, -1.0, true, 0.0, true, nullptr);
        }, c.listingText);
        refused([&](ResultExporter& e) {
            return e.exportMicrocracksToFracman(path("mc.fab"), false, false, -1.0, true, 0.0, nullptr);
        }, c.listingText);
        refused([&](ResultExporter& e) {
            return e.exportMicrocracksCSVGrid(path("grid.csv"), centres, false, -1.0, true, 0.0, false, nullptr);
        }, c.text);
    }
    EXPECT_FALSE(QFile::exists(path("mc.csv")));
    EXPECT_FALSE(QFile::exists(path("mc.fab")));
    EXPECT_FALSE(QFile::exists(path("grid.csv")));
}

// ---- The example with the sub-lattice, pumped through the kernel ----

// The sub-lattice example pumped through the kernel for its 2 ms, once for the tests of the
// fixture: its sub-lattice zone is switched on and holds springs, and the flaw's fluid has broken
// some of them.  How many depends on how soon the zone settled, so the listings are compared
// with the broken springs the run left; their rows are checked on the hand-made grid above.
class SubLatticeExampleExports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Kernel& k = kerneltest::kernel();
        k.setOutput(&output());
        k.logActive(false);
        BatchSimulation batch;
        const auto report = k.loadXmlFile(QStringLiteral(FRAXO_EXAMPLES_DIR "/sub-lattice-pumping/pumping.xml"),
                                          &model(), batch, nullptr, false);
        runError() = report.failed() ? report.errors.join('\n')
                                     : k.run(&model(), false, 2e-3, true, false, model().fluidFlowOption, false,
                                             false, false, model().resolutionSpecifications);
    }
    static void TearDownTestSuite() {
        kerneltest::kernel().resetModel();
        kerneltest::kernel().setOutput(nullptr);
    }
    void SetUp() override {
        ASSERT_TRUE(runError().isEmpty()) << runError().toStdString();
        ASSERT_TRUE(k.isSubLatticeActive());
        const auto* g = dynamic_cast<const Global*>(k.getGlobal());
        ASSERT_NE(g, nullptr);
        sub = g->subLattice();
        ASSERT_NE(sub, nullptr);
        output().clear();
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The centres of a grid file of 0.1 m blocks over the sub-lattice's box, as the export
    // dialog reads them.
    QVector<GridCentroid> blockCentres() const {
        kavoro::DCube box(-0.7, -0.5, -0.1, 0.1, -0.7, -0.5);
        const QString grid = path("grid.cor");
        EXPECT_TRUE(k.createGridFile(grid, false, box, 0.1, false, nullptr).endsWith("\nFinished creating grid file"));
        QVector<GridCentroid> centres;
        EXPECT_TRUE(k.getExportGridCentroids(false, grid, 1.0, centres, nullptr));
        return centres;
    }

    // The springs of the sub-lattice's zones, and how many of them are broken.
    std::pair<std::size_t, std::size_t> subLatticeSprings() const {
        std::size_t all = 0, broken = 0;
        for (const ZoneSB* zone : sub->gridSB().zones())
            for (const ISpring* s : zone->getSprings()) {
                ++all;
                broken += s->isBroken() ? 1 : 0;
            }
        return {all, broken};
    }
    // The data rows of a listing.
    static QStringList rowsOf(const QString& file) {
        QStringList lines = kerneltest::linesOf(file);
        if (!lines.isEmpty()) lines.removeFirst();
        return lines;
    }

    static kavoro::RecordingOutput& output() {
        static kavoro::RecordingOutput out;
        return out;
    }
    static ModelData& model() {
        static ModelData m;
        return m;
    }
    static QString& runError() {
        static QString error;
        return error;
    }

    Kernel& k = kerneltest::kernel();
    const SBLattice* sub = nullptr;
    QTemporaryDir dir;
};

TEST_F(SubLatticeExampleExports, ListingAndFracmanFileHoldTheBrokenSpringsOfTheRunningSubLattice) {
    const auto [springs, broken] = subLatticeSprings();
    ASSERT_GT(springs, 0u) << "the pumped cluster switched the sub-lattice zone on";
    QStringList statuses;
    const QMetaObject::Connection watch = QObject::connect(
        &k, &Kernel::updateStatus, [&statuses](const QString& text, int) { statuses << text; });
    ASSERT_TRUE(k.exportMicrocracksCSVSprings(false, path("mc.csv"), false, false, -1.0, true, 0.0, true, nullptr));
    EXPECT_EQ(rowsOf(path("mc.csv")).size(), static_cast<qsizetype>(broken));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Finished exporting microcracks. %1 microcracks exported").arg(broken)))
        << statuses.join('\n').toStdString();
    QObject::disconnect(watch);

    // The FRACMAN file of the sub-lattice: a square per broken spring, or, without any, the
    // refusal that leaves no file.
    const bool written = k.exportMicrocracksToFracman(path("mc.fab"), false, false, -1.0, true, 0.0, nullptr);
    EXPECT_EQ(written, broken > 0);
    if (written)
        EXPECT_TRUE(kerneltest::linesOf(path("mc.fab")).contains(QStringLiteral("\tNo_Fractures = %1").arg(broken)));
    else
        EXPECT_FALSE(QFile::exists(path("mc.fab")));
    EXPECT_FALSE(output().texts(Kind::Error).join('\n').contains("Sub-Lattice"));
}

// A crack of the sub-lattice is connected to the fluid network when the pumped cluster's
// connectivity path reaches an end node of a lattice spring it stands in for; its Cluster field
// names that cluster, or "None".
TEST_F(SubLatticeExampleExports, CracksTheClustersFluidReachesAreConnectedAndNameTheirCluster) {
    const auto* g = dynamic_cast<const Global*>(k.getGlobal());
    const NodeArray& latticeNodes = g->lattice()->getNodes();
    const NodeArray& nodes = sub->gridSB().nodes();
    // Each broken spring once, at its midpoint, with the cluster whose path reaches it.
    struct Crack {
        DVect midpoint;
        QString cluster;  // as the listing names it
    };
    std::vector<Crack> cracks;
    std::set<std::pair<std::int64_t, std::int64_t>> seen;
    for (const ZoneSB* zone : sub->gridSB().zones())
        for (const ISpring* s : zone->getSprings()) {
            const auto* spring = static_cast<const SpringSB*>(s);
            if (!spring->broken() || !seen.insert(std::minmax(spring->end1(), spring->end2())).second) continue;
            const ICluster* cluster = nullptr;
            for (const MappedSpring& parent : spring->mappedSprings()) {
                for (const std::int64_t end : {parent.spring->end1(), parent.spring->end2()})
                    if (cluster == nullptr) cluster = latticeNodes[end]->getConnectivityPath();
                if (cluster != nullptr) break;
            }
            cracks.push_back({(nodes[spring->end1()]->position() + nodes[spring->end2()]->position()) * 0.5,
                              cluster ? model().clusterDisplayName(cluster->getPrintableIndex(), 0)
                                      : QStringLiteral("None")});
        }
    const auto connected = std::count_if(cracks.begin(), cracks.end(),
                                         [](const Crack& c) { return c.cluster != QLatin1String("None"); });
    ASSERT_GT(connected, 0) << "the cluster's fluid reaches a sub-lattice crack";

    // The crack of a row is the one at the row's position.
    const auto crackOf = [&cracks](const QString& row) -> const Crack* {
        const QStringList f = row.split(", ");
        const DVect p(f.value(0).toDouble(), f.value(1).toDouble(), f.value(2).toDouble());
        for (const Crack& c : cracks)
            if ((c.midpoint - p).mag() < 1e-5) return &c;
        return nullptr;
    };
    ASSERT_TRUE(k.exportMicrocracksCSVSprings(false, path("mc.csv"), false, false, -1.0, true, 0.0, true, nullptr));
    const QStringList rows = rowsOf(path("mc.csv"));
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(cracks.size()));
    for (const QString& row : rows) {
        SCOPED_TRACE(row.toStdString());
        const Crack* crack = crackOf(row);
        ASSERT_NE(crack, nullptr);
        const QStringList f = row.split(", ");
        EXPECT_EQ(f.value(f.size() - 2), crack->cluster == QLatin1String("None") ? "No" : "Yes");
        EXPECT_EQ(f.value(f.size() - 1), crack->cluster);
    }

    // "Connected only" keeps the connected cracks, in the listing and in the FRACMAN file.
    ASSERT_TRUE(k.exportMicrocracksCSVSprings(false, path("connected.csv"), true, false, -1.0, true, 0.0, true,
                                              nullptr));
    const QStringList kept = rowsOf(path("connected.csv"));
    EXPECT_EQ(kept.size(), connected);
    for (const QString& row : kept) EXPECT_TRUE(row.contains(", Yes, ")) << row.toStdString();
    ASSERT_TRUE(k.exportMicrocracksToFracman(path("connected.fab"), true, false, -1.0, true, 0.0, nullptr));
    EXPECT_TRUE(kerneltest::linesOf(path("connected.fab")).contains(QStringLiteral("\tNo_Fractures = %1").arg(connected)));
}

TEST_F(SubLatticeExampleExports, GridStatisticsOfTheSubLatticeWriteARowPerBlock) {
    // A grid over the sub-lattice's box, 0.1 m blocks.
    const QVector<GridCentroid> centres = blockCentres();
    ASSERT_FALSE(centres.isEmpty());
    for (double threshold : {0.0, -1.0}) {
        SCOPED_TRACE(threshold);
        output().clear();
        ASSERT_TRUE(k.exportMicrocracksCSVGrid(path("mc-grid.csv"), centres, true, -1.0, true, threshold, true, nullptr));
        const QStringList rows = rowsOf(path("mc-grid.csv"));
        ASSERT_EQ(rows.size(), centres.size());
        bool porous = false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QStringList f = rows[i].split(',');
            ASSERT_EQ(f.size(), 15);
            EXPECT_EQ(kavoro::Vector3<int>(f[0].toInt(), f[1].toInt(), f[2].toInt()), centres[i].second);
            porous = porous || f[3].toDouble() > 0.0;
        }
        // The sub-lattice's springs take the fluid of the flaw's springs they stand in for:
        // with every block let through, some block has a porosity.
        if (threshold < 0.0) {
            EXPECT_TRUE(porous);
        }
    }
    // The main lattice's statistics over the same blocks see the fluid of the flaw.
    ASSERT_TRUE(k.exportMicrocracksCSVGrid(path("main-grid.csv"), centres, true, -1.0, false, -1.0, true, nullptr));
    const QStringList mainRows = rowsOf(path("main-grid.csv"));
    ASSERT_EQ(mainRows.size(), centres.size());
    EXPECT_TRUE(std::any_of(mainRows.begin(), mainRows.end(),
                            [](const QString& row) { return row.split(',').value(3).toDouble() > 0.0; }));
}

TEST_F(SubLatticeExampleExports, GridStatisticsInOilFieldUnitsGivePsiAndMillidarcyAndTheSameRatios) {
    const QVector<GridCentroid> metres = blockCentres();
    ASSERT_FALSE(metres.isEmpty());
    ASSERT_TRUE(k.exportMicrocracksCSVGrid(path("pa.csv"), metres, true, -1.0, false, -1.0, true, nullptr));

    // The user switches the description to oil-field units, as the set-up page does, and
    // exports the same blocks given in feet.
    const auto switchUnits = [](bool field) {
        model().convertTables(field);
        model().convertPageValues(field);
        model().useFieldUnits = field;
    };
    switchUnits(true);
    QVector<GridCentroid> feet = metres;
    for (GridCentroid& c : feet) c.first = c.first / 0.3048;
    const bool exported = k.exportMicrocracksCSVGrid(path("psi.csv"), feet, true, -1.0, false, -1.0, true, nullptr);
    switchUnits(false);
    ASSERT_TRUE(exported);
    EXPECT_TRUE(kerneltest::linesOf(path("psi.csv")).value(0).contains("\"Pressure(psi)\""));

    const QStringList pa = rowsOf(path("pa.csv"));
    const QStringList psi = rowsOf(path("psi.csv"));
    ASSERT_EQ(pa.size(), metres.size());
    ASSERT_EQ(psi.size(), pa.size());
    int pressurised = 0, porous = 0, permeable = 0;
    // Both files hold six significant digits.
    const auto expectNear = [](double actual, double expected) {
        EXPECT_NEAR(actual, expected, 1e-5 * std::fabs(expected));
    };
    for (qsizetype i = 0; i < pa.size(); ++i) {
        SCOPED_TRACE(pa[i].toStdString());
        const QStringList metric = pa[i].split(',');
        const QStringList field = psi[i].split(',');
        const double inPa = metric.value(13).toDouble();
        // One psi is 6894.757 Pa.
        expectNear(field.value(13).toDouble(), inPa / 6894.757);
        pressurised += inPa != 0.0 ? 1 : 0;
        // Fracture porosity and fluid saturation are ratios of volumes: the same in either unit system.
        for (int ratio : {3, 14}) expectNear(field.value(ratio).toDouble(), metric.value(ratio).toDouble());
        porous += metric.value(3).toDouble() > 0.0 ? 1 : 0;
        // The nine permeability components: m2 in one file, mD in the other.
        for (int c = 4; c <= 12; ++c) {
            const double m2 = metric.value(c).toDouble();
            expectNear(field.value(c).toDouble(), m2 * 1.013249966e15);
            permeable += m2 != 0.0 ? 1 : 0;
        }
    }
    EXPECT_GT(pressurised, 0) << "some block holds cracks with a fluid pressure";
    EXPECT_GT(porous, 0) << "some block holds open cracks";
    EXPECT_GT(permeable, 0) << "some block is permeable";
}

}  // namespace export_sublattice_test
