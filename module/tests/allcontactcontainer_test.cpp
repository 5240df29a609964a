// The container of all contacts of a class: counting, walking and finding the contacts of
// its typed containers, in registration order, and refusing every change.

#include "testcontactcontainer.h"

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

// A typed container over a vector of contacts.
class TypedContainer : public moduletest::TestContactContainer<TestContact> {
public:
    TypedContainer(unsigned type, QString name)
        : TestContactContainer(type, QStringLiteral("mechanical"), std::move(name), false) {}
    void addContact(quint64 id, bool active = true) { contacts.push_back(std::make_unique<TestContact>(id, active)); }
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
