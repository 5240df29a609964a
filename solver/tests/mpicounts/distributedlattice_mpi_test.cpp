// The lattice of a decomposed model built by every process for its own box: each process
// makes the nodes and springs of its box and of a margin around it, and every one of them
// carries the number the whole model gives it, so that a process holds exactly the part of
// the lattice one process would build, under the same ids, on every process count.

#include "../buildfixture.h"
#include "../mpi/worldfacade.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "ostrel005_64/exception.h"
#include "mpi/mpidomainsimple.h"
#include "recordingoutput.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace distributedlattice_mpi_test {

using didodave::MPIDomainSimple;
using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::ModelData;
using voduzavavedur::ResolutionSpecification;

constexpr double kSide = 2.0;
constexpr double kResolution = 0.1;  // m

// A lattice built the way initialisation builds it up to its springs: a cube of kSide with a
// finer domain whose exclusion region keeps array nodes out (without Voronoi connectivity),
// so that replicas hold different numbers of nodes.  With Voronoi connectivity the domain and
// a seam layer across the model get nodes of their own resolution, which the tessellation
// joins with the others.
// The build steps a cancel can come before.
enum class Step { None, NodeArray, Springs };

struct Build {
    // A cancel before step is seen by this process when it cancels.
    explicit Build(bool voronoi, Step cancelBefore = Step::None, bool cancels = false) {
        const auto cancelIf = [&](Step step) {
            if (cancels && step == cancelBefore) mpitest::worldFacade().setCanceled(true);
        };
        model.modelType = ModelData::CubeModel;
        model.length = model.width = model.height = kSide;
        model.modelResolution = kResolution * 100.0;
        model.useVoronoi = voronoi;
        g.values().useVoronoi = voronoi;
        ResolutionSpecification finer;
        finer.originEast = -0.7;
        finer.originUp = -1.2;
        finer.seamType = ResolutionSpecification::ClosedVolume;
        finer.shape = ResolutionSpecification::Rectangular;
        finer.thickness = finer.length = finer.width = 0.5;
        finer.localResolution = 5.0;
        domains.push_back(finer);
        if (voronoi) {
            auto* seam = new voduzavavedur::Seam;
            seam->setSeamType(voduzavavedur::Seam::InfinitePlane);
            seam->setOrigin(DVect(0.0, 0.0, -0.45));
            seam->setThickness(0.1);
            seam->setUsesDefaultResolution(false);
            seam->setResolution(5.0);
            model.seams.push_back(seam);
        }
        g.setResolution(kResolution);
        g.setUpModelBox(&model, domains);
        lattice = g.createLattice();
        lattice->setBrick(buildtest::shippedBrick());
        const auto& v = g.values();
        const double scale = kResolution / buildtest::kBrickSpacing;
        const DVect replica = (buildtest::shippedBrick().boxMax() - buildtest::shippedBrick().boxMin()) * scale;
        const DVect lo = voronoi ? DVect(v.voronoiBox[0], v.voronoiBox[2], v.voronoiBox[4]) : v.latticeBoxMin;
        const DVect hi = voronoi ? DVect(v.voronoiBox[1], v.voronoiBox[3], v.voronoiBox[5]) : v.latticeBoxMax;
        lattice->nodeBucket().setUp(kResolution * kResolution * kResolution, lo - replica, hi + replica * 2.0);
        cancelIf(Step::NodeArray);
        lattice->makeLatticeArray(g, 0, scale);
        if (voronoi) {
            lattice->createSeamNodes(g, model);
            lattice->createVarResNodes(g, model, 0, domains);
        }
        cancelIf(Step::Springs);
        if (voronoi)
            lattice->addVoronoiSprings(g, model);
        else
            lattice->addLatticeSprings(g, model);
    }

    kavoro::RecordingOutput out;
    Global g{&out};
    ModelData model;
    std::vector<ResolutionSpecification> domains;
    Lattice* lattice = nullptr;
};

// What the tests compare of a lattice: its nodes, its springs (id and end nodes) and the id of
// the next spring.
struct Snapshot {
    struct NodeRecord {
        DVect position;
        quint64 flags;
        std::int32_t layer;
    };
    struct SpringRecord {
        std::uint64_t id;
        std::int64_t end1, end2;
        double area;
        DVect contact;
    };
    std::vector<NodeRecord> nodes;
    std::vector<SpringRecord> springs;
    int springCounter = 0;
    double seamTop = 0.0;
};

