// The value container: slot ids given out again last-freed-first, elements that never move,
// walks that survive erasure, the refused remove and the container record in the state archive.
#include "container/valuecontainer.h"

#include "pelmar005_64/signal2.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace valuecontainer_test {

using kavoro::IArchive;
using kavoro::IContainer;
using kavoro::IThing;
using kavoro::StateArchive;
using kavoro::ThingID;
using kavoro::TType;
using kavoro::ValueContainer;

// The smallest element the container can be tried with: a name for lookups and a number to show
// that the contents survive. One archive method serves writing and reading, so the order of its
// fields is the stored order.
class Entry : public ThingID {
public:
    static constexpr TType type_ = kavoro::Thing::typeId;
    Entry() = default;
    explicit Entry(const QString& name, double value = 0.0) : name_(name), value_(value) {}
    QString getName() const override { return name_; }
    double value() const { return value_; }
    void archive(IArchive& archive) override { archive & name_ & value_; }

private:
    QString name_;
    double value_ = 0.0;
};
using Entries = ValueContainer<Entry>;

// Differs from Entry in its type code, so a record written from it has to be refused by a
// container of Entry.
class Other : public ThingID {
public:
    static constexpr TType type_ = 4713;
};

// The ids a walk through IContainer visits.
std::vector<quint64> walk(const Entries& c) {
    std::vector<quint64> ids;
    // Each acquired iterator is given back with release. Reading the id straight from get(it)
    // relies on nothing being erased during this loop, since get gives null on an erased element.
    IContainer::IOpaqueIterator* it = c.acquire();
    for (; !c.atEnd(it); c.increment(it)) ids.push_back(c.get(it)->getID());
    c.release(it);
    return ids;
}

// Ids start at 1, and 0 finds nothing. getInstance counts how often a slot has been erased;
// filling the slot again leaves the count as it is.
TEST(ValueContainer, SlotIdsAreGivenOutAgainMostRecentlyFreedFirst) {
    Entries c;
    EXPECT_TRUE(c.getValueBased());
    EXPECT_EQ(c.getNextID(), 1u);
    EXPECT_EQ(c.getSize(), 0u);
    EXPECT_EQ(c.findWithID(0), nullptr);
    EXPECT_EQ(c.findWithID(1), nullptr);
    EXPECT_EQ(c.getInstance(1), 0u);
    EXPECT_TRUE(walk(c).empty());

    std::vector<Entry*> e;
    for (const char* name : {"a", "b", "c"}) e.push_back(c.store(Entry(name)));
    EXPECT_EQ(e[0]->getID(), 1u);
    EXPECT_EQ(e[2]->getID(), 3u);
    c.erase(e[1]);
    EXPECT_EQ(c.findWithID(2), nullptr);
    EXPECT_EQ(c.getInstance(2), 1u);
    // Adding null makes a default element in the slot freed last, here the one that b had.
    Entry* again = static_cast<Entry*>(c.add(nullptr));
    EXPECT_EQ(again->getID(), 2u);
    EXPECT_EQ(again, e[1]); // the same slot
    EXPECT_EQ(c.getInstance(2), 1u);
    EXPECT_EQ(walk(c), (std::vector<quint64>{1, 2, 3}));

    c.erase(c.findWithID(1));
    c.erase(c.findWithID(3));
    // Slot 1 was freed first and slot 3 after it, so 3 is given out before 1. Only when both are
    // taken does a new id, 4, follow.
    EXPECT_EQ(c.getNextID(), 3u);
    EXPECT_EQ(c.store(Entry("d"))->getID(), 3u);
    EXPECT_EQ(c.getNextID(), 1u);
    EXPECT_EQ(c.store(Entry("e"))->getID(), 1u);
    EXPECT_EQ(c.getNextID(), 4u);
    // A walk goes by id and not by the order of storing: d went into 3 before e went into 1.
    EXPECT_EQ(walk(c), (std::vector<quint64>{1, 2, 3}));
    EXPECT_EQ(c.findWithName("D", Qt::CaseInsensitive), c.findWithID(3));
    EXPECT_EQ(c.findWithName("D", Qt::CaseSensitive), nullptr);
}

