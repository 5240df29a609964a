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

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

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

} // namespace
