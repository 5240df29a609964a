// The rectangular decomposition, tested in one process: every rank of a layout is simulated by
// building the decomposition with an explicit rank and process count.

#include "debugcapture.h"
#include "facadetesting.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "facade/modelfactory.h"
#include "modeldata/modeldata.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace mpidomain_test {

using didodave::MPIDomainSimple;
using didodave::ProcessPlace;
using kavoro::DVect;
using voduzavavedur::RankList;

using Triple = MPIDomainSimple::Factorization;

// Copies the ranks into a plain vector, so that gtest can compare them with an expected list and
// print both when they differ.
std::vector<int> toVector(const RankList& ranks) { return std::vector<int>(ranks.begin(), ranks.end()); }

using kavoro::DebugCapture;

// One decomposition per rank of an explicit nx x ny x nz layout.
std::vector<std::unique_ptr<MPIDomainSimple>> everyRank(int nx, int ny, int nz, double lx, double ly, double lz) {
    // Held for the whole loop because the constructor of rank 0 reports its layout to the debug
    // output; RankZeroReportsTheLayout reads those lines.
    const DebugCapture quiet;
    std::vector<std::unique_ptr<MPIDomainSimple>> ranks;
    // The process count must be exactly nx*ny*nz, otherwise every decomposition made here would be
    // invalid. A 1x1x1 layout gives a size of 1, which is invalid too, so callers pass at least
    // two boxes.
    const int size = nx * ny * nz;
    // Ranks are appended in rising order, so element r of the result is the decomposition of rank
    // r. The callers index the vector by rank and rely on this.
    for (int r = 0; r < size; ++r)
        ranks.push_back(std::make_unique<MPIDomainSimple>(ProcessPlace{r, size}, nx, ny, nz, lx, ly, lz));
    return ranks;
}

// Three checks together prove the list complete: the right number of entries, each with product n,
// and strictly rising order, which rules out duplicates. For n = 12 = 2^2 * 3 the count is (4
// choose 2) * (3 choose 2) = 6 * 3 = 18.
TEST(MPIDomainFactorization, ListsEveryOrderedTripleOnce) {
    // Counts of ordered triples: the product over the prime powers p^e of n of (e+2 choose 2).
    const int expectedCounts[] = {1, 3, 3, 6, 3, 9, 3, 10, 6, 9, 3, 18};
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        QList<Triple> list;
        list.append(Triple{9, 9, 9}); // a stale entry must not survive
        MPIDomainSimple::listFactorizations(n, list);
        // The table starts at n = 1, hence the index n - 1. A wrong count ends the test here,
        // before the entries are looked at.
        ASSERT_EQ(list.size(), expectedCounts[n - 1]);
        for (int i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i][0] * list[i][1] * list[i][2], n);
            // The first entry has no predecessor. Comparing u and v is enough to order the
            // triples, since w is fixed as n/(u v).
            if (i > 0) {
                EXPECT_LT(list[i - 1], list[i]) << "order by u, then v";
            }
        }
    }
    // The ten triples of 8 written out, so that the order is pinned by value and not just by
    // comparison of neighbours. RankZeroReportsTheLayout expects the same sequence in the debug
    // output.
    QList<Triple> eight;
    MPIDomainSimple::listFactorizations(8, eight);
    const QList<Triple> expected{{1, 1, 8}, {1, 2, 4}, {1, 4, 2}, {1, 8, 1}, {2, 1, 4},
                                 {2, 2, 2}, {2, 4, 1}, {4, 1, 2}, {4, 2, 1}, {8, 1, 1}};
    EXPECT_EQ(eight, expected);
}

TEST(MPIDomainFactorization, EmptyListSelectsNothing) {
    // An index into the list is returned, so -1 cannot be mistaken for a triple. Callers must test
    // for it before indexing.
    EXPECT_EQ(MPIDomainSimple::selectFactorization({}, 1.0, 1.0, 1.0), -1);
}

// The automatic layout keeps the cut surface A/(u v) + B/(u w) + C/(v w) of one rank box
// smallest (A = lx ly, B = lx lz, C = ly lz); equal costs keep the earliest triple.
TEST(MPIDomainAutomatic, ChoosesTheSmallestCutSurface) {
    const DebugCapture quiet;
    struct Case {
        int processes;
        double lx, ly, lz;
        Triple expected;
    };
    // Example for 4 processes on the unit cube: (1,1,4) costs 1 + 1/4 + 1/4 = 1.5, while (1,2,2)
    // costs 1/2 + 1/2 + 1/4 = 1.25 and wins. (2,1,2) and (2,2,1) cost the same 1.25 but come later
    // in the list, so they lose the tie. The rows with ties fail if the selection ever takes the
    // last minimum instead of the first.
    const Case cases[] = {
        // Cube of edge 1: cost 1/(uv) + 1/(uw) + 1/(vw).
        {2, 1, 1, 1, {1, 1, 2}},  // all three cost 2
        {3, 1, 1, 1, {1, 1, 3}},
        {4, 1, 1, 1, {1, 2, 2}},  // 1.25, ahead of (2,1,2) and (2,2,1)
        {5, 1, 1, 1, {1, 1, 5}},
        {6, 1, 1, 1, {1, 2, 3}},  // 1/2 + 1/3 + 1/6 = 1
        {7, 1, 1, 1, {1, 1, 7}},
        {8, 1, 1, 1, {2, 2, 2}},  // 0.75
        {9, 1, 1, 1, {1, 3, 3}},  // 7/9
        {10, 1, 1, 1, {1, 2, 5}}, // 0.8
        {11, 1, 1, 1, {1, 1, 11}},
        {12, 1, 1, 1, {2, 2, 3}}, // 7/12
        // Long along x (A = B = 4, C = 1): cost 4/(uv) + 4/(uw) + 1/(vw).
        {2, 4, 1, 1, {2, 1, 1}},  // 5 against 6.5
        {4, 4, 1, 1, {4, 1, 1}},  // 3 against 3.5
        {6, 4, 1, 1, {6, 1, 1}},  // 7/3 against 2.5
        {8, 4, 1, 1, {4, 1, 2}},  // (4,1,2), (4,2,1) and (8,1,1) all cost 2
        {12, 4, 1, 1, {6, 1, 2}}, // 1.5, ahead of (6,2,1)
        // Flat in z (A = 16, B = C = 4): cost 16/(uv) + 4/(uw) + 4/(vw).
        {2, 4, 4, 1, {1, 2, 1}},  // 14, ahead of (2,1,1)
        {4, 4, 4, 1, {2, 2, 1}},  // 8
        {8, 4, 4, 1, {2, 4, 1}},  // 5, ahead of (4,2,1)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.processes << " processes on " << c.lx << " x " << c.ly << " x " << c.lz);
        // The first and the last rank are both built, because each works out the layout on its own
        // from the same inputs. Ranks that chose different layouts would disagree on who owns a
        // point.
        for (int rank : {0, c.processes - 1}) {
            const MPIDomainSimple domain(ProcessPlace{rank, c.processes}, c.lx, c.ly, c.lz);
            // Stops the test with the decomposition's own error text, as the counts of an invalid
            // decomposition say nothing about the choice of layout.
            ASSERT_TRUE(domain.isValid()) << domain.getErrorText().toStdString();
            EXPECT_EQ(domain.boxCounts(), kavoro::IVect(c.expected[0], c.expected[1], c.expected[2]));
            EXPECT_EQ(domain.getRank(), rank);
            EXPECT_EQ(domain.getSize(), c.processes);
        }
    }
}

