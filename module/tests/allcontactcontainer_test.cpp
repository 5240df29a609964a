// The container of all contacts of a class: counting, walking and finding the contacts of
// its typed containers, in registration order, and refusing every change.

#include "contact/allcontactcontainer.h"
#include "contact/contact.h"
#include "contact/icontact.h"

#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kavoro::IContainer;
using kavoro::IThing;
using kavoro3d::AllContactContainer;
using kavoro3d::IContact;

class TestContact : public kavoro3d::Contact {
public:
    TestContact(quint64 id, bool active) : Contact(id) { Contact::active(active); }
    QString getTypeName() const override { return QStringLiteral("TestContact"); }
    kavoro::Axes3D getLocalAxes() const override { return {}; }
    kavoro3d::DVect3 getPosition() const override { return {}; }
    kavoro3d::DVect3 getNormal() const override { return {1.0, 0.0, 0.0}; }
    const IThing* getDataOwner() const override { return this; }
    IThing* getDataOwner() override { return this; }
};

// A typed container over a vector of contacts; its iterator is an index.
class TypedContainer : public kavoro::Thing, public IContainer, public kavoro3d::IContainerContact {
public:
    TypedContainer(unsigned type, QString name) : type_(type), name_(std::move(name)) {}
    void addContact(quint64 id, bool active = true) { contacts_.push_back(std::make_unique<TestContact>(id, active)); }

    const IThing* getIThing() const override { return this; }
    IThing* getIThing() override { return this; }
    bool getValueBased() const override { return false; }
    quint64 getSize() const override { return contacts_.size(); }
    quint64 getNextID() const override { return 0; }
    IThing* remove(IThing*) override { return nullptr; }
    void erase(IThing*) override {}
    IThing* add(IThing*) override { return nullptr; }
    void clear() override {}
    void archive(kavoro::IArchive&) override {}
    const IThing* findWithID(quint64 id) const override {
        for (const auto& c : contacts_)
            if (c->getID() == id) return c.get();
        return nullptr;
    }
    IThing* findWithID(quint64 id) override { return const_cast<IThing*>(std::as_const(*this).findWithID(id)); }
    quint64 getInstance(quint64) const override { return 0; }
    const IThing* findWithName(const QString&, Qt::CaseSensitivity) const override { return nullptr; }
    IThing* findWithName(const QString&, Qt::CaseSensitivity) override { return nullptr; }
    ChangeSignal* getAddedSignal() const override { return nullptr; }
    ChangeSignal* getRemovedSignal() const override { return nullptr; }
    ChangeSignal* getDestroySignal() const override { return nullptr; }
    struct Position : IOpaqueIterator {
        std::size_t index = 0;
    };
    IOpaqueIterator* acquire() const override {
        ++acquired;
        return new Position();
    }
    void release(IOpaqueIterator* it) const override {
        --acquired;
        delete static_cast<Position*>(it);
    }
    bool atEnd(IOpaqueIterator* it) const override { return static_cast<Position*>(it)->index >= contacts_.size(); }
    const IThing* get(IOpaqueIterator* it) const override {
        const std::size_t i = static_cast<Position*>(it)->index;
        return i < contacts_.size() ? contacts_[i].get() : nullptr;
    }
    IThing* get(IOpaqueIterator* it) override { return const_cast<IThing*>(std::as_const(*this).get(it)); }
    bool increment(IOpaqueIterator* it) const override { return ++static_cast<Position*>(it)->index < contacts_.size(); }
    bool copy(IOpaqueIterator* from, IOpaqueIterator* to) const override {
        static_cast<Position*>(to)->index = static_cast<Position*>(from)->index;
        return true;
    }

    IContainer* getContainer() const override { return const_cast<TypedContainer*>(this); }
    IContainer* getContainer() override { return this; }
    unsigned getContactType() const override { return type_; }
    QString getContactClassName() const override { return QStringLiteral("mechanical"); }
    QString getTypeName() const override { return name_; }
    bool amInterestedIn(const QString&) const override { return false; }
    void setContactClassData(kavoro3d::ContactClassData*) override {}

    mutable int acquired = 0;

private:
    unsigned type_;
    QString name_;
    std::vector<std::unique_ptr<TestContact>> contacts_;
};

std::vector<quint64> walk(const AllContactContainer& all) {
    std::vector<quint64> ids;
    IContainer::IOpaqueIterator* it = all.acquire();
    while (!all.atEnd(it)) {
        ids.push_back(all.get(it)->getID());
        all.increment(it);
    }
    all.release(it);
    return ids;
}

