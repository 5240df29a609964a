// Histories: cluster keys and locations, set-up from the model's requests with its refusals,
// sampling into records, the record hand-out, the merge of gathered values, accumulation,
// relocation of fluid histories and the history block of the model-state file.

#include "driver/driverhistories.h"
#include "driver/global.h"
#include "driver/histcontainer.h"
#include "driver/histories.h"
#include "driver/historysetup.h"
#include "facade/archive.h"
#include "historyfakes.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "testsupport/recordingoutput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace histories_test {

using namespace voduzavavedur;
using handlattice::HandLattice;
using voduzavavedur::Node;
using kavoro::DVect;
using Kind = kavoro::RecordingOutput::Kind;
using namespace historyfakes;

// Parts of the text count from one and the key counts from zero, so "10-20" becomes {9, 19, -1}. A
// part that is absent or not a number gives -1 without spoiling its neighbours, as "x-2" shows,
// and a fourth part is dropped.
TEST(HistorySetUp, ClusterKeysAndLocations) {
    const struct {
        const char* text;
        HistoryClusterKey key;
    } cases[] = {
        {"2-1-3", {1, 0, 2}},  {"2-1-3-4", {1, 0, 2}}, {"5", {4, -1, -1}},
        {"", {-1, -1, -1}},    {"x-2", {-1, 1, -1}},   {"10-20", {9, 19, -1}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseClusterKey(QString::fromLatin1(c.text)), c.key) << c.text;

    // Field units mean feet: 100 x 0.3048 = 30.48 and -50 x 0.3048 = -15.24. Without them the
    // point must come back exactly as requested.
    const History h = request(History::XVelocity, "v", {100.0, 0.0, -50.0});
    const DVect m = historyLocationInMetres(h, true);
    EXPECT_NEAR(m.x(), 30.48, 1e-12);
    EXPECT_EQ(m.y(), 0.0);
    EXPECT_NEAR(m.z(), -15.24, 1e-12);
    EXPECT_EQ(historyLocationInMetres(h, false), h.referencePoint);
}

// A refused request still takes a column in the container. It reports the type it would have had,
// is inactive, and leaves one message for the user.
TEST(HistorySetUp, RefusedRequestsAddAnInactiveHistoryAndSayWhy) {
    const DVect p(1.5, -2.0, 3.25);
    // The two hints differ only in the capitals of "Fluid Flow". Messages are compared character
    // by character, so it matters which request uses which hint.
    const QString fluidHint = QStringLiteral("You need to select the 'Activate Fluid Flow' checkbox in the Solution tab");
    const QString fluidHintLower =
        QStringLiteral("You need to select the 'Activate fluid flow' checkbox in the Solution tab");
    // One request under one set of options. The three flags go into the model data, kind is the
    // type number the created history must report, and message is the complete text expected.
    struct Case {
        History::HistType type;
        bool fluid, matrix, thermal;
        int kind;
        QString message;
    };
    const Case cases[] = {
        {History::FluidPressure, false, false, false, 8,
         QStringLiteral("Fluid Pressure History 'h' will not be recorded\n") + fluidHint},
        {History::FluidPressure, true, false, false, 8,
         QStringLiteral("Fluid Pressure History 'h' will not be recorded\nUnable to find fluid node at 1.5,-2,3.25)")},
        {History::FlowRate, false, false, false, 9,
         QStringLiteral("Flow Rate History 'h' will not be recorded\n") + fluidHint},
        {History::FlowRate, true, false, false, 9,
         QStringLiteral("Flow Rate History 'h' will not be recorded\nUnable to find pipe at 1.5,-2,3.25)")},
        {History::TotalOutflow, false, false, false, 11,
         QStringLiteral("Total Outflow History 'h' will not be recorded\n") + fluidHintLower},
        {History::TotalInflow, false, false, false, 10,
         QStringLiteral("Total Inflow History 'h' will not be recorded\n") + fluidHint},
        {History::TotalVolume, false, false, false, 32,
         QStringLiteral("Total Volume History 'h' will not be recorded\n") + fluidHintLower},
        {History::FluidTimeStep, false, false, false, 27,
         QStringLiteral("Fluid time step history 'h' will not be recorded\n") + fluidHintLower},
        {History::CalibrationForce, false, false, false, 12,
         QStringLiteral("Calibration Force history will not be recorded.\n You need to check 'Calibration mode' on "
                        "tab 'Main Rock/Stress-Calibration'")},
        {History::MatrixPorePressure, false, false, false, 16,
         QStringLiteral("Matrix Pore Pressure History 'h' will not be recorded\nYou need to select the 'Activate "
                        "Matrix Flow' checkbox in the Solution tab")},
        {History::MatrixPorePressure, false, true, false, 16,
         QStringLiteral("Matrix Pore Pressure History 'h' will not be recorded\nUnable to find spring at location "
                        "(1.5,-2,3.25)")},
        {History::Temperature, false, false, false, 17,
         QStringLiteral("Temperature History 'h' will not be recorded\nYou need to select the 'Activate thermal' "
                        "checkbox in the Solution tab")},
        {History::Temperature, false, false, true, 17,
         QStringLiteral("Temperature history 'h' will not be recorded\nUnable to find spring at location "
                        "(1.5,-2,3.25)")},
        {History::StimulatedAreaTension, false, false, false, 21,
         QStringLiteral("Stimulated Area Tension History 'h' will not be recorded\n") + fluidHintLower},
        {History::StimulatedAreaShear, false, false, false, 22,
         QStringLiteral("Stimulated Area Shear History 'h' will not be recorded\n") + fluidHintLower},
        {History::StimulatedAreaReturn, false, false, false, 23,
         QStringLiteral("Stimulated Area Total History 'h' will not be recorded\n") + fluidHintLower},
        {History::Aperture, true, true, true, 44,
         QStringLiteral("Aperture 'h' will not be recorded\nUnable to find spring at location (1.5,-2,3.25)")},
        {History::ClusterTotalCarterLeakOff, true, false, false, 37,
         QStringLiteral("Cluster Carter leak-off history will not be recorded\n'Carter leak-off option was not "
                        "selected on TAB Solution/Fluid'")},
        {History::StageTotalCarterLeakOff, true, false, false, 38,
         QStringLiteral("Stage Carter leak-off history will not be recorded\n'Carter leak-off option was not "
                        "selected on TAB Solution/Fluid'")},
        {History::ClusterPressure, true, false, false, 19,
         QStringLiteral("Cluster Pressure history will not be recorded\nUnable to find cluster 2-1-3. Fluid Module "
                        "must be active. If cluster was deleted, please delete cluster history.")},
        {History::StageVolume, true, false, false, 53,
         QStringLiteral("Stage Volume history will not be recorded\nUnable to find cluster 2-1-3. Fluid Module "
                        "must be active. If cluster was deleted, please delete cluster history.")},
    };
    // Model, data and container are new for each case, so the messages of one refusal cannot be
    // mistaken for those of another.
    for (const Case& c : cases) {
        TestModel model;
        ModelData data;
        data.fluidFlowOption = c.fluid;
        data.matrixFlowOption = c.matrix;
        data.thermalActive = c.thermal;
        History h = request(c.type, QStringLiteral("h"), p);
        // The key and the stage name are set for every type. The cluster and stage cases quote the
        // key as typed, "2-1-3", when no such cluster is found.
        h.clusterIndex = QStringLiteral("2-1-3");
        h.stageName = QStringLiteral("W1-C1");
        data.histories.push_back(h);
        HistContainer container(&model);
        // The time history goes in first and takes column 0, which puts the history under test at
        // index 1.
        addTimeHistory(container, model);
        setUpHistories(container, model, data);
        // This has to stop the test on failure, because the next lines index element 1.
        ASSERT_EQ(container.getRecordSize(), 2) << c.message.toStdString();
        EXPECT_EQ(container.histories()[1]->type(), c.kind) << c.message.toStdString();
        EXPECT_FALSE(container.histories()[1]->isActive()) << c.message.toStdString();
        // Comparing with a list of one text also proves that the refusal was reported once and
        // that nothing else was said.
        EXPECT_EQ(model.out.texts(Kind::Information), QStringList{c.message});
    }
}

// Columns follow the order of the requests, but some request types give no column at all. The test
// therefore tells a column's position from its request's position.
TEST(HistorySetUp, OneHistoryPerRequestInRequestOrder) {
    TestModel model;
    HandLattice& lat = model.lat;
    lat.addNode({0.0, 0.0, 0.0});
    lat.addNode({1.0, 0.0, 0.0});
    auto& spring = lat.addSpring(0, 1);
    model.springNear = &spring;
    ModelData data;
    data.fluidFlowOption = true;
    // The x positions pick the nodes: 0.9 lies nearest to node 1 and 0.1 nearest to node 0. The
    // types 14, 52 and 24 stand between valid requests so that a column shifted by a passed-over
    // request would show.
    data.histories = {request(History::XVelocity, "a", {0.9, 0.0, 0.0}),
                      request(static_cast<History::HistType>(14), "passed over"),
                      request(History::TotalZDisp, "b", {0.1, 0.0, 0.0}),
                      request(History::AverageViscosity, "c"),
                      request(static_cast<History::HistType>(52), "no kind"),
                      request(static_cast<History::HistType>(24), "passed over"),
                      request(History::Cracks, "d"),
                      request(History::FluidPressure, "e", {0.5, 0.0, 0.0}),
                      request(History::ShearedVolume, "f")};
    HistContainer container(&model);
    addTimeHistory(container, model);
    setUpHistories(container, model, data);
    // Nine requests less the three that are passed over, plus the time history, make seven
    // columns.
    ASSERT_EQ(container.getRecordSize(), 7);
    const int kinds[] = {0, 1, 31, 42, 13, 8, 20};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(container.histories()[static_cast<std::size_t>(k)]->type(), kinds[k]) << k;
    EXPECT_EQ(static_cast<const NodeHist&>(*container.histories()[1]).node(), 1);
    EXPECT_EQ(static_cast<const NodeHist&>(*container.histories()[2]).node(), 0);
    const auto& pressure = static_cast<const SpringHist&>(*container.histories()[5]);
    EXPECT_TRUE(pressure.isActive());
    EXPECT_EQ(pressure.spring(), &spring);
    // The index counts every entry of data.histories, including those passed over. Request "e" is
    // entry 7 although its history sits in column 5, and using the column number here would point
    // at another request.
    EXPECT_EQ(pressure.requestIndex(), 7);
    EXPECT_DOUBLE_EQ(pressure.searchRadius(), 1.0);
    EXPECT_TRUE(model.trackStimulated);
    // Passed-over types are skipped silently, unlike refused requests, which report a reason.
    EXPECT_TRUE(model.out.texts(Kind::Information).isEmpty());
}

// Sampling is called at every step and the container itself decides when to record. With the
// model's default interval the 1200 steps leave records for steps 1, 500 and 1000.
TEST(HistoryContainer, SamplesAtStepOneAndEveryIntervalIntoRecords) {
    TestModel model;
    TestNetwork network;
    network.inflow = 2.0;
    network.outflow = 0.5;
    model.network = &network;
    const int node = model.lat.addNode({0.0, 0.0, 0.0});
    HistContainer c(&model);
    addTimeHistory(c, model);
    // The type number selects the velocity component: one past kVelocityX is y, the only component
    // the loop below sets. Any other component would record 0.
    ASSERT_TRUE(c.add(std::make_unique<NodeHist>(histtype::kVelocityX + 1, true, &model, node)));
    ASSERT_TRUE(c.add(std::make_unique<TotalFlowHist>(histtype::kTotalInflow, true, &model)));
    ASSERT_TRUE(c.add(std::make_unique<TotalFlowHist>(histtype::kTotalOutflow, true, &model)));
    // This history is added as inactive. It keeps its column, which must read 0.0 in each record.
    ASSERT_TRUE(c.add(std::make_unique<TotalFlowHist>(histtype::kTotalVolume, false, &model)));

    for (std::uint32_t step = 1; step <= 1200; ++step) {
        // Time and velocity are both tied to the step, so a record shows which step it was taken
        // at: step 500 gives 500 x 0.01 = 5.0 and 500 x 2 = 1000.
        model.time = step * 0.01;
        model.lat.node(node).velocity() = DVect(0.0, step * 2.0, 0.0);
        c.sample(step);
    }
    ASSERT_EQ(c.getRecordCount(), 3);
    // The totals are computed once per sample, however many totals there are.
    EXPECT_EQ(network.totalsComputed, 3);
    // The columns are time, y velocity, inflow, outflow and the inactive total, in the order they
    // were added.
    EXPECT_EQ(record(c, 0), (std::vector<double>{0.01, 2.0, 2.0, 0.5, 0.0}));
    EXPECT_EQ(record(c, 1), (std::vector<double>{5.0, 1000.0, 2.0, 0.5, 0.0}));
    EXPECT_EQ(record(c, 2), (std::vector<double>{10.0, 2000.0, 2.0, 0.5, 0.0}));

    // No history joins once sampling has started.
    EXPECT_FALSE(c.add(std::make_unique<TimeHist>(&model)));
    // The refused history leaves the record width at five, matching the records already stored.
    EXPECT_EQ(c.getRecordSize(), 5);
}

// Records are fetched by index alone. A call that cannot be served must return without writing to
// the caller's buffer.
TEST(HistoryContainer, GetRecordHandsOutTheRecordAskedFor) {
    TestModel model;
    // An interval of 1 records every step, so record r holds the time r + 1.
    model.interval = 1;
    HistContainer c(&model);
    addTimeHistory(c, model);
    for (std::uint32_t step = 1; step <= 4; ++step) {
        model.time = step;
        c.sample(step);
    }
    // Any order, any index.
    EXPECT_EQ(record(c, 2), std::vector<double>{3.0});
    EXPECT_EQ(record(c, 0), std::vector<double>{1.0});
    EXPECT_EQ(record(c, 3), std::vector<double>{4.0});
    EXPECT_EQ(record(c, 1), std::vector<double>{2.0});
    // A wrong size, an index beyond the records or a negative one leaves values untouched.
    double values[2] = {-7.0, -7.0};
    // There is one column and there are four records. A size of 2 is therefore wrong, and 4 is the
    // first index past the end.
    c.getRecord(0, values, 2);
    c.getRecord(4, values, 1);
    c.getRecord(-1, values, 1);
    // The size and index are right here and only the destination is null, so the call must notice
    // that before it copies.
    c.getRecord(0, nullptr, 1);
    EXPECT_EQ(values[0], -7.0);
    EXPECT_EQ(values[1], -7.0);
}

// Each process contributes one block of 9 n bytes: n activity flags of one byte, then n doubles.
// The merge turns the blocks of three processes into one record.
TEST(HistoryContainer, GatheredValuesAreSummedOrTakenFromTheHighestActiveRank) {
    // Three positions: time, a total (summed), a pressure (one process stands for all).
    const int n = 3;
    // Only position 1 is summed over the processes. The other two take the value of a single
    // process.
    const std::vector<bool> summed{false, true, false};
    std::vector<unsigned char> buffers(9 * n * 3, 0);
    const auto put = [&](int rank, int j, bool active, double x) {
        unsigned char* b = buffers.data() + 9 * n * rank;
        b[j] = active ? 1 : 0;
        // For rank 1 and position 2 the value starts at byte 27 + 3 + 16 = 46. That is no multiple
        // of 8, so it is copied with memcpy rather than stored through a double pointer.
        std::memcpy(b + n + 8 * j, &x, sizeof x);
    };
    put(0, 0, true, 5.0);
    put(1, 0, true, 5.5);  // never taken: the time is process 0's
    put(2, 0, true, 6.0);
    put(0, 1, true, 1.0);
    put(1, 1, true, 2.5);
    // An inactive process is left out of the sum even though its block carries a value: 1.0 + 2.5
    // = 3.5, not 103.5.
    put(2, 1, false, 100.0);
    put(0, 2, true, 7.0);
    put(1, 2, true, 8.0);
    put(2, 2, false, 9.0);  // inactive on the highest rank: rank 1 wins
    // The merge must overwrite the record. If it added to what is there, the sum would come out as
    // 2.5 instead of 3.5.
    double rec[n] = {-1.0, -1.0, -1.0};
    HistContainer::mergeGathered(buffers.data(), 3, n, summed, rec);
    EXPECT_EQ(rec[0], 5.0);
    EXPECT_EQ(rec[1], 3.5);
    EXPECT_EQ(rec[2], 8.0);
}

// Stage values are reached through one cluster but cover the whole stage, while area values depend
// on the layers asked for. Both kinds are sampled in the same container.
TEST(HistoryTypes, StageAndLayerValues) {
    TestModel model;
    TestNetwork network;
    model.network = &network;
    TestCluster cluster1, cluster2;
    cluster1.clusterName = QStringLiteral("C1");
    cluster1.volume = 2.0;
    cluster1.proppant = 0.5;
    cluster2.clusterName = QStringLiteral("C2");
    cluster2.volume = 3.0;
    cluster2.proppant = 0.25;
    TestStage stage;
    stage.stageName = QStringLiteral("Stage C1");
    stage.members = {&cluster1, &cluster2};
    stage.unbalanced = 4.0;
    model.stageTable = {&stage};
    // Only the first cluster can be looked up by key. The sums below still include the second,
    // because the stage found through the first lists both.
    model.clusters.push_back({HistoryClusterKey{0, 0, 0}, ClusterBinding{&cluster1, nullptr, nullptr, 0}});
    model.layerAreas = {1.0, 10.0, 100.0};

    HistContainer c(&model);
    addTimeHistory(c, model);
    // The key and the name must be set before resolve, which uses them to find the cluster and its
    // stage. The history is checked before it is moved into the container, since h is empty
    // afterwards.
    const auto addStage = [&](int type) {
        auto h = std::make_unique<StageHist>(type, &model);
        h->setClusterKey({0, 0, 0});
        // The stage is called "Stage C1", so it is matched by the "C1" it shares with the cluster
        // and not by the whole of this text.
        h->setStageName(QStringLiteral("W1-C1"));
        h->resolve();
        EXPECT_TRUE(h->isActive());
        c.add(std::move(h));
    };
    addStage(histtype::kStageRelativeUnbalancedVolume);
    addStage(histtype::kStageVolume);
    addStage(histtype::kStagePlacedProppant);
    // The two area histories differ only in the last argument: false gives 1 + 10 + 100 = 111 and
    // true gives 100.
    c.add(std::make_unique<StimulatedAreaHist>(22, true, &model, 0u, 2u, false));
    c.add(std::make_unique<StimulatedAreaHist>(22, true, &model, 0u, 2u, true));
    model.interval = 1;
    // Nothing has been injected yet, so the relative volume would divide 4 by 0 and must give 0
    // instead. The second sample, with 8 injected, gives 0.5.
    c.sample(1);
    stage.injected = 8.0;
    c.sample(2);
    // Relative unbalanced volume: 0 while nothing was injected, then 4 / 8.  Stage volume and
    // placed proppant: sums over the stage's clusters (proppant x density 1500).  Stimulated
    // area: every layer 1 + 10 + 100, or layer 2 alone.
    EXPECT_EQ(record(c, 0), (std::vector<double>{0.0, 0.0, 5.0, 0.75 * 1500.0, 111.0, 100.0}));
    EXPECT_EQ(record(c, 1)[1], 0.5);
    // The cluster volumes are brought up to date once per sample.
    EXPECT_EQ(network.volumeUpdates, 2);
}

// A stage history binds the first stage whose name holds the cluster's stage name, in any case,
// among the stages that hold the cluster.
TEST(HistoryTypes, StageHistoryFindsTheFirstStageNamedLikeItsClusterThatHoldsIt) {
    TestCluster cluster, other;
    cluster.clusterName = QStringLiteral("Stage 1");
    // The match is by containment, not equality. In "first holding it", stage 0 has the exact name
    // but not the cluster, and "1-Stage 10" contains "Stage 1", so it is bound ahead of "2-Stage
    // 1".
    const struct {
        const char* name;
        std::vector<const char*> stages;  // the stage names; the last two hold the cluster
        int bound;                        // the stage bound, -1 none
    } cases[] = {
        {"same name", {"1-Stage 2", "1-Stage 1", "2-Stage 1"}, 1},
        {"other case", {"1-Stage 2", "1-STAGE 1", "2-stage 1"}, 1},
        {"first holding it", {"1-Stage 1", "1-Stage 10", "2-Stage 1"}, 1},
        {"no name holds it", {"1-Stage 1", "1-Stage 2", "2-Stage 3"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestModel model;
        // The vector gets its full size before any address is taken. Growing it later would leave
        // the pointers in stageTable dangling.
        std::vector<TestStage> stages(c.stages.size());
        for (std::size_t i = 0; i < stages.size(); ++i) {
            stages[i].stageName = QString::fromLatin1(c.stages[i]);
            stages[i].members = {i == 0 ? &other : &cluster};
            // With 1.0 injected the relative value equals the unbalanced volume, so 10, 20 or 30
            // in the record tells which stage was bound.
            stages[i].unbalanced = 10.0 * static_cast<double>(i + 1);
            stages[i].injected = 1.0;
            model.stageTable.push_back(&stages[i]);
        }
        model.clusters.push_back({HistoryClusterKey{0, 0, 0}, ClusterBinding{&cluster, nullptr, nullptr, 0}});
        auto h = std::make_unique<StageHist>(histtype::kStageRelativeUnbalancedVolume, &model);
        h->setClusterKey({0, 0, 0});
        h->setStageName(QStringLiteral("1-Stage 1"));
        h->resolve();
        EXPECT_EQ(h->isActive(), c.bound >= 0);
        // An unbound history has no stage value to compare, so the case ends with the activity
        // check.
        if (c.bound < 0) continue;
        HistContainer records(&model);
        addTimeHistory(records, model);
        records.add(std::move(h));
        model.interval = 1;
        records.sample(1);
        // Column 0 is the time, so the stage history is in column 1. For bound = 1 the expected
        // value is 20.
        EXPECT_EQ(record(records, 0)[1], stages[static_cast<std::size_t>(c.bound)].unbalanced);
    }
}

// The recorded stage volume is the stage's own injected amount plus what the history gathers
// between samples, one addition for each fluid step.
TEST(HistoryTypes, StageInjectedVolumeAccumulatesFluidSteps) {
    TestModel model;
    TestNetwork network;
    network.dt = 0.5;
    model.network = &network;
    TestCluster cluster;
    cluster.clusterName = QStringLiteral("C1");
    TestStage stage;
    stage.stageName = QStringLiteral("C1");
    stage.members = {&cluster};
    stage.injected = 1.0;
    model.stageTable = {&stage};
    TestBoreholeNode first, atCluster;
    atCluster.rate = 0.2;
    // The binding names the cluster, the borehole node at it, the first node and the number of
    // nodes that follow. The rate is taken from the node at the cluster, the only one given a rate
    // here.
    model.clusters.push_back({HistoryClusterKey{0, 0, 0}, ClusterBinding{&cluster, &atCluster, &first, 3}});
    HistContainer c(&model);
    auto h = std::make_unique<StageHist>(histtype::kStageInjectedVolume, &model);
    h->setClusterKey({0, 0, 0});
    h->setStageName(QStringLiteral("W-C1"));
    h->resolve();
    // Ownership moves to the container, so a plain pointer is kept for the checks. It is valid
    // only while the container lives.
    StageHist* injected = h.get();
    c.add(std::move(h));
    c.accumulateAll();
    c.accumulateAll();
    // Two fluid steps, three following nodes, 0.2 m3/s x 0.5 s each.
    EXPECT_NEAR(injected->accumulated(), 2 * 3 * 0.2 * 0.5, 1e-15);
    // The accumulated 0.6 is added to the stage's 1.0 when the value is read. The stage's own
    // figure is not changed.
    EXPECT_NEAR(injected->value(SampleContext{}), 1.0 + 0.6, 1e-15);

    // A container whose histories do not accumulate stops asking.
    TestModel other;
    HistContainer idle(&other);
    auto loose = std::make_unique<StageHist>(histtype::kStageInjectedVolume, &other);
    StageHist* unbound = loose.get();
    idle.add(std::move(loose));
    // The order matters. This first call finds a history that is not bound and settles that
    // nothing accumulates, so histories have to be resolved before the first accumulation.
    idle.accumulateAll();
    other.clusters = model.clusters;
    unbound->resolve();  // bound now, but the container has stopped accumulating
    idle.accumulateAll();
    EXPECT_EQ(unbound->accumulated(), 0.0);
}

// Reading the value can itself move the history. While its spring has no fluid joint, it looks for
// a joint near the requested place, binds that joint's spring and updates the request.
TEST(HistoryTypes, FluidPressureFollowsTheFirstFluidJointNearItsLocation) {
    TestModel model;
    TestNetwork network;
    model.network = &network;
    ModelData data;
    // The request is in feet and the history's location in metres: 10 ft is the 3.048 m passed to
    // the histories below.
    data.useFieldUnits = true;
    data.histories = {request(History::Cracks, "x"), request(History::FluidPressure, "p", {10.0, 0.0, 0.0})};
    model.data = &data;
    const int a = model.lat.addNode({0.0, 0.0, 0.0});
    const int b = model.lat.addNode({1.0, 0.0, 0.0});
    auto& dry = model.lat.addSpring(a, b);  // no fluid joint yet
    // The last argument is the request's index in data.histories. A Cracks request stands first,
    // so writing to entry 0 by mistake would be noticed.
    SpringHist h(histtype::kFluidPressure, true, &model, &dry, {3.048, 0.0, 0.0}, 1);
    // The spring has no joint and the network lists none, so the value is 0 and the request is
    // left where it was.
    EXPECT_EQ(h.value({}), 0.0);
    EXPECT_EQ(model.locationChanges, 0);

    auto& wet = model.lat.addSpring(a, b);
    FakeFJoint joint;
    joint.position = DVect(3.048 + 0.9, 0.0, 0.0);  // within 2 x 0.5 m
    joint.pressure = 7e6;
    joint.spring = &wet;
    wet.fjoint = &joint;
    // From here on the search can succeed. The joint is 0.9 m from the requested place, inside the
    // 1.0 m radius.
    network.joints = {&joint};
    EXPECT_EQ(h.value({}), 7e6);
    EXPECT_EQ(h.spring(), &wet);
    // The move is announced to the model once, when the history changes to the new spring.
    EXPECT_EQ(model.locationChanges, 1);
    // The request shows the joint's place, in feet as the description keeps it.
    EXPECT_NEAR(data.histories[1].referencePoint.x(), (3.048 + 0.9) / 0.3048, 1e-12);

    // Index 5 points past the two requests. Relocating has to throw rather than write outside the
    // list.
    SpringHist stray(histtype::kAperture, true, &model, &dry, {3.048, 0.0, 0.0}, 5);
    try {
        stray.relocate();
        ADD_FAILURE() << "no exception";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("History record has invalid index."));
    }
}

// Writes the container's block, then reads it into a new container of the same model.
std::unique_ptr<HistContainer> roundTrip(HistContainer& source, TestModel& model, const ModelData* data,
                                         int minorVersion) {
    // One stream serves both directions, so the block must be written completely before reading
    // starts. Both passes get the same minor version, because it decides which fields are in the
    // block.
    std::stringstream bytes;
    Archive out(bytes, true);
    source.archive(out, data, minorVersion);
    // The new container works on the same model, so the histories it reads can find their springs
    // and clusters there.
    auto restored = std::make_unique<HistContainer>(&model);
    Archive in(bytes, false);
    restored->archive(in, data, minorVersion);
    return restored;
}

// Five columns are written: time, velocity, cracks, matrix pressure and injected stage volume.
// Each kind keeps different data of its own, so the block is checked for all of it and not just
// for the records.
TEST(HistoryContainer, BlockRoundTripKeepsHistoriesRecordsAndRequestIndices) {
    TestModel model;
    model.interval = 1;
    const int a = model.lat.addNode({0.0, 0.0, 0.0});
    const int b = model.lat.addNode({1.0, 0.0, 0.0});
    auto& spring = model.lat.addSpring(a, b);
    spring.porePressure = 3e5;
    ModelData data;
    // Without this option the matrix pressure request would be refused, and there would be no
    // active spring history to restore.
    data.matrixFlowOption = true;
    // Passed-over request types before the spring request: its column is 3, its request 4.
    data.histories = {request(History::XVelocity, "v"), request(static_cast<History::HistType>(14), "-"),
                      request(History::Cracks, "c"), request(static_cast<History::HistType>(18), "-"),
                      request(History::MatrixPorePressure, "m", {0.5, 0.0, 0.0})};
    model.springNear = &spring;
    HistContainer c(&model);
    addTimeHistory(c, model);
    setUpHistories(c, model, data);
    TestCluster cluster;
    cluster.clusterName = QStringLiteral("C1");
    TestStage stage;
    stage.stageName = QStringLiteral("C1");
    stage.members = {&cluster};
    model.stageTable = {&stage};
    TestBoreholeNode first, node;
    node.rate = 1.0;
    TestNetwork network;
    network.dt = 0.25;
    model.network = &network;
    // One following node at 1.0 m3/s over a step of 0.25 s gives the accumulated 0.25 that is
    // checked after reading.
    model.clusters.push_back({HistoryClusterKey{1, 0, 2}, ClusterBinding{&cluster, &node, &first, 1}});
    auto injected = std::make_unique<StageHist>(histtype::kStageInjectedVolume, &model);
    injected->setClusterKey({1, 0, 2});
    injected->setStageName(QStringLiteral("W-C1"));
    injected->resolve();
    c.add(std::move(injected));
    // The amount must be gathered before the block is written, or the restored value could not be
    // told from the default of 0.
    c.accumulateAll();
    model.time = 2.0;
    c.sample(1);
    model.time = 3.0;
    // The pressure changes from 3e5 to 4e5 between the samples, so records that were swapped or
    // repeated on reading would differ.
    spring.porePressure = 4e5;
    c.sample(2);
    ASSERT_EQ(c.getRecordSize(), 5);

    const auto restored = roundTrip(c, model, &data, 12);
    ASSERT_EQ(restored->getRecordSize(), 5);
    ASSERT_EQ(restored->getRecordCount(), 2);
    // The started state has to survive as well, since it is what closes a container to further
    // histories.
    EXPECT_TRUE(restored->started());
    for (int r = 0; r < 2; ++r) EXPECT_EQ(record(*restored, r), record(c, r)) << r;
    const int kinds[] = {0, 1, 13, 16, 50};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(restored->histories()[static_cast<std::size_t>(k)]->type(), kinds[k]);
    const auto& pore = static_cast<const SpringHist&>(*restored->histories()[3]);
    EXPECT_EQ(pore.requestIndex(), 4);
    EXPECT_EQ(pore.location(), DVect(0.5, 0.0, 0.0));
    // An address means nothing in a file. The restored history must have found this spring again
    // through the model.
    EXPECT_EQ(pore.spring(), &spring);
    EXPECT_TRUE(pore.isActive());
    const auto& stageHistory = static_cast<const StageHist&>(*restored->histories()[4]);
    EXPECT_EQ(stageHistory.clusterKey(), (HistoryClusterKey{1, 0, 2}));
    EXPECT_EQ(stageHistory.stageName(), QStringLiteral("W-C1"));
    EXPECT_EQ(stageHistory.accumulated(), 0.25);
    // Resolving binds the stage again.
    restored->resolveAll();
    EXPECT_TRUE(restored->histories()[4]->isActive());

    // Files of minor version 11 and below carry no accumulated amount.
    const auto old = roundTrip(c, model, &data, 11);
    EXPECT_EQ(static_cast<const StageHist&>(*old->histories()[4]).accumulated(), 0.0);
    // Leaving out the accumulated amount must not shift what follows it: the records still read
    // back the same.
    EXPECT_EQ(record(*old, 1), record(c, 1));
}

// The block is written by hand, since a container could not produce a bad type. The numbers 7 and
// 47 lie between valid ones, while -1 and 54 lie outside them.
TEST(HistoryContainer, UnknownTypeNumbersAreRefused) {
    for (const std::int32_t type : {7, 47, -1, 54}) {
        std::stringstream bytes;
        Archive out(bytes, true);
        // The fields must be written in the order the container reads them: version, number of
        // histories, number of records and started flag, then a type and an active flag for each
        // history.
        std::int32_t version = 1, n = 2, m = 0, timeType = 0;
        bool started = false, active = true;
        Archive::archiveInt(out, version);
        Archive::archiveInt(out, n);
        Archive::archiveInt(out, m);
        Archive::archiveBool(out, started);
        // The first history is a valid time history, so the failure occurs at the second one.
        Archive::archiveInt(out, timeType);
        Archive::archiveBool(out, active);
        std::int32_t bad = type;
        Archive::archiveInt(out, bad);
        Archive::archiveBool(out, active);
        TestModel model;
        HistContainer c(&model);
        Archive in(bytes, false);
        try {
            c.archive(in, nullptr, 12);
            ADD_FAILURE() << "type " << type << " accepted";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid History type"));
        }
        // The histories read before it stay.
        EXPECT_EQ(c.histories().size(), 1u);
    }
}

TEST(HistoryContainer, RecordsWithoutColumnsAreRefusedAtOnce) {
    // Records of no columns hold no bytes, so no size check can catch a damaged count: the
    // block is refused before any record is read, whatever the count (2^31 - 1 took seconds
    // of empty reads before).
    for (const std::int32_t records : {1, 1000, 0x7fffffff}) {
        std::stringstream bytes;
        Archive out(bytes, true);
        // The block claims no histories but a positive number of records, which is the combination
        // to be refused.
        std::int32_t version = 1, n = 0, m = records;
        bool started = true;
        Archive::archiveInt(out, version);
        Archive::archiveInt(out, n);
        Archive::archiveInt(out, m);
        Archive::archiveBool(out, started);
        TestModel model;
        HistContainer c(&model);
        Archive in(bytes, false);
        try {
            c.archive(in, nullptr, 12);
            ADD_FAILURE() << records << " records without columns accepted";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid history block: %1 records without columns; the file is "
                                                  "damaged.")
                                       .arg(records));
        }
        // The count from the block must not be taken over before it has been checked.
        EXPECT_EQ(c.getRecordCount(), 0);
    }
    // No columns and no records is an empty block, as a container that never set up writes it.
    std::stringstream bytes;
    Archive out(bytes, true);
    TestModel model;
    HistContainer empty(&model);
    // A container without histories writes a valid block, so the refusal must depend on the record
    // count and not on the missing columns alone.
    empty.archive(out, nullptr, 12);
    HistContainer back(&model);
    Archive in(bytes, false);
    EXPECT_NO_THROW(back.archive(in, nullptr, 12));
    EXPECT_EQ(back.getRecordCount(), 0);
}

