// New cracks in a cluster under the simplified cluster logic, run from a dataset through the
// kernel: a crack breaks with the pore pressure its spring held, and the pressure the logic
// writes into its fluid joint ramps from there to the cluster's, over fifty fluid steps.

#include "kerneltesting.h"

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "wellbore/clust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace simplifiedcrack_run_test {

using voduzavavedur::Clust;
using voduzavavedur::CyclePhase;
using voduzavavedur::FJoint;
using voduzavavedur::Global;
using voduzavavedur::SpringML;

// What simplifiedcrack.xml gives the rock's pores: 0.05 MPa.
constexpr double kPorePressure = 5e4;

// Watches the cracks that break in a step: the pore pressure each breaks with, and the pressure
// the simplified logic has given its fluid joint when the step's mechanics are done.
class CrackWatch final : public voduzavavedur::ICycleObserver {
public:
    CrackWatch(Global& global, bool followsUpstream) : global_(global), followsUpstream_(followsUpstream) {
        global_.setCycleObserver(this);
        for (const SpringML* s : global_.lattice()->getSprings())
            if (s != nullptr && s->broken()) before_.insert({s, 0.0});
    }
    ~CrackWatch() override { global_.setCycleObserver(nullptr); }
    CrackWatch(const CrackWatch&) = delete;
    CrackWatch& operator=(const CrackWatch&) = delete;

    void phaseDone(CyclePhase phase, unsigned int) override {
        if (phase == CyclePhase::ForceDisplacement) {
            // The cracks of this mechanical step, with the pressure their springs broke with.
            for (const SpringML* s : global_.lattice()->getSprings())
                if (s != nullptr && s->broken() && before_.find(s) == before_.end()) {
                    before_.insert({s, s->porePressure()});
                    fresh_.insert({s, s->porePressure()});
                }
        } else if (phase == CyclePhase::TimeAdvance) {
            for (const auto& [s, pressure] : fresh_) {
                const FJoint* j = s->fjoint();
                if (j == nullptr || j->cluster == nullptr || !j->cluster->isActive()) continue;
                const auto* cluster = static_cast<const Clust*>(j->cluster);
                if (j->pathCluster == cluster || !(j->aperture > 0.0)) continue;
                // Along the pressure gradient a joint follows its upstream joint; one without
                // an upstream joint takes no pressure.
                if (followsUpstream_ && j->upstream == nullptr) continue;
                ++checked;
                if (pressure != 0.0) ++withPore;
                // Written in the step the crack broke in: the ramp has not begun.
                EXPECT_EQ(j->pressure, pressure) << "a new crack in the cluster lost the pressure it broke with";
            }
            fresh_.clear();
        }
    }

    int checked = 0;   // new cracks of an active cluster whose written pressure was checked
    int withPore = 0;  // those that broke with a pore pressure

private:
    Global& global_;
    const bool followsUpstream_;
    std::map<const SpringML*, double> before_;
    std::map<const SpringML*, double> fresh_;
};

TEST(SimplifiedCrackRun, NewCracksInTheClusterStartFromThePressureTheyBrokeWith) {
    for (const bool gradient : {false, true}) {
        SCOPED_TRACE(gradient ? "pressure gradient from the cluster" : "cluster pressure drop");
        kerneltest::LoadedDataset data("simplifiedcrack.xml");
        ASSERT_TRUE(data.loaded);
        voduzavavedur::Kernel& k = data.k;
        voduzavavedur::ModelData& model = data.model;
        const auto run = [&](double span) {
            return k.run(&model, false, span, true, false, true, true, gradient, false, {});
        };
        ASSERT_EQ(run(1e-12), "");
        ASSERT_NE(Global::instance, nullptr);
        {
            CrackWatch watch(*Global::instance, gradient);
            for (int i = 0; i < 8; ++i) ASSERT_EQ(run(5e-4), "");
            EXPECT_GT(watch.checked, 0) << "no crack broke in the cluster";
            EXPECT_GT(watch.withPore, 0) << "no crack broke with a pore pressure";
        }
    }
}

}  // namespace simplifiedcrack_run_test
