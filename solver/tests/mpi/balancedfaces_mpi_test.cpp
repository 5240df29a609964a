// The automatic decomposition of a model whose springs fill only one end of the model box: its
// faces must follow the springs so that every process's slab costs about the same (its springs
// and the exchange of those across its faces), both when a model built whole is cut and when
// every process restores a model-state file.

#include "../smallblock.h"

#include "decomposedrun.h"
#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice/intactspringarrays.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/mpidomainsimple.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace balancedfaces_mpi_test {

using didodave::MPIDomainSimple;
using voduzavavedur::Global;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;

// The block is kLength long along x and kSide wide and high, long enough that the processes'
// boxes are slabs along x; the model box the decomposition cuts is kBoxLengths times as long
// along x, so that all springs lie in its last part.
constexpr double kLength = 6.0;
constexpr double kSide = 2.5;
constexpr double kBoxLengths = 3.0;
// The costs of the processes' slabs may differ by this fraction of an even share.
constexpr double kTolerance = 0.02;

// The midpoints of the springs a lattice holds.
std::vector<kavoro::DVect> midpointsOf(const voduzavavedur::Lattice& lattice) {
    std::vector<kavoro::DVect> points;
    const auto& nodes = lattice.getNodes();
    for (const voduzavavedur::SpringML* spring : lattice.getSprings())
        points.push_back((nodes[spring->end1()]->position() + nodes[spring->end2()]->position()) * 0.5);
    return points;
}

// How many of the points each rank of domain's layout owns; the domain need not belong to
// this process.
std::vector<long long> ownersOf(const MPIDomainSimple& domain, const std::vector<kavoro::DVect>& points, int size) {
    std::vector<long long> counts(static_cast<std::size_t>(size), 0);
    for (const kavoro::DVect& p : points) {
        const int owner = domain.getRankOfPoint(p);
        EXPECT_GE(owner, 0);
        if (owner >= 0) ++counts[static_cast<std::size_t>(owner)];
    }
    return counts;
}

class BalancedFaces : public mpitest::DecomposedRun {
protected:
    // Builds the block, length long along x and width wide along y, whole (no decomposition
    // yet) into g.
    void build(Global& g, double length = kLength, double width = kSide) {
        smallblock::describe(model, kSide, 25.0, true);
        model.length = length;
        model.width = width;
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    }

    // Per rank, gathered on every process: the springs it computes after the lattice was cut
    // (its own and those across its box faces, which its neighbours compute too), of those the
    // ones across its faces (an end node that another rank owns), those whose midpoint lies in
    // its box, which every spring has in exactly one, and its box's index along x.
    struct Shares {
        std::vector<long long> computed;
        std::vector<long long> across;
        std::vector<long long> byMidpoint;
        std::vector<long long> boxAlongX;
    };
    Shares sharesPerRank(const Global& g, const MPIDomainSimple& domain) {
        const voduzavavedur::Lattice& lattice = *g.lattice();
        const long long computed = domain.getLocalSpringCount();
        const qint64 own = domain.getOwnNodeCount();
        long long mine[4] = {computed, 0, 0, domain.boxIndices().x()};
        for (long long i = 0; i < computed; ++i) {
            const voduzavavedur::SpringML* spring = lattice.getSprings()[static_cast<voduzavavedur::SpringList::Position>(i)];
            if (spring->end1() >= own || spring->end2() >= own) ++mine[1];
        }
        for (const kavoro::DVect& p : midpointsOf(lattice))
            if (domain.getRankOfPoint(p) == domain.getRank()) ++mine[2];
        std::vector<long long> all(4 * static_cast<std::size_t>(size), 0);
        EXPECT_EQ(MPI_Allgather(mine, 4, MPI_LONG_LONG, all.data(), 4, MPI_LONG_LONG, MPI_COMM_WORLD), MPI_SUCCESS);
        Shares shares;
        for (int r = 0; r < size; ++r) {
            const long long* of = &all[4 * std::size_t(r)];
            shares.computed.push_back(of[0]);
            shares.across.push_back(of[1]);
            shares.byMidpoint.push_back(of[2]);
            shares.boxAlongX.push_back(of[3]);
        }
        return shares;
    }

