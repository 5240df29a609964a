// The listings of a run distributed over the MPI processes (nodes, fluid elements,
// microcracks, acoustic emission, joint normal displacement, matrix flow, matrix flow per grid
// block, the sub-lattice's microcrack statistics per grid block): every process
// holds the elements of its slab of the model box and, as ghosts, those near its faces, in an
// order of its own; process 0 alone writes the file, which must read byte for byte as the
// file that one process holding the whole model writes.
#include "exportfakes.h"
#include "worldprocesses.h"
#include "driver/zonegrid.h"
#include "export/resultexporter.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>

namespace exportlistings_mpi_test {

using namespace exportfakes;
using kerneltest::fileBytes;
using kerneltest::worldRank;
using kerneltest::worldSize;

constexpr int kElements = 13;
constexpr double kBoxLow = -4.0, kBoxHigh = 4.0;
constexpr double kGhostMargin = 0.7;

// Element j lies at x = -4 + m * 2/3 with m = 5j mod 13: the index order is not the x order,
// and x = -2, 0 and 2 (the faces between the slabs of 2 and of 4 processes) are taken.
double elementX(int j) { return kBoxLow + ((5 * j) % kElements) * (8.0 / 12.0); }

// The slabs of the processes cut the box along x; a point on a face belongs to the upper slab.
int slabOf(double x) {
    const double width = (kBoxHigh - kBoxLow) / worldSize();
    return std::clamp(static_cast<int>(std::floor((x - kBoxLow) / width)), 0, worldSize() - 1);
}

// Whether this process holds an element at x: in its slab or within the ghost margin of it.
bool heldHere(double x) {
    const double width = (kBoxHigh - kBoxLow) / worldSize();
    const double low = kBoxLow + worldRank() * width, high = low + width;
    return x >= low - kGhostMargin && x <= high + kGhostMargin;
}

// An identifier of a position (m), increasing with x, then with y.
std::int64_t positionKey(const DVect& p) {
    return std::llround((p.x() - kBoxLow) * 1000.0) * 100000 + std::llround((p.y() + 50.0) * 1000.0);
}

class DistributedListings : public HandModelTest {
protected:
    // The nodes with the given indexes of the whole model, in that order.
    static void addNodes(HandModel& hand, const std::vector<int>& indexes) {
        for (int j : indexes) {
            FakeNode& node = hand.lattice.nodes.emplace_back();
            node.position = DVect(elementX(j), 0.25 * j, -1.0 - 0.125 * j);
            node.displacement = DVect(1e-3 * j, -2e-4 * j, 3.5e-5);
            node.velocity = DVect(0.5 * j, 1.0 / (j + 3.0), -0.01);
        }
    }

    // Fluid joint j of the whole model (and its spring), with a label longer than 23
    // characters on every third joint, one joint inactive and two broken after the window.
    static void addJoints(HandModel& hand, const std::vector<int>& indexes) {
        hand.lattice.nodes.resize(2);
        hand.lattice.nodes[0].flags = std::uint64_t(1) << 40; // a casing node
        for (int j : indexes) {
            FakeSpring& spring = hand.lattice.springs.emplace_back();
            spring.end1 = j % 2;
            spring.end2 = 1 - j % 2;
            spring.breakTime = 10.0 * j;
            spring.jointName = j % 3 == 0 ? "a joint set whose name runs well past the cut" : "set B";
            FakeFJoint& joint = hand.fluid.joints.emplace_back();
            joint.id = j;
            joint.spring = &spring;
            joint.position = DVect(elementX(j), 1.5, -2.0 + 0.1 * j);
            joint.pressure = 1.0e6 + 12345.678 * j;
            joint.aperture = 1e-4 * (j + 1);
            joint.volume = 2.5e-3 * j;
            joint.concentration = 0.1 * j;
            joint.type = j % 2 ? "PEJ" : "MC";
            joint.active = j != 4;
        }
    }

