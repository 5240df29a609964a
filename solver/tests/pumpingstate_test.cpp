// A pumping run saved in the middle of its schedule: the original goes on, a model restored
// from the file goes on for the same span, and both end in exactly the same state, wellbore
// included.  A restored model saves to the bytes it came from.

#include "pumpingmodel.h"

#include "driver/driverhistories.h"
#include "driver/histories.h"
#include "driver/global.h"
#include "facade/archive.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pumpingstate_test {

using voduzavavedur::Archive;
using voduzavavedur::CyclePhase;
using voduzavavedur::FJoint;
using voduzavavedur::FluidBHNode;
using voduzavavedur::Global;

// The first byte at which two files differ; std::string::npos for equal files.
std::size_t firstDifference(const std::string& a, const std::string& b) {
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end() && ib == b.end()) return std::string::npos;
    return static_cast<std::size_t>(ia - a.begin());
}

// Adds up what the borehole heads pump, fluid step by fluid step.
class PumpedVolume : public voduzavavedur::ICycleObserver {
public:
    explicit PumpedVolume(const Global& g) : g_(g) {}
    void phaseDone(CyclePhase phase, unsigned int) override {
        if (phase != CyclePhase::Fluid) return;
        for (const auto* borehole : g_.getFBoreholeContainer()->boreholes())
            volume += borehole->head()->inflow * g_.values().timeStep;
    }
    double volume = 0.0;  // m3

private:
    const Global& g_;
};

// What must agree between the original and the restored model after the same span.
struct Snapshot {
    double time = 0.0;
    unsigned long steps = 0;
    std::vector<kavoro::DVect> positions;
    std::vector<std::uint64_t> brokenSprings;
    std::map<std::int64_t, std::pair<double, double>> joints;  // id -> (pressure, aperture)
    std::vector<double> wellbore;   // per node: inflow, outflow, pressure
    std::vector<double> clusters;   // per cluster: volume, volume change, pressure, active
    std::vector<double> lastHistoryRecord;
    double pumped = 0.0;
};

Snapshot snapshot(Global& g, double pumped) {
    Snapshot s;
    s.time = g.simulationTime();
    s.steps = g.stepCount();
    for (const auto* node : g.lattice()->getNodes()) s.positions.push_back(node->position());
    for (const voduzavavedur::SpringML* spring : g.lattice()->getSprings())
        if (spring->broken()) s.brokenSprings.push_back(spring->getId());
    std::sort(s.brokenSprings.begin(), s.brokenSprings.end());
    for (const FJoint* j : g.fluidNetwork()->fjoints()) s.joints[j->id] = {j->pressure, j->aperture};
    for (const auto* borehole : g.getFBoreholeContainer()->boreholes())
        for (const FluidBHNode* n = borehole->head(); n != nullptr; n = n->next)
            s.wellbore.insert(s.wellbore.end(), {n->inflow, n->outflow, n->pressure});
    for (const auto& c : g.lattice()->ownedClusters())
        s.clusters.insert(s.clusters.end(), {c->volume, c->volumeChange, c->pressure, c->isActive() ? 1.0 : 0.0});
    const voduzavavedur::HistContainer& histories = g.histories().container();
    s.lastHistoryRecord.assign(static_cast<std::size_t>(histories.getRecordSize()), -1.0);
    histories.getRecord(histories.getRecordCount() - 1, s.lastHistoryRecord.data(), histories.getRecordSize());
    s.pumped = pumped;
    return s;
}

class PumpingState : public pumpingmodel::PumpingModel {
protected:
    std::string save(Global& target) {
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(stream, true);
        target.archive(&model, ar);
        return stream.str();
    }
    void restore(Global& target, const std::string& bytes) {
        std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(stream, false);
        target.archive(&model, ar);
    }
    // Runs target for steps mechanical steps as the process's current model, counting what it
    // pumps.
    Snapshot run(Global& target, double steps) {
        Global::instance = &target;
        PumpedVolume pumped(target);
        target.setCycleObserver(&pumped);
        cycle(steps, true, &target);
        target.setCycleObserver(nullptr);
        return snapshot(target, pumped.volume);
    }
};

