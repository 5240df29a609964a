/*
 * Checks the values, merging, member lists, text output and stored form of the AE events against
 * small fakes of a lattice and its springs. SlipFactory puts single-spring slip events at chosen
 * places, and the tests then age, close, merge, copy, sort, print or archive them and compare
 * exact results. The events hold bare pointers to springs that the test owns, so springs and
 * lattice are declared ahead of the events that use them. Archive tests write through a binary
 * stream and read it back with a table of restored springs that can lack some members on purpose.
 */
#include "facade/aevents.h"

#include "facade/archive.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace aevents_test {

using voduzavavedur::Archive;
using voduzavavedur::ISpring;

// As the area of an event it gives a disc of radius 1, so distances in the merge tests can be read
// as sums of radii.
constexpr double kPi = 3.141592653589793;

// A spring with fixed identity, end nodes and joint name. The ends are indices into
// FakeLattice::nodes, and only tests that build a slip event or print the spring depend on them.
class FakeSpring final : public ISpring {
public:
    FakeSpring(std::uint64_t id, std::int64_t end1, std::int64_t end2, std::string joint = {})
        : id_(id), end1_(end1), end2_(end2), joint_(std::move(joint)) {}
    std::uint64_t getId() const override { return id_; }
    std::int64_t getEnd1() const override { return end1_; }
    std::int64_t getEnd2() const override { return end2_; }
    std::string getJointName() const override { return joint_; }
    const AE* getEvent() const override { return event; }
    // Borrowed and null by default; the print test sets it to make the spring report an owning
    // event.
    const AE* event = nullptr;

private:
    std::uint64_t id_;
    std::int64_t end1_, end2_;
    std::string joint_;
};

// Nodes by index and the table of restored springs; nothing else of a lattice.
class FakeLattice final : public voduzavavedur::ILattice {
public:
    std::vector<kavoro::DVect> nodes;
    std::map<std::uint64_t, ISpring*> restored;

    int getSpringCount() const override { return 0; }
    voduzavavedur::ISpring* getSpring(int) const override { return nullptr; }
    int getCounter() const override { return 0; }
    const std::vector<voduzavavedur::ICluster*>& getClusters() const override { return clusters; }
    kavoro::DVect getNodePosition(int, bool) const override { return {}; }
    bool isSpringInsideCluster(int, int) const override { return false; }
    bool isSpringCrossingCluster(int, int) const override { return false; }
    bool isSpringOnClusterBoundary(int, int) const override { return false; }
    voduzavavedur::INode* getNode(int) const override { return nullptr; }
    void setForcesLocked(bool) override {}
    int getChangeCount() const override { return 1; }
    void incrementChangeCount() override {}
    std::vector<voduzavavedur::ICluster*> clusters;
    int getNodeCount() const override { return static_cast<int>(nodes.size()); }
    bool forcesNotStored() const override { return false; }
    // An index outside nodes throws std::out_of_range; a negative one does too, because the cast
    // turns it into a huge value. A wrong end number in a test therefore fails loudly instead of
    // reading stray memory.
    kavoro::DVect nodePosition(std::int64_t index) const override { return nodes.at(static_cast<std::size_t>(index)); }
    void applyBoreholeInitCondition(int, const double&, const double&) override {}
    QString mapImportedApertures(const std::vector<voduzavavedur::ImportedFJoint>&, const int&,
                                 const double&) override {
        return {};
    }
    QString mapImportedProppantConcentrations(const std::vector<voduzavavedur::ImportedFJoint>&, const int&,
                                              const double&) override {
        return {};
    }
    void relinkBoreholeRecords() override {}
    // Returns null for an id missing from the table. Tests leave ids out to get members that a
    // restore cannot resolve.
    ISpring* restoredSpring(std::uint64_t id) const override {
        const auto it = restored.find(id);
        return it == restored.end() ? nullptr : it->second;
    }
    int getBrokenSpringEventCount() const override { return 0; }
    const IAE* getBrokenSpringEvent(int) const override { return nullptr; }
    int getJointSlipEventCount() const override { return 0; }
    const IAE* getJointSlipEvent(int) const override { return nullptr; }
};

