// Lattice nodes: defaults, identity, flag bits, unit conversions, the spin lock, the node
// pool, and the packed and archived records.

#include "facade/archive.h"
#include "lattice/node.h"
#include "latticerecordbytes.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/blockmemory.h"

#include <QDataStream>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace node_test {

using namespace voduzavavedur;
using kavoro::DVect;

// Ends a node with a plain delete expression, the counterpart of the new Node in the tests, so
// resetting a NodePtr gives the slot back to the pool whose byte count some tests compare.
struct NodeDeleter {
    void operator()(Node* n) const { delete n; }
};
using NodePtr = std::unique_ptr<Node, NodeDeleter>;

// Restores the process-wide accumulator settings that a test changes.
class AccumulatorConfigScope {
public:
    // Takes the copy on construction, so the scope has to be declared before the first change to
    // the settings. The destructor writes it back even when a failed ASSERT returns from the test
    // early.
    AccumulatorConfigScope() : saved_(kavoro::Accumulator::config_) {}
    ~AccumulatorConfigScope() { kavoro::Accumulator::config_ = saved_; }

private:
    // Held by value; a reference would follow the test's changes and restore nothing.
    kavoro::Accumulator::Config saved_;
};

// The tolerance is absolute and applies to each component on its own. The text in what names the
// quantity in a failure message.
void expectVector(const DVect& actual, const DVect& expected, double tolerance, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}

// Distinct values in every saved member, so that a swapped or skipped field shows.
void fill(Node& n) {
    n.velocity() = DVect(1.5, -2.25, 3.125);
    n.writablePosition() = DVect(10.0, 20.5, -30.75);
    // Force and moment are added rather than set, so fill expects a freshly built node; a second
    // call would double both sums.
    n.accumulateForce(DVect(100.0, -200.0, 0.5));
    // Bits 63, 34, 30 and 0: both halves of the word are occupied, so a record that kept only 32
    // bits of the flags would fail the comparison.
    n.setFlags(0x8000000440000001ull);
    n.setMaterialIndex(7);
    n.displacement() = DVect(0.001, 0.002, -0.003);
    n.accumulateMoment(DVect(-4.0, 8.0, 16.0));
    n.angularVelocity() = DVect(0.25, 0.5, -0.75);
    // Above the seam offset on purpose: getLayerIndex would give 4 for this value, so a record
    // that saved the layer index instead of the stored number would show.
    n.setStoredLayerValue(1000004);
    n.setResolutionFactor(1.75);
    n.setFlagD(true);
    n.setPathIndex(12);
    n.setSpringCount(13);
    // The id is kept without a cluster pointer, as after loading. Its eight bytes all differ, so
    // any mistake in byte order is visible.
    n.setConnectivityPath(nullptr, 0x0102030405060708ull);
    n.setRotationLocked(true);
    n.setStiffnessSum(6.5e9);
    n.totalDisplacement() = DVect(-0.5, 0.25, 0.125);
    n.setIntactSpringCount(11);
}

// The saved members of two nodes agree.
void expectSameSavedState(const Node& a, const Node& b) {
    // Exact equality is intended here and below: saving moves whole doubles and integers, with no
    // conversion that could round.
    EXPECT_EQ(a.velocity(), b.velocity());
    EXPECT_EQ(a.position(), b.position());
    EXPECT_EQ(a.forceValue(), b.forceValue());
    EXPECT_EQ(a.flags(), b.flags());
    EXPECT_EQ(a.materialIndex(), b.materialIndex());
    EXPECT_EQ(a.displacement(), b.displacement());
    EXPECT_EQ(a.momentValue(), b.momentValue());
    EXPECT_EQ(a.angularVelocity(), b.angularVelocity());
    EXPECT_EQ(a.storedLayerValue(), b.storedLayerValue());
    EXPECT_EQ(a.resolutionFactor(), b.resolutionFactor());
    EXPECT_EQ(a.flagD(), b.flagD());
    EXPECT_EQ(a.getPathIndex(), b.getPathIndex());
    // getIntValue reads back what setSpringCount stored; fill gives 13 here against 12 for the
    // path index and 11 for the intact count, so the three cannot be mistaken for one another.
    EXPECT_EQ(a.getIntValue(), b.getIntValue());
    // Only the id is compared. The callers check the pointer themselves, since it is expected to
    // be null after a load.
    EXPECT_EQ(a.connectivityPathId(), b.connectivityPathId());
    EXPECT_EQ(a.rotationLocked(), b.rotationLocked());
    EXPECT_EQ(a.stiffnessSum(), b.stiffnessSum());
    EXPECT_EQ(a.totalDisplacement(), b.totalDisplacement());
    EXPECT_EQ(a.intactSpringCount(), b.intactSpringCount());
}