// Springs 0.1 long between the points of a grid of spacing 0.1 in the box from lo to hi, along
// every axis whose extent is not 0.
std::vector<didodave::SpringSpan> gridSprings(const DVect& lo, const DVect& hi) {
    // Number of grid steps per axis. The quotient is rounded, not truncated, because a result just
    // under a whole number would lose a layer of springs. An axis without extent gets 0 steps,
    // hence one layer of points and no springs along it.
    constexpr double h = 0.1;
    int n[3];
    for (int axis = 0; axis < 3; ++axis) n[axis] = static_cast<int>(std::lround((hi[axis] - lo[axis]) / h));
    std::vector<didodave::SpringSpan> springs;
    for (int i = 0; i <= n[0]; ++i)
        for (int j = 0; j <= n[1]; ++j)
            for (int k = 0; k <= n[2]; ++k) {
                // Each point is computed from its indices and not by adding h repeatedly, so
                // rounding errors do not pile up along the grid.
                const DVect p = lo + DVect(i * h, j * h, k * h);
                // The last point of an axis starts no spring along it, which keeps the springs
                // inside the box. A unit cube has 11 points and 10 steps per axis and so yields 3
                // * 10 * 11 * 11 = 3630 springs.
                if (i < n[0]) springs.push_back({p, p + DVect(h, 0, 0)});
                if (j < n[1]) springs.push_back({p, p + DVect(0, h, 0)});
                if (k < n[2]) springs.push_back({p, p + DVect(0, 0, h)});
            }
    return springs;
}

// The box counts of an automatic decomposition whose faces follow the springs are those its
// rule gives for the springs' extent, and every rank's box indices are among those counts.  The
// model box is 3 x 1 x 1, from (-3, -0.5, -1) to (0, 0.5, 0), which alone gives slabs along x.
TEST(MPIDomainAutomatic, FacesThatFollowTheSpringsTakeTheCountsOfTheirExtent) {
    const DebugCapture quiet;
    // A model box of lengths lx, ly, lz runs from (-lx, -ly/2, -lz) to (0, ly/2, 0). These bounds
    // must therefore match the lengths 3, 1, 1 given to the constructors below.
    const DVect lo(-3, -0.5, -1), hi(0, 0.5, 0);
    // The unit cube at the upper x end. Its extent of 1 x 1 x 1 calls for other counts than the 3
    // x 1 x 1 box around it.
    const auto endCube = gridSprings(DVect(-1, -0.5, -1), hi);
    const auto wholeBox = gridSprings(lo, hi);
    // All these springs lie at z = -0.5, so their extent along z is 0. The expected counts are
    // then those of the whole box.
    const auto plane = gridSprings(DVect(-1, -0.5, -0.5), DVect(0, 0.5, -0.5));
    struct Case {
        const char* what;
        int processes;
        bool automatic;
        const std::vector<didodave::SpringSpan>* springs;
        double minWidth;
        Triple expected;
    };
    // With 4 processes the 3 x 1 x 1 box alone gives (4,1,1), at a cost of 3/4 + 3/4 + 1 = 2.5
    // against 2.75 for (2,1,2). For the springs of the unit cube (1,2,2) is cheapest with 1.25, so
    // the counts change. Its slabs are 0.5 wide, which a minimum of 0.6 forbids, whereas slabs
    // along x are 3/4 = 0.75 wide. Explicit counts stay as given whatever the springs are.
    const Case cases[] = {
        {"a cube at the end of the box", 2, true, &endCube, 0.2, {1, 1, 2}},
        {"a cube at the end of the box", 4, true, &endCube, 0.2, {1, 2, 2}},
        {"springs that fill the box", 4, true, &wholeBox, 0.2, {4, 1, 1}},
        // Two slabs 0.6 wide do not fit in the width of 1, four along the length of 3 do.
        {"counts whose slabs would be too narrow", 4, true, &endCube, 0.6, {4, 1, 1}},
        {"springs in a plane", 4, true, &plane, 0.2, {4, 1, 1}},
        {"an explicit decomposition", 4, false, &endCube, 0.2, {4, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << c.processes << " processes");
        for (int rank = 0; rank < c.processes; ++rank) {
            SCOPED_TRACE(testing::Message() << "rank " << rank);
            // Both constructors take the same box, and only the second is told the counts. Before
            // the faces are balanced, the automatic one also stands at slabs along x.
            const auto made = c.automatic
                                  ? std::make_unique<MPIDomainSimple>(ProcessPlace{rank, c.processes}, 3.0, 1.0, 1.0)
                                  : std::make_unique<MPIDomainSimple>(ProcessPlace{rank, c.processes}, 4, 1, 1, 3.0, 1.0, 1.0);
            MPIDomainSimple& domain = *made;
            ASSERT_TRUE(domain.isValid());
            // This call may replace the counts as well as move the faces. Counts, indices and
            // faces must therefore be read after it, as is done below.
            domain.balanceFaces(*c.springs, c.minWidth);
            // A mismatch ends the test, because the loop over the axes takes the expected number
            // of faces from the same triple.
            ASSERT_EQ(domain.boxCounts(), kavoro::IVect(c.expected[0], c.expected[1], c.expected[2]));
            // The indices must belong to the new counts. Rank 3 of (4,1,1) sits at (3,0,0), but
            // after a change to (1,2,2) it sits at (0,1,1), since 0 + 1 * (1 + 2 * 1) = 3.
            const kavoro::IVect at = domain.boxIndices();
            EXPECT_EQ(domain.rankOf(at.x(), at.y(), at.z()), rank);
            // The faces of every axis still run from the global box's lower bound to its upper one.
            for (int axis = 0; axis < 3; ++axis) {
                const std::vector<double>& f = domain.faces(axis);
                // n boxes along an axis have n + 1 faces. The size is asserted first because
                // front() and back() are undefined on an empty vector.
                ASSERT_EQ(f.size(), std::size_t(c.expected[std::size_t(axis)]) + 1);
                // Compared exactly: an outer face off by one rounding step would leave points on
                // the surface of the global box without an owner, or admit points outside it.
                EXPECT_EQ(f.front(), lo[axis]);
                EXPECT_EQ(f.back(), hi[axis]);
            }
        }
    }
}

// Each row breaks at least one rule, and the expected text shows which check comes first. Callers
// see a single message, so a change to the order of the checks changes what is reported for rows
// that break several rules.
TEST(MPIDomainSetUp, InvalidSetUpsReportTheFirstFailedCheck) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        ProcessPlace place;
        int nx, ny, nz; // 0 selects the automatic constructor
        double lx, ly, lz;
        const char* text;
    };
    // The order shows in the rows with more than one defect. A box of 0 x 0 x 0 is reported by its
    // diagonal and not by its x size, a zero length comes before a zero width, and a bad box size
    // comes before the process count. The counts -1, -2 and 1 have the product 2, which equals the
    // process count, so only the separate check for counts below 1 catches them. For 4 processes
    // the valid ranks are 0 to 3, so rank 4 fails.
    const Case cases[] = {
        {"one process", {0, 1}, 0, 0, 0, 1, 1, 1, " :error:  mpiSize < 1"},
        {"one process, explicit", {0, 1}, 1, 1, 1, 1, 1, 1, " :error:  mpiSize < 1"},
        {"counts do not match", {0, 3}, 2, 2, 1, 1, 1, 1, " :error:  nx*ny*nz!=mpiSize"},
        {"zero width", {0, 2}, 0, 0, 0, 2, 0, 3, " :error:  box size along Y too small sizeY = 0"},
        {"zero height", {0, 2}, 0, 0, 0, 2, 3, 0, " :error:  box size along Z too small sizeZ = 0"},
        {"zero length before zero width", {0, 2}, 1, 1, 2, 0, 0, 3, " :error:  box size along X too small sizeX = 0"},
        {"negative length", {0, 2}, 1, 1, 2, -1.5, 1, 1, " :error:  box size along X too small sizeX = -1.5"},
        {"no box at all", {0, 2}, 1, 1, 2, 0, 0, 0, " :error:  (boxbegin - boxend).mag() = 0"},
        {"box size before process count", {0, 1}, 0, 0, 0, 1, 0, 1, " :error:  box size along Y too small sizeY = 0"},
        {"NaN length", {0, 2}, 1, 1, 2, nan, 1, 1, " :error:  (boxbegin - boxend).mag() = nan"},
        {"two negative counts", {0, 2}, -1, -2, 1, 1, 1, 1, " :error:  nx, ny and nz must be at least 1"},
        {"rank beyond the processes", {4, 4}, 2, 2, 1, 1, 1, 1, " :error:  rank outside 0 .. mpiSize-1"},
        {"negative rank", {-1, 4}, 2, 2, 1, 1, 1, 1, " :error:  rank outside 0 .. mpiSize-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the decomposition so that it also catches what the constructor prints,
        // and created anew for each row so that the check for no output covers this row alone.
        DebugCapture debug;
        const auto domain = c.nx == 0 ? std::make_unique<MPIDomainSimple>(c.place, c.lx, c.ly, c.lz)
                                      : std::make_unique<MPIDomainSimple>(c.place, c.nx, c.ny, c.nz, c.lx, c.ly, c.lz);
        EXPECT_FALSE(domain->isValid());
        EXPECT_FALSE(domain->isInitialized());
        // The full text is compared, including the double space after the colon. The text always
        // starts with the type name, and statusText() repeats it for an invalid set-up.
        EXPECT_EQ(domain->getErrorText(), QString("SimpleRectangularDomain") + c.text);
        EXPECT_EQ(domain->statusText(), domain->getErrorText());
        // A failed set-up does not keep the rank and size it was given. Both pairs of getters
        // report -1, even for a row such as rank 0 of 2.
        EXPECT_EQ(domain->getRank(), -1);
        EXPECT_EQ(domain->getSize(), -1);
        EXPECT_EQ(domain->rank(), -1);
        EXPECT_EQ(domain->size(), -1);
        // An invalid decomposition places nothing and says nothing.
        EXPECT_EQ(domain->getRankOfPoint(DVect(-0.5, 0.0, -0.5)), -1);
        EXPECT_EQ(domain->generateGlobalIDBasedOnPos(DVect(-0.5, 0.0, -0.5)), -1);
        // The list starts with an entry to show that an invalid decomposition still empties it. A
        // caller that reuses a list must not be left with the neighbours of an earlier query.
        RankList neighbours{7};
        domain->getNeighborRanks(neighbours);
        EXPECT_TRUE(neighbours.empty());
        // Must stay behind the queries above, since it also covers what they print.
        EXPECT_TRUE(DebugCapture::lines().isEmpty()) << DebugCapture::lines().join('\n').toStdString();
    }
}

