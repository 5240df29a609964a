// The flow into a perforation cluster as its history and the post-processing files report it,
// run from a dataset through the kernel: the wellbore's delivery while the wellbore's full flow
// feeds the cluster, and the flow out through the cluster's boundary once the full flow is
// switched off between phases or the simplified logic runs the stage.

#include "kerneltesting.h"

#include "driver/global.h"
#include "driver/histcontainer.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"
#include "studies/postprocess.h"
#include "studies/resetlattice.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace clusterflow_run_test {

using voduzavavedur::Clust;
using voduzavavedur::Global;

constexpr double kRate = 0.001;  // m3/s, the stage's pumped rate

class ClusterFlowRun : public ::testing::Test {
protected:
    void SetUp() override {
        k.setOutput(&out);
        k.logActive(false);
        voduzavavedur::BatchSimulation batch;
        const auto report = k.loadXmlFile(kerneltest::fixture("clusterflow.xml"), &model, batch, nullptr, false);
        ASSERT_FALSE(report.failed()) << report.errors.join("\n").toStdString();
    }
    void TearDown() override {
        k.resetModel();
        k.setOutput(nullptr);
    }
    void run(int steps, bool simplified) {
        for (int i = 0; i < steps; ++i)
            ASSERT_EQ(k.run(&model, false, 1e-12, true, false, true, simplified, false, false, {}), "");
    }
    Global& global() { return *Global::instance; }
    const Clust& cluster() { return *global().lattice()->ownedClusters().front(); }
    // The flow history's last record.
    double lastFlowRecord() {
        const voduzavavedur::IHistoryContainer& records = global().getHistoryContainer();
        std::vector<double> record(static_cast<std::size_t>(records.getRecordSize()));
        EXPECT_GT(records.getRecordCount(), 0);
        records.getRecord(records.getRecordCount() - 1, record.data(), records.getRecordSize());
        return record[1];
    }
    // The flow (m3/s) leaving the cluster through the pipes that join one of its inside joints
    // to a joint outside it.
    double flowOutOfCluster() {
        const std::vector<voduzavavedur::IFJoint*>& list = cluster().getFJointsInside();
        const QSet<const voduzavavedur::FJoint*> inside = [&] {
            QSet<const voduzavavedur::FJoint*> set;
            for (const voduzavavedur::IFJoint* j : list) set.insert(static_cast<const voduzavavedur::FJoint*>(j));
            return set;
        }();
        double out = 0.0;
        for (const voduzavavedur::Pipe* p : global().fluidNetwork()->pipes()) {
            const bool in1 = inside.contains(p->joint1), in2 = inside.contains(p->joint2);
            if (in1 == in2) continue;
            // Positive from the second end into the first.
            out += in2 ? p->flowRate : -p->flowRate;
        }
        return out;
    }
    // Switches the wellbore's full flow as a batch step between phases does.
    void toggleFullFlow() {
        voduzavavedur::ResetLattice changes;
        changes.activateFluidFlowLogic = true;
        QTemporaryDir dir;
        voduzavavedur::BatchSimulation batch;
        voduzavavedur::ParametricStudyData study(&batch);
        ASSERT_TRUE(k.resetLattice(false, changes, dir.path(), batch, study));
    }

    voduzavavedur::Kernel& k = kerneltest::kernel();
    kavoro::RecordingOutput out;
    voduzavavedur::ModelData model;
};

