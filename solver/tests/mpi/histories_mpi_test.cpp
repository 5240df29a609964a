// History records gathered over real MPI processes: a count that each process keeps its share
// of adds up over the processes, a total that every process holds for the whole model (the
// fluid network's totals are summed over the processes before the sample) is taken once, a
// value at one place comes from the highest-ranked process whose history is active, and the
// time is process 0's.

#include "tests/mpi/worlddomain.h"
#include "driver/histcontainer.h"
#include "driver/histories.h"
#include "driver/historysetup.h"
#include "tests/historyfakes.h"

#include <gtest/gtest.h>
#include <mpi.h>

using namespace historyfakes;

using mpitest::WorldDomain;

TEST(HistoryGather, TotalsAddUpAndPointValuesComeFromTheHighestActiveRank) {
    WorldDomain domain;
    const int rank = domain.rank();
    const int size = domain.size();
    ASSERT_GE(size, 2);

    TestModel model;
    model.domain = &domain;
    model.interval = 1;
    model.time = rank == 0 ? 1.0 : 99.0;
    TestNetwork network;
    network.inflow = -2.5;
    model.network = &network;
    model.lat.cracks = rank + 1;
    const int a = model.lat.addNode({0.0, 0.0, 0.0});
    const int b = model.lat.addNode({1.0, 0.0, 0.0});
    auto& spring = model.lat.addSpring(a, b);
    FakeFJoint joint;
    joint.pressure = 10.0 * rank + 5.0;
    spring.fjoint = &joint;

    HistContainer c(&model);
    addTimeHistory(c, model);
    c.add(std::make_unique<ModelValueHist>(histtype::kCracks, true, &model));
    c.add(std::make_unique<TotalFlowHist>(histtype::kTotalInflow, true, &model));
    c.add(std::make_unique<SpringHist>(histtype::kFluidPressure, true, &model, &spring, DVect(), 0));
    // Active only on process 0.
    c.add(std::make_unique<SpringHist>(histtype::kFluidPressure, rank == 0, &model, &spring, DVect(), 0));
    c.sample(1);
    c.sample(2);

    ASSERT_EQ(c.getRecordCount(), 2);
    const std::vector<double> values = record(c, 1);
    if (rank == 0) {
        const double sum = size * (size + 1) / 2.0;
        EXPECT_EQ(values, (std::vector<double>{1.0, sum, -2.5, 10.0 * (size - 1) + 5.0, 5.0}));
    } else {
        // The other processes keep their own values.
        EXPECT_EQ(values, (std::vector<double>{99.0, rank + 1.0, -2.5, 10.0 * rank + 5.0, 0.0}));
    }
}
