// Carter leak-off under the simplified cluster logic, run from a dataset through the kernel: the
// cluster's wetted joints leak by the Carter law over each fluid step, once per fluid step
// whatever the number of mechanical steps, and the stage's volume balance loses what leaked.

#include "kerneltesting.h"

#include "driver/global.h"
#include "driver/histcontainer.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "wellbore/clust.h"
#include "wellbore/simplifiedlogic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace simplifiedleakoff_run_test {

using voduzavavedur::Clust;
using voduzavavedur::CyclePhase;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::SimplifiedStage;

// What simplifiedleakoff.xml gives the water: Carter coefficient (m/s^0.5) and spurt loss (m).
constexpr double kCarter = 1e-7;
constexpr double kSpurt = 1e-6;

bool near(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)) + 1e-30; }

// Watches the run step by step: before the mechanics of a step, the state of every joint of the
// stage's cluster and the stage's balance; after each force-displacement step, what leaked.
class LeakOffWatch final : public voduzavavedur::ICycleObserver {
public:
    explicit LeakOffWatch(Global& global) : global_(global) { global_.setCycleObserver(this); }
    ~LeakOffWatch() override { global_.setCycleObserver(nullptr); }
    LeakOffWatch(const LeakOffWatch&) = delete;
    LeakOffWatch& operator=(const LeakOffWatch&) = delete;

    void phaseDone(CyclePhase phase, unsigned int) override {
        if (phase == CyclePhase::Fluid) {
            fluidPhase();
        } else if (phase == CyclePhase::ForceDisplacement) {
            mechanicalStep();
        } else if (phase == CyclePhase::StepEnd) {
            unbalanced_ = stage().unbalVol;
            pending_ = cluster().carterIncVol;
            balanceKnown_ = true;
        }
    }

    int started = 0;     // joints that began to leak, checked against the spurt loss
    int continued = 0;   // leaking joints checked against the square-root law
    int balances = 0;    // fluid steps whose stage balance was checked
    int repeats = 0;     // mechanical steps after the first of a fluid step

private:
    struct Before {
        double start, leaked, volume, aperture, pressure;
    };

    const SimplifiedStage& stage() const { return global_.simplifiedLogic().stages.front(); }
    Clust& cluster() const { return *global_.simplifiedLogic().stages.front().clusters.front(); }

    void fluidPhase() {
        const SimplifiedStage& s = stage();
        // The step's balance took out what the clusters lost since the last one.
        if (balanceKnown_ && s.active) {
            EXPECT_TRUE(near(s.unbalVol, unbalanced_ + s.incInjFluid - pending_))
                << s.unbalVol << " against " << unbalanced_ << " + " << s.incInjFluid << " - " << pending_;
            EXPECT_EQ(cluster().carterIncVol, 0.0) << "the balance leaves the leak-off it took";
            if (pending_ > 0.0) ++balances;
        }
        time_ = global_.getSimulationTime();
        dt_ = global_.fluidNetwork()->fTimeStep();
        totalBefore_ = cluster().totalCarterLeakoff;
        before_.clear();
        for (const FJoint* j : global_.fluidNetwork()->fjoints())
            if (j->cluster == &cluster())
                before_[j] = {j->leakoffStartTime, j->leakoffVolume, j->volume, j->aperture, j->pressure};
        mechanicalSteps_ = 0;
    }

    void mechanicalStep() {
        if (++mechanicalSteps_ > 1) {
            // The fluid step's leak-off is counted once.
            ++repeats;
            EXPECT_EQ(cluster().totalCarterLeakoff, leakedAfterFirst_);
            return;
        }
        const voduzavavedur::Lattice& lattice = *global_.lattice();
        double leaked = 0.0;
        for (const auto& [j, b] : before_) {
            const double lost = j->leakoffVolume - b.leaked;
            leaked += lost;
            const auto inside = [&](std::int64_t n) { return lattice.getNodes()[static_cast<voduzavavedur::NodeArray::Position>(n)]->isInsideCluster(); };
            const bool sealed = inside(j->spring->end1()) && inside(j->spring->end2());
            if (b.start < 0.0 && (sealed || b.pressure < 0.0)) {
                EXPECT_LT(j->leakoffStartTime, 0.0) << "a joint inside the cluster or under suction never starts";
                EXPECT_EQ(lost, 0.0);
                continue;
            }
            if (!(b.aperture > 0.0) || b.pressure < 0.0) {
                EXPECT_EQ(lost, 0.0);
                continue;
            }
            const double area = b.volume / b.aperture;
            if (b.start < 0.0) {
                EXPECT_EQ(j->leakoffStartTime, time_);
                EXPECT_TRUE(near(lost, kSpurt * area * dt_)) << lost << " against the spurt " << kSpurt * area * dt_;
                ++started;
            } else {
                const double law = 2.0 * kCarter * area / std::sqrt(time_ - b.start) * dt_;
                EXPECT_TRUE(near(lost, law)) << lost << " against " << law;
                ++continued;
            }
        }
        EXPECT_TRUE(near(cluster().totalCarterLeakoff - totalBefore_, leaked));
        EXPECT_TRUE(near(cluster().carterIncVol, leaked)) << "the cluster holds the step's leak-off for the balance";
        leakedAfterFirst_ = cluster().totalCarterLeakoff;
    }

    Global& global_;
    std::map<const FJoint*, Before> before_;
    double time_ = 0.0, dt_ = 0.0, totalBefore_ = 0.0, leakedAfterFirst_ = 0.0;
    int mechanicalSteps_ = 0;
    double unbalanced_ = 0.0, pending_ = 0.0;
    bool balanceKnown_ = false;
};

TEST(SimplifiedLeakOffRun, WettedJointsLeakOnceAFluidStepAndTheStageBalanceLosesIt) {
    kerneltest::LoadedDataset data("simplifiedleakoff.xml");
    ASSERT_TRUE(data.loaded);
    voduzavavedur::Kernel& k = data.k;
    voduzavavedur::ModelData& model = data.model;
    const auto step = [&] { return k.run(&model, false, 1e-12, true, false, true, true, false, false, {}); };
    ASSERT_EQ(step(), "");
    ASSERT_NE(Global::instance, nullptr);
    Global& global = *Global::instance;
    ASSERT_EQ(global.simplifiedLogic().stages.size(), 1);
    ASSERT_EQ(global.simplifiedLogic().stages.front().clusters.size(), 1);
    {
        LeakOffWatch watch(global);
        for (int i = 0; i < 12; ++i) ASSERT_EQ(step(), "");
        EXPECT_GT(watch.started, 0) << "no joint began to leak";
        EXPECT_GT(watch.continued, 0) << "no joint went on leaking";
        EXPECT_GT(watch.balances, 0) << "no balance lost any leak-off";
        EXPECT_GT(watch.repeats, 0) << "every fluid step took one mechanical step only";
    }
    // The histories of the stage and of its cluster show the cluster's total.
    const Clust& cluster = *global.simplifiedLogic().stages.front().clusters.front();
    EXPECT_GT(cluster.totalCarterLeakoff, 0.0);
    const voduzavavedur::IHistoryContainer& records = global.getHistoryContainer();
    std::vector<double> record(static_cast<std::size_t>(records.getRecordSize()));
    ASSERT_GT(records.getRecordCount(), 0);
    records.getRecord(records.getRecordCount() - 1, record.data(), records.getRecordSize());
    EXPECT_EQ(record[1], cluster.totalCarterLeakoff);
    EXPECT_EQ(record[2], cluster.totalCarterLeakoff);
}

}  // namespace simplifiedleakoff_run_test