    // Every rank's cost (its springs, and the exchange its springs across faces bring) within
    // the tolerance of the others'; with slabs along x alone, those between two faces compute
    // fewer springs than those at the ends.
    void expectEvenShares(const Shares& shares, long long total, const MPIDomainSimple& domain) {
        long long sum = 0;
        for (long long n : shares.byMidpoint) sum += n;
        EXPECT_EQ(sum, total) << "every spring lies in exactly one box";
        std::vector<double> costs;
        for (int r = 0; r < size; ++r)
            costs.push_back(double(shares.computed[std::size_t(r)]) +
                            MPIDomainSimple::kFaceSpringCost * double(shares.across[std::size_t(r)]));
        const auto [cheapest, costliest] = std::minmax_element(costs.begin(), costs.end());
        EXPECT_GE(*cheapest, double(total) / size) << "the springs across the faces come on top of an even share";
        EXPECT_LE(*costliest - *cheapest, kTolerance * double(total) / double(size))
            << "cheapest " << *cheapest << ", costliest " << *costliest;
        const kavoro::IVect boxes = domain.boxCounts();
        if (boxes.x() < 3 || boxes.y() != 1 || boxes.z() != 1) return;
        long long endFewest = total, middleMost = 0;
        for (int r = 0; r < size; ++r) {
            const long long x = shares.boxAlongX[std::size_t(r)];
            const long long n = shares.computed[std::size_t(r)];
            if (x == 0 || x == boxes.x() - 1)
                endFewest = std::min(endFewest, n);
            else
                middleMost = std::max(middleMost, n);
        }
        EXPECT_LT(middleMost, endFewest) << "a slab between two faces pays for both";
    }

    ModelData model;
    kavoro::RecordingOutput out;
};

// The fixture is lopsided for equal boxes: with the same box counts and equal faces some rank
// would compute no spring at all and another most of them.
TEST_F(BalancedFaces, EqualBoxesWouldLeaveProcessesIdle) {
    Global g{&out};
    build(g);
    const std::vector<kavoro::DVect> points = midpointsOf(*g.lattice());
    const MPIDomainSimple automatic(didodave::ProcessPlace{0, size}, kBoxLengths * kLength, kSide, kSide);
    ASSERT_TRUE(automatic.isValid());
    const kavoro::IVect counts = automatic.boxCounts();
    EXPECT_GE(counts.x(), 2) << "the long box is cut along x";
    const MPIDomainSimple equal(didodave::ProcessPlace{0, size}, counts.x(), counts.y(), counts.z(),
                                kBoxLengths * kLength, kSide, kSide);
    const std::vector<long long> shares = ownersOf(equal, points, size);
    EXPECT_EQ(*std::min_element(shares.begin(), shares.end()), 0);
    EXPECT_GT(double(*std::max_element(shares.begin(), shares.end())), 0.5 * double(points.size()));
}

// A model built whole on every process and cut by the automatic decomposition.
TEST_F(BalancedFaces, CutOfABuiltModelSharesTheCostEvenly) {
    Global g{&out};
    build(g);
    const long long total = static_cast<long long>(g.lattice()->getSprings().size());
    ASSERT_GT(total, 10000);
    auto* domain = new MPIDomainSimple(kBoxLengths * kLength, kSide, kSide);
    ASSERT_TRUE(domain->isValid());
    ASSERT_TRUE(domain->isAutomatic());
    facade.setMPIDomain(domain);
    facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
    didodave::decomposeBuiltModel(*domain, g, didodave::ShrinkMargins{0.0, false, 0.0});
    EXPECT_EQ(domain->boxCounts(), kavoro::IVect(size, 1, 1)) << "the long block is cut into slabs along x";
    expectEvenShares(sharesPerRank(g, *domain), total, *domain);
    // The faces moved into the block, and no slab is narrower than twice a spring.
    const std::vector<double>& faces = domain->faces(0);
    EXPECT_GT(faces[1], -kLength);
    EXPECT_GT(domain->getMinBoxEdge(), 0.0);
    EXPECT_EQ(faces.front(), -kBoxLengths * kLength);
    EXPECT_EQ(faces.back(), 0.0);
}