TEST(ValueContainer, ElementsStayWhereTheyAreAcrossBlocks) {
    Entries c;
    // Two full blocks and ten elements more force a third block while pointers into the earlier
    // ones are held. With 100 slots per block, for example, n would be 210.
    const quint64 n = 2 * quint64(c.slotsPerBlock()) + 10;
    std::vector<Entry*> e;
    for (quint64 i = 0; i < n; ++i) e.push_back(c.store(Entry(QString::number(i), double(i))));
    for (quint64 i = 0; i < n; i += 97) {
        // Ids start at 1 and the vector at 0, so element i has id i + 1. The pointer kept from
        // store must still be the one that the lookup gives.
        EXPECT_EQ(c.findWithID(i + 1), e[i]);
        EXPECT_EQ(e[i]->value(), double(i));
    }
    // A copy is stored; the added object is left as it was.
    Entry outside("outside", 5.0);
    IThing* stored = c.add(&outside);
    EXPECT_NE(stored, &outside);
    EXPECT_EQ(stored->getID(), n + 1);
    EXPECT_EQ(outside.getID(), 0u);
}

// The size and the lookup after the exception show that the refusal comes before any change to the
// container.
TEST(ValueContainer, RemoveIsRefusedAndLeavesEverything) {
    Entries c;
    Entry* a = c.store(Entry("a"));
    try {
        c.remove(a);
        FAIL() << "remove was accepted";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), "This function is not allowed on a value based container.");
    }
    EXPECT_EQ(c.getSize(), 1u);
    EXPECT_EQ(c.findWithID(1), a);
}

TEST(ValueContainer, AWalkSurvivesTheErasureOfItsElements) {
    Entries c;
    for (int i = 0; i < 5; ++i) c.store(Entry(QString::number(i)));
    IContainer::IOpaqueIterator* it = c.acquire();
    c.increment(it); // on 2
    c.erase(c.findWithID(2));
    // Erasing the element under the walk leaves the iterator on its place: get gives null there,
    // and increment goes on to the next occupied slot.
    EXPECT_EQ(c.get(it), nullptr);
    c.erase(c.findWithID(3)); // the following element
    // Element 3 went while the iterator stood on 2, so the step must pass both empty slots and
    // land on 4.
    ASSERT_TRUE(c.increment(it));
    EXPECT_EQ(c.get(it)->getID(), 4u);
    c.store(Entry("x")); // takes id 3 again, right after 2's place: not after the walk's position
    ASSERT_TRUE(c.increment(it));
    EXPECT_EQ(c.get(it)->getID(), 5u);
    c.increment(it);
    EXPECT_TRUE(c.atEnd(it));
    c.release(it);
    // Id 2 is missing because x took 3, the id freed last.
    EXPECT_EQ(walk(c), (std::vector<quint64>{1, 3, 4, 5}));
}

// The archive around payload, with its header and checksum made right.
QByteArray sealed(const QByteArray& payload) {
    // The header is 21 bytes: 8 for the mark, 4 for the layout number, 1 single byte and 8 for the
    // payload length. With the 20 bytes of the SHA-1 sum, 41 bytes stand before the payload.
    QByteArray header(8 + 4 + 1 + 8, '\0');
    auto* h = reinterpret_cast<uchar*>(header.data());
    // The text has seven letters; the eighth byte copied is its terminating zero.
    std::memcpy(h, "KVSTATE", 8);
    qToLittleEndian<quint32>(StateArchive::layout_, h + 8);
    h[12] = 1;
    qToLittleEndian<quint64>(quint64(payload.size()), h + 13);
    // The sum is taken over the payload as given, damaged or not, so a spoiled record passes the
    // archive's own check and reaches the container's.
    return header + QCryptographicHash::hash(payload, QCryptographicHash::Sha1) + payload;
}