TEST(NodeTest, ConstructionGivesDocumentedDefaults) {
    NodePtr n(new Node);
    struct Row {
        const char* name;
        double actual;
        double expected;
    };
    const DVect zero;
    // Every default is widened to double so that one table serves integers, booleans and reals;
    // numbers this small convert exactly. The two that are not zero are the stored layer value,
    // -1, and the resolution factor, 1.
    const Row rows[] = {
        {"flags", static_cast<double>(n->getFlags()), 0.0},
        {"material index", static_cast<double>(n->getMaterialIndex()), 0.0},
        {"mark", static_cast<double>(n->getMark()), 0.0},
        {"lock word", static_cast<double>(n->lockWord()), 0.0},
        {"pressure sum", n->pressureSum(), 0.0},
        {"spring count", static_cast<double>(n->getIntValue()), 0.0},
        {"intact spring count", static_cast<double>(n->getIntactSpringCount()), 0.0},
        {"rotation locked", n->rotationLocked() ? 1.0 : 0.0, 0.0},
        {"stored layer value", static_cast<double>(n->storedLayerValue()), -1.0},
        {"flag D", n->flagD() ? 1.0 : 0.0, 0.0},
        {"resolution factor", n->getResolutionFactor(), 1.0},
        {"path index", static_cast<double>(n->getPathIndex()), 0.0},
        {"connectivity path id", static_cast<double>(n->connectivityPathId()), 0.0},
        {"stiffness sum", n->stiffnessSum(), 0.0},
        {"value F", n->valueF(), 0.0},
    };
    for (const Row& r : rows) EXPECT_EQ(r.actual, r.expected) << r.name;
    EXPECT_EQ(n->getConnectivityPath(), nullptr);
    const std::pair<const char*, DVect> vectors[] = {
        {"velocity", n->velocity()},         {"position", n->position()},
        {"force", n->forceValue()},          {"moment", n->momentValue()},
        {"displacement", n->displacement()}, {"total displacement", n->totalDisplacement()},
        {"angular velocity", n->getAngularVelocity()}, {"location", n->getLocation()},
    };
    for (const auto& [name, v] : vectors) EXPECT_EQ(v, zero) << name;
}

// convertToType hands out untyped pointers, so the compiler cannot adjust them to the right base
// class. The test therefore compares raw addresses, and an unknown id must give null.
TEST(NodeTest, TypeIdentityAndConversions) {
    NodePtr n(new Node);
    EXPECT_EQ(n->getType(), 1284238315u);
    EXPECT_EQ(n->getTypeName(), QStringLiteral("Node"));
    const void* whole = static_cast<const void*>(n.get());
    const void* interface = static_cast<const void*>(static_cast<const INode*>(n.get()));
    // The INode part lies at another address than the node itself. If the two coincided, the table
    // could not tell a right conversion from a wrong one, so the test stops here.
    ASSERT_NE(whole, interface);
    const struct {
        kavoro::TType id;
        const void* expected;
    } rows[] = {
        {1283545689u, whole}, {1283545790u, whole}, {1284238315u, whole},
        {1287281656u, interface}, {1252069565u, nullptr}, {1287279690u, nullptr}, {0u, nullptr},
    };
    // Both the const and the non-const overload are tried, as they could disagree.
    for (const auto& r : rows) {
        EXPECT_EQ(n->convertToType(r.id), r.expected) << r.id;
        EXPECT_EQ(static_cast<const Node&>(*n).convertToType(r.id), r.expected) << r.id;
    }
    EXPECT_EQ(n->getThing(), static_cast<kavoro::IThing*>(n.get()));
    n->writablePosition() = DVect(1.0, 2.0, 3.0);
    EXPECT_EQ(n->getLocation(), DVect(1.0, 2.0, 3.0));
}

