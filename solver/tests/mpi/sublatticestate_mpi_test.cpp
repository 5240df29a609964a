// The sub-lattice grid's part of the model-state file for a model decomposed over the
// processes: a one-process file restores on every process as exactly the nodes, lists and
// springs its box needs, each node and spring owned once over all processes; a decomposed save
// writes the one-process file of the same state byte for byte; zones switched on after the
// restore make the springs one process makes; a failure on one process fails every process.

#include "debugcapture.h"
#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "lattice/node.h"
#include "modeldata/modeldata.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"
#include "slabfacade.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"
#include "springpositionorder.h"

#include <QtGlobal>

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace sublatticestate_mpi_test {

using mpitest::middleOf;
using mpitest::numberInPositionOrder;

using didodave::MPIDomainSimple;
using kavoro::DVect;
using voduzavavedur::Archive;
using voduzavavedur::GridSB;
using voduzavavedur::ISpring;
using voduzavavedur::JointProp;
using voduzavavedur::ModelData;
using voduzavavedur::NodeSB;
using voduzavavedur::SpringSB;
using voduzavavedur::ZoneSB;

constexpr double kSpacing = 0.125;  // m between the nodes of the grid
constexpr double kZoneEdge = 0.5;   // m
constexpr double kMargin = 0.3;     // m, beyond the longest Voronoi neighbour distance

// The grid starts a quarter metre into the slab box, so that zone 1 of the first row reaches
// across x = 1 - size, the face between processes 0 and 1, and zone 2 lies beside it.
constexpr double kGridStart = 0.25;
const std::vector<int> kZonesOn = {1, 2};

int worldRank() {
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank;
}

// The decomposition of the slab box for the process at rank, without MPI calls: the owner of
// every point and the position ids the decomposed grid uses.
MPIDomainSimple reference(int rank, int size) {
    return MPIDomainSimple(didodave::ProcessPlace{rank, size}, size, 1, 1, double(size), 1.0, 1.0);
}

// Zones of about 0.5 m over the slab box from x = kGridStart - size, nodes on a 0.125 m lattice
// moved by up to 0.02 m (the same draws on every process) and their Voronoi graph; every zone
// off.
void build(GridSB& grid, ModelData& model, int size) {
    const double x0 = kGridStart - size;
    model.subgridExtent = kavoro::DCube(x0, 0.0, -0.5, 0.5, -1.0, 0.0);
    grid.makeZones(model, kZoneEdge);
    std::mt19937 draws(7);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    const int n[3] = {static_cast<int>(-x0 / kSpacing), static_cast<int>(1 / kSpacing),
                      static_cast<int>(1 / kSpacing)};
    for (int k = 0; k < n[2]; ++k)
        for (int j = 0; j < n[1]; ++j)
            for (int i = 0; i < n[0]; ++i) {
                auto* node = new NodeSB;
                node->writablePosition() = DVect(x0 + (i + 0.5) * kSpacing + jitter(draws),
                                         -0.5 + (j + 0.5) * kSpacing + jitter(draws),
                                         -1.0 + (k + 0.5) * kSpacing + jitter(draws));
                node->setAuxValue(0.001 * i + j + 100.0 * k);
                grid.addNode(node);
            }
    grid.createConnectivityGraph();
    grid.assignNodesToZones();
    const kavoro::Cube<double> straddling = grid.zones()[1]->getExtent();
    EXPECT_LT(straddling.x1(), 1.0 - size);
    EXPECT_GT(straddling.x2(), 1.0 - size);
}

void switchOn(GridSB& grid) {
    voduzavavedur::ZoneActivation context;
    context.resolution = kSpacing;
    for (int z : kZonesOn) grid.zones()[static_cast<std::size_t>(z)]->setActive(true, nullptr, context);
}

class SubLatticeStateMpi : public ::testing::Test {
protected:
    void SetUp() override {
        MPI_Comm_size(MPI_COMM_WORLD, &size);
        rank = worldRank();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        facade.minorRestoredVersion() = 12;
        build(whole, model, size);
    }
    void TearDown() override {
        facade.deleteMpi();
        qInstallMessageHandler(previous);
    }

    std::string save(GridSB& grid, bool resultsFile = false) {
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(stream, true, true, resultsFile);
        grid.archive(&model, kZoneEdge, ar, joints);
        return stream.str();
    }
    void restore(GridSB& grid, const std::string& bytes) {
        std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(stream, false);
        grid.archive(&model, kZoneEdge, ar, joints);
    }
    MPIDomainSimple& domain() { return *static_cast<MPIDomainSimple*>(facade.MPIDomain()); }

    int size = 0, rank = 0;
    QtMessageHandler previous = nullptr;
    voduzavavedur::LatticeInterface& facade = mpitest::worldFacade();
    ModelData model;
    GridSB whole;
    std::vector<JointProp*> joints;
};

// Where a and b first differ, npos when they are equal.
std::size_t firstDifference(const std::string& a, const std::string& b) {
    if (a == b) return std::string::npos;
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

TEST_F(SubLatticeStateMpi, RestoreKeepsWhatTheBoxNeedsAndOwnsEveryElementOnce) {
    switchOn(whole);
    const std::string file = save(whole);
    const MPIDomainSimple mine = reference(rank, size);

    // What this process must hold, by global id: nodes by their place in the file, springs by
    // the position ids of their midpoints.
    std::set<qint64> own, boundaryEnds;
    for (qsizetype i = 0; i < whole.nodes().size(); ++i)
        if (mine.isIn(whole.nodes()[i], nullptr, nullptr) == 1) own.insert(i);
    std::set<qint64> springsHeld;
    qint64 springTotal = 0;
    for (const ZoneSB* zone : whole.zones()) {
        for (const ISpring* s : zone->getSprings()) {
            const auto& spring = *static_cast<const SpringSB*>(s);
            ++springTotal;
            const int k = mine.isIn(spring, whole.nodes(), nullptr, nullptr);
            if (k == 0) continue;
            springsHeld.insert(mine.generateGlobalIDBasedOnPos(middleOf(whole, spring)));
            if (k == 2) boundaryEnds.insert(own.count(spring.end1()) != 0 ? spring.end2() : spring.end1());
        }
    }
    ASSERT_GT(springTotal, 0);

    struct Case {
        double margin;
    };
    for (const Case& c : {Case{0.0}, Case{kMargin}}) {
        SCOPED_TRACE(c.margin);
        mpitest::SlabFacade slab;
        GridSB part;
        part.setShrinkMargin(c.margin);
        restore(part, file);
        MPIDomainSimple& d = domain();

        std::set<qint64> held, heldOwn;
        for (qsizetype i = 0; i < part.nodes().size(); ++i) {
            const qint64 id = d.getNodeSBGlobalID(i);
            ASSERT_GE(id, 0);
            EXPECT_EQ(part.nodes()[i]->position(), whole.nodes()[id]->position());
            held.insert(id);
            if (d.isIn(part.nodes()[i], nullptr, nullptr) == 1) heldOwn.insert(id);
            // Own nodes come first.
            EXPECT_EQ(i < d.getOwnNodeSBCount(), d.isIn(part.nodes()[i], nullptr, nullptr) == 1) << i;
        }
        EXPECT_EQ(heldOwn, own);
        std::set<qint64> needed = own;
        needed.insert(boundaryEnds.begin(), boundaryEnds.end());
        if (c.margin == 0.0) {
            EXPECT_EQ(held, needed) << "own nodes and the outer ends of the springs across the box face";
        } else {
            EXPECT_TRUE(std::includes(held.begin(), held.end(), needed.begin(), needed.end()));
            EXPECT_GT(held.size(), needed.size()) << "and the nodes within the margin";
        }
        EXPECT_EQ(d.getLocalNodeSBCount(), static_cast<qint64>(needed.size()));
        EXPECT_TRUE(d.printNodeSBConnectivityCheck(part));

        std::set<qint64> springIds;
        for (int z = 0; z < part.getZoneCount(); ++z) {
            const std::vector<ISpring*>& springs = part.zones()[static_cast<std::size_t>(z)]->getSprings();
            for (std::size_t j = 0; j < springs.size(); ++j) {
                const auto& spring = *static_cast<const SpringSB*>(springs[j]);
                EXPECT_EQ(spring.id(), static_cast<std::int64_t>(j)) << "numbered by its place in the zone";
                const qint64 key = static_cast<qint64>((static_cast<quint64>(j) << 32) | static_cast<quint32>(z));
                const qint64 id = d.getSpringSBGlobalID(key);
                EXPECT_EQ(id, d.generateGlobalIDBasedOnPos(middleOf(part, spring)));
                EXPECT_NE(d.isIn(spring, part.nodes(), nullptr, nullptr), 0);
                springIds.insert(id);
            }
        }
        EXPECT_EQ(springIds, springsHeld);
        EXPECT_EQ(d.getRealSpringSBCount(), springTotal) << "a spring across the box face counts once";
        EXPECT_EQ(part.nextSpringId(), springsHeld.size() + 1);

        // Over all processes every node is owned once.
        long long owned = static_cast<long long>(heldOwn.size()), ownedTotal = 0;
        MPI_Allreduce(&owned, &ownedTotal, 1, MPI_LONG_LONG_INT, MPI_SUM, MPI_COMM_WORLD);
        EXPECT_EQ(ownedTotal, whole.nodes().size());
    }
}

TEST_F(SubLatticeStateMpi, DecomposedSaveWritesTheOneProcessFile) {
    switchOn(whole);
    numberInPositionOrder(whole, reference(0, size));
    // Every third spring of a zone broken: a results file keeps only those.
    std::size_t broken = 0;
    for (ZoneSB* zone : whole.zones())
        for (std::size_t j = 0; j < zone->getSprings().size(); j += 3, ++broken)
            static_cast<SpringSB*>(zone->getSprings()[j])->setBroken(true);
    ASSERT_GT(broken, 0u);
    const std::string file = save(whole);
    const std::string results = save(whole, true);
    ASSERT_LT(results.size(), file.size());

    mpitest::SlabFacade slab;
    GridSB part;
    part.setShrinkMargin(kMargin);
    restore(part, file);
    const std::string again = save(part);
    const std::string againResults = save(part, true);
    if (rank == 0) {
        ASSERT_EQ(again.size(), file.size());
        EXPECT_EQ(firstDifference(again, file), std::string::npos);
        EXPECT_EQ(firstDifference(againResults, results), std::string::npos) << "the results file keeps the cracks";
    } else {
        EXPECT_TRUE(again.empty()) << "only rank 0 writes";
    }
}

TEST_F(SubLatticeStateMpi, ZonesSwitchedOnAfterARestoreMakeTheOneProcessSprings) {
    const std::string off = save(whole);
    switchOn(whole);
    numberInPositionOrder(whole, reference(0, size));
    const std::string expected = save(whole);

    mpitest::SlabFacade slab;
    GridSB part;
    part.setShrinkMargin(kMargin);
    restore(part, off);
    for (const ZoneSB* zone : part.zones()) ASSERT_TRUE(zone->getSprings().empty());
    switchOn(part);

    // Every spring made here has one end in this process's box and the position id of its
    // midpoint; the pairs of the others are marked done all the same.
    MPIDomainSimple& d = domain();
    std::uint64_t made = 0;
    for (int z : kZonesOn) {
        const std::vector<ISpring*>& springs = part.zones()[static_cast<std::size_t>(z)]->getSprings();
        made += springs.size();
        for (std::size_t j = 0; j < springs.size(); ++j) {
            const auto& spring = *static_cast<const SpringSB*>(springs[j]);
            EXPECT_NE(d.isIn(spring, part.nodes(), nullptr, nullptr), 0);
            const qint64 key = static_cast<qint64>((static_cast<quint64>(j) << 32) | static_cast<quint32>(z));
            EXPECT_EQ(d.getSpringSBGlobalID(key), d.generateGlobalIDBasedOnPos(middleOf(part, spring)));
        }
    }
    EXPECT_EQ(part.nextSpringId(), made + 1);

    const std::string written = save(part);
    if (rank == 0) {
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_EQ(firstDifference(written, expected), std::string::npos);
    }
}

TEST_F(SubLatticeStateMpi, AFailureOnOneProcessFailsEveryProcess) {
    switchOn(whole);
    const std::string file = save(whole);
    mpitest::SlabFacade slab;
    // Process 1 holds springs of the zone across its face with process 0.
    const int failing = 1;

    // A spring without a global id on one process only.
    {
        GridSB part;
        part.setShrinkMargin(kMargin);
        restore(part, file);
        if (rank == failing) domain().clearSpringSBIds();
        try {
            save(part);
            ADD_FAILURE() << "the save went through";
        } catch (const kavoro::Exception& e) {
            const QString expected =
                rank == failing ? QStringLiteral("Invalid map local to global when saving sub-lattice springs!")
                                : QStringLiteral("failed on another process");
            EXPECT_TRUE(e.message().contains(expected)) << e.message().toStdString();
        }
    }
    // A file cut short on one process only: every process gives up with the grid cleared.
    {
        GridSB part;
        part.setShrinkMargin(kMargin);
        try {
            restore(part, rank == failing ? file.substr(0, file.size() / 2) : file);
            ADD_FAILURE() << "the restore went through";
        } catch (const kavoro::Exception& e) {
            const QString expected = rank == failing ? QStringLiteral("truncated or damaged")
                                                     : QStringLiteral("failed on another process");
            EXPECT_TRUE(e.message().contains(expected)) << e.message().toStdString();
        }
        EXPECT_EQ(part.getNodeCount(), 0);
        EXPECT_TRUE(part.connections().isEmpty());
    }
    // The processes are still in step.
    int ready = 1, all = 0;
    MPI_Allreduce(&ready, &all, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_EQ(all, size);
}

// The shrink of a restore reports its counts (rank 0 the sums, every rank its own nodes) and
// the connectivity check of every rank, which tells the rows and entries without a global id.
TEST_F(SubLatticeStateMpi, ShrinkReportsTheCountsAndTheConnectivityCheck) {
    switchOn(whole);
    const std::string file = save(whole);
    qint64 springTotal = 0;
    for (const ZoneSB* zone : whole.zones()) springTotal += static_cast<qint64>(zone->getSprings().size());
    mpitest::SlabFacade slab;
    GridSB part;
    part.setShrinkMargin(kMargin);
    QStringList restoring;
    {
        const kavoro::DebugCapture capture;
        restore(part, file);
        restoring = kavoro::DebugCapture::lines();
    }

    const QString okLine = QStringLiteral("printNodeSBConnectivityCheck()  --  ok on rank = %1 ").arg(rank);
    EXPECT_TRUE(restoring.contains(okLine));
    // Every item is followed by a blank, also one that ends in a blank.
    EXPECT_TRUE(restoring.contains(QStringLiteral("After shrink for rank:  %1  SB Nodes =  %2  << Total number of SB Nodes "
                                                  "=  %3 ")
                                       .arg(rank)
                                       .arg(part.nodes().size())
                                       .arg(whole.nodes().size())));
    if (rank == 0) {
        EXPECT_TRUE(restoring.contains(QStringLiteral(" shring check start ")));
        EXPECT_TRUE(restoring.contains(QStringLiteral(" shring check end ")));
        EXPECT_TRUE(restoring.contains(QStringLiteral("\n Number of real springs SB =  %1 ,   number of real Nodes SB "
                                                      "=  %2 . \n")
                                           .arg(springTotal)
                                           .arg(whole.nodes().size())));
    }

    // Without node ids every row and every entry of the graph is reported, each node once.
    qint64 entries = 0;
    for (const voduzavavedur::SBConnectionList& row : part.connections()) entries += row.connections.size();
    domain().replaceIds(didodave::IdKind::NodeSB, {}, {});
    const kavoro::DebugCapture capture;
    EXPECT_FALSE(domain().printNodeSBConnectivityCheck(part));
    EXPECT_EQ(kavoro::DebugCapture::lines(), QStringList{QStringLiteral("printNodeSBConnectivityCheck()  -- BAD on rank = %1 , rows = %2 , "
                                                   "colomns= %3 , badGIDs.size()= %2 ")
                                        .arg(rank)
                                        .arg(part.nodes().size())
                                        .arg(entries)});
}

}  // namespace sublatticestate_mpi_test
