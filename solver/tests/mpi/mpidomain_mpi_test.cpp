// The rectangular decomposition over real MPI processes: every rank must see the same layout,
// every point of the model box must be owned by exactly one rank, and a decomposed model
// refuses the model-state file on every rank alike.

#include "driver/global.h"
#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "worlddomain.h"
#include "worldfacade.h"
#include "modeldata/modeldata.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mpidomain_mpi_test {

using didodave::MPIDomainSimple;
using kavoro::DVect;

int worldSize() {
    int size = 0;
    EXPECT_EQ(MPI_Comm_size(MPI_COMM_WORLD, &size), MPI_SUCCESS);
    return size;
}

int worldRank() {
    int rank = -1;
    EXPECT_EQ(MPI_Comm_rank(MPI_COMM_WORLD, &rank), MPI_SUCCESS);
    return rank;
}

TEST(MPIDomainWorld, EveryRankAgreesOnTheAutomaticLayout) {
    const int size = worldSize();
    const int rank = worldRank();
    ASSERT_GE(size, 2) << "run under mpirun with at least two processes";
    const MPIDomainSimple domain(1.0, 1.0, 1.0);
    ASSERT_TRUE(domain.isValid()) << domain.getErrorText().toStdString();
    EXPECT_EQ(domain.getRank(), rank);
    EXPECT_EQ(domain.getSize(), size);

    // On a cube, two processes split z (all three cuts cost the same, the first is kept) and
    // four split y and z (a cut surface of 1.25 against 1.5).
    const std::map<int, kavoro::IVect> expected{{2, {1, 1, 2}}, {4, {1, 2, 2}}};
    const auto known = expected.find(size);
    if (known != expected.end()) {
        EXPECT_EQ(domain.boxCounts(), known->second);
    }

    const kavoro::IVect counts = domain.boxCounts();
    const kavoro::IVect at = domain.boxIndices();
    const std::array<int, 6> mine{counts.x(), counts.y(), counts.z(), at.x(), at.y(), at.z()};
    std::vector<int> all(6 * size, -1);
    ASSERT_EQ(MPI_Allgather(mine.data(), 6, MPI_INT, all.data(), 6, MPI_INT, MPI_COMM_WORLD), MPI_SUCCESS);
    for (int r = 0; r < size; ++r) {
        SCOPED_TRACE(testing::Message() << "rank " << r);
        EXPECT_EQ(all[6 * r + 0], counts.x());
        EXPECT_EQ(all[6 * r + 1], counts.y());
        EXPECT_EQ(all[6 * r + 2], counts.z());
        int i = -1, j = -1, k = -1;
        domain.indicesOf(r, i, j, k);
        EXPECT_EQ(all[6 * r + 3], i);
        EXPECT_EQ(all[6 * r + 4], j);
        EXPECT_EQ(all[6 * r + 5], k);
    }
}

// Both ways of building a decomposition over the processes count the processes that run on
// this process's host, which share its memory: those whose processor name is this one's.
TEST(MPIDomainWorld, EveryRankCountsTheProcessesOnItsHost) {
    const int size = worldSize();
    ASSERT_GE(size, 2) << "run under mpirun with at least two processes";
    std::array<char, MPI_MAX_PROCESSOR_NAME + 1> name{};
    int length = 0;
    ASSERT_EQ(MPI_Get_processor_name(name.data(), &length), MPI_SUCCESS);
    std::vector<char> names(static_cast<std::size_t>(size) * name.size(), '\0');
    ASSERT_EQ(MPI_Allgather(name.data(), static_cast<int>(name.size()), MPI_CHAR, names.data(),
                            static_cast<int>(name.size()), MPI_CHAR, MPI_COMM_WORLD),
              MPI_SUCCESS);
    int sameHost = 0;
    for (int r = 0; r < size; ++r)
        if (std::string(names.data() + static_cast<std::size_t>(r) * name.size()) == std::string(name.data()))
            ++sameHost;

    const MPIDomainSimple automatic(1.0, 1.0, 1.0);
    const MPIDomainSimple explicitBoxes(size, 1, 1, 1.0, 1.0, 1.0);
    for (const MPIDomainSimple* domain : {&automatic, &explicitBoxes}) {
        ASSERT_TRUE(domain->isValid()) << domain->getErrorText().toStdString();
        EXPECT_EQ(domain->getHostProcessCount(), sameHost);
    }
    // A place given from outside asks MPI nothing and holds what it was given.
    didodave::ProcessPlace place;
    place.rank = 1;
    place.size = 4;
    place.hostProcesses = 2;
    EXPECT_EQ(MPIDomainSimple(place, 4, 1, 1, 1.0, 1.0, 1.0).getHostProcessCount(), 2);
    place.hostProcesses = 9;
    EXPECT_EQ(MPIDomainSimple(place, 4, 1, 1, 1.0, 1.0, 1.0).getHostProcessCount(), 4)
        << "no more processes on a host than in the run";
}