TEST(NodeTest, EachFlagQueryReadsItsOwnBit) {
    const struct {
        int bit;
        const char* name;
        std::function<bool(const INode&)> query;
    } rows[] = {
        {24, "isFlag24Set", [](const INode& n) { return n.isFlag24Set(); }},
        {30, "isExcavated", [](const INode& n) { return n.isExcavated(); }},
        {31, "isFlag31Set", [](const INode& n) { return n.isFlag31Set(); }},
        {33, "isFlag33Set", [](const INode& n) { return n.isFlag33Set(); }},
        {37, "isInsideCluster", [](const INode& n) { return n.isInsideCluster(); }},
        {38, "isClusterBoundary", [](const INode& n) { return n.isClusterBoundary(); }},
    };
    NodePtr n(new Node);
    // One bit is set at a time over the whole word, and each query has to be true at its own bit
    // and false at the other 63. With bit 30 set, for example, only isExcavated answers true.
    for (int bit = 0; bit < 64; ++bit) {
        n->setFlags(std::uint64_t(1) << bit);
        for (const auto& r : rows) EXPECT_EQ(r.query(*n), bit == r.bit) << r.name << " with bit " << bit;
    }
    // The masks the facade publishes for seam and excavated nodes.
    EXPECT_EQ(nodeflags::kSeam, 0x20000000u);
    // 0x40000000 is 1 << 30, the same bit that isExcavated reads in the loop above.
    EXPECT_EQ(nodeflags::kExcavated, 0x40000000u);
}

// Stored values below 1000000 are the layer index itself, -1 included. From 1000000 on the offset
// is taken off and isInLayer turns false: 1000003 gives layer 3.
TEST(NodeTest, LayerIndexSeparatesSeamLayers) {
    const struct {
        std::int32_t stored;
        int layer;
        bool inLayer;
    } rows[] = {
        {-1, -1, true}, {0, 0, true}, {999999, 999999, true}, {1000000, 0, false}, {1000003, 3, false},
    };
    // One node serves all rows, because both queries depend on the stored value just set.
    NodePtr n(new Node);
    for (const auto& r : rows) {
        n->setStoredLayerValue(r.stored);
        EXPECT_EQ(n->getLayerIndex(), r.layer) << r.stored;
        EXPECT_EQ(n->isInLayer(), r.inLayer) << r.stored;
    }
}