    // Spring j of the whole model (its identifier holds j, its index there) between two nodes
    // of its own, 0.2 m apart along x around elementX(j), so that the springs at x = -2, 0 and
    // 2 cross the faces between the slabs.  Every third spring is intact, the others are broken with a fluid
    // joint at the midpoint (inactive for spring 5); broken springs after 8 also recorded a
    // broken-spring event, springs 0 to 6 a joint-slip event, at times that do not follow x.
    // A process that holds an element as a ghost holds stale values, which no listing may
    // take.  nodeIds receives the whole model's index of every node, by local index.
    static void addCracks(HandModel& hand, const std::vector<int>& indexes, std::vector<std::int64_t>& nodeIds,
                          bool whole) {
        for (int j : indexes) {
            const bool stale = !whole && slabOf(elementX(j)) != worldRank();
            const double sign = stale ? -1.0 : 1.0;
            const auto local = static_cast<std::int64_t>(hand.lattice.nodes.size());
            for (int end = 0; end < 2; ++end) {
                FakeNode& node = hand.lattice.nodes.emplace_back();
                node.position = DVect(elementX(j) + (end ? 0.1 : -0.1), 0.5 + 0.05 * j, -1.5 - 0.02 * end);
                node.displacement = DVect(sign * 1e-4 * (j + end), 2e-5 * end, -3e-5 * j);
                nodeIds.push_back(2 * j + end);
            }
            FakeSpring& spring = hand.lattice.springs.emplace_back();
            spring.id = static_cast<std::uint64_t>(j);
            spring.end1 = local;
            spring.end2 = local + 1;
            spring.broken = j % 3 != 1;
            spring.counter = j;
            spring.pressure = sign * (2.0e6 + 1000.5 * j);
            spring.temperature = 60.0 + j;
            spring.breakTime = 0.25 * j;
            spring.aperture = 1e-4 * (j + 1);
            spring.conductivity = 1e-12 * j;
            spring.matrixFlow = sign * 1e-7 * j;
            spring.joint = j % 2 == 0;
            spring.jointNormal = DVect(0.6, 0.0, -0.8);
            spring.jointId = j % 4;
            if (spring.broken) {
                FakeFJoint& joint = hand.fluid.joints.emplace_back();
                joint.id = j;
                joint.spring = &spring;
                joint.position = DVect(elementX(j), 0.5 + 0.05 * j, -1.51);
                joint.pressure = sign * (1.5e6 + 77.25 * j);
                joint.aperture = 2e-4 * (j + 1);
                joint.active = j != 5;
                spring.fjoint = &joint;
            }
        }
        // The events of the whole model in the order one process records them, by time; the
        // parts in an order of their own.
        std::vector<int> events = indexes;
        if (whole)
            std::sort(events.begin(), events.end(), [](int a, int b) { return eventTime(a) < eventTime(b); });
        for (int j : events) {
            if (j % 3 == 1 || (j > 6 && j <= 8)) continue;
            FakeEvent& event = j <= 6 ? hand.lattice.slips.emplace_back() : hand.lattice.breaks.emplace_back();
            event.position = DVect(elementX(j), 0.5 + 0.05 * j, -1.51);
            event.start = eventTime(j);
            event.moment = 1.0e9 * (j + 1);
            event.energy = whole || slabOf(elementX(j)) == worldRank() ? 3.5e3 * j : -1.0;
            event.magnitude = -2.0 + 0.1 * j;
            event.labels = QStringLiteral("set %1").arg(j);
        }
    }
    static double eventTime(int j) { return 0.001 * ((7 * j) % kElements); }

    // The indexes of the whole model that this process holds, in reverse order.
    static std::vector<int> heldIndexes(const std::function<double(int)>& x) {
        std::vector<int> held;
        for (int j = kElements - 1; j >= 0; --j)
            if (heldHere(x(j))) held.push_back(j);
        return held;
    }

    static std::vector<int> allIndexes() {
        std::vector<int> all(kElements);
        for (int j = 0; j < kElements; ++j) all[static_cast<std::size_t>(j)] = j;
        return all;
    }

    RunningModelView single(HandModel& whole) {
        RunningModelView view = whole.view();
        view.positionId = positionKey;
        return view;
    }

    RunningModelView distributed(HandModel& part) {
        RunningModelView view = part.view();
        view.mpiActive = true;
        view.rank = worldRank();
        view.rankOfPoint = [](const DVect& p) { return slabOf(p.x()); };
        view.positionId = positionKey;
        view.fjointGlobalId = [](std::int64_t id) { return id; };
        // The hand-made joints are numbered as the whole model lists them.
        view.fjointListingOrder = [](const IFJoint& joint) { return static_cast<std::int64_t>(joint.getId()); };
        return view;
    }

