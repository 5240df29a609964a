// The contact record: the flag rules, copying, the archive record, the piece-property
// notice codes and the contact notices.

#include "contact/contact.h"
#include "contact/contactnotices.h"

#include "core/noticemanager.h"
#include "skev/skevproxy.h"
#include "pelmar005_64/statearchive.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QSignalSpy>

namespace {

using kavoro3d::Contact;
using kavoro3d::DVect3;

// A contact with fixed answers for its pure virtual parts and no contact model. It counts the
// calls of clean(), so a test can see whether and how often a flag change asks for cleaning.
class PlainContact : public Contact {
public:
    explicit PlainContact(quint64 id = 0) : Contact(id) {}
    QString getTypeName() const override { return QStringLiteral("PlainContact"); }
    kavoro::Axes3D getLocalAxes() const override { return {}; }
    DVect3 getPosition() const override { return {1.0, 2.0, 3.0}; }
    DVect3 getNormal() const override { return {1.0, 0.0, 0.0}; }
    const kavoro::IThing* getDataOwner() const override { return this; }
    kavoro::IThing* getDataOwner() override { return this; }
    void clean() override { ++cleaned; }
    int cleaned = 0;
};

// These are the bits of the byte that flags() returns, so states can be written as sums: A | Act
// is 2 + 8 = 10.
enum Flag : quint8 { I = 1, A = 2, N = 4, Act = 8 };

TEST(Contact, ANewContactIsPlain) {
    PlainContact c(12);
    EXPECT_EQ(c.flags(), 0);
    EXPECT_EQ(c.getFID(), 0u);
    EXPECT_EQ(c.getOffSet(), DVect3());
    EXPECT_EQ(c.getID(), 12u);
    EXPECT_EQ(c.getLocation(), DVect3(1.0, 2.0, 3.0));
    // The expected pointers are cast to the asked base first, because with several bases the
    // address of a base part can differ from that of the whole object.
    EXPECT_EQ(c.convertToType(Contact::typeId), static_cast<kavoro::IThing*>(&c));
    EXPECT_EQ(c.convertToType(kavoro3d::IContact::typeId), static_cast<kavoro3d::IContact*>(&c));
    EXPECT_EQ(c.convertToType(1322076879u), nullptr);
    EXPECT_FALSE(c.getProperty(QStringLiteral("kn"), Qt::CaseInsensitive).isValid());
    EXPECT_FALSE(c.setProperty(1.0, QStringLiteral("kn"), Qt::CaseInsensitive));
    EXPECT_TRUE(c.getPropertyName(0).isEmpty());
    EXPECT_EQ(c.getModel(), nullptr);
    EXPECT_FALSE(c.amInterestedIn(QStringLiteral("kn")));
}

TEST(Contact, FlagsFollowTheirRules) {
    struct Case {
        quint8 start;
        const char* call;
        bool value;
        quint8 expected;
    } cases[] = {
        {I, "active", true, I},
        {A | Act, "active", false, A | Act},
        {0, "active", true, Act},
        {A | Act, "inhibit", true, I},
        {I, "inhibit", false, 0},
        {I, "alwaysActive", true, A | Act},
        {A | Act, "alwaysActive", false, Act},
        {Act, "neverDelete", true, Act | N},
        {N | I, "neverDelete", false, I},
    };
    for (const Case& c : cases) {
        PlainContact contact;
        // Reach the start state through the setters.
        if (c.start & N) contact.neverDelete(true);
        if (c.start & A) contact.alwaysActive(true);
        // Act needs a call of its own just when A is absent, since alwaysActive(true) has already
        // set both bits.
        if ((c.start & Act) && !(c.start & A)) contact.active(true);
        // Inhibition comes last: set earlier, it would make active(true) do nothing and would
        // itself be lifted by alwaysActive(true).
        if (c.start & I) contact.inhibit(true);
        // A start state that was not reached ends the test here, so that the row's result is not
        // judged from a wrong beginning.
        ASSERT_EQ(contact.flags(), c.start) << c.call;
        // As a std::string the name is compared by its text; comparing the const char pointers
        // would compare addresses.
        const std::string call = c.call;
        if (call == "active") contact.active(c.value);
        else if (call == "inhibit") contact.inhibit(c.value);
        else if (call == "alwaysActive") contact.alwaysActive(c.value);
        else contact.neverDelete(c.value);
        // The cast to int prints the start flags as a number, because a quint8 would be streamed
        // as a character.
        EXPECT_EQ(contact.flags(), c.expected) << c.call << " " << c.value << " from " << int(c.start);
    }
}

TEST(Contact, ReleasingFromInhibitionCleansOnce) {
    PlainContact c;
    c.setAlwaysActive(true);
    c.setInhibit(true);
    EXPECT_TRUE(c.getInhibit());
    EXPECT_FALSE(c.getAlwaysActive());
    EXPECT_FALSE(c.getActive());
    EXPECT_EQ(c.cleaned, 0);
    c.setInhibit(true); // unchanged: nothing
    c.setInhibit(false);
    // The cleaning belongs to the change from inhibited to released. Entering inhibition did not
    // clean, and releasing again below does not either. The release does not bring the active
    // state back.
    EXPECT_EQ(c.cleaned, 1);
    EXPECT_FALSE(c.getActive());
    c.setInhibit(false);
    EXPECT_EQ(c.cleaned, 1);
}

TEST(Contact, CopyTakesFlagsByTheRulesButNotTheActiveState) {
    PlainContact inhibited, plain, target;
    inhibited.inhibit(true);
    inhibited.setFID(0); // no notice manager: nothing to tag
    inhibited.fid(5);
    inhibited.setOffSet(DVect3(1, 2, 3));
    target.active(true);
    // The source is not active, yet the target stays active: copying leaves that bit alone. The
    // next copy does end it, but through the inhibit flag it takes over, which clears the active
    // state by the usual rule.
    EXPECT_FALSE(target.copy(&plain));
    EXPECT_TRUE(target.getActive());
    EXPECT_FALSE(target.copy(&inhibited));
    EXPECT_TRUE(target.getInhibit());
    EXPECT_FALSE(target.getActive());
    EXPECT_EQ(target.getFID(), 5u);
    EXPECT_EQ(target.getOffSet(), DVect3(1, 2, 3));
}

TEST(Contact, ArchiveKeepsTheFlagByteFidAndOffset) {
    kavoro3d::SkevProxy proxy;
    PlainContact c(77);
    c.setExtra(1)->setDouble(2.5);
    c.active(true);
    c.inhibit(true);
    c.alwaysActive(false);
    c.neverDelete(true);
    c.fid(9);
    c.initialize(nullptr, nullptr, DVect3(0.5, -1.5, 2.5), false);
    kavoro::StateArchive save;
    c.archive(save);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    save.finish(buffer);

    // An open buffer cannot change its mode, so it is closed first; opening it for reading also
    // starts again at the first byte.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive restore(buffer);
    // This contact starts with id 0, so the 77 found below can come from nowhere but the archive.
    PlainContact back;
    back.archive(restore);
    EXPECT_EQ(back.getID(), 77u);
    EXPECT_EQ(back.flags(), c.flags());
    EXPECT_EQ(back.getFID(), 9u);
    EXPECT_EQ(back.getOffSet(), DVect3(0.5, -1.5, 2.5));
    // Slots count from 0, so writing slot 1 alone makes the size 2.
    ASSERT_EQ(back.getExtraSize(), 2u);
    EXPECT_EQ(back.getExtra(1)->toDouble(), 2.5);
}

TEST(Contact, NotifyCodesCountFromOneAndAreKept) {
    const int first = Contact::getNotify(QStringLiteral("contact test first"));
    const int second = Contact::getNotify(QStringLiteral("contact test second"));
    // Other names may have taken codes earlier in the same process, so just the lower bound of the
    // first code is fixed. The second name is new as well and must get the next number.
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(Contact::getNotify(QStringLiteral("contact test first")), first);
    EXPECT_NE(Contact::getNotify(QStringLiteral("Contact test first")), first);
}

TEST(Contact, SettingTheFidTagsItsNoticeEveryTime) {
    kavoro3d::SkevProxy proxy;
    // The manager has to exist before setFID() is called, or there is nothing to hold the tag.
    kavoro3d::NoticeManager manager;
    QSignalSpy spy(&manager, &kavoro3d::NoticeManager::notification);
    PlainContact c;
    c.setFID(4);
    const quint32 code = kavoro3d::contactnotices::fid();
    EXPECT_EQ(manager.find(QStringLiteral("fidcontact")), code);
    manager.notify();
    ASSERT_EQ(spy.count(), 1);
    // Notices travel as the index of a 64-bit word and a mask within it. A code of 70 would arrive
    // as word 1 with bit 6 set.
    EXPECT_EQ(spy.at(0).at(0).toUInt(), code / 64);
    EXPECT_EQ(spy.at(0).at(1).toULongLong(), quint64(1) << (code % 64));
    spy.clear();
    // The value is the same as before, and the notice must still go out: the tag follows the call,
    // not a change of value.
    c.setFID(4);
    manager.notify();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(c.getFID(), 4u);

    // Writing an extra value tags the extra notice.
    spy.clear();
    c.setExtra(2);
    const quint32 extra = kavoro3d::contactnotices::extra();
    EXPECT_EQ(manager.find(QStringLiteral("extracontact")), extra);
    manager.notify();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toULongLong(), quint64(1) << (extra % 64));
}

} // namespace