// A block long along y at the end of a box long along x: the boxes divide the springs'
// extent, so they are slabs along y, where the box's empty part alone would have cut x.
TEST_F(BalancedFaces, BoxCountsFollowTheSpringsNotTheEmptyPartOfTheModelBox) {
    Global g{&out};
    build(g, kSide, kLength);
    const long long total = static_cast<long long>(g.lattice()->getSprings().size());
    auto* domain = new MPIDomainSimple(kBoxLengths * kSide, kLength, kSide);
    ASSERT_TRUE(domain->isAutomatic());
    ASSERT_GE(domain->boxCounts().x(), 2) << "the model box alone is cut along x";
    facade.setMPIDomain(domain);
    facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
    didodave::decomposeBuiltModel(*domain, g, didodave::ShrinkMargins{0.0, false, 0.0});
    EXPECT_EQ(domain->boxCounts(), kavoro::IVect(1, size, 1));
    expectEvenShares(sharesPerRank(g, *domain), total, *domain);
}

// The mechanical steps of the cut model, as the cycle runs them, update the intact springs
// from their arrays, built in the first step and kept by the steps after it, in every process.
TEST_F(BalancedFaces, StepsOfACutModelKeepTheirIntactSpringArrays) {
    Global g{&out};
    build(g);
    auto* domain = new MPIDomainSimple(kBoxLengths * kLength, kSide, kSide);
    facade.setMPIDomain(domain);
    auto* comm = new didodave::DomainCommGhost(domain);
    facade.setMPIDomainCommunicator(comm);
    didodave::decomposeBuiltModel(*domain, g, didodave::ShrinkMargins{0.0, false, 0.0});
    voduzavavedur::Lattice& lattice = *g.lattice();
    comm->boundary(lattice.getNodes(), lattice.getSprings());
    for (int step = 0; step < 4; ++step) {
        lattice.forceDisplacement(g, false, false, false, true);
        comm->communicateNodeForces(lattice.getNodes(), lattice.getClusters(), lattice.pendingForceGather());
        lattice.motion(g);
    }
    const voduzavavedur::IntactSpringArrays* arrays = lattice.intactSpringArrays();
    ASSERT_NE(arrays, nullptr) << "the step takes the arrays";
    EXPECT_EQ(arrays->buildCount(), 1);
    EXPECT_EQ(arrays->size(), lattice.getSprings().size());
    EXPECT_GT(arrays->intactCount(), lattice.getSprings().size() * 9 / 10);
}

// A model-state file of the model restored by every process into its box, as the console
// program runs a model over several processes.
TEST_F(BalancedFaces, RestoreOnEveryProcessSharesTheCostEvenly) {
    std::string file;
    long long total = 0;
    {
        Global g{&out};
        build(g);
        total = static_cast<long long>(g.lattice()->getSprings().size());
        file = mpitest::saveModel(g, model, true);
    }
    auto* domain = new MPIDomainSimple(kBoxLengths * kLength, kSide, kSide);
    ASSERT_TRUE(domain->isAutomatic());
    facade.setMPIDomain(domain);
    facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
    Global g{&out};
    mpitest::restoreModel(g, model, file);
    EXPECT_LT(static_cast<long long>(g.lattice()->getSprings().size()), total) << "each process keeps its share";
    expectEvenShares(sharesPerRank(g, *domain), total, *domain);
}

}  // namespace balancedfaces_mpi_test