TEST_F(ClusterFlowRun, FlowHistoryIsTheWellboreDeliveryThenTheFlowOutThroughTheClusterBoundary) {
    run(4, false);
    ASSERT_NE(Global::instance, nullptr);
    ASSERT_TRUE(global().isFullFlowLogicActive());
    const voduzavavedur::FluidBHNode* node = global().getFBoreholeContainer()->boreholes()[0]->head()->next;
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->cluster, &cluster());
    // The wellbore delivers the pumped rate into its only cluster.
    EXPECT_NEAR(node->outflow, kRate, 1e-9);
    EXPECT_EQ(lastFlowRecord(), node->outflow);

    // Without the wellbore's full flow the cluster injects into its joints itself, and what
    // enters the rock is what leaves the cluster through its boundary.
    toggleFullFlow();
    ASSERT_FALSE(global().isFullFlowLogicActive());
    const double delivered = node->outflow;
    std::vector<double> flows;
    for (int i = 0; i < 4; ++i) {
        run(1, false);
        const double record = lastFlowRecord();
        EXPECT_DOUBLE_EQ(record, flowOutOfCluster());
        flows.push_back(record);
    }
    EXPECT_EQ(node->outflow, delivered) << "the wellbore delivers nothing more";
    EXPECT_NE(flows.back(), delivered) << "the history keeps the wellbore's last delivery";
    EXPECT_GT(*std::max_element(flows.begin(), flows.end()), 0.0) << "no fluid left the cluster";
    EXPECT_NE(flows.front(), flows.back()) << "the history stays frozen";

    // The post-processing's cluster injection-rate file holds the same history (six digits).
    QTemporaryDir dir;
    voduzavavedur::PostProcess process;
    process.setOutputInjectionRate(true);
    k.runPostProcessing(process, dir.path(), QStringLiteral("flow.xml"));
    const QDir results(dir.filePath(QStringLiteral("post_process")));
    const QStringList injection = results.entryList({QStringLiteral("*_inj.csv")}, QDir::Files);
    ASSERT_EQ(injection.size(), 1) << results.entryList().join(' ').toStdString();
    QStringList rows = kerneltest::linesOf(results.filePath(injection.front()));
    while (!rows.isEmpty() && rows.back().isEmpty()) rows.removeLast();
    ASSERT_GE(rows.size(), 5);
    std::vector<double> listed;
    for (int i = 1; i < rows.size(); ++i) listed.push_back(rows[i].split(',').value(1).trimmed().toDouble());
    for (const double flow : flows)
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                                [flow](double v) { return std::fabs(v - flow) <= 1e-5 * std::fabs(flow); }))
            << flow << " is not listed";
    EXPECT_NEAR(listed.back(), flows.back(), 1e-5 * std::fabs(flows.back()));
}

TEST_F(ClusterFlowRun, UnderTheSimplifiedLogicTheFlowHistoryIsTheFlowOutThroughTheClusterBoundary) {
    // A full-flow phase leaves the pipes with flows and the wellbore with a delivery; the
    // simplified logic then feeds the cluster by its volume balance.
    run(3, false);
    ASSERT_NE(Global::instance, nullptr);
    run(3, true);
    const voduzavavedur::FluidBHNode* node = global().getFBoreholeContainer()->boreholes()[0]->head()->next;
    ASSERT_NE(node, nullptr);
    EXPECT_DOUBLE_EQ(lastFlowRecord(), flowOutOfCluster());
    EXPECT_NE(lastFlowRecord(), node->outflow) << "the history reads the wellbore's delivery";
}

// The node pressure samples that the matrix flow rates are taken from are not kept in the
// model state. A restore of a model that runs matrix flow gathers them again from the
// restored pore pressures, so a listing written right after it reads the flows of the state:
// those of the saved model with the same samples gathered, not zero.
TEST(ClusterFlowRestore, MatrixFlowRatesAfterARestoreAreThoseOfTheRestoredPorePressures) {
    voduzavavedur::Kernel& k = kerneltest::kernel();
    kavoro::RecordingOutput out;
    k.setOutput(&out);
    k.logActive(false);
    QTemporaryDir dir;
    const QString xmlPath = dir.filePath(QStringLiteral("flow.xml"));
    ASSERT_TRUE(kerneltest::writeFileBytes(xmlPath, kerneltest::fileBytes(kerneltest::fixture("clusterflow.xml"))));
    voduzavavedur::ModelData model;
    voduzavavedur::BatchSimulation batch;
    const auto report = k.loadXmlFile(xmlPath, &model, batch, nullptr, false);
    ASSERT_FALSE(report.failed()) << report.errors.join("\n").toStdString();
    model.matrixFlowOption = true;
    for (int i = 0; i < 6; ++i) ASSERT_EQ(k.run(&model, false, 1e-12, true, false, true, false, false, false, {}), "");
    const auto flows = [] {
        std::vector<double> rates;
        const voduzavavedur::ILattice* lattice = Global::instance->L();
        for (int i = 0; i < lattice->getSpringCount(); ++i)
            if (const voduzavavedur::ISpring* spring = lattice->getSpring(i)) rates.push_back(spring->getMatrixFlowRate(false));
        return rates;
    };
    ASSERT_TRUE(k.saveModel(xmlPath, &model, false)) << out.texts(kavoro::RecordingOutput::Kind::Error).join("\n").toStdString();
    Global::instance->lattice()->gatherNodePressureSamples(*Global::instance);
    const std::vector<double> saved = flows();
    const auto flowing = std::count_if(saved.begin(), saved.end(), [](double q) { return q != 0.0; });
    ASSERT_GT(flowing, 10) << "the fixture's pressures drive no matrix flow";

    k.resetModel();
    ASSERT_EQ(k.restoreModel(xmlPath, &model), "");
    EXPECT_EQ(flows(), saved);
    k.resetModel();
    k.setOutput(nullptr);
}

}  // namespace clusterflow_run_test