// Slip events of single springs placed where a test wants them: each spring has both ends on
// a node of its own at the event's position.
class SlipFactory {
public:
    // Makes a fresh spring per call, so two events built at the same position still have different
    // first springs and merge by distance, not by the shared-spring rule.
    std::unique_ptr<AESlipJoint> make(const kavoro::DVect& position, double area, double slip, double start,
                                      double end, const std::string& joint = "J", double shearModulus = 3e10) {
        return make(newSpring(position, joint), area, slip, start, end, shearModulus);
    }
    // The arguments are in another order than those of the AESlipJoint constructor, which takes
    // start, area, shear modulus, slip. A new event ends at its start time; adding zero slip at
    // end stretches the window without changing the mean slip.
    std::unique_ptr<AESlipJoint> make(FakeSpring* spring, double area, double slip, double start, double end,
                                      double shearModulus = 3e10) {
        auto event = std::make_unique<AESlipJoint>(spring, lattice, start, area, shearModulus, slip);
        if (end != start) event->addSlip(end, 0.0);
        return event;
    }
    // Both ends lie on one new node, so the midpoint the event takes as its position is exactly
    // the given point. Ids count up from 1 and joint names default to the same J.
    FakeSpring* newSpring(const kavoro::DVect& position, const std::string& joint = "J") {
        lattice.nodes.push_back(position);
        const auto node = static_cast<std::int64_t>(lattice.nodes.size() - 1);
        springs.push_back(std::make_unique<FakeSpring>(springs.size() + 1, node, node, joint));
        return springs.back().get();
    }

    FakeLattice lattice;
    // Owned here through unique_ptr, so the bare pointers handed out stay valid while the vector
    // grows, and also after an event using them is destroyed.
    std::vector<std::unique_ptr<FakeSpring>> springs;
};