// Writes every signal of a container into a log with the element count and whether the
// element is found under its id at that moment.
class Listener : public kavoro::Slot {
public:
    Listener(const IContainer& c, std::vector<std::string>* log) : log_(log) {
        using S = IContainer::ChangeSignal;
        using Iface = kavoro::ISlot2<const IThing*, const IContainer*>;
        connectNamed(*c.getAddedSignal(), static_cast<Iface*>(new kavoro::AutoSlot2<Listener, &Listener::onAdded, S>(this)));
        connectNamed(*c.getRemovedSignal(),
                     static_cast<Iface*>(new kavoro::AutoSlot2<Listener, &Listener::onRemoved, S>(this)));
        connectNamed(*c.getDestroySignal(),
                     static_cast<Iface*>(new kavoro::AutoSlot2<Listener, &Listener::onDestroy, S>(this)));
    }
    void onAdded(const IThing* t, const IContainer* c) { record("+", t, c); }
    void onRemoved(const IThing* t, const IContainer* c) { record("-", t, c); }
    // Does not go through record: it asks the container only for its own IThing, to tell whether
    // the signal names the container itself.
    void onDestroy(const IThing* t, const IContainer* c) {
        log_->push_back(std::string("destroy") + (t == c->getIThing() ? " self" : " other"));
    }

private:
    void record(const char* sign, const IThing* t, const IContainer* c) {
        std::string text = sign + (t ? t->getName().toStdString() : std::string("null"));
        text += " n=" + std::to_string(c->getSize());
        // Looks the element up by id during the signal, which shows whether a listener may still
        // reach it through the container at that moment.
        if (t) text += c->findWithID(t->getID()) == t ? " found" : " missing";
        log_->push_back(text);
    }
    std::vector<std::string>* log_;
};

TEST(ValueContainer, SignalsTellOfEachChangeWhileTheElementIsHeld) {
    std::vector<std::string> log;
    // Held by pointer so that the container can be destroyed while the listener and the log are
    // still alive.
    auto c = std::make_unique<Entries>();
    Listener listener(*c, &log);
    c->store(Entry("a"));
    c->store(Entry("b"));
    c->erase(c->findWithID(1));
    c->clear();
    c->clear(); // empty: no signal
    c.reset();
    // An element is added before its signal and erased after it: "-a n=2 found" still counts a.
    // Clearing sends one signal with null in place of the elements, again with the old count.
    const std::vector<std::string> expected{"+a n=1 found", "+b n=2 found", "-a n=2 found", "-null n=1",
                                            "destroy self"};
    EXPECT_EQ(log, expected);
}

QByteArray saved(Entries& c) {
    StateArchive archive;
    c.archive(archive);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    archive.finish(buffer);
    return buffer.data();
}

// Reading takes two passes over the container: the first takes the record in, the second runs
// between remap() and endRemap(). If the first throws, the second is not reached.
void restore(Entries& c, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    StateArchive archive(buffer);
    c.archive(archive);
    archive.remap();
    c.archive(archive);
    archive.endRemap();
}

TEST(ValueContainer, ComesBackFromTheArchiveWithIdsFreeIdsAndEraseCounts) {
    Entries c;
    for (int i = 0; i < 6; ++i) c.store(Entry(QString("e%1").arg(i), i * 1.5));
    c.erase(c.findWithID(2));
    c.erase(c.findWithID(5));
    c.erase(c.findWithID(4));
    // Ids 2, 5 and 4 were freed in this order, so the new element gets 4, and 5 and then 2 remain
    // to be given out.
    c.store(Entry("again")); // id 4, erased once
    const QByteArray bytes = saved(c);

    Entries back;
    back.store(Entry("to be replaced"));
    restore(back, bytes);
    EXPECT_EQ(back.getSize(), 4u);
    EXPECT_EQ(walk(back), (std::vector<quint64>{1, 3, 4, 6}));
    EXPECT_EQ(back.findWithID(4)->getName(), "again");
    EXPECT_EQ(back.findWithID(6)->value(), 7.5);
    EXPECT_EQ(back.getInstance(4), 1u);
    EXPECT_EQ(back.getInstance(5), 1u);
    EXPECT_EQ(back.getNextID(), 5u);
    // Saving the restored container must give the same bytes, which also covers fields that the
    // checks above do not ask for.
    EXPECT_EQ(saved(back), bytes);
    EXPECT_EQ(back.store(Entry("next"))->getID(), 5u);
    EXPECT_EQ(back.store(Entry("then"))->getID(), 2u);
    // Both free ids are used up by now, so the next id is one above the highest, 6.
    EXPECT_EQ(back.store(Entry("new"))->getID(), 7u);
}

