// Model objects' group memberships, slot by slot and shared between objects, their extra Skev
// values, and their record.
#include "console.h"

#include "core/thingdata.h"
#include "range/grouplist.h"
#include "skev/skevproxy.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>

#include <functional>
#include <vector>

namespace {

using kavoro::IGroup;
using kavoro::IThing;
using kavoro::StateArchive;
using kavoro3d::Group;
using kavoro3d::GroupList;
using kavoro3d::GroupObject;
using kavoro3d::ThingData;

// Stands for "no particular slot" in a request, and for "nothing was changed" in an answer or a
// hook call.
constexpr unsigned any = IThing::anySlot;

// A model object that records what its hooks hear.
class Stone : public ThingData {
public:
    explicit Stone(quint64 id = 0) : ThingData(id) {}
    Stone(const Stone&) = default;
    QString getTypeName() const override { return QStringLiteral("Stone"); }
    std::vector<unsigned> groupChanges;
    std::vector<unsigned> extraChanges;
    // The extra size when the last extraWillChange came.
    unsigned extraSizeAtHook = 0;

protected:
    // Keeps the order and number of calls, so a test can see a missing call as well as a doubled
    // one.
    void groupHasChanged(unsigned slot) override { groupChanges.push_back(slot); }
    void extraWillChange(unsigned index) override {
        extraChanges.push_back(index);
        extraSizeAtHook = getExtraSize();
    }
};

// A thing of another kind that holds groups of its own.
class Foreign : public kavoro::Thing {
public:
    // This class does not derive from ThingData, so its groups can be read only through the
    // general interface, slot by slot. The pointers are borrowed, and null marks an empty slot.
    std::vector<const Group*> groups;
    unsigned getGroupSize() const override { return unsigned(groups.size()); }
    const IGroup* getGroup(unsigned slot) const override { return slot < groups.size() ? groups[slot] : nullptr; }
};

// Turns a thrown library exception into its message, so a refusal can be compared in one line. An
// exception of another type passes through and fails the test.
QString failure(const std::function<void()>& run) {
    try {
        run();
    } catch (const kavoro::Exception& e) {
        return e.message();
    }
    return "no error";
}

// Every slot's name, "-" for an empty one.
QString slotNames(const ThingData& t) {
    // Emptiness is judged by the group object, because the name of an empty slot is the text
    // "None" and not an empty string.
    QStringList names;
    for (unsigned i = 0; i < t.getGroupSize(); ++i) names << (t.getGroupObject(i) ? t.getGroupName(i) : "-");
    return names.join(',');
}

class ThingDataTest : public moduletest::ConsoleTest {
protected:
    ThingDataTest() { settings->setCaseSensitivity(true); }
    // The shared entries live in a static table that outlasts a test. They are dropped in the
    // destructor's body, which runs before the groups member is destroyed.
    ~ThingDataTest() override { GroupObject::clearAll(); }

public:
    // Public because the lambdas in the case table call it through a ThingDataTest reference, and
    // protected access would not reach that far from a derived test class.
    Group* group(const QString& name) { return groups.findOrCreateWithName(name, Qt::CaseSensitive); }
    // Gives the object the slots named, "-" for an empty slot.
    void give(ThingData& t, const QStringList& names) {
        // Starts from no slots, so the result depends on the names alone. Slots marked "-" are
        // skipped, and a later explicit slot leaves them as gaps: {"-", "B"} gives two slots with
        // the first one empty.
        t.clearGroup();
        for (int i = 0; i < names.size(); ++i)
            if (names[i] != "-") t.addGroup(group(names[i]), unsigned(i));
    }

protected:
    GroupList groups;
};

TEST_F(ThingDataTest, ANewObjectHasNoGroupsAndNoExtraValues) {
    Stone s(7);
    EXPECT_EQ(s.getID(), 7u);
    EXPECT_EQ(s.getGroupSize(), 0u);
    EXPECT_EQ(s.getGroup(0), nullptr);
    EXPECT_EQ(s.getGroupName(0), "None");
    EXPECT_EQ(s.getGroupName(any), "None");
    EXPECT_EQ(s.getExtraSize(), 0u);
    EXPECT_EQ(s.getExtra(0), nullptr);
    EXPECT_FALSE(s.isInGroup(QStringLiteral("A"), any));
    for (kavoro::TType id : {1322076879u, 1283545689u, 1283545790u, 1283545960u})
        EXPECT_EQ(s.convertToType(id), static_cast<const void*>(&s)) << id;
    EXPECT_EQ(s.convertToType(Group::type_), nullptr);
}

// Each case is checked three ways: the slot returned, the slots afterwards, and the slot that the
// hook heard.
TEST_F(ThingDataTest, AddingAndRemovingGroupsFollowsTheSlotRules) {
    struct Case {
        const char* what;
        QStringList before;
        std::function<unsigned(ThingData&, ThingDataTest&)> change;
        // The slot that changed, or any when nothing did. For a removal from several slots it is
        // the lowest one.
        unsigned answer;
        QString after;
    };
    // Empty slots at the end are trimmed, those in between stay. Removing A from {A, B, A} empties
    // slots 0 and 2; slot 2 is cut off and slot 0 remains as a gap, which gives "-,B" and the
    // answer 0.
    const std::vector<Case> cases = {
        {"explicit slot beyond the end", {}, [](ThingData& t, ThingDataTest& f) { return t.addGroup(f.group("A"), 2); }, 2,
         "-,-,A"},
        {"any slot takes the first empty one", {"B", "-", "C"},
         [](ThingData& t, ThingDataTest& f) { return t.addGroup(f.group("A"), any); }, 1, "B,A,C"},
        {"any slot grows at the end", {"B"}, [](ThingData& t, ThingDataTest& f) { return t.addGroup(f.group("A"), any); },
         1, "B,A"},
        {"any slot when held anywhere", {"B", "A"},
         [](ThingData& t, ThingDataTest& f) { return t.addGroup(f.group("A"), any); }, any, "B,A"},
        {"same group in the same slot", {"B", "A"},
         [](ThingData& t, ThingDataTest& f) { return t.addGroup(f.group("A"), 1); }, any, "B,A"},
        {"one group in two slots", {"B", "A"}, [](ThingData& t, ThingDataTest& f) { return t.addGroup(f.group("A"), 0); },
         0, "A,A"},
        {"None empties a slot", {"B", "C"}, [](ThingData& t, ThingDataTest&) { return t.addGroup(QStringLiteral("None"), 1); },
         1, "B"},
        {"null group with any slot", {"B"}, [](ThingData& t, ThingDataTest&) { return t.addGroup(static_cast<const IGroup*>(nullptr), any); },
         any, "B"},
        {"null group beyond the end", {"B"}, [](ThingData& t, ThingDataTest&) { return t.addGroup(static_cast<const IGroup*>(nullptr), 4); },
         any, "B"},
        {"slot 127 is the last", {}, [](ThingData& t, ThingDataTest& f) { return t.addGroup(f.group("A"), 127); }, 127, ""},
        {"a name makes its group", {}, [](ThingData& t, ThingDataTest&) { return t.addGroup(QStringLiteral("New"), 0); }, 0,
         "New"},
        {"remove from every slot", {"A", "B", "A"}, [](ThingData& t, ThingDataTest& f) { return t.removeGroup(f.group("A")); },
         0, "-,B"},
        {"remove the only group", {"-", "A"}, [](ThingData& t, ThingDataTest&) { return t.removeGroup(QStringLiteral("A")); },
         1, ""},
        {"remove a group not held", {"B"}, [](ThingData& t, ThingDataTest& f) { return t.removeGroup(f.group("A")); }, any,
         "B"},
        {"remove by a name no group has", {"B"}, [](ThingData& t, ThingDataTest&) { return t.removeGroup(QStringLiteral("Q")); },
         any, "B"},
    };
    for (const Case& c : cases) {
        Stone s;
        give(s, c.before);
        // Filling the slots has already called the hook, so its record is cleared before the
        // change under test.
        s.groupChanges.clear();
        EXPECT_EQ(c.change(s, *this), c.answer) << c.what;
        // For slot 127 only the size is checked, as its name list would be 127 dashes followed by
        // A.
        if (c.answer == 127u)
            EXPECT_EQ(s.getGroupSize(), 128u) << c.what;
        else
            EXPECT_EQ(slotNames(s), c.after) << c.what;
        // The hook is called exactly once in each case, even when nothing changed, and then it
        // hears any. The braces matter: parentheses would make a vector of that many zeros.
        EXPECT_EQ(s.groupChanges, std::vector<unsigned>{c.answer}) << c.what;
    }
    // Removing by name only looks the group up; unlike adding by name, it must not create one.
    EXPECT_EQ(groups.findGroupWithName("Q", Qt::CaseSensitive), nullptr);
}

TEST_F(ThingDataTest, AnExplicitSlotOf128IsRefusedAndChangesNothing) {
    Stone s;
    s.addGroup(group("A"), 0);
    const auto before = s.groupObject();
    EXPECT_EQ(failure([&] { s.addGroup(group("B"), 128); }), "Maximum slot size exceeded.");
    EXPECT_EQ(failure([&] { s.addGroup(QStringLiteral("Fresh"), 200); }), "Maximum slot size exceeded.");
    EXPECT_TRUE(s.groupObject() == before);
    // The slot is checked before the name is turned into a group, so the refused call leaves no
    // new group behind.
    EXPECT_EQ(groups.findGroupWithName("Fresh", Qt::CaseSensitive), nullptr);
}

TEST_F(ThingDataTest, ObjectsWithEqualSlotsShareOneEntry) {
    Stone a(1), b(2), c(3);
    // The table is shared by the whole process, so the test counts the growth rather than the
    // total.
    const std::size_t entriesBefore = GroupObject::entryCount();
    a.addGroup(group("A"), 0);
    a.addGroup(group("B"), 1);
    // The second object reaches the same slots in the opposite order, which shows that an entry
    // depends on the slots and not on the way to them.
    b.addGroup(QStringLiteral("B"), 1);
    EXPECT_FALSE(a.groupObject() == b.groupObject());
    b.addGroup(QStringLiteral("A"), 0);
    EXPECT_TRUE(a.groupObject() == b.groupObject());
    EXPECT_EQ(a.groupObject().entry(), b.groupObject().entry());
    // {A} on the way to {A, B}, {-, B} on b's way, and {A, B} once.
    EXPECT_EQ(GroupObject::entryCount() - entriesBefore, 3u);

    // Changing one object gives it another entry and leaves the other alone.
    b.removeGroup(QStringLiteral("A"));
    EXPECT_EQ(slotNames(a), "A,B");
    EXPECT_EQ(slotNames(b), "-,B");

    const Stone copy(a);
    // A copy takes over the memberships but not the id, which starts at 0.
    EXPECT_EQ(copy.getID(), 0u);
    EXPECT_TRUE(copy.groupObject() == a.groupObject());
    // The cast picks ThingData's assignment. Stone's own would also copy the hook record of a,
    // which is not empty, and spoil the check that assigning calls no hook.
    static_cast<ThingData&>(c) = a;
    EXPECT_EQ(c.getID(), 3u);
    EXPECT_TRUE(c.groupObject() == a.groupObject());
    EXPECT_TRUE(c.groupChanges.empty());
}

TEST_F(ThingDataTest, TheCaseRuleDecidesWhichGroupsMatch) {
    Stone s;
    // The two spellings are two separate groups, since group() creates them by exact case whatever
    // the setting says later.
    give(s, {"rock", "B", "ROCK"});
    EXPECT_TRUE(s.isInGroup(QStringLiteral("rock"), 0));
    EXPECT_FALSE(s.isInGroup(QStringLiteral("Rock"), any));
    EXPECT_FALSE(s.isInGroup(group("ROCK"), 0));
    EXPECT_EQ(s.removeGroup(QStringLiteral("Rock")), any);

    settings->setCaseSensitivity(false);
    // Slot 0 holds "rock", yet the group "ROCK" now matches it: the comparison goes by name under
    // the current setting, not by pointer.
    EXPECT_TRUE(s.isInGroup(group("ROCK"), 0));
    EXPECT_TRUE(s.isInGroup(QStringLiteral("Rock"), 2));
    EXPECT_FALSE(s.isInGroup(QStringLiteral("b"), 0));
    EXPECT_FALSE(s.isInGroup(QStringLiteral("rock"), 3));
    // With case ignored the call clears both spellings, in slots 0 and 2. It returns the lower
    // slot, and the empty end is trimmed.
    EXPECT_EQ(s.removeGroup(group("rock")), 0u);
    EXPECT_EQ(slotNames(s), "-,B");
}

TEST_F(ThingDataTest, AllNamesAreSortedAndRepeated) {
    Stone s;
    give(s, {"zeta", "-", "Alpha", "beta", "Alpha"});
    // The empty slot 1 is left out, and Alpha appears twice because it is held in two slots.
    EXPECT_EQ(s.getGroupName(any), "Alpha:Alpha:beta:zeta");
    EXPECT_EQ(s.getGroupName(1), "None");
    EXPECT_EQ(s.getGroupName(9), "None");
    EXPECT_EQ(s.getGroupName(3), "beta");
    EXPECT_EQ(s.getGroup(3), static_cast<const IGroup*>(group("beta")));
}

TEST_F(ThingDataTest, CopyingGroupsSharesAnEntryOrAddsSlotBySlot) {
    Stone from, to;
    give(from, {"A", "-", "B"});
    to.copyGroups(&from);
    // Between two ThingData objects the copy only takes over the shared entry, so the hook is not
    // called. Code that relies on the hook will not hear of it.
    EXPECT_TRUE(to.groupObject() == from.groupObject());
    EXPECT_TRUE(to.groupChanges.empty());

    Foreign other;
    other.groups = {group("C"), nullptr, group("D")};
    to.copyGroups(&other);
    EXPECT_EQ(slotNames(to), "C,-,D");
    // From any other kind of thing the groups are added one slot at a time, each with its own hook
    // call. The null group meets a slot that is already empty, so that call reports any.
    EXPECT_EQ(to.groupChanges, (std::vector<unsigned>{0, any, 2}));

    to.copyGroups(nullptr);
    EXPECT_EQ(slotNames(to), "C,-,D");
}

TEST_F(ThingDataTest, ExtraValuesGrowOnWritingUpTo128) {
    kavoro3d::SkevProxy proxy;
    Stone s;
    kavoro::ISkevParam* fifth = s.setExtra(5);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(s.extraChanges, std::vector<unsigned>{5});
    // The size seen inside the hook is still 0, so the hook runs before the storage grows to six.
    EXPECT_EQ(s.extraSizeAtHook, 0u);
    EXPECT_EQ(s.getExtraSize(), 6u);
    EXPECT_EQ(s.getExtra(5), fifth);
    // Reading beyond the end gives null and does not grow the storage; only setExtra() does.
    EXPECT_EQ(s.getExtra(6), nullptr);
    fifth->setInt(42);
    kavoro::ISkevParam* last = s.setExtra(127);
    EXPECT_EQ(last, s.getExtra(127));
    EXPECT_EQ(s.getExtraSize(), 128u);
    EXPECT_EQ(failure([&] { s.setExtra(128); }), "Extra index too large.");
    EXPECT_EQ(s.getExtraSize(), 128u);

    const Stone copy(s);
    EXPECT_EQ(copy.getExtraSize(), 128u);
    // The value was set before the growth from 6 to 128, so this also shows that growing keeps
    // what was there.
    EXPECT_EQ(copy.getExtra(5)->toInt(), 42);
    // The copy has a parameter object of its own, and writing to one object's extra value leaves
    // the other's alone.
    EXPECT_NE(copy.getExtra(5), s.getExtra(5));
}

QByteArray save(const std::function<void(StateArchive&)>& write) {
    StateArchive archive;
    write(archive);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    archive.finish(buffer);
    return buffer.data();
}

// The callback runs twice over the same archive, before and after remap(). It must therefore visit
// the same objects in the same order each time and must not add to them on each pass.
void restore(const QByteArray& bytes, const std::function<void(StateArchive&)>& read) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    StateArchive archive(buffer);
    read(archive);
    archive.remap();
    read(archive);
    archive.endRemap();
}