TEST(MPIDomainWorld, EveryPointHasExactlyOneOwner) {
    const int size = worldSize();
    ASSERT_GE(size, 2);
    // 0.9 split in three does not add up to 0.9 in floating point, which upsets naive faces.
    const MPIDomainSimple domain(size, 1, 1, 0.9, 0.6, 0.3);
    ASSERT_TRUE(domain.isValid()) << domain.getErrorText().toStdString();

    // Every face of every rank box and the middle of every box, along each axis; all ranks
    // build the same list from the layout they agree on.
    const kavoro::Cube<double> global = domain.globalBox();
    const kavoro::IVect counts = domain.boxCounts();
    std::vector<double> along[3];
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < counts[axis]; ++i) {
            int bx = 0, by = 0, bz = 0;
            if (axis == 0) bx = i;
            if (axis == 1) by = i;
            if (axis == 2) bz = i;
            const kavoro::Cube<double> box = domain.getRankBox(domain.rankOf(bx, by, bz));
            along[axis].push_back(box[2 * axis]);
            along[axis].push_back((box[2 * axis] + box[2 * axis + 1]) / 2);
        }
        along[axis].push_back(global[2 * axis + 1]);
    }
    std::vector<DVect> points;
    for (double x : along[0])
        for (double y : along[1])
            for (double z : along[2]) points.emplace_back(x, y, z);

    std::vector<int> owned(points.size()), ownerRank(points.size());
    for (std::size_t p = 0; p < points.size(); ++p) {
        owned[p] = domain.isIn(points[p], nullptr);
        ownerRank[p] = owned[p] ? domain.getRank() : 0;
    }
    const int n = static_cast<int>(points.size());
    std::vector<int> owners(points.size()), whom(points.size());
    ASSERT_EQ(MPI_Allreduce(owned.data(), owners.data(), n, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
    ASSERT_EQ(MPI_Allreduce(ownerRank.data(), whom.data(), n, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
    for (std::size_t p = 0; p < points.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "point " << points[p].x() << ", " << points[p].y() << ", "
                                        << points[p].z());
        EXPECT_EQ(owners[p], 1);
        EXPECT_EQ(whom[p], domain.getRankOfPoint(points[p])) << "the owner and the layout disagree";
    }
}

TEST(MPIDomainWorld, AFailureOnOneRankInvalidatesEveryRank) {
    const int size = worldSize();
    const int rank = worldRank();
    ASSERT_GE(size, 2);
    // Only rank 0 asks for a layout that fits the processes.
    const int nx = rank == 0 ? size : size + 1;
    const MPIDomainSimple domain(nx, 1, 1, 1.0, 1.0, 1.0);
    EXPECT_FALSE(domain.isValid());
    EXPECT_EQ(domain.getRank(), -1);
    const QString expected = rank == 0 ? "SimpleRectangularDomain :error:  the decomposition failed on another rank"
                                       : "SimpleRectangularDomain :error:  nx*ny*nz!=mpiSize";
    EXPECT_EQ(domain.getErrorText(), expected);
}

TEST(MPIDomainWorld, TheFacadeKeepsAValidDecomposition) {
    const int size = worldSize();
    ASSERT_GE(size, 2);
    MPIDomainSimple::registerWithFacade();
    voduzavavedur::LatticeInterface& facade = mpitest::worldFacade();
    voduzavavedur::ModelData data;
    data.mpiDomain = "SimpleRectangularDomain";
    data.length = 4.0;
    data.width = 1.0;
    data.height = 1.0;
    for (const kavoro::Vector3<int>& counts : {kavoro::Vector3<int>(0, 0, 0), kavoro::Vector3<int>(1, size, 1)}) {
        SCOPED_TRACE(testing::Message() << "settings " << counts.x() << ", " << counts.y() << ", " << counts.z());
        facade.setDomainSimple(counts);
        facade.createMPIDomainAndCommunicator(&data);
        ASSERT_TRUE(facade.mpiOn());
        const voduzavavedur::IMPIDomain* domain = facade.MPIDomain();
        EXPECT_EQ(domain->getRank(), worldRank());
        EXPECT_EQ(domain->getSize(), size);
        // The model box (-4, -0.5, -1) .. (0, 0.5, 0): its corners belong to the first and the
        // last rank whatever the layout.
        EXPECT_EQ(domain->getRankOfPoint(DVect(-4.0, -0.5, -1.0)), 0);
        EXPECT_EQ(domain->getRankOfPoint(DVect(0.0, 0.5, 0.0)), size - 1);
    }
    // A decomposed model saves on every process, rank 0 alone writing, and a file too short
    // for the model fails on every process: no process is left waiting for another.
    {
        voduzavavedur::Global model(nullptr);
        int failed = 0;
        for (bool storing : {true, false}) {
            std::stringstream stream(std::string(64, '\0'));
            voduzavavedur::Archive ar(stream, storing, worldRank() == 0);
            try {
                model.archive(&data, ar);
                if (!storing) ADD_FAILURE() << "restoring 64 zero bytes went ahead";
            } catch (const kavoro::Exception& e) {
                if (storing) ADD_FAILURE() << "saving failed: " << e.message().toStdString();
                ++failed;
            }
            if (storing) {
                EXPECT_EQ(stream.str() == std::string(64, '\0'), worldRank() != 0) << "only rank 0 writes";
            }
        }
        int total = 0;
        ASSERT_EQ(MPI_Allreduce(&failed, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD), MPI_SUCCESS);
        EXPECT_EQ(total, size);
    }
    // Automatic on a box long along x: the x axis is cut (cost 5 for two, 3 for four processes).
    facade.setDomainSimple({0, 0, 0});
    facade.createMPIDomainAndCommunicator(&data);
    const auto* automatic = dynamic_cast<const MPIDomainSimple*>(facade.MPIDomain());
    ASSERT_NE(automatic, nullptr);
    if (size == 2 || size == 4) {
        EXPECT_EQ(automatic->boxCounts(), kavoro::IVect(size, 1, 1));
    }
    facade.deleteMpi();
    EXPECT_EQ(facade.MPIDomain(), nullptr);
}

}  // namespace mpidomain_mpi_test