TEST(AllContactContainer, WithoutTypedContainersItIsEmpty) {
    AllContactContainer all;
    EXPECT_EQ(all.getSize(), 0u);
    EXPECT_EQ(all.getActiveSize(), 0u);
    EXPECT_TRUE(all.getTypeNames().isEmpty());
    IContainer::IOpaqueIterator* it = all.acquire();
    EXPECT_TRUE(all.atEnd(it));
    EXPECT_EQ(all.get(it), nullptr);
    EXPECT_FALSE(all.increment(it));
    all.release(it);
    EXPECT_EQ(all.getContainerContact(0), nullptr);
}

TEST(AllContactContainer, WalksTheKindsInRegistrationOrderSkippingEmptyOnes) {
    TypedContainer balls(11, QStringLiteral("ball-ball")), empty(12, QStringLiteral("ball-wall")),
        walls(13, QStringLiteral("wall-facet"));
    balls.addContact(1);
    balls.addContact(2, false);
    walls.addContact(3);
    walls.addContact(4, false);
    AllContactContainer all;
    EXPECT_EQ(all.registerContainerContact(&balls), 0u);
    EXPECT_EQ(all.registerContainerContact(&empty), 1u);
    EXPECT_EQ(all.registerContainerContact(&walls), 2u);
    EXPECT_EQ(all.getNumberOfTypes(), 3u);
    EXPECT_EQ(all.getTypeNames(), (QStringList{QStringLiteral("ball-ball"), QStringLiteral("ball-wall"),
                                               QStringLiteral("wall-facet")}));
    EXPECT_EQ(all.getSize(), 4u);
    EXPECT_EQ(all.getActiveSize(), 2u);
    EXPECT_EQ(walk(all), (std::vector<quint64>{1, 2, 3, 4}));

    // The last step leaves the iterator at its end and still answers true; the next false.
    IContainer::IOpaqueIterator* it = all.acquire();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(all.increment(it));
    EXPECT_EQ(all.get(it)->getID(), 4u);
    EXPECT_TRUE(all.increment(it));
    EXPECT_TRUE(all.atEnd(it));
    EXPECT_FALSE(all.increment(it));

    // A copy of a position in the middle, and of the end.
    IContainer::IOpaqueIterator* middle = all.acquire();
    all.increment(middle);
    IContainer::IOpaqueIterator* copied = all.acquire();
    all.copy(middle, copied);
    EXPECT_EQ(all.get(copied)->getID(), 2u);
    all.copy(it, copied);
    EXPECT_TRUE(all.atEnd(copied));
    all.release(copied);
    all.release(middle);
    // Released records are reused, most recent first.
    all.release(it);
    EXPECT_EQ(all.acquire(), it);
    all.release(it);
}

TEST(AllContactContainer, FindsByTypeInRegistrationOrderAndRefusesChanges) {
    TypedContainer first(5, QStringLiteral("a")), second(5, QStringLiteral("b")), other(6, QStringLiteral("c"));
    first.addContact(7);
    second.addContact(7);
    other.addContact(8);
    AllContactContainer all;
    all.registerContainerContact(&first);
    all.registerContainerContact(&second);
    all.registerContainerContact(&other);
    EXPECT_EQ(all.findWithIDAndType(5, 7), static_cast<const IContact*>(
                                               static_cast<const TestContact*>(first.findWithID(7))));
    EXPECT_EQ(all.findWithIDAndType(5, 8), nullptr);
    EXPECT_NE(all.findWithIDAndType(6, 8), nullptr);

    const auto refused = [&](auto call) {
        try {
            call();
            ADD_FAILURE() << "allowed";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Disallowed operation on all contact container!"));
        }
    };
    refused([&] { all.findWithID(7); });
    refused([&] { all.getNextID(); });
    refused([&] { all.clear(); });
    refused([&] { all.add(nullptr); });
    refused([&] { all.findWithName(QStringLiteral("x"), Qt::CaseSensitive); });
    EXPECT_EQ(all.getSize(), 3u);

    EXPECT_EQ(all.convertToType(IContainer::typeId), static_cast<IContainer*>(&all));
    EXPECT_EQ(all.convertToType(kavoro3d::IAllContactContainer::typeId),
              static_cast<kavoro3d::IAllContactContainer*>(&all));
    EXPECT_EQ(all.convertToType(IContact::typeId), nullptr);
    EXPECT_EQ(all.getContainer(), static_cast<IContainer*>(&all));
}

} // namespace
