// The group list: the case rule with its rings, "None" and "Default", and its record.
#include "range/grouplist.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

using kavoro3d::Group;
using kavoro3d::GroupList;

QString groupFailure(const std::function<void()>& run) {
    try {
        run();
    } catch (const kavoro::Exception& e) {
        return e.message();
    }
    return "no error";
}

TEST(GroupListTest, NamesDifferingInCaseAreDistinctGroupsInOneRing) {
    GroupList list;
    EXPECT_EQ(GroupList::instance(), &list);
    Group* upper = list.findOrCreateWithName("Rock", Qt::CaseSensitive);
    Group* lower = list.findOrCreateWithName("rock", Qt::CaseSensitive);
    Group* caps = list.findOrCreateWithName("ROCK", Qt::CaseSensitive);
    ASSERT_TRUE(upper && lower && caps);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_NE(upper->getID(), lower->getID());
    EXPECT_NE(lower->getID(), caps->getID());
    for (const Group* a : {upper, lower, caps})
        for (const Group* b : {upper, lower, caps}) {
            EXPECT_TRUE(a->check(b, Qt::CaseInsensitive)) << a->name().toStdString() << b->name().toStdString();
            EXPECT_EQ(a->check(b, Qt::CaseSensitive), a == b);
        }
    EXPECT_EQ(list.findOrCreateWithName("rOCK", Qt::CaseInsensitive), upper);
    EXPECT_EQ(list.findWithName("rock", Qt::CaseInsensitive), upper);
    EXPECT_EQ(list.findGroupWithName("rOck", Qt::CaseInsensitive), upper);
    EXPECT_EQ(list.findGroupWithName("rOck", Qt::CaseSensitive), nullptr);

    list.erase(upper);
    EXPECT_EQ(list.findWithName("Rock", Qt::CaseSensitive), nullptr);
    EXPECT_EQ(list.findWithName("rock", Qt::CaseSensitive), lower);
    EXPECT_EQ(list.findWithName("ROCK", Qt::CaseInsensitive), lower);
    EXPECT_TRUE(lower->check(caps, Qt::CaseInsensitive));
    list.erase(lower);
    list.erase(caps);
    EXPECT_EQ(list.findWithName("rock", Qt::CaseInsensitive), nullptr);
}

TEST(GroupListTest, NoneAndTheEmptyNameNameNoGroup) {
    GroupList list;
    EXPECT_EQ(list.findOrCreateWithName("", Qt::CaseSensitive), nullptr);
    EXPECT_EQ(list.findOrCreateWithName("none", Qt::CaseInsensitive), nullptr);
    EXPECT_EQ(list.findOrCreateWithName("None", Qt::CaseSensitive), nullptr);
    EXPECT_EQ(list.size(), 0u);
    Group* none = list.findOrCreateWithName("none", Qt::CaseSensitive);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->name(), "none");
    EXPECT_EQ(list.getNullString(), "None");
    EXPECT_EQ(groupFailure([&] { list.findOrElseWithName("A", Qt::CaseSensitive); }), "Group A does not exist.");
    const GroupList& constant = list;
    EXPECT_EQ(groupFailure([&] { constant.findOrElseWithName("B", Qt::CaseSensitive); }), "Group B does not exist.");
    EXPECT_EQ(constant.findOrElseWithName("NONE", Qt::CaseInsensitive), nullptr);
}

TEST(GroupListTest, DefaultIsMadeOnceAndAgainAfterItGoes) {
    GroupList list;
    Group* first = GroupList::getDefault();
    EXPECT_EQ(first->name(), "Default");
    EXPECT_EQ(GroupList::getDefault(), first);
    const quint64 id = first->getID();
    list.erase(first);
    Group* second = GroupList::getDefault();
    EXPECT_NE(second->getID(), id);
    list.clear();
    EXPECT_EQ(list.findWithName("Default", Qt::CaseSensitive), nullptr);
    EXPECT_EQ(GroupList::getDefault()->name(), "Default");
}

