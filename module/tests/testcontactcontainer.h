/*
 * Presents a plain vector of contacts through the thing-container and contact-container
 * interfaces, so that code under test can walk it as it would a real container. A walk begins with
 * acquire(), goes on with atEnd(), get() and increment(), and must end with release(). The open
 * counter follows the first and last of these, so a test can check that iterators were given back.
 * Tests fill the vector directly, as the interface's own calls for adding and removing do nothing.
 */
#pragma once
// A typed container of test contacts for the module tests: the contacts are the test's own
// vector, the iterator is an index, and the container counts the iterators it hands out.

#include "contact/icontainercontact.h"

#include "pelmar005_64/thing.h"

#include <memory>
#include <utility>
#include <vector>

namespace moduletest {

template <class C>
class TestContactContainer : public kavoro::Thing, public kavoro::IContainer, public kavoro3d::IContainerContact {
public:
    // The contact type and class, the contacts' type name, and whether the contacts take an
    // interest in every name.
    TestContactContainer(unsigned type, QString className, QString typeName, bool interested)
        : type_(type), className_(std::move(className)), typeName_(std::move(typeName)), interested_(interested) {}

    // The vector owns the contacts. Growing it moves only the owning pointers, so contact
    // addresses stay valid, but erasing an entry invalidates what get() or findWithID() returned
    // for it.
    std::vector<std::unique_ptr<C>> contacts;
    // Iterators acquired and not yet released.
    mutable int open = 0;

    const IThing* getIThing() const override { return this; }
    IThing* getIThing() override { return this; }
    bool getValueBased() const override { return false; }
    quint64 getSize() const override { return contacts.size(); }
    quint64 getNextID() const override { return 0; }
    IThing* remove(IThing*) override { return nullptr; }
    void erase(IThing*) override {}
    IThing* add(IThing*) override { return nullptr; }
    void clear() override {}
    void archive(kavoro::IArchive&) override {}
    // A linear search in which the first match wins if two contacts share an id; nullptr means
    // none has it.
    const IThing* findWithID(quint64 id) const override {
        for (const auto& c : contacts)
            if (c->getID() == id) return c.get();
        return nullptr;
    }
    // Without as_const the call would choose this same overload and recurse without end.
    IThing* findWithID(quint64 id) override { return const_cast<IThing*>(std::as_const(*this).findWithID(id)); }
    quint64 getInstance(quint64) const override { return 0; }
    const IThing* findWithName(const QString&, Qt::CaseSensitivity) const override { return nullptr; }
    IThing* findWithName(const QString&, Qt::CaseSensitivity) override { return nullptr; }
    ChangeSignal* getAddedSignal() const override { return nullptr; }
    ChangeSignal* getRemovedSignal() const override { return nullptr; }
    ChangeSignal* getDestroySignal() const override { return nullptr; }
    IOpaqueIterator* acquire() const override {
        ++open;
        return new Position();
    }
    void release(IOpaqueIterator* it) const override {
        --open;
        delete static_cast<Position*>(it);
    }
    bool atEnd(IOpaqueIterator* it) const override { return indexOf(it) >= contacts.size(); }
    const IThing* get(IOpaqueIterator* it) const override {
        const std::size_t i = indexOf(it);
        return i < contacts.size() ? contacts[i].get() : nullptr;
    }
    IThing* get(IOpaqueIterator* it) override { return const_cast<IThing*>(std::as_const(*this).get(it)); }
    // Steps first, then tells whether a contact is there: with two contacts the first call returns
    // true (index 1) and the second false (index 2).
    bool increment(IOpaqueIterator* it) const override { return ++indexOf(it) < contacts.size(); }
    bool copy(IOpaqueIterator* from, IOpaqueIterator* to) const override {
        indexOf(to) = indexOf(from);
        return true;
    }

    kavoro::IContainer* getContainer() const override { return const_cast<TestContactContainer*>(this); }
    kavoro::IContainer* getContainer() override { return this; }
    unsigned getContactType() const override { return type_; }
    QString getContactClassName() const override { return className_; }
    QString getTypeName() const override { return typeName_; }
    bool amInterestedIn(const QString&) const override { return interested_; }
    void setContactClassData(kavoro3d::ContactClassData*) override {}

private:
    struct Position : IOpaqueIterator {
        std::size_t index = 0;
    };
    // Returns a reference, so increment() and copy() write through it. The cast is unchecked and
    // holds only for iterators that acquire() made.
    static std::size_t& indexOf(IOpaqueIterator* it) { return static_cast<Position*>(it)->index; }

    unsigned type_;
    QString className_;
    QString typeName_;
    bool interested_;
};

} // namespace moduletest