TEST(ValueContainer, DamagedRecordsAreRefusedWithoutCrash) {
    Entries c;
    c.store(Entry("a"));
    c.store(Entry("b"));
    const QByteArray bytes = saved(c);

    // The record of a container of another element type is refused before anything changes.
    ValueContainer<Other> others;
    others.store(Other());
    StateArchive archive;
    others.archive(archive);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    archive.finish(buffer);
    Entries a;
    a.store(Entry("kept"));
    try {
        restore(a, buffer.data());
        ADD_FAILURE() << "a wrong type code was accepted";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), "Type mismatch on restore in ValueContainer<T>::archive!");
    }
    EXPECT_EQ(a.getSize(), 1u);
    EXPECT_EQ(a.findWithID(1)->getName(), "kept");

    // The fields after the marker: version, type code, free-id count, the free ids, block
    // count, slots per block, element count and highest id.
    c.erase(c.findWithID(1));
    // Cuts off the 21 header bytes and the 20 bytes of the checksum, leaving the bare payload that
    // sealed can wrap again.
    const QByteArray payload = saved(c).mid(8 + 4 + 1 + 8 + 20);
    const qsizetype marker = payload.indexOf("ValueContainer");
    ASSERT_GE(marker, 0);
    const qsizetype freeAt = marker + 14 + 4 + 4;
    ASSERT_EQ(qFromLittleEndian<quint64>(payload.constData() + freeAt), 1u);
    // The free-id count takes 8 bytes and the single free id another 8. The offsets from here on
    // hold only because exactly one element was erased before saving.
    const qsizetype blocksAt = freeAt + 16;
    const qsizetype countAt = blocksAt + 8 + 4;
    const qsizetype highestAt = countAt + 8;
    // Reading known values at the computed places, one element and highest id 2, ends the test
    // early if the layout has changed, so the cases below never spoil the wrong bytes.
    ASSERT_EQ(qFromLittleEndian<quint64>(payload.constData() + countAt), 1u);
    ASSERT_EQ(qFromLittleEndian<quint64>(payload.constData() + highestAt), 2u);
    // Overwrites eight bytes in a copy, so each case differs from the good record in one field
    // only.
    auto with = [&](qsizetype at, quint64 value) {
        QByteArray p = payload;
        qToLittleEndian<quint64>(value, p.data() + at);
        return p;
    };
    struct Case {
        const char* what;
        QByteArray payload;
    };
    // After the erasure only slot 2 is occupied. A count of 2 therefore contradicts the slots, and
    // so does naming 2 as the free id.
    const Case cases[] = {
        {"a block count that lies by far", with(blocksAt, quint64(1) << 40)},
        {"a free-id count that lies by far", with(freeAt, quint64(1) << 40)},
        {"an element count one too high", with(countAt, 2)},
        {"a highest id beyond every slot", with(highestAt, quint64(1) << 50)},
        {"a free id of an occupied slot", with(freeAt + 8, 2)},
        {"a truncated record", payload.left(payload.size() - 3)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Entries target;
        EXPECT_THROW(restore(target, sealed(k.payload)), kavoro::Exception);
        // Whatever a refused restore leaves in the target must fit together: the count agrees with
        // a walk, and a new element can be stored and gets the highest id.
        EXPECT_EQ(target.getSize(), walk(target).size());
        const quint64 id = target.store(Entry("after"))->getID();
        EXPECT_EQ(id, target.highestID());
    }
}

} // namespace valuecontainer_test