Snapshot snapshotOf(const Lattice& lattice) {
    Snapshot shot;
    for (const voduzavavedur::Node* n : lattice.getNodes())
        shot.nodes.push_back({n->position(), n->flags(), n->storedLayerValue()});
    for (const voduzavavedur::SpringML* s : lattice.getSprings())
        shot.springs.push_back({s->getId(), s->end1(), s->end2(), s->faceArea(), s->contactPoint()});
    shot.springCounter = lattice.springCounter();
    return shot;
}

Snapshot snapshotOf(const Build& build) {
    Snapshot shot = snapshotOf(*build.lattice);
    if (!build.model.seams.empty()) shot.seamTop = build.model.seams.front()->getTopElevation();
    return shot;
}


class DistributedLattice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MPI_Comm_size(MPI_COMM_WORLD, &size), MPI_SUCCESS);
        ASSERT_GE(size, 2) << "run under mpirun with at least two processes";
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }
    void TearDown() override {
        facade.deleteMpi();
        qInstallMessageHandler(previous);
    }

    int size = 0;
    QtMessageHandler previous = nullptr;
    voduzavavedur::LatticeInterface& facade = mpitest::worldFacade();
};

TEST_F(DistributedLattice, EveryProcessHoldsItsPartOfTheWholeLatticeUnderTheWholeModelsIds) {
    const struct {
        const char* name;
        bool voronoi;
        bool slabs;
    } cases[] = {
        {"distance springs, automatic cut", false, false},
        {"distance springs, slabs across x", false, true},
        {"Voronoi springs, automatic cut", true, false},
        {"Voronoi springs, slabs across x", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One model driver at a time: the whole lattice is kept as records.
        const Snapshot whole = snapshotOf(Build(c.voronoi));
        const auto& all = whole.nodes;
        ASSERT_GT(all.size(), 1000u);

        auto* domain = c.slabs ? new MPIDomainSimple(size, 1, 1, kSide, kSide, kSide)
                               : new MPIDomainSimple(kSide, kSide, kSide);
        ASSERT_TRUE(domain->isValid());
        facade.setMPIDomain(domain);
        const Build part(c.voronoi);
        const auto& mine = part.lattice->getNodes();
        const int rank = domain->getRank();

        // Every process counts every node once: the parts cover the whole model.  (The one
        // sum of the test comes before any check that could end it on one process alone.)
        std::int64_t held = 0;
        for (const voduzavavedur::Node* n : mine) held += domain->getRankOfPoint(n->position()) == rank;
        std::int64_t heldEverywhere = 0;
        MPI_Allreduce(&held, &heldEverywhere, 1, MPI_INT64_T, MPI_SUM, MPI_COMM_WORLD);
        std::int64_t wholeInside = 0;
        for (const auto& n : all) wholeInside += domain->getRankOfPoint(n.position) >= 0;
        EXPECT_EQ(heldEverywhere, wholeInside);
        // Every node made here is the whole model's node of its id, in the whole model's order.
        // A check must not end the test on one process alone, which would leave the others
        // waiting in the next build: the first mismatch is noted and reported after the loops.
        const auto wholeNodes = static_cast<std::int64_t>(all.size());
        EXPECT_EQ(domain->getRealNodeCount(), wholeNodes);
        if (c.voronoi) {
            std::int64_t layered = 0;
            for (const auto& n : all) layered += n.layer >= 0;
            EXPECT_GT(layered, 1000) << "the seam and the finer domain have nodes of their own";
            EXPECT_EQ(part.model.seams.front()->getTopElevation(), whole.seamTop);
        }
        // A process makes only the nodes of its box and its build margin.
        const kavoro::Cube<double> built =
            Lattice::distributedBuildBox(*domain, part.lattice->distributedBuildMargin(part.g));
        std::string mismatch;
        const auto note = [&mismatch, rank](bool fine, const std::string& what) {
            if (!fine && mismatch.empty()) mismatch = what + " on rank " + std::to_string(rank);
            return fine;
        };
        qint64 previousId = -1;
        for (std::int64_t i = 0; i < mine.size() && mismatch.empty(); ++i) {
            const qint64 id = domain->getNodeGlobalID(i);
            const std::string node = "node " + std::to_string(i) + " (id " + std::to_string(id) + ")";
            if (!note(id > previousId && id < wholeNodes, node + " out of order")) break;
            previousId = id;
            note(mine[i]->position() == all[std::size_t(id)].position, node + " elsewhere");
            note(mine[i]->flags() == all[std::size_t(id)].flags, node + " with other flags");
            note(mine[i]->storedLayerValue() == all[std::size_t(id)].layer, node + " in another layer");
            note(built.contains(mine[i]->position()), node + " beyond the build margin");
        }
        // Every node of the whole model within two spring lengths of the box is made here.
        const double d = kResolution * buildtest::kNeighbourFactor;
        const double reach = 2.0 * d;
        const kavoro::Cube<double> near = domain->getExtendedBox(&reach);
        std::int64_t wholeNear = 0;
        std::int64_t mineNear = 0;
        for (const auto& n : all) wholeNear += near.contains(n.position);
        for (const voduzavavedur::Node* n : mine) mineNear += near.contains(n->position());
        EXPECT_EQ(mineNear, wholeNear) << "on rank " << rank;

        {
            const auto& allSprings = whole.springs;
            const auto& springs = part.lattice->getSprings();
            const auto wholeSprings = static_cast<std::int64_t>(allSprings.size());
            EXPECT_EQ(domain->getRealSpringCount(), wholeSprings);
            EXPECT_EQ(part.lattice->springCounter(), whole.springCounter);
            // Each spring made here is the whole model's spring of its id, between the same nodes
            // and, for a Voronoi face, of the same area and centroid to the last bit.  Distance
            // springs are numbered from 1, Voronoi springs from 0.
            const std::int64_t firstId = c.voronoi ? 0 : 1;
            for (std::int64_t s = 0; s < springs.size() && mismatch.empty(); ++s) {
                const auto id = static_cast<std::int64_t>(springs[s]->getId());
                const std::string spring = "spring " + std::to_string(s) + " (id " + std::to_string(id) + ")";
                note(domain->getSpringGlobalID(s) == id, spring + " with another global id");
                if (!note(id >= firstId && id < wholeSprings + firstId, spring + " out of range")) break;
                const Snapshot::SpringRecord& same = allSprings[std::size_t(id - firstId)];
                note(same.id == static_cast<std::uint32_t>(id), spring + " not at its place in the whole model");
                note(domain->getNodeGlobalID(springs[s]->end1()) == same.end1 &&
                         domain->getNodeGlobalID(springs[s]->end2()) == same.end2,
                     spring + " between other nodes");
                note(springs[s]->faceArea() == same.area && springs[s]->contactPoint() == same.contact,
                     spring + " with another face");
            }
            // And every spring of the whole model with both ends that near the box is made here.
            std::int64_t wholeNearSprings = 0;
            std::int64_t mineNearSprings = 0;
            for (const auto& s : allSprings)
                wholeNearSprings += near.contains(all[std::size_t(s.end1)].position) &&
                                    near.contains(all[std::size_t(s.end2)].position);
            for (const voduzavavedur::SpringML* s : springs)
                mineNearSprings +=
                    near.contains(mine[s->end1()]->position()) && near.contains(mine[s->end2()]->position());
            EXPECT_EQ(mineNearSprings, wholeNearSprings) << "on rank " << rank;
        }
        EXPECT_EQ(mismatch, "");
        facade.deleteMpi();
    }
}

// A cancel that one process sees, here the last, ends the build on every process with that
// process's message, at the step where it came: no process is left waiting for the others.
TEST_F(DistributedLattice, ACancelOnOneProcessStopsTheBuildOnEveryProcess) {
    const struct {
        const char* name;
        bool voronoi;
        Step step;
        const char* message;
    } cases[] = {
        {"node array", false, Step::NodeArray, "Cancel by user"},
        {"distance springs", false, Step::Springs, "Cancel by user!"},
        {"Voronoi springs", true, Step::Springs, "Cancel by user!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* domain = new MPIDomainSimple(kSide, kSide, kSide);
        ASSERT_TRUE(domain->isValid());
        facade.setMPIDomain(domain);
        const bool last = domain->getRank() == size - 1;
        std::string message;
        try {
            Build part(c.voronoi, c.step, last);
        } catch (const kavoro::Exception& e) {
            message = e.message().toStdString();
        }
        facade.setCanceled(false);
        EXPECT_EQ(message, c.message) << "on rank " << domain->getRank();
        facade.deleteMpi();
    }
}

} // namespace distributedlattice_mpi_test
