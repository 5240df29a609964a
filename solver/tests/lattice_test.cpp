// The lattice container: its empty state, access to nodes, springs and events through ILattice
// and directly, the parallel loop over its springs, and what its destruction releases and
// reports.

#include "facade/aevents.h"
#include "facadetesting.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "pelmar005_64/blockmemory.h"
#include "pelmar005_64/threadpool.h"
#include "testsupport/recordingoutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace lattice_test {

using namespace voduzavavedur;
using kavoro::DVect;
using kavoro::RecordingOutput;

using Kind = RecordingOutput::Kind;

// Events that count their deletions, so that a test sees which ones the lattice deleted.
int g_deletedEvents = 0;
// The destructor can override only because the base destructor is virtual, so a delete through an
// AEBrokenSpring pointer still reaches the counter.
class CountedBrokenSpringEvent final : public AEBrokenSpring {
public:
    ~CountedBrokenSpringEvent() override { ++g_deletedEvents; }
};
class CountedSlipEvent final : public AESlipJoint {
public:
    ~CountedSlipEvent() override { ++g_deletedEvents; }
};

// Returns a raw pointer that nothing owns yet. The tests append it to a lattice at once, and the
// lattice's destruction gives its memory back to the pool.
Node* newNode(const DVect& position, std::uint64_t flags = 0) {
    auto* node = new Node;
    node->writablePosition() = position;
    node->setFlags(flags);
    return node;
}

// The ends are stored as plain numbers and no node has to exist for them: several tests join 0 to
// 0 in a lattice without nodes.
SpringML* newSpring(std::int64_t id, std::int64_t end1, std::int64_t end2) {
    auto* spring = new SpringML;
    spring->setId64(id);
    spring->setEnd1(end1);
    spring->setEnd2(end2);
    return spring;
}

// Points the facade's sink at a recorder for the test's lifetime.
class FacadeSinkScope {
public:
    // The old sink is saved in the initializer list, before the body replaces it; the other way
    // round the destructor would restore the recorder itself. The scope doesn't own the sink,
    // which has to outlive it.
    explicit FacadeSinkScope(kavoro::IKernelOutput* sink) : previous_(facadetest::facade().output()) {
        facadetest::facade().setOutput(sink);
    }
    ~FacadeSinkScope() { facadetest::facade().setOutput(previous_); }

private:
    kavoro::IKernelOutput* previous_;
};

// The defaulted comparison covers value and text, which lets whole vectors of reports be compared
// with one EXPECT_EQ.
struct Report {
    int value;
    QString text;
    bool operator==(const Report&) const = default;
};

// Keeps the recorded order and drops entries of other kinds, so a comparison fixes the sequence of
// progress reports without depending on other output.
std::vector<Report> progressOf(const RecordingOutput& sink) {
    std::vector<Report> reports;
    for (const auto& e : sink.entries())
        if (e.kind == Kind::Progress) reports.push_back({e.value, e.text});
    return reports;
}

