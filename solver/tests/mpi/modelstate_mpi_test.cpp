// The model-state file of a model decomposed over the processes.  A block built and loaded in
// one process is saved; every process restores that file into its box and cycles on, and must
// move every node and break every spring exactly as one process does from the same file.  A
// save of the decomposed model, which rank 0 writes, is the file one process would write, and
// a damaged file, even one that only a single process sees damaged, fails on every process.

#include "../smallblock.h"

#include "driver/driverhistories.h"
#include "driver/global.h"
#include "driver/histcontainer.h"
#include "facade/aevents.h"
#include "facade/archive.h"
#include "facade/history.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"
#include "decomposedrun.h"
#include "recordingoutput.h"

#include <QtGlobal>

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace modelstate_mpi_test {

using didodave::MPIDomainSimple;
using voduzavavedur::Archive;
using voduzavavedur::Global;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;

constexpr double kSide = 4.0;

int worldRank() {
    int rank = 0;
    EXPECT_EQ(MPI_Comm_rank(MPI_COMM_WORLD, &rank), MPI_SUCCESS);
    return rank;
}

using mpitest::fromRankZero;
using mpitest::restoreModel;
using mpitest::saveModel;

// What a model holds: node positions and velocities by node number in the file, broken flags
// by spring number in the file (-1: not held here), the latency list as (spring, time) pairs,
// and the broken-spring counter.
struct State {
    std::vector<kavoro::DVect> positions;
    std::vector<kavoro::DVect> velocities;
    std::vector<bool> held;
    std::vector<int> broken;
    std::vector<std::pair<std::int64_t, double>> latency;
    int brokenCounter = 0;
    unsigned long steps = 0;
    std::vector<double> lastHistoryRecord;  // under a decomposition, merged on rank 0 only
};

State stateOf(Global& g, const MPIDomainSimple* domain, std::size_t nodeCount, std::size_t springCount) {
    State s;
    s.positions.assign(nodeCount, kavoro::DVect());
    s.velocities.assign(nodeCount, kavoro::DVect());
    s.held.assign(nodeCount, false);
    s.broken.assign(springCount, -1);
    const auto& nodes = g.lattice()->getNodes();
    for (std::int64_t i = 0; i < nodes.size(); ++i) {
        const qint64 id = domain ? domain->getNodeGlobalID(i) : i;
        const auto k = static_cast<std::size_t>(id);
        s.positions.at(k) = nodes[i]->position();
        s.velocities.at(k) = nodes[i]->velocity();
        s.held.at(k) = true;
    }
    const auto& springs = g.lattice()->getSprings();
    for (std::int64_t i = 0; i < springs.size(); ++i) {
        const qint64 id = domain ? domain->getSpringGlobalID(i) : static_cast<qint64>(springs[i]->getId());
        s.broken.at(static_cast<std::size_t>(id)) = springs[i]->broken() ? 1 : 0;
    }
    for (const voduzavavedur::LatencyEntry& e : g.lattice()->latencyList()) {
        const std::int64_t local = static_cast<std::int64_t>(e.spring->id());
        s.latency.emplace_back(domain ? domain->getSpringGlobalID(local) : local, e.time);
    }
    std::sort(s.latency.begin(), s.latency.end());
    s.latency.erase(std::unique(s.latency.begin(), s.latency.end()), s.latency.end());
    s.brokenCounter = g.lattice()->getCounter();
    s.steps = g.stepCount();
    const voduzavavedur::HistContainer& histories = g.histories().container();
    s.lastHistoryRecord.assign(static_cast<std::size_t>(histories.getRecordSize()), -1.0);
    histories.getRecord(histories.getRecordCount() - 1, s.lastHistoryRecord.data(), histories.getRecordSize());
    return s;
}

void cycleSteps(Global& g, double steps) {
    g.cycle(steps * g.values().mechanicalTimeStep, 1.0, false, true, false, false, false, false, false);
}

kavoro::DVect midpointOf(const voduzavavedur::Lattice& lattice, const voduzavavedur::SpringML& spring) {
    const auto& nodes = lattice.getNodes();
    return (nodes[spring.end1()]->position() + nodes[spring.end2()]->position()) * 0.5;
}

// Events that reach over the boxes of any layout of the processes, added in one process: slip
// events with members in opposite corners of the block, one without members at its middle and
// one outside it, their ids out of list order; a broken-spring event with members in the two
// corners of low x that a spring in a corner of high x links to.
void addEventsAcrossTheBoxes(Global& g) {
    voduzavavedur::Lattice& lattice = *g.lattice();
    kavoro::DVect lo(1e300, 1e300, 1e300), hi(-1e300, -1e300, -1e300);
    for (const voduzavavedur::Node* node : lattice.getNodes()) {
        lo = kavoro::DVect(std::min(lo.x(), node->position().x()), std::min(lo.y(), node->position().y()), 0.0);
        hi = kavoro::DVect(std::max(hi.x(), node->position().x()), std::max(hi.y(), node->position().y()), 0.0);
    }
    const kavoro::DVect centre = (lo + hi) * 0.5;
    // Corner k holds x above the middle for k & 1, y above it for k & 2: the spring farthest
    // from both middle lines, beyond the ghost layer of the processes across them.
    std::array<voduzavavedur::SpringML*, 4> corner{};
    std::array<double, 4> reach{};
    for (voduzavavedur::SpringML* spring : lattice.getSprings()) {
        const kavoro::DVect m = midpointOf(lattice, *spring);
        const double apart = std::min(std::abs(m.x() - centre.x()), std::abs(m.y() - centre.y()));
        const int k = (m.x() > centre.x() ? 1 : 0) + (m.y() > centre.y() ? 2 : 0);
        if (apart > reach[k]) {
            reach[k] = apart;
            corner[k] = spring;
        }
    }
    for (std::size_t k = 0; k < corner.size(); ++k) {
        ASSERT_NE(corner[k], nullptr);
        ASSERT_GT(reach[k], 0.35 * kSide) << "corner " << k;
    }

    auto slip = [&](voduzavavedur::SpringML* first, std::uint64_t id) {
        auto* event = new AESlipJoint(first, lattice, 0.5, 0.01, 1e10, 1e-4);
        event->setId(id);
        lattice.jointSlipEvents().append(event);
        return event;
    };
    slip(corner[0], 900)->appendSprings({corner[3]});
    slip(corner[3], 800)->appendSprings({corner[1], corner[2], corner[1]});
    for (auto [position, id] : {std::pair{centre, 850}, std::pair{lo - kavoro::DVect(10.0, 10.0, 10.0), 950}}) {
        auto* bare = new AESlipJoint;
        bare->setPosition(position);
        bare->setId(static_cast<std::uint64_t>(id));
        lattice.jointSlipEvents().append(bare);
    }
    auto* broken = new AEBrokenSpring;
    broken->appendSprings({corner[0], corner[2]});
    broken->setPosition(midpointOf(lattice, *corner[0]));
    broken->setId(700);
    broken->setEnergy(2.5);
    broken->setRemainingSteps(3);
    lattice.brokenSpringEvents().append(broken);
    corner[3]->setEvent(broken);
}

class DecomposedModelState : public mpitest::DecomposedRun {
protected:
    void SetUp() override {
        mpitest::DecomposedRun::SetUp();
        rank = worldRank();
        sampling = facade.histSamplingInterval();
        facade.setHistSamplingInterval(7);
    }
    void TearDown() override {
        facade.setHistSamplingInterval(sampling);
        mpitest::DecomposedRun::TearDown();
    }

    // Every process builds the same block in one-process mode, loads it and cycles it to the
    // edge of breaking; the file that one process writes of it, after beforeSave if given.
    std::string builtAndSaved(double latencyRadius, double steps,
                              const std::function<void(Global&)>& beforeSave = {}) {
        smallblock::describe(model, kSide, 50.0, true);
        model.springFailureLatencyRadiusMultiplier = latencyRadius;
        // Node histories on either side of the cut between the first two boxes, and the crack
        // count, which each process counts for its own share.
        using voduzavavedur::History;
        model.histories.clear();
        for (auto [type, point] : {std::pair{History::XVelocity, kavoro::DVect(-1.2, 0.4, -1.0)},
                                   std::pair{History::XDisplacement, kavoro::DVect(-2.8, -0.4, -3.0)},
                                   std::pair{History::Cracks, kavoro::DVect()}}) {
            History h;
            h.type = type;
            h.name = QStringLiteral("h%1").arg(model.histories.size());
            h.referencePoint = point;
            model.histories.push_back(h);
        }
        Global g{&out};
        const char* error = g.init(&model, false, QString(), {}, false);
        EXPECT_EQ(error, nullptr);
        if (error != nullptr) return {};
        EXPECT_EQ(g.histories().container().getRecordSize(), 4) << "the time and the three requested histories";
        mpitest::pullAlongX(g, kSide);
        cycleSteps(g, steps);
        nodeCount = static_cast<std::size_t>(g.lattice()->getNodes().size());
        springCount = static_cast<std::size_t>(g.lattice()->getSprings().size());
        if (beforeSave) beforeSave(g);
        return saveModel(g, model, true);
    }

    // The block built and cycled with acoustic emission on, saved with the events of
    // addEventsAcrossTheBoxes.
    std::string builtWithEvents(double steps) {
        model.acousticEmissionActive = true;
        return builtAndSaved(0.0, steps, addEventsAcrossTheBoxes);
    }

    void decompose() { mpitest::decomposeForRestore(facade, nx, ny, kSide); }
    const MPIDomainSimple* domain() const { return static_cast<const MPIDomainSimple*>(facade.MPIDomain()); }

    int rank = 0, sampling = 0;
    ModelData model;
    kavoro::RecordingOutput out;
    std::size_t nodeCount = 0, springCount = 0;
};

// Restored on every process and cycled on through the first breaks, with and without the
// latency rule: the same nodes, broken springs, latency list and counters as in one process.
TEST_F(DecomposedModelState, RestoredOnEveryProcessCyclesAsOneProcess) {
    for (double latency : {0.0, 5.0}) {
        SCOPED_TRACE("latency radius multiplier " + std::to_string(latency));
        const std::string file = builtAndSaved(latency, 80.0);
        ASSERT_FALSE(file.empty());

        State alone;
        {
            Global g{&out};
            restoreModel(g, model, file);
            cycleSteps(g, 40.0);
            cycleSteps(g, 40.0);
            alone = stateOf(g, nullptr, nodeCount, springCount);
        }
        const int brokenAlone = static_cast<int>(std::count(alone.broken.begin(), alone.broken.end(), 1));
        ASSERT_GE(brokenAlone, 5) << "the pull must break springs after the restore";
        if (latency > 0.0) {
            EXPECT_FALSE(alone.latency.empty());
        }

        decompose();
        State split;
        {
            Global g{&out};
            restoreModel(g, model, file);
            EXPECT_LT(static_cast<std::size_t>(g.lattice()->getNodes().size()), nodeCount)
                << "each process keeps its share";
            cycleSteps(g, 40.0);
            cycleSteps(g, 40.0);
            split = stateOf(g, domain(), nodeCount, springCount);
        }
        EXPECT_EQ(split.steps, alone.steps);
        // Rank 0 merges the samples: the node values from the processes that hold the nodes,
        // the crack count summed over the processes' shares.
        if (rank == 0) {
            EXPECT_EQ(split.lastHistoryRecord, alone.lastHistoryRecord);
        }

        int moved = 0, differ = 0;
        for (std::size_t i = 0; i < nodeCount; ++i) {
            if (!split.held[i]) continue;
            if (!(split.positions[i] == alone.positions[i])) ++moved;
            if (!(split.velocities[i] == alone.velocities[i])) ++differ;
        }
        EXPECT_EQ(moved, 0);
        EXPECT_EQ(differ, 0);

        int wrong = 0;
        std::vector<int> mine(springCount), anywhere(springCount);
        for (std::size_t i = 0; i < springCount; ++i) {
            if (split.broken[i] >= 0 && split.broken[i] != alone.broken[i]) ++wrong;
            mine[i] = split.broken[i] >= 0 ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0);
        ASSERT_EQ(MPI_Allreduce(mine.data(), anywhere.data(), int(springCount), MPI_INT, MPI_MAX, MPI_COMM_WORLD),
                  MPI_SUCCESS);
        EXPECT_EQ(std::count(anywhere.begin(), anywhere.end(), 0), 0) << "every spring is held by some process";

        // The counter is kept per process for its own share; the shares add up.
        int counterSum = 0;
        ASSERT_EQ(MPI_Allreduce(&split.brokenCounter, &counterSum, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
        EXPECT_EQ(counterSum, alone.brokenCounter);

        // Every latency entry a process holds is one of the single process's.
        for (const auto& entry : split.latency)
            EXPECT_TRUE(std::binary_search(alone.latency.begin(), alone.latency.end(), entry))
                << "spring " << entry.first << " at " << entry.second;
        facade.deleteMpi();
    }
}

// A decomposed model saved right after its restore writes the very file it came from, and one
// saved after cycling on writes the file that one process writes after the same steps.
TEST_F(DecomposedModelState, DecomposedSaveIsTheOneProcessFile) {
    const std::string file = builtAndSaved(0.0, 90.0);
    ASSERT_FALSE(file.empty());
    std::string aloneAfter;
    {
        Global g{&out};
        restoreModel(g, model, file);
        cycleSteps(g, 60.0);
        aloneAfter = saveModel(g, model, true);
    }

    decompose();
    std::string again, after;
    {
        Global g{&out};
        restoreModel(g, model, file);
        again = saveModel(g, model, rank == 0);
        cycleSteps(g, 60.0);
        after = saveModel(g, model, rank == 0);
        EXPECT_GT(g.lattice()->getNodes().size(), 0);
    }
    if (rank == 0) {
        EXPECT_TRUE(again == file) << "sizes " << again.size() << " and " << file.size();
        EXPECT_TRUE(after == aloneAfter) << "sizes " << after.size() << " and " << aloneAfter.size();
    } else {
        EXPECT_TRUE(again.empty()) << "only rank 0 writes";
        EXPECT_TRUE(after.empty()) << "only rank 0 writes";
    }
}

// With the latency rule on, the list travels in global id order; one process that restores the
// decomposed save holds the single process's list and state.
TEST_F(DecomposedModelState, OneProcessRestoresTheDecomposedSave) {
    const std::string file = builtAndSaved(5.0, 90.0);
    ASSERT_FALSE(file.empty());
    State alone;
    {
        Global g{&out};
        restoreModel(g, model, file);
        cycleSteps(g, 60.0);
        alone = stateOf(g, nullptr, nodeCount, springCount);
    }
    ASSERT_FALSE(alone.latency.empty());

    decompose();
    std::string written;
    {
        Global g{&out};
        restoreModel(g, model, file);
        cycleSteps(g, 60.0);
        written = saveModel(g, model, rank == 0);
    }
    facade.deleteMpi();
    const std::string shared = fromRankZero(written);

    Global g{&out};
    restoreModel(g, model, shared);
    const State back = stateOf(g, nullptr, nodeCount, springCount);
    EXPECT_TRUE(back.positions == alone.positions);
    EXPECT_TRUE(back.velocities == alone.velocities);
    EXPECT_TRUE(back.broken == alone.broken);
    EXPECT_EQ(back.latency, alone.latency);
    EXPECT_EQ(back.brokenCounter, alone.brokenCounter);
}

// The acoustic-emission events of a decomposed model: each process keeps those its springs
// need and those without members in its box, and a save writes every event once, in the order one process keeps
// them, with its members as the springs' places in the file.  Right after the restore the save
// is the file itself; cycled on (without recording new events), it is the file one process
// writes after the same steps.
TEST_F(DecomposedModelState, AcousticEmissionEventsSaveAsInOneProcess) {
    model.acousticEmissionActive = true;
    std::size_t brokenEvents = 0, slipEvents = 0;
    const std::string file = builtAndSaved(0.0, 110.0, [&](Global& g) {
        ASSERT_GT(g.lattice()->brokenSpringEvents().size(), 0) << "the pull must break springs";
        addEventsAcrossTheBoxes(g);
        brokenEvents = static_cast<std::size_t>(g.lattice()->brokenSpringEvents().size());
        slipEvents = static_cast<std::size_t>(g.lattice()->jointSlipEvents().size());
    });
    ASSERT_FALSE(file.empty());
    ASSERT_FALSE(HasFailure());
    std::string aloneAfter;
    {
        Global g{&out};
        restoreModel(g, model, file);
        g.setMicroseismicityActive(false);
        cycleSteps(g, 60.0);
        aloneAfter = saveModel(g, model, true);
    }

    decompose();
    std::string again, after;
    {
        Global g{&out};
        restoreModel(g, model, file);
        voduzavavedur::Lattice& lattice = *g.lattice();
        // Every event is kept somewhere; a process keeps only its share.
        for (auto [events, total] : {std::pair{&lattice.brokenSpringEvents(), brokenEvents},
                                     std::pair{&lattice.jointSlipEvents(), slipEvents}}) {
            std::vector<int> kept(total, 0), anywhere(total, 0);
            int misplaced = 0;
            for (const AE* event : *events) {
                const auto place = static_cast<std::size_t>(event->restoredPlace());
                if (event->restoredPlace() < 0 || place >= total)
                    ++misplaced;
                else
                    kept[place] = 1;
            }
            EXPECT_EQ(misplaced, 0) << "a kept event knows its place in the file";
            ASSERT_EQ(MPI_Allreduce(kept.data(), anywhere.data(), static_cast<int>(total), MPI_INT, MPI_MAX,
                                    MPI_COMM_WORLD),
                      MPI_SUCCESS);
            EXPECT_EQ(std::count(anywhere.begin(), anywhere.end(), 0), 0) << "every event is kept by some process";
        }
        int keptAll = lattice.jointSlipEvents().size() == static_cast<qsizetype>(slipEvents) ? 1 : 0;
        int everyoneKeptAll = 0;
        ASSERT_EQ(MPI_Allreduce(&keptAll, &everyoneKeptAll, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD), MPI_SUCCESS);
        EXPECT_EQ(everyoneKeptAll, 0) << "some process keeps fewer than all events";
        // Every link of a spring held here finds its event here.
        int unlinked = 0;
        for (const voduzavavedur::SpringML* spring : lattice.getSprings())
            if (spring->eventId() != 0 && spring->event() == nullptr) ++unlinked;
        EXPECT_EQ(unlinked, 0);
        // New events take ids after every restored one, also those kept by other processes.
        EXPECT_GT(voduzavavedur::latticecounters::brokenSpringEventIds().load(), 950);

        again = saveModel(g, model, rank == 0);
        g.setMicroseismicityActive(false);
        cycleSteps(g, 60.0);
        after = saveModel(g, model, rank == 0);
    }
    if (rank == 0) {
        EXPECT_TRUE(again == file) << "sizes " << again.size() << " and " << file.size();
        EXPECT_TRUE(after == aloneAfter) << "sizes " << after.size() << " and " << aloneAfter.size();
    } else {
        EXPECT_TRUE(again.empty()) << "only rank 0 writes";
    }

    // The decomposed save restores over the processes again and saves the same bytes.
    const std::string shared = fromRankZero(again);
    Global g{&out};
    restoreModel(g, model, shared);
    const std::string twice = saveModel(g, model, rank == 0);
    if (rank == 0) {
        EXPECT_TRUE(twice == file) << "sizes " << twice.size() << " and " << file.size();
    }
}

// An event that the processes on both sides of a box face make for the same spring is saved
// once, after the restored events, as one process appends it.
TEST_F(DecomposedModelState, EventAtABoxFaceIsSavedOnce) {
    const std::string file = builtWithEvents(110.0);
    ASSERT_FALSE(file.empty());
    ASSERT_FALSE(HasFailure());
    constexpr std::uint64_t kFirstNewId = 100000;
    auto addEvent = [](voduzavavedur::Lattice& lattice, voduzavavedur::SpringML& spring, std::uint64_t id) {
        auto* event = new AEBrokenSpring;
        event->appendSprings({&spring});
        event->setPosition(midpointOf(lattice, spring));
        event->setId(id);
        event->setEnergy(1.0);
        lattice.brokenSpringEvents().append(event);
    };

    decompose();
    std::string split;
    std::vector<long long> faceSprings;
    {
        Global g{&out};
        restoreModel(g, model, file);
        voduzavavedur::Lattice& lattice = *g.lattice();
        std::vector<long long> mine;
        for (std::int64_t i = 0; i < lattice.getSprings().size(); ++i) {
            voduzavavedur::SpringML& spring = *lattice.getSprings()[i];
            if (domain()->isIn(spring, lattice.getNodes(), nullptr, nullptr) != 2) continue;
            const qint64 gid = domain()->getSpringGlobalID(i);
            mine.push_back(gid);
            addEvent(lattice, spring, kFirstNewId + static_cast<std::uint64_t>(gid));
        }
        split = saveModel(g, model, rank == 0);
        // Every process's face springs, for the single process to add the same events.
        int count = static_cast<int>(mine.size());
        std::vector<int> counts(static_cast<std::size_t>(size)), offsets(static_cast<std::size_t>(size), 0);
        ASSERT_EQ(MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD), MPI_SUCCESS);
        for (int r = 1; r < size; ++r) offsets[r] = offsets[r - 1] + counts[r - 1];
        faceSprings.resize(static_cast<std::size_t>(offsets.back() + counts.back()));
        ASSERT_EQ(MPI_Allgatherv(mine.data(), count, MPI_LONG_LONG, faceSprings.data(), counts.data(), offsets.data(),
                                 MPI_LONG_LONG, MPI_COMM_WORLD),
                  MPI_SUCCESS);
    }
    facade.deleteMpi();

    const std::set<long long> once(faceSprings.begin(), faceSprings.end());
    ASSERT_GT(once.size(), 0u);
    EXPECT_LT(once.size(), faceSprings.size()) << "face springs are held on both sides";
    Global g{&out};
    restoreModel(g, model, file);
    for (long long gid : once)
        addEvent(*g.lattice(), *g.lattice()->getSprings()[gid], kFirstNewId + static_cast<std::uint64_t>(gid));
    const std::string alone = saveModel(g, model, true);
    if (rank == 0) {
        EXPECT_TRUE(split == alone) << "sizes " << split.size() << " and " << alone.size();
    }
}

// Events that different processes make after a decomposed restore never share an id, nor
// take the id of a restored event, whichever process holds it.
TEST_F(DecomposedModelState, EventsMadeOnEveryProcessHaveTheirOwnIds) {
    const std::string file = builtWithEvents(10.0);
    ASSERT_FALSE(file.empty());
    ASSERT_FALSE(HasFailure());
    constexpr int kEach = 2;

    decompose();
    std::string written;
    {
        Global g{&out};
        restoreModel(g, model, file);
        voduzavavedur::Lattice& lattice = *g.lattice();
        int made = 0;
        for (voduzavavedur::SpringML* spring : lattice.getSprings()) {
            if (made == kEach) break;
            if (domain()->isIn(*spring, lattice.getNodes(), nullptr, nullptr) != 1) continue;
            lattice.addBrokenSpringEvent(*spring, g.getResolution());
            ++made;
        }
        EXPECT_EQ(made, kEach);
        written = saveModel(g, model, rank == 0);
    }
    facade.deleteMpi();
    const std::string shared = fromRankZero(written);

    Global g{&out};
    restoreModel(g, model, shared);
    std::set<std::uint64_t> ids;
    std::uint64_t restored = 0;
    for (const QList<AE*>* events : {&g.lattice()->brokenSpringEvents(), &g.lattice()->jointSlipEvents()}) {
        for (const AE* event : *events) {
            EXPECT_TRUE(ids.insert(event->id()).second) << "id " << event->id() << " twice";
            if (event->id() <= 950) ++restored;
        }
    }
    EXPECT_EQ(ids.size(), restored + static_cast<std::size_t>(kEach * size));
}

// A file cut short anywhere fails on every process, also when only one process reads it cut
// short; no process is left waiting.
TEST_F(DecomposedModelState, DamagedFileFailsOnEveryProcess) {
    const std::string file = builtAndSaved(0.0, 10.0);
    ASSERT_FALSE(file.empty());
    decompose();
    // Cuts in the driver's values, the node section, the spring section and near the end.
    const std::size_t nodesStart = file.size() / 10;
    for (std::size_t cut : {std::size_t(40), nodesStart, file.size() / 2, file.size() - 20}) {
        for (int damaged : {-1, size - 1}) {
            SCOPED_TRACE("cut at " + std::to_string(cut) + " bytes on " +
                         (damaged < 0 ? std::string("every process") : "rank " + std::to_string(damaged)));
            const std::string bytes = damaged < 0 || damaged == rank ? file.substr(0, cut) : file;
            Global g{&out};
            EXPECT_THROW(restoreModel(g, model, bytes), kavoro::Exception);
        }
    }
    // Every process still reads a good file afterwards: none was left behind in an exchange.
    Global g{&out};
    EXPECT_NO_THROW(restoreModel(g, model, file));

    // A save that rank 0 cannot write fails on every process, and the next one succeeds.
    {
        std::stringstream broken(std::ios::in | std::ios::out | std::ios::binary);
        if (rank == 0) broken.setstate(std::ios::badbit);
        Archive ar(broken, true, rank == 0);
        EXPECT_THROW(g.archive(&model, ar), kavoro::Exception);
    }
    EXPECT_EQ(saveModel(g, model, rank == 0).empty(), rank != 0);
}

}  // namespace modelstate_mpi_test