TEST_F(ThingDataTest, SharedMembershipsComeBackSharedAndSaveToTheSameBytes) {
    kavoro3d::SkevProxy proxy;
    Stone a(1), b(2), c(3);
    give(a, {"A", "B"});
    give(b, {"A", "B"});
    give(c, {"-", "B", "-", "C"});
    a.setExtra(1)->setInt(9);
    // One function serves saving and restoring, which keeps the order of the record the same both
    // ways. The shared entries go first, ahead of the objects that refer to them.
    const auto all = [&](StateArchive& ar) {
        GroupObject::archiveAll(ar);
        a.archive(ar);
        b.archive(ar);
        c.archive(ar);
    };
    const QByteArray first = save(all);

    // The live state is wiped before restoring, so whatever is found afterwards can come only from
    // the saved bytes.
    GroupObject::clearAll();
    a.clearGroup();
    b.clearGroup();
    c.clearGroup();
    a.setExtra(1)->setInt(0);
    restore(first, all);

    // The groups are A, B and C; restoring must not create second ones with the same names.
    EXPECT_EQ(groups.size(), 3u);
    EXPECT_EQ(slotNames(a), "A,B");
    EXPECT_EQ(slotNames(c), "-,B,-,C");
    EXPECT_TRUE(a.groupObject() == b.groupObject());
    EXPECT_EQ(a.getGroupObject(1), c.getGroupObject(1));
    EXPECT_EQ(a.getGroupObject(0), groups.findGroupWithName("A", Qt::CaseSensitive));
    EXPECT_EQ(a.getExtra(1)->toInt(), 9);
    // The restored tree still interns: the same slots give the same entry.
    Stone d;
    give(d, {"A", "B"});
    EXPECT_TRUE(d.groupObject() == a.groupObject());
    // Comparing all bytes is stricter than comparing names: the entries and the references to them
    // must come back in the same order too, even with d holding a membership.
    EXPECT_EQ(save(all), first);
}

TEST_F(ThingDataTest, AMembershipThatFindsNoEntryIsRefused) {
    Stone a(1);
    give(a, {"A"});
    // The object's record without the entries it points at.
    const QByteArray bytes = save([&](StateArchive& ar) { a.archive(ar); });
    // The entry for A is still in the live table, but references are resolved within the archive,
    // so the record without its entries is refused rather than tied to what happens to be in
    // memory.
    EXPECT_EQ(failure([&] { restore(bytes, [&](StateArchive& ar) { a.archive(ar); }); }), "Failed pointer index lookup!");
}

} // namespace