// A decomposition that only knows this rank's element counts.
class CountingDomain final : public IMPIDomain {
public:
    CountingDomain(qint64 ownNodes, qint64 localSprings) : ownNodes_(ownNodes), localSprings_(localSprings) {}
    int rank() const override { return 0; }
    int size() const override { return 2; }
    bool isInitialized() const override { return true; }
    QString statusText() const override { return {}; }
    qint64 getOwnNodeCount() const override { return ownNodes_; }
    qint64 getLocalSpringCount() const override { return localSprings_; }

private:
    qint64 ownNodes_;
    qint64 localSprings_;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Report. Without it a failed comparison would print the raw bytes of each report.
void PrintTo(const Report& r, std::ostream* os) { *os << "(" << r.value << ", \"" << r.text.toStdString() << "\")"; }

TEST(Lattice, NewLatticeIsEmptyAndRestartsTheProcessCounters) {
    facadetest::facade();
    // Both counters get a value other than 0 first, so that the zeros read below prove a reset by
    // the constructor and not just an untouched start value.
    latticecounters::brokenSpringEventIds().store(17);
    latticecounters::clusterMarks().store(5);
    Lattice lattice(nullptr);
    const ILattice& view = lattice;

    EXPECT_EQ(latticecounters::brokenSpringEventIds().load(), 0);
    EXPECT_EQ(latticecounters::clusterMarks().load(), 0);
    EXPECT_EQ(view.getSpringCount(), 0);
    EXPECT_EQ(view.getNodeCount(), 0);
    EXPECT_EQ(view.getCounter(), 0);
    // The change count starts at 1, unlike the other counts; two increments therefore give 3 in
    // the next test.
    EXPECT_EQ(view.getChangeCount(), 1);
    EXPECT_TRUE(view.getClusters().empty());
    EXPECT_EQ(view.getBrokenSpringEventCount(), 0);
    EXPECT_EQ(view.getJointSlipEventCount(), 0);
    EXPECT_FALSE(view.forcesNotStored());
    EXPECT_TRUE(lattice.rotationalDof());
    // Without an MPI domain neither container knows a domain and no datatype exists.
    EXPECT_EQ(lattice.getNodes().domain(), nullptr);
    EXPECT_EQ(lattice.getSprings().domain(), nullptr);
    EXPECT_EQ(lattice.clusterPairType(), MPI_DATATYPE_NULL);
}

TEST(Lattice, NodesAndSpringsReadBackThroughTheInterfaceAndDirectly) {
    Lattice lattice(nullptr);
    constexpr std::uint64_t in = nodeflags::kInsideCluster;
    constexpr std::uint64_t edge = nodeflags::kClusterBoundary;
    // Node 2 is removed (null entry).
    lattice.getNodes().append(newNode({1.0, -2.0, 0.5}, in));
    lattice.getNodes().append(newNode({0.0, 3.0, -4.0}, edge));
    lattice.getNodes().append(nullptr);
    lattice.getNodes().append(newNode({-0.3048, 0.0, 0.6096}, in | edge));
    // The ids 40 and 41 differ from the list positions 0 and 1, so a lookup by id that really went
    // by position would fail below.
    lattice.getSprings().append(newSpring(40, 0, 1));
    lattice.getSprings().append(newSpring(41, 1, 3));
    // Has to follow the appends: the restoredSpring checks further down expect the table to know
    // both ids.
    lattice.rebuildSpringIdTable();
    ILattice& view = lattice;

    ASSERT_EQ(view.getNodeCount(), 4);
    ASSERT_EQ(view.getSpringCount(), 2);
    EXPECT_EQ(view.getNode(2), nullptr);
    EXPECT_EQ(view.getNode(1), lattice.getNodes()[1]);
    EXPECT_EQ(view.getSpring(1), lattice.getSprings()[1]);
    EXPECT_EQ(view.getSpring(1)->getId(), 41u);
    EXPECT_EQ(view.restoredSpring(40), lattice.getSprings()[0]);
    EXPECT_EQ(view.restoredSpring(42), nullptr);

    struct PositionCase {
        int index;
        bool imperial;
        DVect expected;
    };
    // 0.3048 m is one foot exactly.
    const PositionCase positions[] = {
        {0, false, {1.0, -2.0, 0.5}},
        {3, true, {-1.0, 0.0, 2.0}},
        {1, true, {0.0, 3.0 / 0.3048, -4.0 / 0.3048}},
    };
    for (const auto& c : positions) {
        const DVect p = view.getNodePosition(c.index, c.imperial);
        // The tolerance absorbs the rounding of the conversion to feet. Node 3 at x = -0.3048 must
        // give -1 and at z = 0.6096 must give 2.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.expected[k], 1e-12) << "node " << c.index << " axis " << k;
    }
    EXPECT_EQ(view.nodePosition(0), DVect(1.0, -2.0, 0.5));

    struct ClusterCase {
        int a, b;
        bool inside, crossing, boundary;
    };
    // Node 0 carries the inside flag, node 1 the boundary flag and node 3 both. A pair is inside
    // when both ends have the inside flag, on the boundary when both have the boundary flag, and
    // crossing when one end has the first and the other the second. So 3-3 meets all three, while
    // 0-3 is inside and crossing but not on the boundary, as node 0 lacks that flag.
    const ClusterCase pairs[] = {
        {0, 0, true, false, false},  {0, 1, false, true, false}, {1, 0, false, true, false},
        {1, 1, false, false, true},  {3, 3, true, true, true},   {0, 3, true, true, false},
    };
    for (const auto& c : pairs) {
        EXPECT_EQ(view.isSpringInsideCluster(c.a, c.b), c.inside) << c.a << "-" << c.b;
        EXPECT_EQ(view.isSpringCrossingCluster(c.a, c.b), c.crossing) << c.a << "-" << c.b;
        EXPECT_EQ(view.isSpringOnClusterBoundary(c.a, c.b), c.boundary) << c.a << "-" << c.b;
    }

    view.setForcesLocked(true);
    EXPECT_TRUE(view.forcesNotStored());
    view.incrementChangeCount();
    view.incrementChangeCount();
    EXPECT_EQ(view.getChangeCount(), 3);
    lattice.countBrokenSpring();
    EXPECT_EQ(view.getCounter(), 1);
}

TEST(Lattice, EventListsAreReadInOrderAndClearedWithTheirEvents) {
    Lattice lattice(nullptr);
    auto* broken1 = new CountedBrokenSpringEvent;
    auto* broken2 = new CountedBrokenSpringEvent;
    auto* slip = new CountedSlipEvent;
    broken1->setMagnitude(-1.0);
    broken2->setMagnitude(-2.0);
    lattice.brokenSpringEvents() << broken1 << broken2;
    lattice.jointSlipEvents() << slip;
    SpringML* spring = newSpring(7, 0, 0);
    lattice.getSprings().append(spring);
    // The slip event is now reachable from the event list and from the map by spring, yet it must
    // be deleted once.
    lattice.slipEventsBySpring().insert(spring, slip);
    const ILattice& view = lattice;

    ASSERT_EQ(view.getBrokenSpringEventCount(), 2);
    ASSERT_EQ(view.getJointSlipEventCount(), 1);
    EXPECT_EQ(view.getBrokenSpringEvent(0), broken1);
    EXPECT_EQ(view.getBrokenSpringEvent(1), broken2);
    EXPECT_EQ(view.getJointSlipEvent(0), slip);

    // The counter is global and other tests raise it too, so it is zeroed right before the call
    // under test. Two broken spring events and one slip event then make 3; a second delete through
    // the map would show as 4.
    g_deletedEvents = 0;
    lattice.clearEvents();
    EXPECT_EQ(g_deletedEvents, 3);
    EXPECT_EQ(view.getBrokenSpringEventCount(), 0);
    EXPECT_EQ(view.getJointSlipEventCount(), 0);
    // An entry left here would point to an event that has just been deleted.
    EXPECT_TRUE(lattice.slipEventsBySpring().isEmpty());
}

TEST(Lattice, DestructionReturnsNodesAndSpringsToTheirPoolsAndDeletesEvents) {
    // The pools are shared by the whole process, so the test compares with the use before the
    // lattice existed instead of with 0.
    const std::size_t nodeBytes = Node::pool().bytesInUse();
    const std::size_t springBytes = Spring::pool().bytesInUse();
    g_deletedEvents = 0;
    {
        Lattice lattice(nullptr);
        for (int i = 0; i < 1000; ++i) lattice.getNodes().append(newNode({double(i), 0.0, 0.0}));
        // A null entry stands for a removed node, and the destructor has to get past it.
        lattice.getNodes().append(nullptr);
        // The springs form a ring over the 1000 nodes, run through three times: spring 999 joins
        // 999 to 0, and spring 1000 joins 0 to 1 again.
        for (int i = 0; i < 3000; ++i) lattice.getSprings().append(newSpring(i, i % 1000, (i + 1) % 1000));
        auto* joint = new JointProp;
        lattice.jointProps().push_back(joint);
        lattice.getSprings()[0]->setJoint(joint, 1e-4, 1e10, 1e9, false, 1e-4, false, false);
        lattice.brokenSpringEvents() << new CountedBrokenSpringEvent;
        lattice.jointSlipEvents() << new CountedSlipEvent << new CountedSlipEvent;
        // Shows that the pools did grow; otherwise the equalities after the block would hold even
        // if nothing had been released.
        EXPECT_GT(Node::pool().bytesInUse(), nodeBytes);
        EXPECT_GT(Spring::pool().bytesInUse(), springBytes);
    }
    EXPECT_EQ(Node::pool().bytesInUse(), nodeBytes);
    EXPECT_EQ(Spring::pool().bytesInUse(), springBytes);
    EXPECT_EQ(g_deletedEvents, 3);
}

TEST(Lattice, DestructionReportsItsProgress) {
    struct Case {
        const char* name;
        int nodes;
        int springs;
        // Set apart from the length of the list, because the percentages divide by this number.
        // With 2 springs and a stored count of 4 the first report is floor(1 / 4 * 100) = 25.
        int springCount;
        // In the largest case index 100000 of 100001 nodes gives 99, while ordinal 250000 of
        // 250001 springs gives 100, since the spring formula adds 1 first.
        std::vector<int> nodePercents;  // after "Deleting nodes"
        std::vector<int> springPercents;
    };
    // Nodes report at indices 0, 100000, ... as floor(i / nodes * 100); springs at ordinals
    // 0, 250000, ... as floor((c + 1) / N * 100) with N the stored spring count, or 1 when
    // that is 0.
    const Case cases[] = {
        {"three of each", 3, 3, 3, {0}, {33}},
        {"stored count larger than the list", 2, 2, 4, {0}, {25}},
        {"stored count 0 divides by 1", 1, 2, 0, {0}, {100}},
        {"empty lattice", 0, 0, 0, {}, {}},
        {"past one report interval", 100001, 250001, 250001, {0, 99}, {0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOutput sink;
        RecordingOutput facadeSink;
        {
            // Declared outside the lattice's block, so the recorder is still the facade's sink
            // while the lattice is being destroyed.
            FacadeSinkScope scope(&facadeSink);
            {
                Lattice lattice(&sink);
                for (int i = 0; i < c.nodes; ++i) lattice.getNodes().append(new Node);
                for (int i = 0; i < c.springs; ++i) lattice.getSprings().append(newSpring(i, 0, 0));
                lattice.setSpringCount(c.springCount);
            }
        }
        // The entries with -1 carry a text and those with 101 have none. They are expected even
        // for the empty lattice, where just the percentages drop out.
        std::vector<Report> expected = {{-1, "Deleting node array"}, {-1, "Deleting nodes"}};
        for (int p : c.nodePercents) expected.push_back({p, ""});
        expected.push_back({101, ""});
        for (int p : c.springPercents) expected.push_back({p, ""});
        expected.push_back({-1, "Finishing deleting lattice"});
        expected.push_back({101, ""});
        expected.push_back({101, ""});
        EXPECT_EQ(progressOf(sink), expected);
        // This one text goes to the facade's sink and not to the lattice's own, which is why two
        // recorders are needed.
        EXPECT_EQ(progressOf(facadeSink), (std::vector<Report>{{-1, "Deleting springs"}}));
    }
}

TEST(Lattice, ParallelLoopOverTheSpringsVisitsEachSpringOnce) {
    facadetest::facade();
    kavoro::ThreadPool* pool = kavoro::ThreadPool::global_;
    ASSERT_NE(pool, nullptr);
    ASSERT_FALSE(pool->services().empty()) << "the loop must run on more than one thread";
    constexpr int kSprings = 8000;
    Lattice lattice(nullptr);
    for (int i = 0; i < kSprings; ++i) lattice.getSprings().append(newSpring(i, 0, 0));

    // Atomic counters keep every visit even if two threads reach the same spring, so a double
    // visit shows as 2 instead of being lost in a race.
    std::vector<std::atomic<int>> visits(kSprings);
    std::atomic<int> badIndex{0};
    const int threads = static_cast<int>(pool->threadCount());
    // Each call gets the half-open range of positions from first to end, the index of its worker
    // and the number of workers, which must equal the pool's thread count.
    lattice.getSprings().runParallel([&](qsizetype first, qsizetype end, int index, int count) {
        if (index < 0 || index >= count || count != threads) badIndex.fetch_add(1);
        const SpringML* const* springs = lattice.getSprings().constData();
        // The id serves as index into visits, so the ids must stay within 0 to kSprings - 1, as
        // the loop above assigns them.
        for (qsizetype p = first; p < end; ++p) visits[static_cast<std::size_t>(springs[p]->id())].fetch_add(1);
    });

    for (int i = 0; i < kSprings; ++i) ASSERT_EQ(visits[static_cast<std::size_t>(i)].load(), 1) << "spring " << i;
    EXPECT_EQ(badIndex.load(), 0);
    // 8000 springs with the lattice's chunk size 200: 8000 / 200 = 40 >= 20, so chunks of 200.
    EXPECT_EQ(lattice.getSprings().chunkCount(), 40);
}

TEST(Lattice, GhostsAreTheElementsPastTheDomainsOwnCounts) {
    Lattice lattice(nullptr);
    for (int i = 0; i < 4; ++i) lattice.getNodes().append(newNode({}));
    // Spring ids out of list order: the spring test goes by id, not by position.
    for (std::int64_t id : {0, 5, 2, 3}) lattice.getSprings().append(newSpring(id, 0, 0));
    NodeArray& nodes = lattice.getNodes();
    SpringList& springs = lattice.getSprings();

    for (qsizetype p = 0; p < 4; ++p) {
        EXPECT_FALSE(nodes.isGhost(p)) << "without a domain, node " << p;
        EXPECT_FALSE(springs.isGhost(p)) << "without a domain, spring " << p;
    }
    // With 3 own nodes the position 3 is the first ghost. With 3 local springs the ids 0, 5, 2, 3
    // give ghosts at positions 1 and 3; id 3 counts as one because it equals the count.
    CountingDomain domain(3, 3);
    nodes.setDomain(&domain);
    springs.setDomain(&domain);
    const bool nodeGhost[] = {false, false, false, true};
    const bool springGhost[] = {false, true, false, true};
    for (qsizetype p = 0; p < 4; ++p) {
        EXPECT_EQ(nodes.isGhost(p), nodeGhost[p]) << "node " << p;
        EXPECT_EQ(springs.isGhost(p), springGhost[p]) << "spring " << p;
    }
    // The domain was declared after the lattice and is destroyed before it, so the containers must
    // let go of the pointer here.
    nodes.setDomain(nullptr);
    springs.setDomain(nullptr);
}

TEST(Lattice, UnderAnActiveDomainBothContainersGetItAndThePairTypeIsMade) {
    auto& facade = facadetest::facade();
    CountingDomain domain(0, 0);
    // The facade must not keep a pointer to the local domain, also when an assertion fails.
    struct Restore {
        LatticeInterface& facade;
        IMPIDomain* previous;
        ~Restore() { facade.setMPIDomain(previous); }
    } restore{facade, facade.MPIDomain()};
    // Must come before the lattice is built, whose constructor takes the domain from the facade.
    // The old domain is already saved in restore.
    facade.setMPIDomain(&domain);
    {
        // The inner block ends the lattice's life while the domain still exists and is still set
        // in the facade.
        Lattice lattice(nullptr);
        EXPECT_EQ(lattice.getNodes().domain(), &domain);
        EXPECT_EQ(lattice.getSprings().domain(), &domain);
        // An assertion and not an expectation, because MPI_Type_size needs a valid datatype.
        ASSERT_NE(lattice.clusterPairType(), MPI_DATATYPE_NULL);
        int bytes = 0;
        MPI_Type_size(lattice.clusterPairType(), &bytes);
        EXPECT_EQ(bytes, 2 * static_cast<int>(sizeof(double)));
    }
}

}  // namespace lattice_test
