// A small lattice read whole on every rank and shrunk to each rank's box: every node and
// spring must end up computed by exactly one rank, every rank must keep exactly what lies
// within its margin, and the ids given after the shrink must agree between ranks.

#include "fluid/fjoint.h"
#include "fluid/fluidlists.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/mpicheck.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"

#include <QtGlobal>

#include <gtest/gtest.h>
#include <mpi.h>

#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mpishrink_mpi_test {

using didodave::MPIDomainSimple;
using didodave::ShrinkMargins;
using kavoro::DVect;
using voduzavavedur::FJoint;
using voduzavavedur::FJointList;
using voduzavavedur::Node;
using voduzavavedur::NodeArray;
using voduzavavedur::Pipe;
using voduzavavedur::PipeList;
using voduzavavedur::SpringList;
using voduzavavedur::SpringML;

int worldSize() {
    int size = 0;
    EXPECT_EQ(MPI_Comm_size(MPI_COMM_WORLD, &size), MPI_SUCCESS);
    return size;
}

// The model box (-1.2, -0.4, -0.8) .. (0, 0.4, 0) with a node every 0.2 m, so that nodes lie
// on every face between rank boxes and on the upper faces of the global box.  Springs join
// neighbours along x, y and z, and diagonally in x-y (those cross the edge where four boxes of
// a 2 x 2 x 1 layout meet).
struct ModelLattice {
    static constexpr double kLength = 1.2, kWidth = 0.8, kHeight = 0.8;
    static constexpr int kNx = 7, kNy = 5, kNz = 5;

    static int index(int i, int j, int k) { return i + kNx * (j + kNy * k); }

    ModelLattice() {
        for (int k = 0; k < kNz; ++k)
            for (int j = 0; j < kNy; ++j)
                for (int i = 0; i < kNx; ++i)
                    // Written so that the nodes on the upper faces land exactly on them (adding
                    // spacings would overshoot y = 0.4 by a rounding step, out of the model).
                    positions.emplace_back(-kLength * (1.0 - i / double(kNx - 1)),
                                           kWidth * (j / double(kNy - 1) - 0.5), -kHeight * (1.0 - k / double(kNz - 1)));
        for (int k = 0; k < kNz; ++k)
            for (int j = 0; j < kNy; ++j)
                for (int i = 0; i < kNx; ++i) {
                    if (i + 1 < kNx) ends.emplace_back(index(i, j, k), index(i + 1, j, k));
                    if (j + 1 < kNy) ends.emplace_back(index(i, j, k), index(i, j + 1, k));
                    if (k + 1 < kNz) ends.emplace_back(index(i, j, k), index(i, j, k + 1));
                    if (i + 1 < kNx && j + 1 < kNy) ends.emplace_back(index(i, j, k), index(i + 1, j + 1, k));
                }
    }
    std::vector<DVect> positions;                // by global node id
    std::vector<std::pair<int, int>> ends;       // by global spring id
};

// What one rank holds: the lattice as a restore leaves it before the shrink.  Owns every node
// and spring still in its containers.
struct RankLattice {
    ~RankLattice() {
        for (Node* node : nodes) delete node;
        for (SpringML* spring : springs) delete spring;
    }
    NodeArray nodes;
    SpringList springs;
};

// Every rank reads the whole model, keeps (as the restore does) only the springs it computes
// or keeps as ghosts, and enters the ids: a node's id is its place in the model, a spring's
// its place among the model's springs.
void restore(const ModelLattice& model, MPIDomainSimple& domain, RankLattice& rank, double margin) {
    for (std::size_t n = 0; n < model.positions.size(); ++n) {
        auto* node = new Node;
        node->writablePosition() = model.positions[n];
        rank.nodes.append(node);
        domain.setNodeGlobalID(qint64(n), qint64(n));
    }
    for (std::size_t s = 0; s < model.ends.size(); ++s) {
        auto* spring = new SpringML;
        spring->setEnd1(model.ends[s].first);
        spring->setEnd2(model.ends[s].second);
        if (domain.isIn(*spring, rank.nodes, nullptr, &margin) == 0) {
            delete spring;
            continue;
        }
        domain.setSpringGlobalID(rank.springs.size(), qint64(s));
        rank.springs.append(spring);
    }
    domain.setRealNodeCount(qint64(model.positions.size()));
    domain.setRealSpringCount(qint64(model.ends.size()));
}