// The expected values follow (2/3) log10(moment) - 6: 1e12 gives 8 - 6 = 2. Zero, negative and NaN
// moments have no usable logarithm and give the floor of -10.
TEST(AEMagnitude, MomentMagnitudeFollowsTheTwoThirdsLogRule) {
    struct Case {
        double moment;
        double magnitude;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {{1e9, 0.0}, {1e12, 2.0}, {1e10, 0.6666666666666661}, {0.0, -10.0}, {-5.0, -10.0},
                          {nan, -10.0}};
    SlipFactory factory;
    for (const Case& c : cases) {
        // moment = shear modulus × slip × area with slip and area 1.
        auto event = factory.make({0, 0, 0}, 1.0, 1.0, 0.0, 0.0, "J", c.moment);
        EXPECT_DOUBLE_EQ(event->computeMagnitude(), c.magnitude) << c.moment;
    }
    // computeMagnitude ignores the energy even when it is large; the energy rating is applied by
    // ageOneStep, tested next.
    AEBrokenSpring broken;
    broken.setEnergy(1e6);
    EXPECT_EQ(broken.computeMagnitude(), -10.0) << "broken springs have no moment";
    EXPECT_EQ(broken.getEnergy(), 1e6);
}

// A step with remaining steps left adds one to the age, takes one from the remaining steps and
// rates the event by its energy, with -10 for zero energy. With none remaining the call changes
// nothing.
TEST(AEMagnitude, BrokenSpringEventsAgeAndRateByEnergyWhileOpen) {
    struct Case {
        double energy;
        int remaining;
        int age;
        int remainingAfter;
        double magnitude;
    };
    // (2/3) log10(0.01 × 1e5) - 3.2 = 2 - 3.2; (2/3) log10(0.01 × 1e2) - 3.2 = -3.2.
    const Case cases[] = {{1e5, 2, 1, 1, -1.2}, {1e2, 1, 1, 0, -3.2}, {0.0, 3, 1, 2, -10.0}, {1e5, 0, 0, 0, 7.5}};
    for (const Case& c : cases) {
        AEBrokenSpring event;
        event.setEnergy(c.energy);
        event.setRemainingSteps(c.remaining);
        // A marker that none of the rated cases produces: in the last case it must survive, which
        // shows that an event with no steps left is not rated again.
        event.setMagnitude(7.5);
        event.ageOneStep();
        EXPECT_EQ(event.age(), c.age) << c.energy << " " << c.remaining;
        EXPECT_EQ(event.remainingSteps(), c.remainingAfter);
        EXPECT_NEAR(event.getMagnitude(), c.magnitude, 1e-12);
    }
}

TEST(AEEvent, NewSlipEventSitsBetweenTheSpringEndsAndIsUnrated) {
    FakeLattice lattice;
    lattice.nodes = {{0, 0, 0}, {2, 4, 6}};
    FakeSpring spring(5, 0, 1, "Set A");
    AESlipJoint event(&spring, lattice, 3.5, 0.2, 1e10, 1e-4);
    EXPECT_EQ(event.position(), kavoro::DVect(1, 2, 3));
    EXPECT_EQ(event.getStartTime(), 3.5);
    EXPECT_EQ(event.endTime(), 3.5);
    // Building the event does not rate it: the moment is 1e10 × 1e-4 × 0.2 = 2e5, for which the
    // magnitude rule would give about -2.47, yet the stored value is still -10.
    EXPECT_EQ(event.getMagnitude(), -10.0);
    EXPECT_EQ(event.springCount(), 1);
    EXPECT_TRUE(event.active());
    EXPECT_EQ(event.springs(), QList<ISpring*>{&spring});
    EXPECT_EQ(event.getLabels(), "Set A");
    EXPECT_DOUBLE_EQ(event.getMoment(), 1e10 * 1e-4 * 0.2);

    // True asks for feet, metres divided by 0.3048: 1 m becomes 3.2808 ft. The stored position
    // stays in metres, as the later call with false shows.
    const kavoro::DVect feet = event.getPosition(true);
    EXPECT_DOUBLE_EQ(feet.x(), 3.280839895013123);
    EXPECT_DOUBLE_EQ(feet.y(), 6.561679790026246);
    EXPECT_DOUBLE_EQ(feet.z(), 9.842519685039369);
    EXPECT_EQ(event.getPosition(false), kavoro::DVect(1, 2, 3));
}

// The quote inside the first label is dropped in the joined text and the separator is a bare
// comma. An event without labels gives an empty string, not a lone separator.
TEST(AEEvent, LabelsAreJoinedWithoutQuotesOrBlanks) {
    SlipFactory factory;
    auto event = factory.make({0, 0, 0}, 1.0, 1.0, 0.0, 0.0, "A\"x");
    event->addLabels({"B"});
    EXPECT_EQ(event->getLabels(), "Ax,B");
    EXPECT_EQ(AESlipJoint().getLabels(), "");
}

// The limit is strict: an event ending at 1.0 is still open at exactly 1.01. The form of the
// comparison matters here, since 1.01 - 1.0 in doubles is slightly more than 0.01 and testing that
// difference would close the event.
TEST(AEEvent, IsFinishedAfterMoreThanTenMillisecondsOfQuiet) {
    struct Case {
        double time;
        bool finished;
        bool activeAfter;
    };
    for (const Case c : {Case{1.02, true, false}, Case{1.005, false, true}, Case{1.01, false, true}}) {
        SlipFactory factory;
        // A new event is needed per case because isFinished is not a pure query: when it returns
        // true it also clears the active flag.
        auto event = factory.make({0, 0, 0}, 1.0, 1.0, 0.5, 1.0);
        EXPECT_EQ(event->isFinished(c.time), c.finished) << c.time;
        EXPECT_EQ(event->active(), c.activeAfter) << c.time;
    }
    SlipFactory factory;
    auto event = factory.make({0, 0, 0}, 1.0, 1.0, 0.5, 1.0);
    ASSERT_TRUE(event->isFinished(2.0));
    // Time 0.0 lies before the event even started, so the answer can only come from the closed
    // state, not from comparing times.
    EXPECT_TRUE(event->isFinished(0.0)) << "a closed event stays closed";
}

TEST(AEEvent, AddedSlipIsSpreadOverTheContributions) {
    SlipFactory factory;
    auto event = factory.make({0, 0, 0}, 1.0, 0.25, 0.0, 1.0);
    // The merged events are temporaries that die at the end of the statement; their springs live
    // on in the factory. Windows are equal and the centres coincide, so each merge is accepted and
    // adds one contribution.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(event->merge(*factory.make({0, 0, 0}, 1.0, 0.25, 0.0, 1.0), 0.0));
    ASSERT_EQ(event->springCount(), 4);
    ASSERT_DOUBLE_EQ(event->meanSlip(), 0.25);
    // The four contributions of 0.25 sum to 1.0; adding 1.0 makes 2.0, and divided by four that is
    // a mean of 0.5. The added slip is not a fifth contribution.
    event->addSlip(5.0, 1.0);
    EXPECT_DOUBLE_EQ(event->meanSlip(), 0.5);
    EXPECT_EQ(event->endTime(), 5.0);
    EXPECT_EQ(event->springCount(), 4);
}

// A distance of 0 selects the disc test, where centres may be up to the sum of the radii apart,
// here 1 + 1 = 2. A positive distance replaces that test entirely, so it can also refuse discs
// that overlap. Windows that share only an end point do not overlap.
TEST(AEMerge, EventsMergeWhenWindowsOverlapAndDiscsTouch) {
    struct Case {
        const char* name;
        kavoro::DVect otherPosition;
        double otherStart, otherEnd;
        double distance;
        bool merged;
    };
    // This event: area pi (radius 1) at the origin, slipping from 0 to 1.
    const Case cases[] = {
        {"discs touch", {2, 0, 0}, 0.5, 1.5, 0.0, true},
        {"discs apart", {2.0001, 0, 0}, 0.5, 1.5, 0.0, false},
        {"windows only touch", {0.5, 0, 0}, 1.0, 2.0, 0.0, false},
        {"other ends at our start", {0.5, 0, 0}, -1.0, 0.0, 0.0, false},
        {"within the given distance", {5, 0, 0}, 0.5, 1.5, 6.0, true},
        {"beyond the given distance", {5, 0, 0}, 0.5, 1.5, 4.0, false},
        {"given distance overrides the discs", {1.5, 0, 0}, 0.5, 1.5, 1.0, false},
    };
    for (const Case& c : cases) {
        SlipFactory factory;
        auto event = factory.make({0, 0, 0}, kPi, 0.2, 0.0, 1.0);
        auto other = factory.make(c.otherPosition, kPi, 0.4, c.otherStart, c.otherEnd);
        EXPECT_EQ(event->merge(*other, c.distance), c.merged) << c.name;
        // A caller may try one candidate after another on the same event, so a refusal must leave
        // the count and area as they were.
        if (!c.merged) {
            EXPECT_EQ(event->springCount(), 1) << c.name << ": a refused merge changes nothing";
            EXPECT_EQ(event->area(), kPi) << c.name;
        }
    }
}

TEST(AEMerge, MergedEventCoversBothDiscsAndAveragesTheSlip) {
    SlipFactory factory;
    auto event = factory.make({0, 0, 0}, kPi, 0.2, 0.0, 1.0);
    auto other = factory.make({2, 0, 0}, kPi, 0.4, 0.5, 1.5);
    ASSERT_TRUE(event->merge(*other, 0.0));
    // pi / 4 × (1 + 1 + 2)^2.
    EXPECT_DOUBLE_EQ(event->area(), 12.566370614359172);
    EXPECT_DOUBLE_EQ(event->meanSlip(), 0.3);
    // The covering disc reaches from x = -1 to x = 3, so its centre lies at 1 and its radius is 2,
    // in agreement with the area above.
    EXPECT_EQ(event->position(), kavoro::DVect(1, 0, 0));
    EXPECT_EQ(event->springCount(), 2);
    EXPECT_EQ(event->springs(), (QList<ISpring*>{factory.springs[0].get(), factory.springs[1].get()}));
    EXPECT_EQ(event->getStartTime(), 0.0);
    EXPECT_EQ(event->endTime(), 1.5);
    EXPECT_EQ(event->getLabels(), "J") << "labels are left to the caller";
}

// When both events start from the same spring the slips belong to one contribution, so they are
// summed (0.2 + 0.6) and not averaged. Area, count and member list stay those of the first event,
// and the window becomes the union 0.5 to 3.0.
TEST(AEMerge, SharedFirstSpringOnlyAddsSlipAndWidensTheWindow) {
    SlipFactory factory;
    FakeSpring* shared = factory.newSpring({0, 0, 0});
    auto event = factory.make(shared, 2.0, 0.2, 1.0, 2.0);
    auto other = factory.make(shared, 8.0, 0.6, 0.5, 3.0);
    ASSERT_TRUE(event->isFinished(2.5));  // closed; the active other reopens it
    ASSERT_TRUE(event->merge(*other, 0.0));
    EXPECT_DOUBLE_EQ(event->meanSlip(), 0.2 + 0.6);
    EXPECT_EQ(event->area(), 2.0);
    EXPECT_EQ(event->springCount(), 1);
    EXPECT_EQ(event->springs(), QList<ISpring*>{shared});
    EXPECT_EQ(event->position(), kavoro::DVect(0, 0, 0));
    EXPECT_EQ(event->getStartTime(), 0.5);
    EXPECT_EQ(event->endTime(), 3.0);
    EXPECT_TRUE(event->active());
    EXPECT_FALSE(event->merge(AESlipJoint(), 0.0)) << "an event without members is never absorbed";
}

// Removal takes out every occurrence of a given spring, here both entries of b, and closes the
// gaps without reordering. Null entries stay until null itself is named for removal.
TEST(AEContainer, RemovedSpringsLeaveTheMemberListInOrder) {
    SlipFactory factory;
    FakeSpring* a = factory.newSpring({0, 0, 0});
    FakeSpring* b = factory.newSpring({1, 0, 0});
    FakeSpring* c = factory.newSpring({2, 0, 0});
    AEBrokenSpring event;
    event.appendSprings({a, b, nullptr, c, b});
    event.removeSprings({b});
    EXPECT_EQ(event.springs(), (QList<ISpring*>{a, nullptr, c}));
    event.removeSprings({nullptr});
    EXPECT_EQ(event.springs(), (QList<ISpring*>{a, c}));
    event.appendSprings({a});
    EXPECT_EQ(event.springs(), (QList<ISpring*>{a, c, a})) << "duplicates are kept";
}

// A restore that does not hold every member (under a decomposition, springs of another
// process) keeps the key of each missing one in its place, through every change of the list.
TEST(AEContainer, MembersHeldElsewhereKeepTheirKeysInPlace) {
    FakeLattice lattice;
    FakeSpring held(7, 0, 0), a(20, 0, 0), b(21, 0, 0);
    lattice.restored = {{7u, &held}};
    // Writes an event whose members have the given keys as ids, then reads it back against a table
    // that holds key 7 only. Other keys come back as null members that remember their key.
    auto restoredWith = [&](std::vector<std::uint32_t> keys) {
        AEBrokenSpring source;
        QList<ISpring*> members;
        // Keeps the named springs alive until the source has been written, since the event holds
        // bare pointers to them.
        std::vector<std::unique_ptr<FakeSpring>> named;
        for (std::uint32_t key : keys) {
            named.push_back(std::make_unique<FakeSpring>(key, 0, 0));
            members.append(named.back().get());
        }
        source.appendSprings(members);
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        Archive store(stream, true);
        source.archive(store, &lattice);
        auto back = std::make_unique<AEBrokenSpring>();
        Archive read(stream, false);
        back->archive(read, &lattice);
        return back;
    };
    // Lists one entry per member: the kept key of an unresolved member, or -1 for one that has a
    // spring. As 0 is a valid key, -1 and not 0 has to mean that no key is kept.
    auto keysOf = [](const AE& event) {
        std::vector<std::int64_t> keys;
        for (qsizetype i = 0; i < event.springs().size(); ++i) keys.push_back(event.heldElsewhereKey(i));
        return keys;
    };

    const auto restored = restoredWith({5, 7, 0, 9});
    EXPECT_EQ(restored->springs(), (QList<ISpring*>{nullptr, &held, nullptr, nullptr}));
    EXPECT_EQ(keysOf(*restored), (std::vector<std::int64_t>{5, -1, 0, 9})) << "key 0 names a spring too";
    EXPECT_EQ(keysOf(*restoredWith({7, 7})), (std::vector<std::int64_t>{-1, -1}));

    AEBrokenSpring host;
    host.appendSprings({&a});
    // Members and keys move together behind the host's own member, so key 5 shifts from place 0 to
    // place 1. The source ends up empty and answers -1 for a place it no longer has.
    host.takeMembersFrom(*restored);
    EXPECT_TRUE(restored->springs().isEmpty());
    EXPECT_EQ(restored->heldElsewhereKey(0), -1);
    EXPECT_EQ(host.springs(), (QList<ISpring*>{&a, nullptr, &held, nullptr, nullptr}));
    EXPECT_EQ(keysOf(host), (std::vector<std::int64_t>{-1, 5, -1, 0, 9}));

    // Taking out a member in the middle must shift the keys behind it: 0 and 9 move from places 3
    // and 4 to 2 and 3. Otherwise a key would end up beside the wrong member.
    host.removeSprings({&held});
    host.appendSprings({&b});
    EXPECT_EQ(keysOf(host), (std::vector<std::int64_t>{-1, 5, 0, 9, -1}));
    // Removing null also drops the unresolved members together with their keys, leaving only the
    // two real springs.
    host.removeSprings({nullptr});
    EXPECT_EQ(host.springs(), (QList<ISpring*>{&a, &b}));
    EXPECT_EQ(keysOf(host), (std::vector<std::int64_t>{-1, -1}));

    // A slip event that absorbs another takes the other's keys behind its own members.
    lattice.nodes = {{0, 0, 0}};
    FakeSpring slipping(30, 0, 0);
    AESlipJoint absorbing(&slipping, lattice, 1.0, 1.0, 3e10, 1e-3);
    absorbing.addSlip(2.0, 0.0);
    AESlipJoint absorbed;
    {
        AESlipJoint source(&slipping, lattice, 1.5, 1.0, 3e10, 1e-3);
        source.appendSprings({&a});
        source.addSlip(2.5, 0.0);
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        Archive store(stream, true);
        source.archive(store, &lattice);
        // Replaced before the read so that only key 20 resolves. The slipping spring, id 30,
        // therefore comes back as null with its key, and the merge below does not meet a shared
        // first spring; it passes by overlapping windows (1 to 2 and 1.5 to 2.5) and zero
        // distance.
        lattice.restored = {{20u, &a}};
        Archive read(stream, false);
        absorbed.archive(read, &lattice);
    }
    ASSERT_TRUE(absorbing.merge(absorbed, 1.0));
    EXPECT_EQ(absorbing.springs(), (QList<ISpring*>{&slipping, nullptr, &a}));
    EXPECT_EQ(keysOf(absorbing), (std::vector<std::int64_t>{-1, 30, -1}));
}

// Reduces the list to its values, so the order among events of equal magnitude is left open by the
// sort test.
std::vector<double> magnitudesOf(const QList<IAE*>& list) {
    std::vector<double> m;
    for (const IAE* e : list) m.push_back(e->getMagnitude());
    return m;
}

// Both bounds are inclusive and entries outside them stay put: sorting places 1 to 3 of 5, 1, 2,
// 3, 0 gives 5, 3, 2, 1, 0.
TEST(AEContainer, SortByMagnitudePutsTheLargestFirst) {
    struct Case {
        std::vector<double> magnitudes;
        int first, last;
        std::vector<double> sorted;
    };
    std::vector<double> many;
    // As 101 is prime, the remainders run through 101 different values before repeating, so 300
    // entries hold each value from -50 to 50 two or three times in scattered order.
    for (int i = 0; i < 300; ++i) many.push_back(std::fmod(i * 37.0, 101.0) - 50.0);  // with repeats
    std::vector<double> manySorted = many;
    std::sort(manySorted.begin(), manySorted.end(), std::greater<>());
    std::vector<double> ascending(200);
    for (int i = 0; i < 200; ++i) ascending[i] = i;
    std::vector<double> descending(ascending.rbegin(), ascending.rend());
    const Case cases[] = {
        {{1, 3, 2, 3}, 0, 3, {3, 3, 2, 1}},
        {{5, 1, 2, 3, 0}, 1, 3, {5, 3, 2, 1, 0}},
        {{4}, 0, 0, {4}},
        {many, 0, 299, manySorted},
        {ascending, 0, 199, descending},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<AEBrokenSpring>> events;
        QList<IAE*> list;
        for (double m : c.magnitudes) {
            events.push_back(std::make_unique<AEBrokenSpring>());
            events.back()->setMagnitude(m);
            list.append(events.back().get());
        }
        sortByMagnitude(list, c.first, c.last);
        EXPECT_EQ(magnitudesOf(list), c.sorted);
    }
}

// The counter is a plain long, so only the event's lock orders the increments. Two threads inside
// at once could lose an update and leave the sum below 4 × 20000.
TEST(AEContainer, SpinLockKeepsConcurrentUpdatesWhole) {
    AEBrokenSpring event;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                event.lock();
                ++counter;
                event.unlock();
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(AEContainer, CopyFromTakesValuesButNotMembers) {
    SlipFactory factory;
    AEBrokenSpring source;
    source.setPosition({1, 2, 3});
    source.setMagnitude(1.5);
    source.setStartTime(4.0);
    source.setId(77);
    source.setRemainingSteps(5);
    source.setRadius(0.3);
    source.setEnergy(12.0);
    // Besides moving age to 1 and remaining steps to 4, this re-rates the event from its energy of
    // 12, which overwrites the magnitude 1.5 set above with about -3.81. The check below therefore
    // compares with the source and not with 1.5.
    source.ageOneStep();
    source.markAbsorbed();
    source.appendSprings({factory.newSpring({0, 0, 0})});
    AEBrokenSpring copy;
    copy.copyFrom(source);
    EXPECT_EQ(copy.position(), kavoro::DVect(1, 2, 3));
    EXPECT_EQ(copy.getMagnitude(), source.getMagnitude());
    EXPECT_EQ(copy.getStartTime(), 4.0);
    EXPECT_EQ(copy.id(), 77u);
    EXPECT_EQ(copy.age(), 1);
    EXPECT_EQ(copy.remainingSteps(), 4);
    EXPECT_EQ(copy.radius(), 0.3);
    EXPECT_EQ(copy.energy(), 12.0);
    EXPECT_EQ(copy.absorbed(), 1);
    EXPECT_TRUE(copy.springs().isEmpty());
    // Copying an event onto itself must not clear its member list.
    source.copyFrom(source);
    EXPECT_EQ(source.springs().size(), 1);
}

// The count line includes the null member, but only real springs get a line of their own, so three
// members give two lines.
TEST(AEPrint, DumpListsTheEventThenItsKnownMembers) {
    FakeSpring owned(12, 3, 4);
    FakeSpring loose(13, 5, 6);
    AEBrokenSpring owner;
    owner.setId(99);
    // The member line shows the id of the event the spring itself points to, 99, and not that of
    // the event being printed, 7.
    owned.event = &owner;
    AEBrokenSpring event;
    event.setId(7);
    event.setPosition({1, -2, 3.5});
    event.setStartTime(0.5);
    event.setMagnitude(-10.0);
    event.setRemainingSteps(3);
    event.setRadius(0.5);
    event.setEnergy(100.0);
    event.appendSprings({&owned, nullptr, &loose});
    std::ostringstream out;
    event.print(out);
    EXPECT_EQ(out.str(),
              "7 1,-2,3.5 0.5 -10\n"
              "Number of springs:3\n"
              "HAS AE Event, SSId=12 AEId=99 E1=3 E2=4\n"
              "No AE Event,  SSId=13 E1=5 E2=6\n"
              "0 3 0.5 100\n");
}

TEST(AEArchive, SlipEventRecordRoundTripsWithUnknownMembersAsNull) {
    FakeLattice lattice;
    lattice.nodes = {{0, 0, 0}, {1, 1, 1}};
    // Identifiers beyond 32 bits are stored by their low half.
    FakeSpring first((std::uint64_t(1) << 32) | 5u, 0, 1, "Set \"1\"");
    FakeSpring second(6, 0, 1, "Set 2");
    AESlipJoint event(&first, lattice, 2.0, 0.5, 2e10, 1e-3);
    // Appending a member does not add a slip contribution: the event has two members but its
    // spring count stays 1, which is what the restored event must report as well.
    event.appendSprings({&second});
    event.addLabels({"Set 2"});
    event.setId(41);
    event.setMagnitude(1.25);
    event.addSlip(2.5, 1e-3);

    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    Archive store(stream, true);
    event.archive(store, &lattice);
    // AE record: version, position, magnitude, time of day, start, id, count, two keys;
    // then active, four doubles, count, label count and the labels "Set \"1\"" and "Set 2".
    const std::size_t aePart = 4 + 24 + 8 + 16 + 8 + 8 + 4 + 2 * 4;
    // A label takes 8 bytes plus its length and one more: 7 characters give 16 and 5 give 14. With
    // an AE part of 80 bytes the whole record is 151 bytes, so a field added to the record breaks
    // this check.
    EXPECT_EQ(stream.str().size(), aePart + 1 + 4 * 8 + 4 + 4 + (8 + 8) + (8 + 6));

    // Its id 5 is the low half of the first spring's id, the only part the record keeps. The
    // second spring's key 6 is left out of the table and must come back as null.
    FakeSpring restoredFirst(5, 0, 1);
    lattice.restored = {{5u, &restoredFirst}};
    AESlipJoint back;
    Archive read(stream, false);
    back.archive(read, &lattice);
    EXPECT_EQ(back.springs(), (QList<ISpring*>{&restoredFirst, nullptr}));
    EXPECT_EQ(back.position(), event.position());
    EXPECT_EQ(back.getMagnitude(), 1.25);
    EXPECT_EQ(back.getStartTime(), 2.0);
    EXPECT_EQ(back.id(), 41u);
    EXPECT_EQ(back.active(), event.active());
    EXPECT_EQ(back.endTime(), 2.5);
    EXPECT_EQ(back.area(), 0.5);
    EXPECT_EQ(back.shearModulus(), 2e10);
    EXPECT_EQ(back.meanSlip(), event.meanSlip());
    EXPECT_EQ(back.springCount(), 1);
    EXPECT_EQ(back.labels(), event.labels());
    EXPECT_EQ(back.getLabels(), "Set 1,Set 2");
}

TEST(AEArchive, BrokenSpringRecordRoundTripsWithoutTheAbsorbedCount) {
    AEBrokenSpring event;
    event.setPosition({-1, 2, -3});
    event.setMagnitude(-0.5);
    event.setStartTime(9.0);
    // Needs more than 32 bits: unlike the member keys, the event's own id is stored in full, in 8
    // bytes.
    event.setId(std::uint64_t(1) << 40);
    event.setRemainingSteps(6);
    event.setRadius(0.125);
    event.setEnergy(3.5e4);
    // Changes three stored values before writing: age becomes 1, remaining steps drop to 5, and
    // the magnitude is recomputed from the energy, replacing the -0.5 set above.
    event.ageOneStep();
    event.markAbsorbed();

    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    Archive store(stream, true);
    // A null lattice is enough here because the event has no members to look up when it is read
    // back.
    event.archive(store, nullptr);
    EXPECT_EQ(stream.str().size(), std::size_t(4 + 24 + 8 + 16 + 8 + 8 + 4 + 4 + 4 + 8 + 8));

    AEBrokenSpring back;
    Archive read(stream, false);
    back.archive(read, nullptr);
    EXPECT_EQ(back.position(), event.position());
    EXPECT_EQ(back.getMagnitude(), event.getMagnitude());
    EXPECT_EQ(back.getStartTime(), 9.0);
    EXPECT_EQ(back.id(), std::uint64_t(1) << 40);
    EXPECT_EQ(back.age(), 1);
    EXPECT_EQ(back.remainingSteps(), 5);
    EXPECT_EQ(back.radius(), 0.125);
    EXPECT_EQ(back.energy(), 3.5e4);
    EXPECT_EQ(back.absorbed(), 0);

    // A member count that the rest of the record cannot hold is refused.
    std::string damaged = stream.str();
    const std::int32_t huge = 1 << 30;
    // The offset skips version, position, magnitude, time of day, start time and id, 68 bytes in
    // all, and lands on the member count. If a field ahead of the count changes size, this sum
    // must change too, or the test damages another value.
    std::memcpy(damaged.data() + 4 + 24 + 8 + 16 + 8 + 8, &huge, 4);
    std::stringstream bad(damaged, std::ios::in | std::ios::out | std::ios::binary);
    Archive badRead(bad, false);
    AEBrokenSpring broken;
    EXPECT_THROW(broken.archive(badRead, nullptr), kavoro::Exception);
}

}  // namespace aevents_test