    // The distributed file on process 0 equals the single-process one and holds lines rows;
    // the other processes write nothing.
    void expectSameFile(const QString& one, const QString& gathered, int lines) {
        if (worldRank() != 0) {
            EXPECT_FALSE(QFile::exists(gathered));
            return;
        }
        const QByteArray expected = fileBytes(one);
        EXPECT_EQ(expected.count('\n'), lines);
        EXPECT_EQ(fileBytes(gathered), expected);
    }
};

TEST_F(DistributedListings, NodeListingEqualsTheSingleProcessListing) {
    for (bool field : {false, true}) {
        SCOPED_TRACE(field ? "oil-field units" : "metric units");
        model.useFieldUnits = field;
        HandModel whole, part;
        addNodes(whole, allIndexes());
        addNodes(part, heldIndexes(elementX));
        if (worldRank() == 0) {
            EXPECT_TRUE(ResultExporter(k, &model, single(whole)).exportNodes(path("one.csv")));
        }
        EXPECT_TRUE(ResultExporter(k, &model, distributed(part)).exportNodes(path("all.csv")));
        expectSameFile(path("one.csv"), path("all.csv"), 2 + kElements);
    }
}

TEST_F(DistributedListings, FluidElementListingEqualsTheSingleProcessListing) {
    const bool canceled = false;
    for (bool field : {false, true}) {
        SCOPED_TRACE(field ? "oil-field units" : "metric units");
        model.useFieldUnits = field;
        // Metric: 0 to 100 s leaves out joints 11 and 12; oil-field: 0 to 1.5 min leaves out 10 to 12.
        const double highest = field ? 1.5 : 100.0;
        const int listed = field ? kElements - 4 : kElements - 3; // joint 4 is inactive
        HandModel whole, part;
        addJoints(whole, allIndexes());
        addJoints(part, heldIndexes(elementX));
        if (worldRank() == 0) {
            EXPECT_TRUE(ResultExporter(k, &model, single(whole))
                            .exportFluidElementsCSV(path("one.csv"), 2e-4, 0.0, highest, &canceled));
        }
        EXPECT_TRUE(
            ResultExporter(k, &model, distributed(part)).exportFluidElementsCSV(path("all.csv"), 2e-4, 0.0, highest,
                                                                                 &canceled));
        expectSameFile(path("one.csv"), path("all.csv"), 1 + listed);
        // Labels travel whole, beyond any fixed text field.
        if (worldRank() == 0) {
            EXPECT_TRUE(fileBytes(path("all.csv")).contains("\"a joint set whose name runs well past the cut\", "));
        }
    }
}

TEST_F(DistributedListings, SpringAndEventListingsEqualTheSingleProcessListings) {
    const bool canceled = false;
    struct Listing {
        const char* name;
        std::function<bool(ResultExporter&, const QString&)> write;
        int rows; // for the whole model of 13 springs
        int extraLines;
    };
    // 9 broken springs, 8 of them with an active joint; 4 intact springs; 5 slip and 3
    // broken-spring events.
    const Listing listings[] = {
        {"microcracks",
         [&](ResultExporter& e, const QString& f) {
             return e.exportMicrocracksCSVSprings(false, f, false, false, 1e-3, false, 0.0, true, &canceled);
         },
         9, 1},
        {"connected microcracks",
         [&](ResultExporter& e, const QString& f) {
             return e.exportMicrocracksCSVSprings(false, f, true, false, 1e-3, false, 0.0, false, &canceled);
         },
         8, 1},
        {"acoustic emission",
         [&](ResultExporter& e, const QString& f) { return e.exportAcousticEmissions(f, false, &canceled); }, 8, 2},
        {"joint normal displacement",
         [](ResultExporter& e, const QString& f) { return e.exportJointDisplacement(f); }, 8, 1},
        {"matrix flow", [&](ResultExporter& e, const QString& f) { return e.exportMatrixCSVSprings(f, &canceled); },
         4, 1},
    };
    model.matrixFlowOption = true;
    for (bool field : {false, true}) {
        model.useFieldUnits = field;
        for (const Listing& listing : listings) {
            SCOPED_TRACE(std::string(listing.name) + (field ? ", oil-field units" : ", metric units"));
            HandModel whole, part;
            std::vector<std::int64_t> wholeIds, partIds;
            addCracks(whole, allIndexes(), wholeIds, true);
            addCracks(part, heldIndexes(elementX), partIds, false);
            ASSERT_EQ(whole.lattice.slips.size() + whole.lattice.breaks.size(), 8u);
            // A spring is connected when its fluid joint is active.
            const auto activeJoint = [](const ISpring& s) { return s.getFJoint() && s.getFJoint()->isActive(); };
            if (worldRank() == 0) {
                RunningModelView view = single(whole);
                view.isFluidSpring = activeJoint;
                ResultExporter one(k, &model, view);
                EXPECT_TRUE(listing.write(one, path("one.csv")));
            }
            RunningModelView view = distributed(part);
            view.isFluidSpring = activeJoint;
            view.nodeGlobalId = [&partIds](std::int64_t local) { return partIds[static_cast<std::size_t>(local)]; };
            view.springGlobalId = [&part](std::int64_t local) {
                return static_cast<std::int64_t>(part.lattice.springs[static_cast<std::size_t>(local)].id);
            };
            ResultExporter many(k, &model, view);
            EXPECT_TRUE(listing.write(many, path("all.csv")));
            expectSameFile(path("one.csv"), path("all.csv"), listing.rows + listing.extraLines);
        }
    }
}

// The export grid of the matrix flow per block: four zones of the solver, 2 m wide along x over
// the box, each holding the springs of this process with an end in it, in lattice order, as a
// process's grid holds them.
class SpringZones final : public IGrid {
public:
    explicit SpringZones(const FakeLattice& lattice) {
        for (int i = 0; i < 4; ++i)
            zones_.emplace_back(kavoro::Cube<double>(kBoxLow + 2.0 * i, kBoxLow + 2.0 * (i + 1), 0.0, 2.0, -3.0, 0.0));
        for (int s = 0; s < lattice.getSpringCount(); ++s) {
            ISpring* spring = lattice.getSpring(s);
            for (ZoneExport& zone : zones_) {
                const kavoro::DCube box = zone.getExtent();
                const auto inside = [&](std::int64_t node) {
                    const DVect p = lattice.getNodePosition(static_cast<int>(node), false);
                    return p.x() >= box.x1() && p.x() <= box.x2();
                };
                if (inside(spring->getEnd1()) || inside(spring->getEnd2())) zone.getSprings().push_back(spring);
            }
        }
    }
    IZone* getZone(int index) const override {
        return const_cast<ZoneExport*>(&zones_[static_cast<std::size_t>(index)]);
    }
    int getZoneCount() const override { return static_cast<int>(zones_.size()); }
    int findZone(const DVect& p) const override {
        for (std::size_t z = 0; z < zones_.size(); ++z) {
            const kavoro::DCube box = zones_[z].getExtent();
            if (p.x() >= box.x1() && p.x() < box.x2() && p.y() >= box.y1() && p.y() < box.y2() && p.z() >= box.z1() &&
                p.z() < box.z2())
                return static_cast<int>(z);
        }
        return -1;
    }

private:
    std::deque<ZoneExport> zones_;
};

// Springs at x = -2, 0 and 2 reach two zones and two processes; the processes' ghosts carry
// stale flows.  Each block's matrix flow is the sum over the springs of the whole model that
// touch it, as one process's zones add them.
TEST_F(DistributedListings, MatrixFlowPerGridBlockEqualsTheSingleProcessFile) {
    const bool canceled = false;
    for (bool field : {false, true}) {
        SCOPED_TRACE(field ? "oil-field units" : "metric units");
        model.useFieldUnits = field;
        // A centre in each zone and one beyond the grid; in oil-field units the centres are in feet.
        QVector<GridCentroid> centres;
        for (int i = 0; i < 5; ++i) {
            const DVect centre(kBoxLow + 1.0 + 2.0 * i, 1.0, -1.5);
            centres.append({field ? centre / 0.3048 : centre, kavoro::Vector3<int>(i + 1, 1, 1)});
        }
        HandModel whole, part;
        std::vector<std::int64_t> wholeIds, partIds;
        addCracks(whole, allIndexes(), wholeIds, true);
        addCracks(part, heldIndexes(elementX), partIds, false);
        SpringZones wholeGrid(whole.lattice), partGrid(part.lattice);
        if (worldRank() == 0) {
            RunningModelView view = single(whole);
            view.exportGrid = &wholeGrid;
            EXPECT_TRUE(ResultExporter(k, &model, view).exportMatrixCSVGrid(path("one.csv"), centres, &canceled));
        }
        RunningModelView view = distributed(part);
        view.exportGrid = &partGrid;
        view.springGlobalId = [&part](std::int64_t local) {
            return static_cast<std::int64_t>(part.lattice.springs[static_cast<std::size_t>(local)].id);
        };
        ResultExporter many(k, &model, view);
        EXPECT_TRUE(many.exportMatrixCSVGrid(path("all.csv"), centres, &canceled))
            << many.failures().join('\n').toStdString();
        expectSameFile(path("one.csv"), path("all.csv"), 1 + 4);
        if (worldRank() == 0) {
            const QStringList lines = kerneltest::linesOf(path("one.csv"));
            ASSERT_EQ(lines.size(), 5);
            for (int i = 1; i <= 4; ++i) {
                SCOPED_TRACE(lines[i].toStdString());
                EXPECT_TRUE(lines[i].startsWith(QString("%1,1,1,").arg(i)));
                EXPECT_NE(lines[i].section(',', 3, 3).toDouble(), 0.0) << "every block carries flow";
            }
        }
    }
}

// The sub-lattice's microcrack statistics per grid block: the sub-lattice's springs at x = -2, 0
// and 2 reach two zones and two processes, the processes' ghosts carry stale pressures, and
// the processes number the nodes their own way.  Each block's sums are those of the whole
// sub-lattice, as one process's zones add them; the main lattice, which holds no crack,
// counts for nothing.
TEST_F(DistributedListings, SubLatticeStatisticsPerGridBlockEqualTheSingleProcessFile) {
    const bool canceled = false;
    for (bool field : {false, true}) {
        SCOPED_TRACE(field ? "oil-field units" : "metric units");
        model.useFieldUnits = field;
        QVector<GridCentroid> centres;
        for (int i = 0; i < 5; ++i) {
            const DVect centre(kBoxLow + 1.0 + 2.0 * i, 1.0, -1.5);
            centres.append({field ? centre / 0.3048 : centre, kavoro::Vector3<int>(i + 1, 1, 1)});
        }
        HandModel whole, part, mainWhole, mainPart;
        std::vector<std::int64_t> wholeIds, partIds;
        addCracks(whole, allIndexes(), wholeIds, true);
        addCracks(part, heldIndexes(elementX), partIds, false);
        SpringZones wholeGrid(whole.lattice), partGrid(part.lattice);
        SpringZones mainWholeGrid(mainWhole.lattice), mainPartGrid(mainPart.lattice);
        const auto withSubLattice = [](RunningModelView view, HandModel& main, SpringZones& mainGrid, HandModel& sub,
                                       SpringZones& subGrid) {
            view.lattice = &main.lattice;
            view.exportGrid = &mainGrid;
            view.subLatticeActive = true;
            view.subLatticeGrid = &subGrid;
            view.subLattice = &sub.lattice;
            view.subLatticeExportGrid = [&subGrid] { return static_cast<IGrid*>(&subGrid); };
            return view;
        };
        if (worldRank() == 0) {
            const RunningModelView view = withSubLattice(single(whole), mainWhole, mainWholeGrid, whole, wholeGrid);
            ResultExporter one(k, &model, view);
            EXPECT_TRUE(one.exportMicrocracksCSVGrid(path("one.csv"), centres, false, -1.0, true, -1.0, false, &canceled))
                << one.failures().join('\n').toStdString();
        }
        const RunningModelView view = withSubLattice(distributed(part), mainPart, mainPartGrid, part, partGrid);
        ResultExporter many(k, &model, view);
        EXPECT_TRUE(many.exportMicrocracksCSVGrid(path("all.csv"), centres, false, -1.0, true, -1.0, false, &canceled))
            << many.failures().join('\n').toStdString();
        expectSameFile(path("one.csv"), path("all.csv"), 1 + 4);
        if (worldRank() == 0) {
            const QStringList lines = kerneltest::linesOf(path("one.csv"));
            ASSERT_EQ(lines.size(), 5);
            for (int i = 1; i <= 4; ++i) {
                SCOPED_TRACE(lines[i].toStdString());
                EXPECT_TRUE(lines[i].startsWith(QString("%1,1,1,").arg(i)));
                EXPECT_GT(lines[i].section(',', 3, 3).toDouble(), 0.0) << "every block holds cracks";
            }
        }
    }
}

// A broken spring without its fluid joint on one process ends the microcrack listing on every
// process without a file, and the next listing still gathers everywhere.
TEST_F(DistributedListings, MicrocrackFaultOnOneProcessEndsTheListingOnEveryProcess) {
    const bool canceled = false;
    const int last = worldSize() - 1;
    HandModel part;
    std::vector<std::int64_t> ids;
    addCracks(part, heldIndexes(elementX), ids, false);
    if (worldRank() == last) {
        FakeSpring& orphan = part.lattice.springs.emplace_back();
        orphan.id = 99;
        orphan.broken = true;
        orphan.end1 = static_cast<std::int64_t>(part.lattice.nodes.size());
        orphan.end2 = orphan.end1 + 1;
        part.lattice.nodes.emplace_back().position = DVect(kBoxHigh - 0.1, 0.5, -1.5);
        part.lattice.nodes.emplace_back().position = DVect(kBoxHigh - 0.1, 0.5, -1.6);
    }
    RunningModelView view = distributed(part);
    view.springGlobalId = [](std::int64_t local) { return local; };
    ResultExporter exporter(k, &model, view);
    EXPECT_FALSE(exporter.exportMicrocracksCSVSprings(false, path("mc.csv"), false, false, 1e-3, false, 0.0, true,
                                                      &canceled));
    ASSERT_FALSE(exporter.failures().isEmpty());
    if (worldRank() == last) {
        EXPECT_EQ(exporter.failures().last(), "Error: Unable to find fluid joint for spring ID = 99");
    }
    EXPECT_FALSE(QFile::exists(path("mc.csv")));
    EXPECT_TRUE(ResultExporter(k, &model, distributed(part)).exportAcousticEmissions(path("ae.csv"), false, &canceled));
}

// A failure on one process (a model fault or process 0's file) must not leave another process
// waiting in a collective: the listings after it still gather on every process.  (A check
// that failed on one process only must not return early, or the others would wait.)
TEST_F(DistributedListings, FailureOnOneProcessEndsTheListingOnEveryProcess) {
    const bool canceled = false;
    const int last = worldSize() - 1;
    HandModel part;
    addJoints(part, heldIndexes(elementX));
    // An active joint without a spring in the box of the last process only.
    if (worldRank() == last) {
        FakeFJoint& broken = part.fluid.joints.emplace_back();
        broken.id = 99;
        broken.position = DVect(kBoxHigh - 0.1, 0, 0);
    }
    ResultExporter exporter(k, &model, distributed(part));
    if (worldRank() == last)
        EXPECT_THROW(exporter.exportFluidElementsCSV(path("fe.csv"), -1.0, 0.0, 1e9, &canceled), kavoro::Exception);
    else
        EXPECT_FALSE(exporter.exportFluidElementsCSV(path("fe.csv"), -1.0, 0.0, 1e9, &canceled));
    EXPECT_FALSE(QFile::exists(path("fe.csv")));

    // Process 0 cannot open its file: it alone reports it.
    const QString nowhere = path("missing/folder/nodes.csv");
    HandModel nodes;
    addNodes(nodes, heldIndexes(elementX));
    EXPECT_EQ(ResultExporter(k, &model, distributed(nodes)).exportNodes(nowhere), worldRank() != 0);

    // Both listings still gather on every process.
    EXPECT_TRUE(ResultExporter(k, &model, distributed(nodes)).exportNodes(path("n.csv")));
    if (worldRank() == 0) {
        EXPECT_EQ(fileBytes(path("n.csv")).count('\n'), 2 + kElements);
    }
}

}  // namespace exportlistings_mpi_test