// Elementwise sum over all ranks.
std::vector<int> sumOverRanks(const std::vector<int>& mine) {
    std::vector<int> all(mine.size());
    EXPECT_EQ(MPI_Allreduce(mine.data(), all.data(), int(mine.size()), MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
    return all;
}

class MPIShrinkWorld : public ::testing::Test {
protected:
    void SetUp() override {
        const int size = worldSize();
        ASSERT_GE(size, 2) << "run under mpirun with at least two processes";
        // Two processes cut x, four cut x and y.
        const int nx = 2;
        const int ny = size / 2;
        ASSERT_EQ(nx * ny, size) << "an even number of processes";
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        domain = std::make_unique<MPIDomainSimple>(nx, ny, 1, ModelLattice::kLength, ModelLattice::kWidth,
                                                   ModelLattice::kHeight);
        ASSERT_TRUE(domain->isValid()) << domain->getErrorText().toStdString();
        // Every rank reaches every collective, also when its own part failed, so that a fault
        // fails the test instead of leaving the other ranks waiting.
        std::string failure;
        try {
            restore(model, *domain, rank, kMargin);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        const bool restored = didodave::everyRankSucceeded(failure.empty(), "restoring the test lattice");
        if (restored) {
            try {
                domain->shrinkLattice(rank.nodes, rank.springs, ShrinkMargins{kMargin, false, 0.0});
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        qInstallMessageHandler(previous);
        ASSERT_TRUE(restored && failure.empty()) << failure;
    }

    // Between one and two node spacings, so that no node lies on the edge of the margin.
    static constexpr double kMargin = 0.25;
    const ModelLattice model;
    std::unique_ptr<MPIDomainSimple> domain;
    RankLattice rank;
};

TEST_F(MPIShrinkWorld, EveryNodeAndSpringIsComputedByExactlyOneRank) {
    // Nodes: the first getOwnNodeCount nodes are this rank's own.
    std::vector<int> owned(model.positions.size(), 0);
    for (qint64 k = 0; k < domain->getOwnNodeCount(); ++k) {
        const qint64 id = domain->getNodeGlobalID(k);
        ASSERT_GE(id, 0) << "own node " << k << " lost its id";
        ASSERT_LT(id, qint64(owned.size()));
        EXPECT_EQ(domain->isIn(rank.nodes[k], nullptr, nullptr), 1);
        ++owned[std::size_t(id)];
    }
    const std::vector<int> owners = sumOverRanks(owned);
    for (std::size_t n = 0; n < owners.size(); ++n)
        EXPECT_EQ(owners[n], 1) << "node " << n << " at " << model.positions[n].x() << ", "
                                << model.positions[n].y() << ", " << model.positions[n].z();
    qint64 ownCount = domain->getOwnNodeCount();
    qint64 total = 0;
    ASSERT_EQ(MPI_Allreduce(&ownCount, &total, 1, MPI_LONG_LONG_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
    EXPECT_EQ(total, qint64(model.positions.size()));

    // Springs: each is counted by the rank that owns its midpoint, which must compute it (it
    // is among the local springs, own or boundary).
    std::vector<int> counted(model.ends.size(), 0);
    for (qsizetype s = 0; s < rank.springs.size(); ++s) {
        const qint64 id = domain->getSpringGlobalID(s);
        ASSERT_GE(id, 0);
        ASSERT_LT(id, qint64(counted.size()));
        const auto [a, b] = model.ends[std::size_t(id)];
        const DVect middle = (model.positions[std::size_t(a)] + model.positions[std::size_t(b)]) / 2.0;
        if (domain->getRankOfPoint(middle) != domain->getRank()) continue;
        EXPECT_LT(s, domain->getLocalSpringCount()) << "spring " << id << " is owned here but kept as a ghost";
        ++counted[std::size_t(id)];
    }
    const std::vector<int> computed = sumOverRanks(counted);
    for (std::size_t s = 0; s < computed.size(); ++s) EXPECT_EQ(computed[s], 1) << "spring " << s;
}

TEST_F(MPIShrinkWorld, EachRankKeepsExactlyWhatLiesWithinItsMargin) {
    // No spring spans more than a node spacing (less than the margin) along any axis, so a
    // spring that meets the rank's box has both ends in the box grown by the margin: a spring
    // is computed or kept as a ghost exactly when both its ends lie in the grown box, and the
    // kept nodes are the nodes there (each has a spring to a neighbour towards the box).
    const kavoro::Cube<double> grown = domain->getExtendedBox(&kMargin);
    std::set<qint64> expectedNodes, expectedSprings;
    for (std::size_t n = 0; n < model.positions.size(); ++n)
        if (grown.contains(model.positions[n])) expectedNodes.insert(qint64(n));
    for (std::size_t s = 0; s < model.ends.size(); ++s)
        if (grown.contains(model.positions[std::size_t(model.ends[s].first)]) &&
            grown.contains(model.positions[std::size_t(model.ends[s].second)]))
            expectedSprings.insert(qint64(s));

    std::set<qint64> keptNodes, keptSprings;
    for (qsizetype k = 0; k < rank.nodes.size(); ++k) {
        const qint64 id = domain->getNodeGlobalID(k);
        ASSERT_GE(id, 0);
        keptNodes.insert(id);
        EXPECT_EQ(rank.nodes[k]->position(), model.positions[std::size_t(id)]);
    }
    for (qsizetype s = 0; s < rank.springs.size(); ++s) {
        const SpringML* spring = rank.springs[s];
        EXPECT_EQ(spring->id(), s) << "a spring's id is its place";
        const qint64 id = domain->getSpringGlobalID(s);
        ASSERT_GE(id, 0);
        keptSprings.insert(id);
        // The ends, renumbered, still name the spring's two nodes.
        EXPECT_EQ(domain->getNodeGlobalID(spring->end1()), model.ends[std::size_t(id)].first);
        EXPECT_EQ(domain->getNodeGlobalID(spring->end2()), model.ends[std::size_t(id)].second);
    }
    EXPECT_EQ(keptNodes, expectedNodes);
    EXPECT_EQ(keptSprings, expectedSprings);
    EXPECT_EQ(qint64(keptNodes.size()), qint64(rank.nodes.size())) << "no node kept twice";
    EXPECT_LE(domain->getOwnNodeCount(), domain->getLocalNodeCount());
    EXPECT_LE(domain->getLocalSpringCount(), rank.springs.size());
}

TEST_F(MPIShrinkWorld, PositionIdsGivenAfterTheShrinkAgreeOnEveryRank) {
    std::vector<qint64> fileOrder(rank.springs.size());
    for (qsizetype s = 0; s < rank.springs.size(); ++s) fileOrder[std::size_t(s)] = domain->getSpringGlobalID(s);
    domain->renumberLattice(rank.nodes, rank.springs);

    // Per spring of the model, the id every rank that holds it gave it (absent: none).
    const std::size_t count = model.ends.size();
    std::vector<long long> lowest(count, LLONG_MAX), highest(count, LLONG_MIN);
    for (qsizetype s = 0; s < rank.springs.size(); ++s) {
        const std::size_t spring = std::size_t(fileOrder[std::size_t(s)]);
        const qint64 id = domain->getSpringGlobalID(s);
        ASSERT_GE(id, 0);
        // The id leads back to the spring it was made for, on this rank.
        EXPECT_EQ(domain->getSpringLocalID(id), s);
        lowest[spring] = id;
        highest[spring] = id;
    }
    std::vector<long long> allLowest(count), allHighest(count);
    ASSERT_EQ(MPI_Allreduce(lowest.data(), allLowest.data(), int(count), MPI_LONG_LONG_INT, MPI_MIN, MPI_COMM_WORLD),
              MPI_SUCCESS);
    ASSERT_EQ(MPI_Allreduce(highest.data(), allHighest.data(), int(count), MPI_LONG_LONG_INT, MPI_MAX,
                            MPI_COMM_WORLD),
              MPI_SUCCESS);
    std::set<long long> distinct;
    for (std::size_t s = 0; s < count; ++s) {
        ASSERT_NE(allLowest[s], LLONG_MAX) << "spring " << s << " is held by no rank";
        EXPECT_EQ(allLowest[s], allHighest[s]) << "ranks disagree on the id of spring " << s;
        distinct.insert(allLowest[s]);
    }
    EXPECT_EQ(distinct.size(), count) << "no two springs of this lattice share a midpoint cell";

    // Node ids stay those of the model, and every node is still held somewhere.
    std::vector<int> seen(model.positions.size(), 0);
    for (qsizetype k = 0; k < rank.nodes.size(); ++k) {
        const qint64 id = domain->getNodeGlobalID(k);
        ASSERT_GE(id, 0);
        EXPECT_EQ(domain->getNodeLocalID(id), k);
        seen[std::size_t(id)] = 1;
    }
    const std::vector<int> holders = sumOverRanks(seen);
    for (std::size_t n = 0; n < holders.size(); ++n) EXPECT_GE(holders[n], 1) << "node " << n << " was lost";
}

// A fluid network on the same lattice: a fluid joint at the middle of every spring along x,
// and a pipe between the joints of each two springs that follow each other along x.  Every
// rank reads it whole, keeps the pipes it computes or keeps as ghosts (as the restore does)
// and shrinks it after the lattice.
TEST_F(MPIShrinkWorld, FluidJointsHaveOneOwnerAndTheirIdsAgreeOnEveryRank) {
    // Springs along x, by their two end nodes, and the joints on them in model order.
    std::vector<std::size_t> carrier;
    std::map<std::pair<int, int>, int> jointAt; // spring ends -> joint
    for (std::size_t s = 0; s < model.ends.size(); ++s) {
        const auto [a, b] = model.ends[s];
        if (b != a + 1) continue;
        jointAt[{a, b}] = int(carrier.size());
        carrier.push_back(s);
    }
    std::vector<std::pair<int, int>> pipeEnds;
    for (const auto& [ends, joint] : jointAt) {
        const auto next = jointAt.find({ends.second, ends.second + 1});
        if (next != jointAt.end()) pipeEnds.emplace_back(joint, next->second);
    }

    FJointList joints;
    PipeList pipes;
    std::string failure;
    try {
        for (std::size_t j = 0; j < carrier.size(); ++j) {
            const auto [a, b] = model.ends[carrier[j]];
            auto* joint = new FJoint(qint64(j));
            joint->position = (model.positions[std::size_t(a)] + model.positions[std::size_t(b)]) / 2.0;
            joint->springGlobalId = qint64(carrier[j]);
            joints.add(joint);
            domain->setFJointGlobalID(qint64(j), qint64(j));
        }
        const double margin = kMargin;
        for (std::size_t p = 0; p < pipeEnds.size(); ++p) {
            auto* pipe = new Pipe(int(pipes.size()));
            pipe->joint1 = joints[pipeEnds[p].first];
            pipe->joint2 = joints[pipeEnds[p].second];
            if (domain->isIn(pipe, nullptr, &margin) == 0) {
                delete pipe;
                continue;
            }
            domain->setPipeGlobalID(pipes.size(), qint64(p));
            pipes.add(pipe);
        }
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (didodave::everyRankSucceeded(failure.empty(), "reading the test fluid network")) {
        try {
            const QtMessageHandler previous =
                qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
            domain->shrinkFluidNetwork(joints, pipes, {&rank.nodes, &rank.springs}, ShrinkMargins{kMargin, false, 0.0});
            qInstallMessageHandler(previous);
            domain->renumberFJoints(joints);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    const auto release = [&] {
        for (Pipe* pipe : pipes) delete pipe;
        for (FJoint* joint : joints) delete joint;
    };
    if (!failure.empty()) release();
    ASSERT_TRUE(failure.empty()) << failure;

    // Own joints: one owner each over all ranks.
    std::vector<int> owned(carrier.size(), 0);
    std::vector<long long> lowest(carrier.size(), LLONG_MAX), highest(carrier.size(), LLONG_MIN);
    for (qsizetype k = 0; k < joints.size(); ++k) {
        // After the renumbering the map holds position ids; the model joint is known by its
        // position.
        const qint64 id = domain->getFJointGlobalID(k);
        ASSERT_GE(id, 0);
        EXPECT_EQ(domain->getFJointLocalID(id), k);
        EXPECT_EQ(joints[k]->id, k);
        std::size_t modelJoint = carrier.size();
        for (std::size_t j = 0; j < carrier.size(); ++j) {
            const auto [a, b] = model.ends[carrier[j]];
            if ((model.positions[std::size_t(a)] + model.positions[std::size_t(b)]) / 2.0 == joints[k]->position)
                modelJoint = j;
        }
        ASSERT_LT(modelJoint, carrier.size());
        if (k < domain->getOwnFJointCount()) ++owned[modelJoint];
        lowest[modelJoint] = id;
        highest[modelJoint] = id;
    }
    // Every kept pipe joins two kept joints.
    for (const Pipe* pipe : pipes) {
        EXPECT_EQ(joints[pipe->joint1->id], pipe->joint1);
        EXPECT_EQ(joints[pipe->joint2->id], pipe->joint2);
    }
    release();

    const std::vector<int> owners = sumOverRanks(owned);
    for (std::size_t j = 0; j < owners.size(); ++j) EXPECT_EQ(owners[j], 1) << "fluid joint " << j;
    const int count = int(carrier.size());
    std::vector<long long> allLowest(carrier.size()), allHighest(carrier.size());
    ASSERT_EQ(MPI_Allreduce(lowest.data(), allLowest.data(), count, MPI_LONG_LONG_INT, MPI_MIN, MPI_COMM_WORLD),
              MPI_SUCCESS);
    ASSERT_EQ(MPI_Allreduce(highest.data(), allHighest.data(), count, MPI_LONG_LONG_INT, MPI_MAX, MPI_COMM_WORLD),
              MPI_SUCCESS);
    std::set<long long> distinct(allLowest.begin(), allLowest.end());
    EXPECT_EQ(distinct.size(), carrier.size()) << "every joint is somewhere, each with its own cell";
    for (std::size_t j = 0; j < carrier.size(); ++j) EXPECT_EQ(allLowest[j], allHighest[j]) << "fluid joint " << j;
}

// A shrink that fails on one rank fails on every rank: nobody waits in the report's sums.
TEST(MPIShrinkFailure, AFailureOnOneRankEndsTheShrinkOnEveryRank) {
    ASSERT_GE(worldSize(), 2);
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    MPIDomainSimple domain(worldSize(), 1, 1, ModelLattice::kLength, ModelLattice::kWidth, ModelLattice::kHeight);
    ASSERT_TRUE(domain.isValid());
    const ModelLattice model;
    RankLattice rank;
    const double margin = 0.25;
    restore(model, domain, rank, margin);
    if (domain.getRank() == 0) {
        // A spring two boxes away from rank 0 (or at the far end of the model): foreign there.
        auto* foreign = new SpringML;
        foreign->setEnd1(ModelLattice::index(5, 0, 0));
        foreign->setEnd2(ModelLattice::index(6, 0, 0));
        rank.springs.append(foreign);
    }
    QString message;
    try {
        domain.shrinkLattice(rank.nodes, rank.springs, ShrinkMargins{margin, false, 0.0});
    } catch (const kavoro::Exception& e) {
        message = e.message();
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(message, domain.getRank() == 0 ? "MPIDomainSimple::shrink: error: Never should gone here"
                                             : "MPIDomainSimple::shrinkLattice: the shrink failed on another rank");
}

}  // namespace mpishrink_mpi_test
