#pragma once
// Bases of every model object: an interface that answers its type, location and identity,
// a default implementation, and a variant that carries a 64-bit id.

#include "ostrel005_64/vect.h"

#include <QString>
#include <QtGlobal>

namespace kavoro {

class IArchive;
class IContainer;
class IGroup;
class ISkevParam;
template <typename A, typename B>
class Signal2;

using TType = quint32;

class IThing {
public:
    // Every object answers this id besides its own.
    static constexpr TType typeId = 1283545689;

    // The object behind the interface.
    virtual const IThing* getIThing() const = 0;
    virtual IThing* getIThing() = 0;
    // The fixed 32-bit id of the object's class, and its name.
    virtual TType getType() const = 0;
    virtual QString getTypeName() const = 0;
    // The object's 64-bit id; 0 for objects without one.
    virtual quint64 getID() const = 0;
    // The part of the object that answers to the type id, or null when it has none.
    virtual const void* convertToType(TType type) const = 0;
    virtual void* convertToType(TType type) = 0;
    // The object's name; empty for objects without one.
    virtual QString getName() const = 0;
    // Where the object is (m).
    virtual DVect getLocation() const = 0;
    // The container that owns the object, or null.
    virtual IContainer* getContainer() const = 0;
    // Saves or restores the object's own state.
    virtual void archive(IArchive& archive) = 0;
    // Returns the object to the state of a new one.
    virtual void reset() = 0;

    // Group membership, slot by slot: slots 0 .. 127, or anySlot for any slot when asked and
    // for "nothing changed" when answered.  Objects that keep no groups answer no groups.
    static constexpr unsigned anySlot = 0xFFFFFFFFu;
    virtual unsigned getGroupSize() const = 0;
    // The slot that now holds the group, or anySlot when nothing changed.
    virtual unsigned addGroup(const QString& name, unsigned slot) = 0;
    virtual unsigned addGroup(const IGroup* group, unsigned slot) = 0;
    // The first slot emptied, or anySlot when the object was not in the group.
    virtual unsigned removeGroup(const QString& name) = 0;
    virtual unsigned removeGroup(const IGroup* group) = 0;
    virtual bool isInGroup(const QString& name, unsigned slot) const = 0;
    virtual bool isInGroup(const IGroup* group, unsigned slot) const = 0;
    // The group in the slot, or null.
    virtual const IGroup* getGroup(unsigned slot) const = 0;
    // The name of the group in the slot, or of all groups joined by ":" for anySlot.
    virtual QString getGroupName(unsigned slot) const = 0;
    // Takes over the groups of from, slot by slot.
    virtual void copyGroups(const IThing* from) = 0;
    // Extra script values by index; getExtra never makes one, setExtra makes it for writing.
    virtual unsigned getExtraSize() const = 0;
    virtual const ISkevParam* getExtra(unsigned index) const = 0;
    virtual ISkevParam* setExtra(unsigned index) = 0;

    // Typed form of convertToType for a class that declares its id as T::typeId.
    template <typename T>
    T* convert() { return static_cast<T*>(convertToType(T::typeId)); }
    template <typename T>
    const T* convert() const { return static_cast<const T*>(convertToType(T::typeId)); }

protected:
    virtual ~IThing() = default;
};

class Thing : public IThing {
public:
    static constexpr TType typeId = 1283545790;
    // While false (as while a model state is restored), lookups by name find nothing.
    static inline bool mapped_ = true;

    Thing() = default;
    Thing(const Thing&) = default;
    Thing& operator=(const Thing&) = default;
    ~Thing() override = default;