// The same set-up and sampling run over a real Global and Lattice instead of the fakes, so the
// searches for nodes and springs are exercised too.
TEST(DriverHistories, SetUpAndSampleOverTheModelDriver) {
    kavoro::RecordingOutput out;
    Global global(&out);
    // The spring search radius checked below is twice this resolution, 1.0.
    global.setResolution(0.5);
    Lattice* lattice = global.createLattice();
    // Two springs along x with midpoints (1, 0, 0) and (3, 0, 0).
    for (double x : {0.5, 1.5, 2.5, 3.5}) {
        auto* node = new Node;
        node->writablePosition() = DVect(x, 0.0, 0.0);
        lattice->getNodes().append(node);
    }
    for (int s = 0; s < 2; ++s) {
        auto* spring = new SpringML;
        spring->setId(static_cast<std::uint32_t>(s + 1));
        // Spring 0 joins nodes 0 and 1, spring 1 joins nodes 2 and 3. No node is shared, so each
        // midpoint belongs to one spring.
        spring->setEnd1(2 * s);
        spring->setEnd2(2 * s + 1);
        lattice->getSprings().append(spring);
    }
    NodeBucket bucket;
    bucket.setUp(0.05, DVect(-5.0), DVect(5.0));
    // The cells are built from the node and spring lists, so both have to be filled first.
    lattice->springCells().build(lattice->getSprings(), bucket, lattice->getNodes(), 1.0, false);

    DriverHistories histories(global);
    DriverHistoryModel& model = histories.model();
    // The first of two equally near nodes; the spring of the nearest midpoint.
    EXPECT_EQ(model.nearestNodeIndex({1.0, 0.0, 0.0}), 0);
    EXPECT_EQ(model.nearestNodeIndex({3.4, 0.0, 0.0}), 3);
    EXPECT_EQ(model.findSpringNear({2.8, 0.1, 0.0}), lattice->getSpring(1));
    EXPECT_EQ(model.findSpringNear({1.1, 0.0, 0.0}), lattice->getSpring(0));

    ModelData data;
    data.matrixFlowOption = true;
    // The velocity request at x = 3 ties between node 2 at 2.5 and node 3 at 3.5. Node 2 is taken,
    // which is why the velocity is set on that node below.
    data.histories = {request(History::XVelocity, "v", {3.0, 0.0, 0.0}),
                      request(History::MatrixPorePressure, "m", {1.2, 0.0, 0.0}),
                      request(History::ShearedVolume, "s"), request(History::TotalInflow, "t")};
    histories.addTimeHistory();
    histories.setUp(data);
    // Time plus four requests. The inflow request is refused because fluid flow is not switched
    // on, but it keeps its column.
    ASSERT_EQ(histories.records().getRecordSize(), 5);
    EXPECT_TRUE(global.values().trackStimulatedArea);
    EXPECT_EQ(out.texts(Kind::Information),
              QStringList{QStringLiteral("Total Inflow History 't' will not be recorded\nYou need to select the "
                                         "'Activate Fluid Flow' checkbox in the Solution tab")});
    const auto& pore = static_cast<const SpringHist&>(*histories.container().histories()[2]);
    EXPECT_EQ(pore.spring(), lattice->getSpring(0));
    EXPECT_DOUBLE_EQ(pore.searchRadius(), 1.0);

    global.values().simulationTime = 12.5;
    global.values().shearedVolume = 0.75;
    static_cast<Node*>(lattice->getNode(2))->velocity() = DVect(-0.5, 0.0, 0.0);
    histories.sample(1);
    ASSERT_EQ(histories.records().getRecordCount(), 1);
    // Starting from -1 shows that the zeros in the record were written and not left over.
    std::vector<double> values(5, -1.0);
    histories.records().getRecord(0, values.data(), 5);
    // The values are time, x velocity of node 2, matrix pressure, sheared volume and the refused
    // inflow, which reads 0.
    EXPECT_EQ(values, (std::vector<double>{12.5, -0.5, 0.0, 0.75, 0.0}));

    // A rebuilt model takes the histories and their records over.
    DriverHistories next(global);
    next.takeFrom(histories);
    EXPECT_EQ(next.records().getRecordCount(), 1);
    EXPECT_EQ(next.records().getRecordSize(), 5);
    // The histories are moved, not copied, so the old object is left without columns.
    EXPECT_EQ(histories.records().getRecordSize(), 0);
}