TEST(MPIDomainSetUp, SingleProcessUnderMpiIsNotADecomposition) {
    // The test program runs as one MPI process, so both constructors ask MPI and find one.
    const MPIDomainSimple automatic(3.0, 2.0, 1.0);
    EXPECT_FALSE(automatic.isValid());
    EXPECT_EQ(automatic.getErrorText(), "SimpleRectangularDomain :error:  mpiSize < 1");
    // The counts stay at 1 x 1 x 1 when the set-up fails, so they cannot be used to tell whether a
    // decomposition is valid; isValid() has to be asked.
    EXPECT_EQ(automatic.boxCounts(), kavoro::IVect(1, 1, 1));
    const MPIDomainSimple explicitCounts(2, 1, 1, 3.0, 2.0, 1.0);
    EXPECT_FALSE(explicitCounts.isValid());
    EXPECT_EQ(explicitCounts.getErrorText(), "SimpleRectangularDomain :error:  mpiSize < 1");
}

TEST(MPIDomainSetUp, RegistrationLetsTheFacadeMakeTheDecomposition) {
    using voduzavavedur::ModelFactory;
    // The factory functions are static members shared by the whole program. They are saved here
    // because registration overwrites them.
    const auto previousAuto = ModelFactory::createAutoDomain;
    const auto previousExplicit = ModelFactory::createDomain;
    MPIDomainSimple::registerWithFacade();
    // Checked before the calls below, since calling a null function pointer would crash the test
    // program.
    ASSERT_NE(ModelFactory::createAutoDomain, nullptr);
    ASSERT_NE(ModelFactory::createDomain, nullptr);
    // The caller owns what the factory function makes, so the result goes straight into a
    // unique_ptr.
    const std::unique_ptr<voduzavavedur::IMPIDomain> automatic(ModelFactory::createAutoDomain(3.0, 2.0, 1.0));
    const std::unique_ptr<voduzavavedur::IMPIDomain> explicitCounts(ModelFactory::createDomain(1, 2, 1, 3.0, 2.0, 1.0));
    // Put back before the loop, where a failed ASSERT would leave the function early. The two
    // decompositions already exist and no longer need the factory functions.
    ModelFactory::createAutoDomain = previousAuto;
    ModelFactory::createDomain = previousExplicit;
    // The functions take no process place, so these decompositions ask MPI and find one process.
    // They still return an object and not null: failure shows only in isInitialized() and
    // statusText(), which is what code working through the interface must check.
    for (const auto* domain : {automatic.get(), explicitCounts.get()}) {
        ASSERT_NE(domain, nullptr);
        EXPECT_EQ(domain->getTypeName(), "SimpleRectangularDomain");
        EXPECT_FALSE(domain->isInitialized());
        EXPECT_EQ(domain->statusText(), "SimpleRectangularDomain :error:  mpiSize < 1");
    }
}

TEST(MPIDomainSetUp, RankZeroReportsTheLayout) {
    {
        // Each capture lives in a block of its own, so the lines of one layout do not mix with
        // those of the next.
        DebugCapture debug;
        const MPIDomainSimple domain(ProcessPlace{0, 8}, 1.0, 1.0, 1.0);
        // The whole output is compared, so spacing counts, including the two spaces in "has
        // been". The triples follow in the order of listFactorizations, and the chosen 2 X 2 X 2
        // is listed among them as well.
        QStringList expected{" auto-domain decomposition has  been set (nx X ny X nz): (  2  X  2  X  2  ) on Rank= 0",
                             " other possible factorizations:"};
        for (const char* triple : {"1  X  1  X  8", "1  X  2  X  4", "1  X  4  X  2", "1  X  8  X  1", "2  X  1  X  4",
                                   "2  X  2  X  2", "2  X  4  X  1", "4  X  1  X  2", "4  X  2  X  1", "8  X  1  X  1"})
            expected.append(QString("(  %1  )").arg(triple));
        EXPECT_EQ(DebugCapture::lines(), expected);
    }
    {
        DebugCapture debug;
        const MPIDomainSimple domain(ProcessPlace{0, 2}, 2, 1, 1, 1.0, 1.0, 1.0);
        // With explicit counts nothing was selected, so one line is printed and no list of other
        // factorizations follows.
        EXPECT_EQ(DebugCapture::lines(),
                  QStringList{" Decomposition has  been set (nx X ny X nz): (  2  X  1  X  1  ) on Rank= 0"});
    }
    {
        DebugCapture debug;
        // Neither the automatic nor the explicit constructor may print on a rank above 0, or a
        // parallel run would repeat the report for every process.
        const MPIDomainSimple automatic(ProcessPlace{3, 8}, 1.0, 1.0, 1.0);
        const MPIDomainSimple explicitCounts(ProcessPlace{1, 2}, 2, 1, 1, 1.0, 1.0, 1.0);
        EXPECT_TRUE(DebugCapture::lines().isEmpty()) << "only rank 0 reports";
    }
}

TEST(MPIDomainLayout, RanksRunAlongXThenYThenZ) {
    const DebugCapture quiet;
    struct Case {
        int nx, ny, nz, rank;
        kavoro::IVect indices;
    };
    // The rank is i + nx * (j + ny * k). For 3 x 2 x 2 and rank 7 this is 1 + 3 * (0 + 2 * 1),
    // hence the indices (1,0,1). Layouts with unequal counts are included because a mix-up of nx
    // and ny would not show in 2 x 2 x 2.
    const Case cases[] = {
        {2, 2, 2, 5, {1, 0, 1}}, {2, 2, 2, 6, {0, 1, 1}}, {3, 2, 2, 7, {1, 0, 1}},
        {3, 2, 2, 11, {2, 1, 1}}, {1, 1, 4, 3, {0, 0, 3}}, {4, 3, 1, 9, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << " rank " << c.rank);
        const MPIDomainSimple domain(ProcessPlace{c.rank, c.nx * c.ny * c.nz}, c.nx, c.ny, c.nz, 1.0, 1.0, 1.0);
        ASSERT_TRUE(domain.isValid());
        EXPECT_EQ(domain.boxIndices(), c.indices);
        // Started at -1, a value that no valid index has, so an argument that indicesOf leaves
        // unset shows up as a mismatch.
        int i = -1, j = -1, k = -1;
        domain.indicesOf(c.rank, i, j, k);
        EXPECT_EQ(kavoro::IVect(i, j, k), c.indices);
        // rankOf must undo indicesOf. Neighbour search and point ownership go from box indices to
        // ranks, so the two have to use the same order.
        EXPECT_EQ(domain.rankOf(c.indices.x(), c.indices.y(), c.indices.z()), c.rank);
    }
}