    const IThing* getIThing() const override { return this; }
    IThing* getIThing() override { return this; }
    TType getType() const override { return typeId; }
    QString getTypeName() const override { return QStringLiteral("Thing"); }
    quint64 getID() const override { return 0; }
    const void* convertToType(TType type) const override {
        return type == typeId || type == IThing::typeId ? this : nullptr;
    }
    void* convertToType(TType type) override { return type == typeId || type == IThing::typeId ? this : nullptr; }
    QString getName() const override { return QString(); }
    DVect getLocation() const override { return DVect(); }
    IContainer* getContainer() const override { return nullptr; }
    void archive(IArchive&) override {}
    void reset() override {}
    unsigned getGroupSize() const override { return 0; }
    unsigned addGroup(const QString&, unsigned) override { return anySlot; }
    unsigned addGroup(const IGroup*, unsigned) override { return anySlot; }
    unsigned removeGroup(const QString&) override { return anySlot; }
    unsigned removeGroup(const IGroup*) override { return anySlot; }
    bool isInGroup(const QString&, unsigned) const override { return false; }
    bool isInGroup(const IGroup*, unsigned) const override { return false; }
    const IGroup* getGroup(unsigned) const override { return nullptr; }
    QString getGroupName(unsigned) const override { return QStringLiteral("None"); }
    void copyGroups(const IThing*) override {}
    unsigned getExtraSize() const override { return 0; }
    const ISkevParam* getExtra(unsigned) const override { return nullptr; }
    ISkevParam* setExtra(unsigned) override { return nullptr; }
};

class ThingID : public Thing {
public:
    static constexpr TType typeId = 1283545960;

    explicit ThingID(quint64 id = 0) : id_(id) {}
    ~ThingID() override = default;

    TType getType() const override { return typeId; }
    QString getTypeName() const override { return QStringLiteral("ThingID"); }
    quint64 getID() const override { return id_; }
    void setID(quint64 id) { id_ = id; }
    const void* convertToType(TType type) const override {
        return type == typeId ? this : Thing::convertToType(type);
    }
    void* convertToType(TType type) override { return type == typeId ? this : Thing::convertToType(type); }

private:
    quint64 id_;
};

// A container of model objects, for code that does not know the element type.  Elements are
// handed in and out as their IThing parts.
class IContainer {
public:
    static constexpr TType typeId = 1283545982;

    // The signals of a container carry the element (null for the whole container) and the
    // container.
    using ChangeSignal = Signal2<const IThing*, const IContainer*>;

    // A position in the container; what it holds is the container's.
    class IOpaqueIterator {
    protected:
        ~IOpaqueIterator() = default;
    };

    // The container as a model object.
    virtual const IThing* getIThing() const = 0;
    virtual IThing* getIThing() = 0;
    // True when the container holds values rather than objects of its own.
    virtual bool getValueBased() const = 0;
    // The number of elements, and the id the next element without one will get.
    virtual quint64 getSize() const = 0;
    virtual quint64 getNextID() const = 0;
    // Takes the element out and hands it to the caller, who then owns it; null when it is not held.
    virtual IThing* remove(IThing* thing) = 0;
    // Takes the element out and destroys it.
    virtual void erase(IThing* thing) = 0;
    // Takes ownership of the element, giving it an id when it has none; null when refused.
    virtual IThing* add(IThing* thing) = 0;
    // Destroys every element.
    virtual void clear() = 0;
    // Saves or restores the container with its elements.
    virtual void archive(IArchive& archive) = 0;
    // The element of the id, or null.
    virtual const IThing* findWithID(quint64 id) const = 0;
    virtual IThing* findWithID(quint64 id) = 0;
    // The instance number of the element of the id (0 where the container keeps none).
    virtual quint64 getInstance(quint64 id) const = 0;
    // The first element whose name equals name under cs, or null.
    virtual const IThing* findWithName(const QString& name, Qt::CaseSensitivity cs) const = 0;
    virtual IThing* findWithName(const QString& name, Qt::CaseSensitivity cs) = 0;
    // Emitted after an element entered, before one leaves, and once when the container goes.
    virtual ChangeSignal* getAddedSignal() const = 0;
    virtual ChangeSignal* getRemovedSignal() const = 0;
    virtual ChangeSignal* getDestroySignal() const = 0;
    // A position on the first element, owned by the container until release() takes it back.
    virtual IOpaqueIterator* acquire() const = 0;
    virtual void release(IOpaqueIterator* it) const = 0;
    virtual bool atEnd(IOpaqueIterator* it) const = 0;
    // The element at the position (null after it was removed).
    virtual const IThing* get(IOpaqueIterator* it) const = 0;
    virtual IThing* get(IOpaqueIterator* it) = 0;
    // Moves to the following element; false when there is none.
    virtual bool increment(IOpaqueIterator* it) const = 0;
    // Gives to the position of from.
    virtual bool copy(IOpaqueIterator* from, IOpaqueIterator* to) const = 0;

protected:
    virtual ~IContainer() = default;
};

} // namespace kavoro