// After a rebuild the indices and addresses of the old model no longer apply. Rebinding finds
// nodes and springs again by position, and clusters and stages by key and name.
TEST(HistoryTypes, RebindFollowsTheElementsOfTheRebuiltModel) {
    TestModel old;
    old.lat.addNode({5.0, 5.0, 5.0});
    const int oldNode = old.lat.addNode({1.0, 0.0, 0.0});
    auto& oldSpring = old.lat.addSpring(0, oldNode);  // midpoint (3, 2.5, 2.5)
    TestCluster cluster;
    cluster.clusterName = QStringLiteral("C7");
    cluster.pressure = 2e6;
    TestStage other, own;
    other.stageName = QStringLiteral("Stage C7");  // names the cluster but does not hold it
    own.stageName = QStringLiteral("Stage C7 main");
    own.members = {&cluster};

    NodeHist velocity(histtype::kVelocityX, true, &old, oldNode);
    SpringHist temperature(histtype::kTemperature, true, &old, &oldSpring, DVect(), 0);
    ClusterHist pressure(histtype::kClusterPressure, &old);
    pressure.setClusterKey({0, 1, 2});
    // The old model has no cluster with this key, so resolving leaves the history inactive and
    // reports it once.
    pressure.resolve();
    EXPECT_FALSE(pressure.isActive());
    EXPECT_EQ(old.out.texts(Kind::Information).size(), 1);

    TestModel rebuilt;
    rebuilt.lat.addNode({0.0, 0.0, 0.0});
    // This node is about 0.14 from the old position (1, 0, 0). The other two are 1.0 away, so the
    // match is clear.
    rebuilt.lat.addNode({0.9, 0.1, 0.0});
    rebuilt.lat.addNode({2.0, 0.0, 0.0});
    auto& newSpring = rebuilt.lat.addSpring(0, 2);
    newSpring.temperature = 80.0;
    rebuilt.springNear = &newSpring;
    rebuilt.clusters.push_back({HistoryClusterKey{0, 1, 2}, ClusterBinding{&cluster, nullptr, nullptr, 0}});
    // The stage that merely names the cluster comes first, so a search by name alone would bind
    // the wrong one.
    rebuilt.stageTable = {&other, &own};

    velocity.rebind(&rebuilt);
    EXPECT_EQ(velocity.node(), 1);
    rebuilt.lat.node(1).velocity() = DVect(4.0, 0.0, 0.0);
    EXPECT_EQ(velocity.value({}), 4.0);
    temperature.rebind(&rebuilt);
    EXPECT_EQ(temperature.spring(), &newSpring);
    EXPECT_EQ(temperature.value({}), 80.0);
    // Rebinding resolves the key again, so a history that was inactive in the old model becomes
    // active here, without a message.
    pressure.rebind(&rebuilt);
    EXPECT_TRUE(pressure.isActive());
    EXPECT_EQ(pressure.stage(), &own);
    EXPECT_EQ(pressure.value({}), 2e6);
    EXPECT_TRUE(rebuilt.out.texts(Kind::Information).isEmpty());

    // A model without a spring near the old one leaves the history inactive.
    TestModel third;
    temperature.rebind(&third);
    EXPECT_FALSE(temperature.isActive());
    // An inactive history reads 0, not the 80 it gave in the previous model.
    EXPECT_EQ(temperature.value({}), 0.0);
}

}  // namespace histories_test