// The inputs are picked to give round results where possible: 3.048 m is 10 ft and 0.127 m is 5
// in. The tolerance of 1e-12 leaves room for rounding in the conversion.
TEST(NodeTest, ImperialGettersConvertByTheFixedFactors) {
    NodePtr n(new Node);
    n->accumulateForce(DVect(10.0, 0.0, -4.0));
    n->velocity() = DVect(2.0, -1.0, 0.0);
    n->writablePosition() = DVect(0.3048, 3.048, -1.0);
    n->displacement() = DVect(0.0254, 0.127, 1.0);
    n->totalDisplacement() = DVect(-0.0508, 0.0, 0.5);
    // lbf = N x 0.2248089
    expectVector(n->getForce(true), DVect(2.248089, 0.0, -0.8992356), 1e-12, "force");
    // ft/s = m/s x 3.28084
    expectVector(n->getVelocity(true), DVect(6.56168, -3.28084, 0.0), 1e-12, "velocity");
    // 1 ft = 0.3048 m exactly
    expectVector(n->getPosition(true), DVect(1.0, 10.0, -3.280839895013123), 1e-12, "position");
    // 1 in = 0.0254 m exactly
    expectVector(n->getDisplacement(true), DVect(1.0, 5.0, 39.37007874015748), 1e-12, "displacement");
    expectVector(n->getTotalDisplacement(true), DVect(-2.0, 0.0, 19.68503937007874), 1e-12, "total displacement");
    // Without imperial the stored SI values come back unchanged.
    EXPECT_EQ(n->getForce(false), DVect(10.0, 0.0, -4.0));
    // Compared with the plain accessor without a tolerance, because the metric path must not pass
    // through a factor and back.
    EXPECT_EQ(n->getPosition(false), n->position());
    EXPECT_EQ(n->getDisplacement(false), n->displacement());
}

TEST(NodeTest, ResetDisplacementKeepsTotalDisplacement) {
    NodePtr n(new Node);
    n->displacement() = DVect(1.0, 2.0, 3.0);
    n->totalDisplacement() = DVect(4.0, 5.0, 6.0);
    // Clears the running displacement alone; the total is a separate record and has to survive, or
    // the movement accumulated before the reset would be lost.
    n->resetDisplacement();
    EXPECT_EQ(n->getDisplacement(false), DVect());
    EXPECT_EQ(n->getTotalDisplacement(false), DVect(4.0, 5.0, 6.0));
}

TEST(NodeTest, AccumulatorsAreSeededOnlyInIntegerMode) {
    // Must come before the writes to config_, which is shared by every node built later in the
    // process.
    AccumulatorConfigScope restore;
    auto& config = kavoro::Accumulator::config_;
    config.limits[kavoro::Accumulator::Config::NodalForces] = 1.0e6;
    config.limits[kavoro::Accumulator::Config::Moment] = 1.0e3;
    // The quantum for limit L is 2^-(126 - ceil(log2 L)): ceil(log2 1e6) = 20, ceil(log2 1e3) = 10;
    // an unseeded accumulator keeps the default quantum 2^-64.
    const struct {
        kavoro::Accumulator::Config::AccumulationMode mode;
        int forceShift;
        int momentShift;
    } rows[] = {
        {kavoro::Accumulator::Config::Normal, 64, 64},
        {kavoro::Accumulator::Config::Deterministic, 64, 64},
        {kavoro::Accumulator::Config::Integer, 106, 116},
    };
    for (const auto& r : rows) {
        // The accumulators pick up the settings when the node is built, so each row sets the mode
        // first and then makes a new node. The limits stay in place for all three rows, which
        // shows that the mode decides whether they are used: 126 - 20 = 106 for forces and 126 -
        // 10 = 116 for moments.
        config.mode = r.mode;
        NodePtr n(new Node);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(n->forceAccumulators()[i].shift(), r.forceShift) << "mode " << r.mode << " axis " << i;
            EXPECT_EQ(n->momentAccumulators()[i].shift(), r.momentShift) << "mode " << r.mode << " axis " << i;
            // Seeding changes the quantum only; the sum still starts at zero.
            EXPECT_EQ(n->forceAccumulators()[i].toDouble(), 0.0);
        }
    }
}