TEST_F(PumpingState, RestoredPumpingRunContinuesExactlyAsTheOriginal) {
    scheduleRun();
    ASSERT_FALSE(HasFailure());
    // Fifteen steps: five into the two-cluster stage, whose split relaxes step by step.
    facadetest::facade().setHistSamplingInterval(1);
    cycle(15.0, true);
    const std::string bytes = save(g);
    EXPECT_EQ(firstDifference(save(g), bytes), std::string::npos) << "saving changes nothing in the model";

    const Snapshot original = run(g, 15.0);
    ASSERT_GT(original.pumped, 0.0);
    ASSERT_FALSE(original.joints.empty());
    ASSERT_GT(original.wellbore.at(0), 0.0) << "the schedule still pumps at the end";
    ASSERT_EQ(original.lastHistoryRecord.size(), 4u);
    ASSERT_GT(original.lastHistoryRecord[1], 0.0) << "the second cluster's pressure";

    built.reset();
    Global restored(&out);
    restore(restored, bytes);
    ASSERT_NE(restored.getFBoreholeContainer(), nullptr);
    EXPECT_TRUE(restored.getFBoreholeContainer()->fullFlow);
    EXPECT_EQ(firstDifference(save(restored), bytes), std::string::npos)
        << "a restored model saves to the bytes it came from";
    // The fluid step limit is a run setting, not part of the model's state.
    restored.setFluidMaxTimestep(dtm);
    const Snapshot again = run(restored, 15.0);

    EXPECT_EQ(again.time, original.time);
    EXPECT_EQ(again.steps, original.steps);
    EXPECT_EQ(again.brokenSprings, original.brokenSprings);
    EXPECT_EQ(again.positions, original.positions) << "node positions";
    EXPECT_EQ(again.joints, original.joints) << "joint pressures and apertures";
    EXPECT_EQ(again.wellbore, original.wellbore) << "wellbore node rates and pressures";
    EXPECT_EQ(again.clusters, original.clusters) << "cluster volumes, pressures and states";
    EXPECT_EQ(again.lastHistoryRecord, original.lastHistoryRecord) << "the cluster histories follow the clusters";
    EXPECT_EQ(again.pumped, original.pumped);
}

// A restore into a description read afresh (its cluster records carry no lattice cluster yet)
// gives each record the id of the lattice cluster built from it, as the build gave the
// original's.
TEST_F(PumpingState, RestoreLinksTheDescriptionsClustersToTheRestoredClusters) {
    scheduleRun();
    ASSERT_FALSE(HasFailure());
    cycle(5.0, true);
    const std::string bytes = save(g);
    std::vector<int> builtIds;
    for (const voduzavavedur::Cluster& record : model.boreholes[0].segments[0].clusters)
        builtIds.push_back(record.reservedInt);
    ASSERT_EQ(builtIds, (std::vector<int>{1, 2, 3})) << "the build links the records to clusters 1 to 3";

    built.reset();
    voduzavavedur::ModelData fresh;
    pumpingmodel::describe(fresh);
    adjust(fresh);
    fresh.histories = model.histories;
    fresh.boreholes[0].injectionRates = rows;
    for (const voduzavavedur::Cluster& record : fresh.boreholes[0].segments[0].clusters)
        ASSERT_EQ(record.reservedInt, 0);
    Global restored(&out);
    std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
    Archive ar(stream, false);
    restored.archive(&fresh, ar);
    const auto& owned = restored.lattice()->ownedClusters();
    ASSERT_EQ(owned.size(), 3u);
    for (const auto& cluster : owned) {
        SCOPED_TRACE(cluster->getPrintableIndex().toStdString());
        ASSERT_EQ(cluster->boreholeIndex(), 0);
        ASSERT_EQ(cluster->segmentIndex(), 0);
        const auto& record = fresh.boreholes[0].segments[0].clusters.at(static_cast<std::size_t>(cluster->clusterIndex()));
        EXPECT_EQ(record.reservedInt, cluster->id());
        EXPECT_EQ(record.reservedInt, builtIds.at(static_cast<std::size_t>(cluster->clusterIndex())));
    }
}

