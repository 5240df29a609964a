#pragma once
// All contacts of one contact class behind one read-only container: the typed containers
// of the class's kinds of contact, walked in registration order.

#include "contact/icontainercontact.h"

#include "pelmar005_64/signal2.h"
#include "pelmar005_64/thing.h"

#include <QStringList>

#include <vector>

namespace kavoro3d {

class IContact;

class IAllContactContainer {
public:
    static constexpr kavoro::TType typeId = 1283545985;

    // The container part (the same function as the contact container's IThing answer).
    virtual kavoro::IContainer* getContainer() const = 0;
    virtual unsigned getNumberOfTypes() const = 0;
    // The kind name of each typed container, in registration order.
    virtual QStringList getTypeNames() const = 0;
    // The typed container at index, or null.
    virtual IContainerContact* getContainerContact(unsigned index) = 0;
    virtual const IContainerContact* getContainerContact(unsigned index) const = 0;
    // The contact of the id among the typed containers of that contact type, or null.
    virtual const IContact* findWithIDAndType(const unsigned& type, quint64 id) const = 0;
    // The process-wide codes of the contact notices (reserved, never tagged here).
    virtual unsigned getGeometryNotice() const = 0;
    virtual unsigned getExtraNotice() const = 0;
    virtual unsigned getGroupNotice() const = 0;
    virtual unsigned getPropertyNotice() const = 0;

protected:
    virtual ~IAllContactContainer() = default;
};

class AllContactContainer : public kavoro::Thing,
                            public kavoro::IContainer,
                            public IAllContactContainer,
                            public kavoro::Slot {
public:
    static constexpr kavoro::TType typeId = 1283545983;

    AllContactContainer();
    ~AllContactContainer() override;

    // kavoro::IThing
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    kavoro::TType getType() const override { return typeId; }
    QString getTypeName() const override { return QStringLiteral("AllContactContainer"); }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override;
    kavoro::IContainer* getContainer() const override { return const_cast<AllContactContainer*>(this); }
    void archive(kavoro::IArchive& archive) override;
    // The number of contacts whose isActive is true.
    quint64 getActiveSize() const;

    // kavoro::IContainer; every operation that would change or search by id or name raises
    // "Disallowed operation on all contact container!".
    bool getValueBased() const override { return false; }
    quint64 getSize() const override;
    quint64 getNextID() const override;
    kavoro::IThing* remove(kavoro::IThing*) override;
    void erase(kavoro::IThing*) override;
    kavoro::IThing* add(kavoro::IThing*) override;
    void clear() override;
    const kavoro::IThing* findWithID(quint64) const override;
    kavoro::IThing* findWithID(quint64) override;
    quint64 getInstance(quint64) const override { return 0; }
    const kavoro::IThing* findWithName(const QString&, Qt::CaseSensitivity) const override;
    kavoro::IThing* findWithName(const QString&, Qt::CaseSensitivity) override;
    ChangeSignal* getAddedSignal() const override { return &addedSignal_; }
    ChangeSignal* getRemovedSignal() const override { return &removedSignal_; }
    ChangeSignal* getDestroySignal() const override { return &destroySignal_; }
    IOpaqueIterator* acquire() const override;
    void release(IOpaqueIterator* it) const override;
    bool atEnd(IOpaqueIterator* it) const override;
    const kavoro::IThing* get(IOpaqueIterator* it) const override;
    kavoro::IThing* get(IOpaqueIterator* it) override;
    bool increment(IOpaqueIterator* it) const override;
    bool copy(IOpaqueIterator* from, IOpaqueIterator* to) const override;

    // IAllContactContainer
    unsigned getNumberOfTypes() const override { return unsigned(containers_.size()); }
    QStringList getTypeNames() const override;
    IContainerContact* getContainerContact(unsigned index) override;
    const IContainerContact* getContainerContact(unsigned index) const override;
    const IContact* findWithIDAndType(const unsigned& type, quint64 id) const override;
    unsigned getGeometryNotice() const override;
    unsigned getExtraNotice() const override;
    unsigned getGroupNotice() const override;
    unsigned getPropertyNotice() const override;

    // Takes the typed container as the class's next kind of contact (not owned); answers its
    // type index.
    unsigned registerContainerContact(IContainerContact* container);

private:
    struct OpaqueIterator : IOpaqueIterator {
        OpaqueIterator* next = nullptr;
        OpaqueIterator* previous = nullptr;
        kavoro::IContainer* current = nullptr;
        IOpaqueIterator* typed = nullptr;
        quint32 type = 0;
    };

    // Moves the record to the first kind at or after its type index that holds contacts.
    void stepToNonEmpty(OpaqueIterator* it) const;
    static OpaqueIterator* record(IOpaqueIterator* it) { return static_cast<OpaqueIterator*>(it); }

    mutable ChangeSignal addedSignal_;
    mutable ChangeSignal removedSignal_;
    mutable ChangeSignal destroySignal_;
    mutable OpaqueIterator inUse_;          // head of the circular list of records in use
    mutable OpaqueIterator* free_ = nullptr; // records released, most recent first
    std::vector<IContainerContact*> containers_;
};

} // namespace kavoro3d