// Eight threads add 20000 times each to the same node. The expected sums, 160000, -80000 and
// 560000, are exact in a double, so a single lost update breaks the equality.
TEST(NodeTest, SpinLockKeepsConcurrentSumsExact) {
    NodePtr n(new Node);
    constexpr int kThreads = 8;
    constexpr int kAdds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t; the node is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&n, t] {
            for (int i = 0; i < kAdds; ++i) {
                // Taken anew in each pass, so the threads contend for the lock 160000 times
                // instead of running one after another.
                SpinLockGuard guard(n->lockWord());
                // Unlocked, these read-modify-write sequences lose updates under contention.
                n->accumulateForce(DVect(1.0, -0.5, static_cast<double>(t)));
                n->addPressureSample(2.0);
                n->clearPressureSamples();
                n->setValueF(n->valueF() + 1.0);
            }
        });
    }
    // All threads must have finished before the sums are read without the lock, and destroying a
    // thread that is still joinable would end the process.
    for (std::thread& th : threads) th.join();
    // z: sum over t of t x kAdds = kAdds x (0 + 1 + ... + 7) = 28 kAdds.
    EXPECT_EQ(n->forceValue(), DVect(kThreads * kAdds, -0.5 * kThreads * kAdds, 28.0 * kAdds));
    EXPECT_EQ(n->valueF(), static_cast<double>(kThreads * kAdds));
    EXPECT_EQ(n->lockWord(), 0);
}

TEST(NodeTest, SpinLockGuardReleasesWhenAnExceptionLeaves) {
    NodePtr n(new Node);
    // Stack unwinding runs the guard's destructor before the exception reaches the macro. Without
    // that release the word would stay at 1 and the next visitor of the node would wait forever.
    EXPECT_THROW(
        {
            SpinLockGuard guard(n->lockWord());
            EXPECT_EQ(n->lockWord(), 1);
            throw std::runtime_error("kernel failure");
        },
        std::runtime_error);
    EXPECT_EQ(n->lockWord(), 0);
    // Taken and released again without waiting.
    acquireSpinLock(n->lockWord());
    // The free functions have no guard behind them, so each acquire needs its own release.
    releaseSpinLock(n->lockWord());
    EXPECT_EQ(n->lockWord(), 0);
}

TEST(NodeTest, ConnectivityPathAndValueFTakeRoomOnlyOnceSet) {
    // Few nodes ever lie on a connectivity path or carry value F: a node keeps them in a block
    // of its own, made by the first value other than the defaults, and keeps every value set
    // after that, -0.0 included.
    kavoro::BlockMemory& pool = Node::pool();
    NodePtr n(new Node);
    // Measured after the node exists, so the count already includes the node's own slot and any
    // growth from here on is the extra block.
    const std::size_t before = pool.bytesInUse();
    n->setConnectivityPath(nullptr, 0);
    n->setValueF(0.0);
    EXPECT_EQ(pool.bytesInUse(), before);
    EXPECT_EQ(n->connectivityPathId(), 0u);
    EXPECT_EQ(n->valueF(), 0.0);

    // -0.0 == 0.0 holds, so a setter that compared values with == would take this for the default
    // and drop the sign. The check below uses signbit for the same reason.
    n->setValueF(-0.0);
    EXPECT_GT(pool.bytesInUse(), before);
    EXPECT_TRUE(std::signbit(n->valueF()));
    n->setConnectivityPath(nullptr, 42);
    n->setValueF(2.5);
    EXPECT_EQ(n->connectivityPathId(), 42u);
    EXPECT_EQ(n->getConnectivityPath(), nullptr);
    EXPECT_EQ(n->valueF(), 2.5);
    // Going back to the default id must not disturb value F, which lives in the same block.
    n->setConnectivityPath(nullptr, 0);
    EXPECT_EQ(n->connectivityPathId(), 0u);
    EXPECT_EQ(n->valueF(), 2.5);
    n.reset();
    // Both the extra block and the node have gone back, so the count falls below before by exactly
    // the node's slot. A leaked block would leave it higher. The expression rounds up to a
    // multiple of 16: 330 would become 336.
    EXPECT_EQ(pool.bytesInUse(), before - (sizeof(Node) + 15) / 16 * 16);
}