TEST(GroupListTest, UnmappedNamesMakeANewGroupTheExactIndexAnswers) {
    GroupList list;
    Group* old = list.findOrCreateWithName("A", Qt::CaseSensitive);
    kavoro::Thing::mapped_ = false;
    Group* newer = list.findOrCreateWithName("A", Qt::CaseSensitive);
    EXPECT_EQ(list.findGroupWithName("A", Qt::CaseSensitive), nullptr);
    kavoro::Thing::mapped_ = true;
    EXPECT_NE(newer, old);
    EXPECT_EQ(list.findWithName("A", Qt::CaseSensitive), newer);
    EXPECT_EQ(list.getAllGroupNames(), QStringList({"A", "A"}));
}

// A look-up by name answers the first group in list order whose name compares equal, from the
// indexes while they hold every group and along the list while a restore has not yet remapped
// the groups it read.
TEST(GroupListTest, LookUpsAnswerTheFirstMatchingGroupInListOrder) {
    GroupList list;
    Group* rock = list.findOrCreateWithName("Rock", Qt::CaseSensitive);
    Group* caps = list.findOrCreateWithName("ROCK", Qt::CaseSensitive);
    Group* twin = list.createWithName("ROCK");
    EXPECT_NE(twin, caps);
    EXPECT_EQ(list.findOrCreateWithName("ROCK", Qt::CaseSensitive), caps);
    EXPECT_EQ(list.findOrCreateWithName("rock", Qt::CaseInsensitive), rock);
    EXPECT_EQ(list.findGroupWithName("ROCK", Qt::CaseSensitive), caps);
    EXPECT_EQ(list.findOrElseWithName("ROCK", Qt::CaseSensitive), caps);
    list.erase(caps);
    EXPECT_EQ(list.findOrCreateWithName("ROCK", Qt::CaseSensitive), twin);
    EXPECT_EQ(list.getAllGroupNames(), QStringList({"Rock", "ROCK"}));

    kavoro::StateArchive save;
    list.archive(save);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    save.finish(buffer);
    GroupList back;
    QBuffer in;
    in.setData(buffer.data());
    in.open(QIODevice::ReadOnly);
    kavoro::StateArchive restore(in);
    back.archive(restore);
    // Read, not yet remapped: the groups are found along the list, not made anew.
    Group* found = back.findOrCreateWithName("ROCK", Qt::CaseSensitive);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getID(), twin->getID());
    EXPECT_EQ(back.getAllGroupNames(), QStringList({"Rock", "ROCK"}));
}

TEST(GroupListTest, RestoredListAnswersEveryNameAfterRemapping) {
    GroupList list;
    list.findOrCreateWithName("b", Qt::CaseSensitive);
    list.findOrCreateWithName("B", Qt::CaseSensitive);
    list.findOrCreateWithName("c", Qt::CaseSensitive);
    kavoro::StateArchive save;
    list.archive(save);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    save.finish(buffer);
    const QByteArray bytes = buffer.data();

    GroupList back;
    back.findOrCreateWithName("old", Qt::CaseSensitive);
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    kavoro::StateArchive restore(in);
    back.archive(restore);
    EXPECT_EQ(back.findWithName("b", Qt::CaseSensitive), nullptr); // indexed only after remapping
    restore.remap();
    back.archive(restore);
    restore.endRemap();
    EXPECT_EQ(back.getAllGroupNames(), QStringList({"b", "B", "c"}));
    EXPECT_EQ(back.getNextID(), 4u);
    ASSERT_TRUE(back.findWithName("B", Qt::CaseSensitive));
    EXPECT_EQ(back.findWithName("B", Qt::CaseSensitive)->getID(), 2u);
    EXPECT_EQ(back.findWithName("B", Qt::CaseInsensitive)->name(), "b");
    EXPECT_EQ(back.findWithName("old", Qt::CaseSensitive), nullptr);
    EXPECT_TRUE(back.findWithName("b", Qt::CaseSensitive)->check(back.findWithName("B", Qt::CaseSensitive),
                                                                  Qt::CaseInsensitive));
}

} // namespace