TEST(MPIDomainLayout, NeighboursAreTheTouchingBoxesInOffsetOrder) {
    const DebugCapture quiet;
    struct Case {
        int nx, ny, nz, rank;
        std::vector<int> expected;
    };
    // All ranks of the 3x3x3 layout except the centre itself, in rising order. It serves at the
    // end to check the expected order built below.
    std::vector<int> allButCentre;
    for (int r = 0; r < 27; ++r)
        if (r != 13) allButCentre.push_back(r);
    // Offsets run x outermost, z innermost; in a 3x3x3 layout that is not rank order.
    std::vector<int> centreOrder;
    // For the first offset (-1,-1,-1) the formula gives rank 0, for the next one (-1,-1,0) it
    // gives 0 + 3 * (0 + 3 * 1) = 9. The offset (0,0,0) is the centre box and is left out.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz)
                if (dx || dy || dz) centreOrder.push_back((1 + dx) + 3 * ((1 + dy) + 3 * (1 + dz)));
    // For rank 0 of 2x2x2 only the offsets 0 and +1 stay within the layout. (0,0,1) is rank 4,
    // (0,1,0) is rank 2, (0,1,1) is rank 6, then come 1, 5, 3 and 7. The layout is not periodic:
    // rank 0 of three slabs has rank 1 as its only neighbour and not rank 2.
    const Case cases[] = {
        {2, 2, 2, 0, {4, 2, 6, 1, 5, 3, 7}},
        {2, 2, 2, 7, {0, 4, 2, 6, 1, 5, 3}},
        {3, 1, 1, 1, {0, 2}},
        {3, 1, 1, 0, {1}},
        {1, 1, 2, 1, {0}},
        {3, 3, 3, 13, centreOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << " rank " << c.rank);
        const MPIDomainSimple domain(ProcessPlace{c.rank, c.nx * c.ny * c.nz}, c.nx, c.ny, c.nz, 1.0, 1.0, 1.0);
        // The stale entry must be gone afterwards, so the call has to replace the contents and not
        // append to them.
        RankList ranks{99};
        domain.getNeighborRanks(ranks);
        EXPECT_EQ(toVector(ranks), c.expected);
        // Even the 26 neighbours of the centre box, the most that can touch one box, must fit in
        // the list's own storage without a heap allocation.
        EXPECT_FALSE(ranks.onHeap());
    }
    // Sorts a copy, because the order is what the rows above compare. It shows that the expected
    // list holds each neighbour exactly once.
    std::vector<int> sortedCentre = centreOrder;
    std::sort(sortedCentre.begin(), sortedCentre.end());
    EXPECT_EQ(sortedCentre, allButCentre);
}