TEST(NodeTest, NodesComeFromAndReturnToTheNodePool) {
    kavoro::BlockMemory& pool = Node::pool();
    EXPECT_STREQ(pool.name(), "nodeMemory");
    EXPECT_EQ(pool.blockSize(), 256000u);
    // The pool is shared by the whole process, so the test works with differences from this
    // starting count and not with absolute numbers.
    const std::size_t before = pool.bytesInUse();
    Node* first = new Node;
    const std::size_t slot = pool.bytesInUse() - before;
    // The pool rounds requests up to 16 bytes.
    EXPECT_EQ(slot, (sizeof(Node) + 15) / 16 * 16);
    delete first;
    EXPECT_EQ(pool.bytesInUse(), before);
    // A freed slot is handed out again.
    Node* second = new Node;
    // Holds because nothing else takes memory from the pool between the delete and this new.
    EXPECT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    // The slot is reused but the node is built afresh; 1.0 shows that the constructor ran, which a
    // zeroed slot would not.
    EXPECT_EQ(second->getResolutionFactor(), 1.0);
    delete second;
    EXPECT_EQ(pool.bytesInUse(), before);
}

TEST(NodeTest, NodesStartOnACacheLineWithTheVisitedStateOnTheFirstTwo) {
    // A spring visit reads the flags, position and velocities of its end nodes: two lines of
    // each, when the pool starts every node on a line.  The motion's displacement records
    // follow on the third, and the accumulators after them up to the fifth, so that a move
    // that leaves the accumulators alone touches three lines.  Several nodes, so that a pool
    // that only happens to start its first slot on a line fails.
    constexpr std::uintptr_t kLine = kavoro::BlockMemory::kLineSize;
    std::vector<NodePtr> nodes;
    // All five nodes stay alive together, so each occupies a slot of its own.
    for (int i = 0; i < 5; ++i) nodes.emplace_back(new Node);
    for (const NodePtr& n : nodes) {
        const auto start = reinterpret_cast<std::uintptr_t>(n.get());
        SCOPED_TRACE(start);
        EXPECT_EQ(start % kLine, 0u);
        const auto lineOf = [start](const void* p) { return (reinterpret_cast<std::uintptr_t>(p) - start) / kLine; };
        // &v + 1 points just past the vector, so one byte back is its last. Checking the last byte
        // as well as the first shows that a member does not run over into the next line.
        const auto lastByte = [](const DVect& v) { return reinterpret_cast<const char*>(&v + 1) - 1; };
        // The address can be taken because getFlags returns a reference to the member; a getter
        // returning by value would not compile here.
        EXPECT_EQ(lineOf(&n->getFlags()), 0u);
        EXPECT_EQ(lineOf(lastByte(n->position())), 0u);
        EXPECT_EQ(lineOf(&n->velocity()), 1u);
        EXPECT_EQ(lineOf(lastByte(n->angularVelocity())), 1u);
        EXPECT_EQ(lineOf(&n->getResolutionFactor()), 1u);
        EXPECT_EQ(lineOf(&n->displacement()), 2u);
        EXPECT_EQ(lineOf(lastByte(n->totalDisplacement())), 2u);
        const Node& node = *n;
        EXPECT_GT(reinterpret_cast<const char*>(node.forceAccumulators()), lastByte(n->totalDisplacement()));
        // One byte before the end of the third moment accumulator, so the whole array has to end
        // on the fifth line, index 4.
        EXPECT_EQ(lineOf(reinterpret_cast<const char*>(node.momentAccumulators() + 3) - 1), 4u);
    }
}