// ---- Saved bytes do not depend on where the allocator put things ----

// The pumping model with a fracture-area history, so that the area tallies of all three
// clusters are saved, built and saved by a child process of this test program: the test below
// starts the child with FRAXO_SAVE_STATE_TO naming the file for the state and, beside it,
// "<file>.order" for the clusters' order by address.  With FRAXO_SAVE_STATE_SHUFFLED set the
// child first hands the allocator blocks of a cluster's size at rising addresses, which it
// gives out again last in first out: the clusters built next lie at falling addresses.
class SavedStateChild : public PumpingState {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("FRAXO_SAVE_STATE_TO")) GTEST_SKIP() << "started by SavedState only";
        if (!qEnvironmentVariableIsEmpty("FRAXO_SAVE_STATE_SHUFFLED")) {
            std::vector<void*> blocks;
            for (int i = 0; i < 7; ++i) {
                blocks.push_back(::operator new(sizeof(voduzavavedur::Clust)));
                guards_.push_back(std::make_unique<char[]>(64));  // keeps the blocks apart
            }
            std::sort(blocks.begin(), blocks.end());
            for (void* block : blocks) ::operator delete(block);
        }
        PumpingState::SetUp();
    }
    void adjust(voduzavavedur::ModelData& m) override {
        voduzavavedur::History area;
        area.type = voduzavavedur::History::FractureArea;
        area.name = QStringLiteral("first cluster");
        area.clusterIndex = QStringLiteral("1-1-1");
        m.histories.push_back(area);
    }

private:
    std::vector<std::unique_ptr<char[]>> guards_;
};

TEST_F(SavedStateChild, SavesTheBuiltModelToTheNamedFile) {
    const QString target = qEnvironmentVariable("FRAXO_SAVE_STATE_TO");
    const std::string bytes = save(g);
    QFile state(target);
    ASSERT_TRUE(state.open(QIODevice::WriteOnly));
    ASSERT_EQ(state.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
    std::vector<std::pair<const voduzavavedur::Clust*, int>> byAddress;
    const auto& owned = g.lattice()->ownedClusters();
    for (std::size_t i = 0; i < owned.size(); ++i) byAddress.emplace_back(owned[i].get(), static_cast<int>(i));
    std::sort(byAddress.begin(), byAddress.end());
    QFile order(target + ".order");
    ASSERT_TRUE(order.open(QIODevice::WriteOnly));
    for (const auto& entry : byAddress) order.write(QByteArray::number(entry.second) + ' ');
}

// One model built and saved in two processes whose allocators lay the clusters out in
// different address orders saves to the same bytes.
TEST(SavedState, IsTheSameFromTwoProcessesWhoseHeapsDiffer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray states[2], orders[2];
    for (int shuffled = 0; shuffled < 2; ++shuffled) {
        const QString file = dir.filePath(QStringLiteral("state%1.sav").arg(shuffled));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FRAXO_SAVE_STATE_TO"), file);
        if (shuffled) environment.insert(QStringLiteral("FRAXO_SAVE_STATE_SHUFFLED"), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SavedStateChild.SavesTheBuiltModelToTheNamedFile")});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        QFile state(file), order(file + ".order");
        ASSERT_TRUE(state.open(QIODevice::ReadOnly) && order.open(QIODevice::ReadOnly));
        states[shuffled] = state.readAll();
        orders[shuffled] = order.readAll();
    }
    ASSERT_NE(orders[0], orders[1]) << "the two processes laid the clusters out alike: the test shows nothing";
    ASSERT_GT(states[0].size(), 0);
    ASSERT_EQ(states[0].size(), states[1].size());
    const auto differ = std::mismatch(states[0].begin(), states[0].end(), states[1].begin());
    EXPECT_EQ(differ.first, states[0].end()) << "the states differ first at byte " << (differ.first - states[0].begin());
}

}  // namespace pumpingstate_test