// Where the boxes are narrower than the reach (the ghost margin or a spring), the boxes it
// takes in along an axis are neighbours too, and so are the owners of what lies in them; a
// reach within one box leaves the adjacent boxes alone.  Unit boxes along x and y.
TEST(MPIDomainLayout, BoxesWithinTheReachAreNeighbours) {
    const DebugCapture quiet;
    struct Case {
        int nx, ny, rank;
        double reach;
        std::vector<int> expected;
    };
    // The distance runs from face to face. From rank 3 of seven unit slabs, slab 5 begins 1.0
    // beyond the own upper face and slab 6 begins 2.0 beyond it, so a reach of 1.5 takes in slab 5
    // and not slab 6. Reaches of 0 and 0.5 give the same list, since the adjacent slab touches at
    // distance 0. In the 4x2 row the order is still x outermost: 4 is the box at (0,1), followed
    // by 1, 5, 2 and 6.
    const Case cases[] = {
        {7, 1, 0, 0.0, {1}},
        {7, 1, 0, 0.5, {1}},
        {7, 1, 0, 1.5, {1, 2}},
        {7, 1, 3, 1.5, {1, 2, 4, 5}},
        {7, 1, 3, 2.5, {0, 1, 2, 4, 5, 6}},
        {7, 1, 6, 1.0, {4, 5}},  // closed: a box just the reach away counts
        {4, 2, 0, 1.5, {4, 1, 5, 2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << " rank " << c.rank << " reach " << c.reach);
        // The box lengths equal the counts, which makes the boxes unit sized, so the reach can be
        // read as a number of boxes.
        MPIDomainSimple domain(ProcessPlace{c.rank, c.nx * c.ny}, c.nx, c.ny, 1, double(c.nx), double(c.ny), 1.0);
        // Set before the query, because the neighbour list depends on the reach.
        domain.setReach(c.reach);
        RankList ranks{99};
        domain.getNeighborRanks(ranks);
        EXPECT_EQ(toVector(ranks), c.expected);
    }

    // Rank 0 of seven unit slabs from x = -7: a point and a spring end two boxes away.
    MPIDomainSimple slab(ProcessPlace{0, 7}, 7, 1, 1, 7.0, 1.0, 1.0);
    // Slab 2 covers x from -5 to -4 and slab 0 covers x from -7 to -6, so the segment between the
    // two points is 1.4 long, more than one box edge.
    const DVect inBox2(-4.8, 0.0, -0.5);
    const DVect inBox0(-6.2, 0.0, -0.5);
    RankList ranks;
    // With the initial reach, slab 2 is no neighbour of slab 0. The point is foreign and its owner
    // stays unnamed, as the list names neighbours only.
    EXPECT_EQ(slab.classifyPoint(inBox2, &ranks, nullptr), 0);
    EXPECT_EQ(toVector(ranks), std::vector<int>{});
    EXPECT_EQ(slab.classifySegment(inBox0, inBox2, &ranks, nullptr), 0) << "beyond one box: not this rank's";
    // Slab 2 begins 1.0 beyond the face of slab 0 and now lies within the reach. The point stays
    // foreign, but its owner is named, and the segment becomes a boundary element of this rank.
    slab.setReach(2.5);
    EXPECT_EQ(slab.classifyPoint(inBox2, &ranks, nullptr), 0);
    EXPECT_EQ(toVector(ranks), std::vector<int>{2}) << "the owner is a neighbour now";
    EXPECT_EQ(slab.classifySegment(inBox0, inBox2, &ranks, nullptr), 2) << "a spring of this rank across box 1";
    EXPECT_EQ(toVector(ranks), (std::vector<int>{1, 2}));
}

// The boxes of all ranks tile the global box: neighbouring boxes share their faces exactly,
// the outer faces are the global box's, and every rank computes the same boxes.
TEST(MPIDomainLayout, RankBoxesTileTheGlobalBox) {
    struct Case {
        int nx, ny, nz;
        double lx, ly, lz;
    };
    // 0.9 in three parts does not add up to 0.9 in floating point.
    const Case cases[] = {{3, 1, 1, 0.9, 1.0, 1.0}, {3, 2, 2, 1.0, 0.6, 0.9}, {1, 5, 3, 7.0, 0.3, 1.1},
                          {2, 2, 2, 1.0, 1.0, 1.0}, {1, 1, 2, 2.0, 2.0, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz);
        const int size = c.nx * c.ny * c.nz;
        // Every rank gets a decomposition of its own, so that the boxes can be compared as seen
        // from each of them.
        const auto ranks = everyRank(c.nx, c.ny, c.nz, c.lx, c.ly, c.lz);
        const double lo[3] = {-c.lx, -c.ly / 2, -c.lz};
        const double hi[3] = {0.0, c.ly / 2, 0.0};
        const int counts[3] = {c.nx, c.ny, c.nz};
        for (int r = 0; r < size; ++r) {
            // A Cube holds the lower and upper bound of an axis next to each other: 2 * axis is
            // the lower one, 2 * axis + 1 the upper one.
            const kavoro::Cube<double> box = ranks[r]->getRankBox(r);
            const kavoro::IVect at = ranks[r]->boxIndices();
            for (int other = 0; other < size; ++other) {
                const kavoro::Cube<double> seen = ranks[other]->getRankBox(r);
                // Exact equality is needed here. If two ranks placed a shared face one rounding
                // step apart, a point between the two values would have two owners or none.
                for (int b = 0; b < 6; ++b) EXPECT_EQ(seen[b], box[b]) << "rank " << other << " sees rank " << r;
            }
            for (int axis = 0; axis < 3; ++axis) {
                const int i = at[axis];
                EXPECT_LT(box[2 * axis], box[2 * axis + 1]);
                // The width alone gets a tolerance, because subtracting two rounded faces need not
                // give exactly the length divided by the count.
                EXPECT_NEAR(box[2 * axis + 1] - box[2 * axis], (hi[axis] - lo[axis]) / counts[axis], 1e-12);
                if (i == 0) {
                    EXPECT_EQ(box[2 * axis], lo[axis]);
                }
                if (i == counts[axis] - 1) {
                    EXPECT_EQ(box[2 * axis + 1], hi[axis]);
                } else {
                    // Steps to the next box along this axis only and compares the shared face
                    // exactly. For 3x2x2, rank 1 sits at (1,0,0) and its upper x neighbour is rank
                    // 2, whose lower x bound must be the same number as the upper bound of rank 1.
                    kavoro::IVect next = at;
                    next[axis] += 1;
                    const int upperRank = ranks[0]->rankOf(next.x(), next.y(), next.z());
                    EXPECT_EQ(box[2 * axis + 1], ranks[0]->getRankBox(upperRank)[2 * axis]) << "gap or overlap";
                }
            }
        }
        // The smallest edge over all three axes, not just along x. For 3x2x2 on 1.0 x 0.6 x 0.9
        // the edges are 1/3, 0.3 and 0.45, so the result is 0.3.
        EXPECT_NEAR(ranks[0]->getMinBoxEdge(),
                    std::min({c.lx / c.nx, c.ly / c.ny, c.lz / c.nz}), 1e-15);
    }
}

// Points on every face, edge and corner of every rank box, and in every box, belong to
// exactly one rank: the box on the upper side of an inner face, the last box at the upper
// face of the global box.
TEST(MPIDomainMembership, EveryPointOfTheGlobalBoxHasExactlyOneOwner) {
    struct Case {
        int nx, ny, nz;
        double lx, ly, lz;
    };
    const Case cases[] = {{3, 2, 2, 0.9, 0.6, 0.9}, {2, 1, 1, 1.0, 1.0, 1.0}, {1, 3, 5, 0.7, 3.0, 1.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz);
        const auto ranks = everyRank(c.nx, c.ny, c.nz, c.lx, c.ly, c.lz);
        const int counts[3] = {c.nx, c.ny, c.nz};
        const double lo[3] = {-c.lx, -c.ly / 2, -c.lz};
        const double hi[3] = {0.0, c.ly / 2, 0.0};
        // Probe coordinates along each axis with the box index that must own them: every face
        // (face i lies between boxes i-1 and i) and the middle of every box.
        struct Probe {
            double v;
            int owner;
        };
        std::vector<Probe> probes[3];
        for (int axis = 0; axis < 3; ++axis) {
            const int n = counts[axis];
            const double d = (hi[axis] - lo[axis]) / n;
            for (int i = 0; i <= n; ++i) {
                // The last face is taken from the bound itself, because lo + n * d can round past
                // it, and the probe would then lie outside the box. Inner faces have to come out
                // as the same number the decomposition holds: a probe one rounding step lower
                // would belong to the box below.
                const double faceAt = i == n ? hi[axis] : lo[axis] + i * d;
                // Face i belongs to box i, on its upper side, and the last face has no box above
                // it, so it goes to the last one. For n = 3 the faces 0, 1, 2, 3 have the owners
                // 0, 1, 2, 2.
                probes[axis].push_back({faceAt, std::min(i, n - 1)});
                if (i < n) probes[axis].push_back({lo[axis] + (i + 0.5) * d, i});
            }
        }
        // All combinations of the probes, so that faces, edges, corners and interiors are met. An
        // axis with n boxes has 2n + 1 probes, which gives 7 * 5 * 5 = 175 points for 3x2x2.
        for (const Probe& px : probes[0])
            for (const Probe& py : probes[1])
                for (const Probe& pz : probes[2]) {
                    const DVect p(px.v, py.v, pz.v);
                    const int expected = ranks[0]->rankOf(px.owner, py.owner, pz.owner);
                    int owners = 0;
                    for (const auto& domain : ranks) {
                        // Two questions must agree: each rank says whether it owns the point
                        // itself, and each rank names the owner. Counting the first kind of answer
                        // reveals points that two ranks claim or that none does.
                        if (domain->isIn(p, nullptr) == 1) {
                            ++owners;
                            EXPECT_EQ(domain->getRank(), expected)
                                << "point " << p.x() << ", " << p.y() << ", " << p.z();
                        }
                        EXPECT_EQ(domain->getRankOfPoint(p), expected);
                    }
                    EXPECT_EQ(owners, 1) << "point " << p.x() << ", " << p.y() << ", " << p.z();
                }
        // Just outside the global box, or not a number: nobody's.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // nextafter gives the closest double beyond a bound, so even the smallest step outside
        // must be noticed. The other coordinates of each point lie in the box or on its surface,
        // which leaves the one moved coordinate, or the NaN, as the sole reason for rejection.
        const double outside[][3] = {{std::nextafter(lo[0], -1e9), 0.0, lo[2]},
                                     {std::nextafter(hi[0], 1e9), 0.0, lo[2]},
                                     {lo[0], std::nextafter(hi[1], 1e9), lo[2]},
                                     {lo[0], 0.0, std::nextafter(hi[2], 1e9)},
                                     {nan, 0.0, lo[2]}};
        for (const auto& o : outside) {
            const DVect p(o[0], o[1], o[2]);
            for (const auto& domain : ranks) {
                EXPECT_EQ(domain->getRankOfPoint(p), -1);
                EXPECT_EQ(domain->isIn(p, nullptr), 0);
            }
        }
    }
}

TEST(MPIDomainMembership, UpperFaceOfTheGlobalBoxBelongsToTheLastBox) {
    const DebugCapture quiet;
    // Global x from -1 to 0 in two boxes.
    const MPIDomainSimple domain(ProcessPlace{0, 2}, 2, 1, 1, 1.0, 1.0, 1.0);
    // The boxes are [-1, -0.5] and [-0.5, 0] along x. The shared face at -0.5 goes to box 1 like
    // any inner face, and x = 0 goes there too because no box follows. The corner (0, 0.5, 0) lies
    // on three upper faces at once and still has an owner.
    EXPECT_EQ(domain.getRankOfPoint(DVect(0.0, 0.0, -0.5)), 1);
    EXPECT_EQ(domain.getRankOfPoint(DVect(-0.5, 0.0, -0.5)), 1);
    EXPECT_EQ(domain.getRankOfPoint(DVect(-1.0, -0.5, -1.0)), 0);
    EXPECT_EQ(domain.getRankOfPoint(DVect(0.0, 0.5, 0.0)), 1);
}

// A 3x3x3 layout of unit boxes over (-3, -1.5, -3) .. (0, 1.5, 0); rank 13 owns the middle box
// [-2, -1] x [-0.5, 0.5] x [-2, -1], rank 14 the box after it along x.
class MPIDomainClassify : public ::testing::Test {
protected:
    // Must be declared before the decompositions. Members are initialised in the order of
    // declaration, and the constructor of rank 0 prints its layout.
    const DebugCapture quiet;
    // The middle box has the indices (1,1,1) and so the rank 1 + 3 * (1 + 3 * 1) = 13. It has
    // neighbours on all sides.
    MPIDomainSimple centre{ProcessPlace{13, 27}, 3, 3, 3, 3.0, 3.0, 3.0};
    // Rank 0 owns [-3, -2] x [-1.5, -0.5] x [-3, -2]. Three of its faces lie on the global box,
    // which is what the tests of elements leaving that box need.
    MPIDomainSimple corner{ProcessPlace{0, 27}, 3, 3, 3, 3.0, 3.0, 3.0};
    // Kept as a member because the classification takes the margin by address, with null meaning
    // that none is given.
    const double margin = 0.5;
    const DVect own{-1.5, 0.0, -1.5};
};

TEST_F(MPIDomainClassify, PointsAreOwnGhostOrForeign) {
    struct Case {
        const char* name;
        const MPIDomainSimple* domain;
        DVect p;
        bool withMargin;
        int expected;
        std::vector<int> ranks;
    };
    const DVect nearX{-0.9, 0.0, -1.5}; // 0.1 beyond the upper x face, in rank 14
    const DVect far{-0.5, -1.0, -2.5};  // rank 2, two boxes from rank 0
    // The results are 1 for own, 3 for foreign but within the margin, and 0 for foreign. At x =
    // -0.4 the point is 0.6 beyond the face at -1, more than the margin of 0.5, so the result is
    // 0; the list still names rank 14, since it depends on the owner being a neighbour and not on
    // the margin. The point at x = -3.1 is within the margin of rank 0 but outside the global box,
    // so it is a ghost without an owner to name.
    const Case cases[] = {
        {"own", &centre, own, true, 1, {}},
        {"own on its lower face", &centre, DVect(-2.0, -0.5, -2.0), false, 1, {}},
        {"neighbour's, in the margin", &centre, nearX, true, 3, {14}},
        {"neighbour's, no margin", &centre, nearX, false, 0, {14}},
        {"neighbour's, beyond the margin", &centre, DVect(-0.4, 0.0, -1.5), true, 0, {14}},
        {"on the upper face: the neighbour's", &centre, DVect(-1.0, 0.0, -1.5), true, 3, {14}},
        {"two boxes away", &corner, far, true, 0, {}},
        {"two boxes away, no margin", &corner, far, false, 0, {}},
        {"outside the global box, in the margin", &corner, DVect(-3.1, -1.0, -2.5), true, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double* eps = c.withMargin ? &margin : nullptr;
        // The entry 42 must disappear in every row, including those that expect an empty list.
        RankList ranks{42};
        EXPECT_EQ(c.domain->classifyPoint(c.p, &ranks, eps), c.expected);
        EXPECT_EQ(toVector(ranks), c.ranks);
        // The list may be null when only the class is wanted, and the result must not depend on
        // it.
        EXPECT_EQ(c.domain->classifyPoint(c.p, nullptr, eps), c.expected) << "the list changes nothing";
    }
}

TEST_F(MPIDomainClassify, BarePointWithAMarginAsksOnlyForTheEnlargedBox) {
    const double negative = -margin;
    EXPECT_EQ(centre.isIn(own, nullptr), 1);
    EXPECT_EQ(centre.isIn(DVect(-0.9, 0.0, -1.5), nullptr), 0);
    // isIn answers 1 for a point in the margin, where classifyPoint answers 3. With a margin its 1
    // therefore does not mean ownership.
    EXPECT_EQ(centre.isIn(DVect(-0.9, 0.0, -1.5), &margin), 1);
    EXPECT_EQ(centre.isIn(DVect(-0.9, 0.0, -1.5), &negative), 1) << "the margin's size counts, not its sign";
    EXPECT_EQ(centre.isIn(DVect(-0.4, 0.0, -1.5), &margin), 0);
    // The enlarged box is [-2.5, -0.5] x [-1, 1] x [-2.5, -0.5], so this point sits exactly on
    // three of its upper faces. Without a margin, the upper inner faces belong to the neighbour
    // instead.
    EXPECT_EQ(centre.isIn(DVect(-0.5, 1.0, -0.5), &margin), 1) << "the enlarged box is closed";
}

TEST_F(MPIDomainClassify, ExtendedBoxIsTheOwnBoxGrownByTheMarginsSize) {
    // A negative margin must not shrink the box. Its size of 0.25 moves the lower x bound from -2
    // to -2.25 and the upper one from -1 to -0.75.
    const double shrinking = -0.25;
    const kavoro::Cube<double> grown = centre.getExtendedBox(&shrinking);
    const kavoro::Cube<double> plain = centre.getExtendedBox(nullptr);
    const double grownBounds[6] = {-2.25, -0.75, -0.75, 0.75, -2.25, -0.75};
    const double plainBounds[6] = {-2.0, -1.0, -0.5, 0.5, -2.0, -1.0};
    for (int b = 0; b < 6; ++b) {
        EXPECT_DOUBLE_EQ(grown[b], grownBounds[b]) << "bound " << b;
        EXPECT_DOUBLE_EQ(plain[b], plainBounds[b]) << "bound " << b << ": no running model, no margin";
    }
    // With a running model a null margin is the model's ghost margin.
    voduzavavedur::LatticeInterface& f = facadetest::facade();
    {
        // Lives only to the end of this block, since the null margin takes its meaning from
        // whether a running model exists. The check of the plain box above relies on there being
        // none.
        voduzavavedur::Global g(nullptr);
        f.setEpsilon(0.25);
        const kavoro::Cube<double> ghost = centre.getExtendedBox(nullptr);
        // The facade is shared with other tests, so its margin is changed back before the checks.
        // The box was already returned by value and is not affected.
        f.setEpsilon(-1.0);
        for (int b = 0; b < 6; ++b) EXPECT_DOUBLE_EQ(ghost[b], grownBounds[b]) << "bound " << b;
    }
}

TEST_F(MPIDomainClassify, TwoPointElementsAreOwnBoundaryGhostOrForeign) {
    struct Case {
        const char* name;
        DVect p1, p2;
        bool withMargin;
        int expected;
        std::vector<int> ranks;
    };
    // Only the ends count here, not the line between them. One own end gives 2 and lists the owner
    // of the other end, or -1 if that end is outside the global box. The end at y = 0.7 is in box
    // (1,2,1), which is rank 1 + 3 * (2 + 3 * 1) = 16. Without an own end both ends must be within
    // the margin for a 3: x = -2.6 is 0.6 beyond the lower face at -2, so that row gives 0. The
    // list stays empty for the results 1, 3 and 0.
    const Case cases[] = {
        {"both ends own", own, DVect(-1.2, 0.3, -1.8), true, 1, {}},
        {"second end in rank 14", own, DVect(-0.8, 0.0, -1.5), false, 2, {14}},
        {"first end in rank 16", DVect(-1.5, 0.7, -1.5), own, false, 2, {16}},
        {"second end outside the global box", own, DVect(-1.5, 0.0, 0.2), false, 2, {-1}},
        {"both ends in the margin", DVect(-0.9, 0.0, -1.5), DVect(-2.1, 0.0, -1.5), true, 3, {}},
        {"one end beyond the margin", DVect(-0.9, 0.0, -1.5), DVect(-2.6, 0.0, -1.5), true, 0, {}},
        {"both ends in the margin, no margin given", DVect(-0.9, 0.0, -1.5), DVect(-2.1, 0.0, -1.5), false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RankList ranks{42};
        EXPECT_EQ(centre.classifyPair(c.p1, c.p2, &ranks, c.withMargin ? &margin : nullptr), c.expected);
        EXPECT_EQ(toVector(ranks), c.ranks);
    }
}

TEST_F(MPIDomainClassify, SegmentsMeetingTheBoxAreBoundary) {
    struct Case {
        const char* name;
        DVect p1, p2;
        bool withMargin;
        int expected;
        std::vector<int> ranks;
    };
    // Here the line itself counts. From x = -2.2 to -0.8 neither end is own, yet the middle
    // crosses [-2, -1], so the result is 2 with the neighbours 12 and 14 that the segment meets.
    // In the last row the far end at x = 0.5 is 1.5 beyond the upper face, more than one box edge,
    // and the result is 0 although the first end is own.
    const Case cases[] = {
        {"both ends own", own, DVect(-1.2, 0.3, -1.8), false, 1, {}},
        {"across the upper x face", own, DVect(-0.8, 0.0, -1.5), false, 2, {14}},
        {"across the lower z face", own, DVect(-1.5, 0.0, -2.3), false, 2, {4}},
        {"both ends outside, the middle own", DVect(-2.2, 0.0, -1.5), DVect(-0.8, 0.0, -1.5), false, 2, {12, 14}},
        {"inside one neighbour, in the margin", DVect(-0.9, 0.0, -1.5), DVect(-0.8, 0.1, -1.5), true, 3, {}},
        {"inside one neighbour, no margin", DVect(-0.9, 0.0, -1.5), DVect(-0.8, 0.1, -1.5), false, 0, {}},
        {"an end beyond one box size", own, DVect(0.5, 0.0, -1.5), false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RankList ranks{42};
        EXPECT_EQ(centre.classifySegment(c.p1, c.p2, &ranks, c.withMargin ? &margin : nullptr), c.expected);
        EXPECT_EQ(toVector(ranks), c.ranks);
    }
}

TEST_F(MPIDomainClassify, SegmentsLeavingTheGlobalBoxCannotBeResolved) {
    struct Case {
        const char* name;
        DVect p1, p2;
        const char* text;
    };
    // In the second row the segment leaves the box of rank 0 at y = -0.5, where x = -2.975, and
    // enters that of rank 3. It leaves the global box at x = -3, where y is about -0.467. A
    // neighbour is met, but the far end has no owner. Swapping the ends gives another text, so the
    // message tells which end lacks the owner.
    const Case cases[] = {
        // From rank 0's box straight out through the lower x face: no neighbour is met.
        {"no neighbour met", DVect(-2.9, -1.0, -2.5), DVect(-3.2, -1.0, -2.5), "ambiguous intersection case 3"},
        // Through rank 3's box and then out of the global box: the far end has no owner.
        {"far end has no owner", DVect(-2.9, -0.6, -2.5), DVect(-3.2, -0.2, -2.5), "ambiguous intersection case 4"},
        {"the same, ends swapped", DVect(-3.2, -0.2, -2.5), DVect(-2.9, -0.6, -2.5), "ambiguous intersection case 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RankList ranks;
        // Caught by hand because the text has to be compared as well. ADD_FAILURE is reached only
        // if the call returns normally.
        try {
            corner.classifySegment(c.p1, c.p2, &ranks, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), c.text);
        }
    }
}

TEST(MPIDomainSegments, ASpringAcrossMoreThanThreeNeighboursCannotBeResolved) {
    const DebugCapture quiet;
    // Rank 0 of six unit slabs from x = -6, with a reach that takes in every other slab: a
    // spring from this rank's slab into the last one meets five neighbours.
    MPIDomainSimple slab(ProcessPlace{0, 6}, 6, 1, 1, 6.0, 1.0, 1.0);
    // The last slab begins 4.0 beyond the upper face of slab 0, so a reach of 5.0 covers the whole
    // row. Without it these long springs would simply be foreign, as
    // BoxesWithinTheReachAreNeighbours shows for a shorter one.
    slab.setReach(5.0);
    const DVect inBox0(-5.5, 0.0, -0.5);
    RankList ranks;
    // x = -2.6 lies in slab 3, which covers -3 to -2, so the spring meets slabs 1, 2 and 3. That
    // is the largest number the classification accepts.
    EXPECT_EQ(slab.classifySegment(inBox0, DVect(-2.6, 0.0, -0.5), &ranks, nullptr), 2) << "three neighbours met";
    EXPECT_EQ(toVector(ranks), (std::vector<int>{1, 2, 3}));
    // The ends lie in slab 4 and slab 5, so four and five neighbours are met. The first end pins
    // the limit exactly, and the second shows that going further past it gives the same error.
    for (const DVect& end : {DVect(-1.6, 0.0, -0.5), DVect(-0.6, 0.0, -0.5)}) {
        try {
            slab.classifySegment(inBox0, end, &ranks, nullptr);
            ADD_FAILURE() << "no exception for the end at x = " << end.x();
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("ambiguous intersection case 1")) << "end at x = " << end.x();
        }
    }
}

// The facade numbers positions over the model box without a decomposition; inside the box both
// must give every point the same id, or elements made before and after a restore would not
// match.
TEST(MPIDomainIds, PositionIdsInsideTheBoxMatchTheFacades) {
    const DebugCapture quiet;
    voduzavavedur::ModelData data;
    data.length = 30.0;
    data.width = 12.0;
    data.height = 7.5;
    // The decomposition must span the same box as the model data, since the facade derives its
    // numbering from that data. The split into 3 x 2 x 1 and the choice of rank 1 must not
    // influence the ids.
    const MPIDomainSimple domain(ProcessPlace{1, 6}, 3, 2, 1, data.length, data.width, data.height);
    // The points cover the lower corner, places very close to faces, an ordinary interior point
    // and the upper faces, where the two numberings could most easily round or clamp differently.
    const DVect points[] = {{-30.0, -6.0, -7.5}, {-0.001, 5.999, -0.001}, {-17.3, 0.0, -3.3},
                            {-29.99999, -5.99999, -7.49999}, {-1e-7, 0.0, -7.5},
                            // upper faces of the global box
                            {0.0, 6.0, 0.0}, {0.0, -6.0, -7.5}, {-30.0, 6.0, -7.5}};
    for (const DVect& p : points) {
        EXPECT_EQ(domain.generateGlobalIDBasedOnPos(p), facadetest::facade().generateGlobalIDBasedOnPos(&data, p))
            << p.x() << ", " << p.y() << ", " << p.z();
    }
}

TEST(MPIDomainIds, PairIdsHashTheOrderedPair) {
    const DebugCapture quiet;
    const MPIDomainSimple domain(ProcessPlace{0, 2}, 2, 1, 1, 1.0, 1.0, 1.0);
    // Expected digests worked out separately with a stock SHA-1 tool over the 16 bytes.
    struct Case {
        qint64 a, b, id;
    };
    // The pairs (1,2) and (2,1) have different ids, so callers have to pass the two ids in a fixed
    // order. Valid results can be negative, as the third row shows, so the sign of a result alone
    // does not signal failure. A negative input on either side gives -1 without hashing.
    const Case cases[] = {
        {0, 0, 6682219595634452961LL},
        {1, 2, 3714245859448833983LL},
        {2, 1, -7478559916171833202LL},
        {28000010000003LL, 1999999, -6254523650539307361LL},
        {-1, 2, -1},
        {1, -2, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(domain.combineGlobalIDs(c.a, c.b), c.id) << c.a << ", " << c.b;
}

TEST(MPIDomainIds, RankIdsCarryTheRankAboveBit43) {
    const DebugCapture quiet;
    const MPIDomainSimple rank2(ProcessPlace{2, 4}, 4, 1, 1, 1.0, 1.0, 1.0);
    const MPIDomainSimple invalid(ProcessPlace{0, 1}, 1.0, 1.0, 1.0);
    // The id is (rank + 1) * 2^43 plus the local id. Since rank 0 already adds 2^43, ids of
    // different ranks stay apart as long as the local ids are below 2^43. A negative local id
    // gives -1.
    EXPECT_EQ(rank2.makeRankGlobalID(5), 26388279066629LL); // 3 * 8,796,093,022,208 + 5
    EXPECT_EQ(rank2.makeRankGlobalID(0), 26388279066624LL);
    EXPECT_EQ(rank2.makeRankGlobalID(-3), -1);
    // An invalid decomposition reports rank -1, for which the factor rank + 1 is 0, in line with
    // the id staying at 5.
    EXPECT_EQ(invalid.makeRankGlobalID(5), 5) << "no rank: the id stays as it is";
}

// Each element kind keeps its own pair of maps: an id entered for one kind is unknown to the
// others, and re-entering a key keeps the old id leading back to it.
TEST(MPIDomainIds, ElementIdMapsLeadBothWaysPerKind) {
    const DebugCapture quiet;
    MPIDomainSimple domain(ProcessPlace{0, 2}, 2, 1, 1, 1.0, 1.0, 1.0);
    // Holds the setter and both lookups of one element kind as member pointers, so that the same
    // checks run for each kind.
    struct Kind {
        const char* name;
        void (MPIDomainSimple::*set)(qint64, qint64);
        qint64 (MPIDomainSimple::*global)(qint64) const;
        qint64 (MPIDomainSimple::*local)(qint64) const;
    };
    const Kind kinds[] = {
        {"node", &MPIDomainSimple::setNodeGlobalID, &MPIDomainSimple::getNodeGlobalID,
         &MPIDomainSimple::getNodeLocalID},
        {"spring", &MPIDomainSimple::setSpringGlobalID, &MPIDomainSimple::getSpringGlobalID,
         &MPIDomainSimple::getSpringLocalID},
        {"fluid joint", &MPIDomainSimple::setFJointGlobalID, &MPIDomainSimple::getFJointGlobalID,
         &MPIDomainSimple::getFJointLocalID},
        {"pipe", &MPIDomainSimple::setPipeGlobalID, &MPIDomainSimple::getPipeGlobalID,
         &MPIDomainSimple::getPipeLocalID},
        {"sub-lattice node", &MPIDomainSimple::setNodeSBGlobalID, &MPIDomainSimple::getNodeSBGlobalID,
         &MPIDomainSimple::getNodeSBLocalID},
    };
    const int n = int(std::size(kinds));
    // Lookups of unknown keys must give -1 in both directions, and this has to run before anything
    // is entered.
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ((domain.*k.global)(7), -1);
        EXPECT_EQ((domain.*k.local)(100), -1);
    }
    // Everything is entered before anything is read, with different keys and ids for each kind:
    // kind 0 uses key 7 with ids 100 and 200, kind 1 uses key 8 with ids 101 and 201. If two kinds
    // shared a map, the entries of one would show up in the other below.
    for (int i = 0; i < n; ++i) {
        (domain.*kinds[i].set)(7 + i, 100 + i);
        (domain.*kinds[i].set)(7 + i, 200 + i);
    }
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(kinds[i].name);
        // The later id replaces the earlier one in the map from local to global, while the map
        // back keeps both. That makes the two maps inverse to each other only for the latest id of
        // a key.
        EXPECT_EQ((domain.*kinds[i].global)(7 + i), 200 + i);
        EXPECT_EQ((domain.*kinds[i].local)(200 + i), 7 + i);
        EXPECT_EQ((domain.*kinds[i].local)(100 + i), 7 + i) << "the earlier id still leads back";
        for (int j = 0; j < n; ++j) {
            // The kind's own key and id were just found above and are skipped. For every other
            // kind both lookups must miss.
            if (j == i) continue;
            EXPECT_EQ((domain.*kinds[i].global)(7 + j), -1) << "key of " << kinds[j].name;
            EXPECT_EQ((domain.*kinds[i].local)(200 + j), -1) << "id of " << kinds[j].name;
        }
    }
    // Sub-lattice springs are keyed by (zone, position in the zone), packed position-high.
    const qint64 zone3position5 = (qint64(5) << 32) + 3;
    EXPECT_EQ(domain.getSpringSBGlobalID(zone3position5), -1);
    // The lookup back returns the unpacked pair (zone, position), so an unknown id gives a pair of
    // -1 and not a single number.
    EXPECT_EQ(domain.getSpringSBLocalID(77), qMakePair(-1, -1));
    domain.setSpringSBGlobalID(zone3position5, 77);
    EXPECT_EQ(domain.getSpringSBGlobalID(zone3position5), 77);
    EXPECT_EQ(domain.getSpringSBGlobalID((qint64(3) << 32) + 5), -1) << "zone and position are not interchangeable";
    EXPECT_EQ(domain.getSpringSBLocalID(77), qMakePair(3, 5));
}

TEST(MPIDomainIds, EveryCountKeepsItsOwnValue) {
    const DebugCapture quiet;
    MPIDomainSimple domain(ProcessPlace{1, 2}, 2, 1, 1, 1.0, 1.0, 1.0);
    using Setter = void (MPIDomainSimple::*)(qint64);
    using Getter = qint64 (MPIDomainSimple::*)() const;
    // Pairs each setter with its getter. A new count needs a row here to be covered by the checks
    // below.
    const std::pair<Setter, Getter> counts[] = {
        {&MPIDomainSimple::setRealSpringCount, &MPIDomainSimple::getRealSpringCount},
        {&MPIDomainSimple::setRealNodeCount, &MPIDomainSimple::getRealNodeCount},
        {&MPIDomainSimple::setRealFJointCount, &MPIDomainSimple::getRealFJointCount},
        {&MPIDomainSimple::setRealPipeCount, &MPIDomainSimple::getRealPipeCount},
        {&MPIDomainSimple::setRealSpringSBCount, &MPIDomainSimple::getRealSpringSBCount},
        {&MPIDomainSimple::setRealNodeSBCount, &MPIDomainSimple::getRealNodeSBCount},
        {&MPIDomainSimple::setLocalSpringCount, &MPIDomainSimple::getLocalSpringCount},
        {&MPIDomainSimple::setOwnNodeCount, &MPIDomainSimple::getOwnNodeCount},
        {&MPIDomainSimple::setLocalNodeCount, &MPIDomainSimple::getLocalNodeCount},
        {&MPIDomainSimple::setLocalFJointCount, &MPIDomainSimple::getLocalFJointCount},
        {&MPIDomainSimple::setOwnFJointCount, &MPIDomainSimple::getOwnFJointCount},
        {&MPIDomainSimple::setLocalPipeCount, &MPIDomainSimple::getLocalPipeCount},
        {&MPIDomainSimple::setOwnNodeSBCount, &MPIDomainSimple::getOwnNodeSBCount},
        {&MPIDomainSimple::setLocalNodeSBCount, &MPIDomainSimple::getLocalNodeSBCount},
        {&MPIDomainSimple::setLocalSpringSBCount, &MPIDomainSimple::getLocalSpringSBCount},
    };
    // Counts start at 0, unlike the id lookups, which report -1 for something not yet set.
    for (const auto& [set, get] : counts) EXPECT_EQ((domain.*get)(), 0);
    qint64 value = 5000000000LL; // beyond 32 bits
    // All setters run before any getter, and each value is different. A setter that wrote to the
    // field of another count, or a getter that read it, would therefore show a wrong value below.
    for (const auto& [set, get] : counts) (domain.*set)(value++);
    // Started again from the same number, so that count i is expected to hold 5000000000 + i.
    value = 5000000000LL;
    for (std::size_t i = 0; i < std::size(counts); ++i) {
        EXPECT_EQ((domain.*counts[i].second)(), value++) << "count " << i;
    }
}

TEST(MPIDomainIds, PositionIdsNumberCellsWithoutCollisions) {
    const DebugCapture quiet;
    // Box (-2, -1, -2) .. (0, 1, 0): every cell has the edge 1e-6.
    const MPIDomainSimple domain(ProcessPlace{0, 2}, 1, 1, 2, 2.0, 2.0, 2.0);
    const double c = 1e-6;
    // Cells per axis, 2 / 1e-6. It is 64 bits wide because N * N is already beyond 32 bits; the
    // largest id, N^3 - 1, is just under 8e18 and still fits in a signed 64-bit integer.
    const std::int64_t N = 2000000;
    // Gives the middle of a cell, half a cell away from its faces, so rounding in the coordinates
    // cannot move the point into the next cell.
    const auto centreOf = [c](int i, int j, int k) {
        return DVect(-2 + (i + 0.5) * c, -1 + (j + 0.5) * c, -2 + (k + 0.5) * c);
    };
    struct Case {
        const char* name;
        DVect p;
        std::int64_t id;
    };
    // The id is i + N * (j + N * k). For cell (3, 5, 7) this is 3 + 5 * 2,000,000 + 7 * 4e12 =
    // 28000010000003. A point on an upper face counts to the last cell of its axis: x = 0 gives i
    // = N - 1 and not N, which would be the id of the first cell in the second row. Points outside
    // the box and NaN coordinates give -1, which no cell uses.
    const Case cases[] = {
        {"lower corner", DVect(-2, -1, -2), 0},
        {"cell (3, 5, 7)", centreOf(3, 5, 7), 28000010000003LL},
        {"x upper face, first row", DVect(0, -1, -2), N - 1},
        {"first cell of the second row", centreOf(0, 1, 0), N},
        {"y upper face", DVect(-2, 1, -2), N * (N - 1)},
        {"first cell of the second layer", centreOf(0, 0, 1), N * N},
        {"upper corner", DVect(0, 1, 0), N * N * N - 1},
        {"outside", DVect(0.001, 0, -1), -1},
        {"not a number", DVect(std::numeric_limits<double>::quiet_NaN(), 0, -1), -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(domain.generateGlobalIDBasedOnPos(k.p), k.id);
    }
}

}  // namespace mpidomain_test