// The expected bytes are written field by field without using packData, so the order and widths
// below pin the format. Reordering members in the class is harmless, but reordering them in the
// record makes earlier data unreadable.
TEST(NodeTest, PackedRecordMatchesTheBigEndianLayout) {
    NodePtr n(new Node);
    fill(*n);
    recordbytes::Writer w;
    w.vec(1.5, -2.25, 3.125)
        .vec(10.0, 20.5, -30.75)
        .vec(100.0, -200.0, 0.5)
        .u64(0x8000000440000001ull)
        .i32(7)
        .vec(0.001, 0.002, -0.003)
        .vec(-4.0, 8.0, 16.0)
        .vec(0.25, 0.5, -0.75)
        .i32(1000004)
        .f64(1.75)
        .boolean(true)
        .i32(12)
        .i32(13)
        .u64(0x0102030405060708ull)
        .boolean(true)
        .f64(6.5e9)
        .vec(-0.5, 0.25, 0.125)
        .i32(11);
    ASSERT_EQ(w.bytes().size(), 222);
    // packData has to replace what the array holds; appending to these nine bytes would give 231
    // instead of 222.
    QByteArray packed("left over");
    n->packData(packed);
    EXPECT_EQ(packed.size(), Node::kPackedSize);
    EXPECT_EQ(recordbytes::firstDifference(packed, w.bytes()), -1);
}

TEST(NodeTest, PackThenUnpackRestoresTheSavedMembers) {
    NodePtr original(new Node);
    fill(*original);
    // Set so that the checks at the end can tell a sample that was left out from one that was
    // never there.
    original->addPressureSample(5.0);
    QByteArray packed;
    original->packData(packed);
    NodePtr restored(new Node);
    QDataStream in(packed);
    // Version and precision are stream settings, not part of the record, so the reader has to set
    // them itself. With single precision the stream would take four bytes for each double and
    // every later field would be misread.
    in.setVersion(QDataStream::Qt_4_8);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    restored->unpackData(in);
    EXPECT_EQ(in.status(), QDataStream::Ok);
    // Shows that unpackData consumes as many bytes as packData wrote, which matters where records
    // follow each other in one stream.
    EXPECT_TRUE(in.atEnd());
    expectSameSavedState(*original, *restored);
    // The cluster is relinked by its owner later; only its id travels.
    EXPECT_EQ(restored->getConnectivityPath(), nullptr);
    // Pressure samples are not part of the record.
    EXPECT_EQ(restored->getMark(), 0);
    EXPECT_EQ(restored->pressureSum(), 0.0);
}

TEST(NodeTest, UnpackOfATruncatedRecordThrows) {
    NodePtr original(new Node);
    fill(*original);
    QByteArray packed;
    original->packData(packed);
    // Leaves 221 bytes, so everything reads well except the final intact spring count, which has
    // three of its four bytes. The failure can thus be noticed only by checking after the last
    // field.
    packed.chop(1);
    NodePtr restored(new Node);
    QDataStream in(packed);
    in.setVersion(QDataStream::Qt_4_8);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    EXPECT_THROW(restored->unpackData(in), kavoro::Exception);
}

TEST(NodeTest, ArchiveRoundTripRestoresStateAndClearsTheMark) {
    NodePtr original(new Node);
    fill(*original);
    std::stringstream file;
    {
        // The second argument picks the direction: true writes, false reads. The same archiveData
        // call serves both, which keeps the field order identical on the two sides.
        Archive ar(file, true);
        original->archiveData(ar);
    }
    // Seven vectors (168 bytes), flags 8, material 4, layer 4, resolution 8, flag D 1, path 4,
    // spring count 4, cluster id 8, rotation lock 1, stiffness 8, intact count 4: 222 bytes.
    EXPECT_EQ(file.str().size(), 222u);
    NodePtr restored(new Node);
    // Gives the target a sample before loading, so the zero mark checked at the end is the work of
    // the load and not just the default.
    restored->addPressureSample(3.0);
    file.seekg(0);
    Archive in(file, false);
    restored->archiveData(in);
    expectSameSavedState(*original, *restored);
    EXPECT_EQ(restored->getMark(), 0);
    EXPECT_EQ(restored->getConnectivityPath(), nullptr);
}

}  // namespace node_test
