#pragma once
// Bases of every model object: an interface that answers its type, location and identity,
// a default implementation, and a variant that carries a 64-bit id.

#include "ostrel005_64/vect.h"

#include <QString>
#include <QtGlobal>

namespace kavoro {

class IArchive;   // the framework's archive of model state (built with the framework module)
class IContainer;

using TType = quint32;

class IThing {
public:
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
    // Where the object is (m).
    virtual DVect getLocation() const = 0;
    // The container that owns the object, or null.
    virtual IContainer* getContainer() const = 0;
    // Saves or restores the object's own state.
    virtual void archive(IArchive& archive) = 0;
    // Returns the object to the state of a new one.
    virtual void reset() = 0;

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
    static constexpr TType typeId = 1283545689;

    Thing() = default;
    Thing(const Thing&) = default;
    Thing& operator=(const Thing&) = default;
    ~Thing() override = default;

    const IThing* getIThing() const override { return this; }
    IThing* getIThing() override { return this; }
    TType getType() const override { return typeId; }
    QString getTypeName() const override { return QStringLiteral("Thing"); }
    quint64 getID() const override { return 0; }
    const void* convertToType(TType type) const override { return type == typeId ? this : nullptr; }
    void* convertToType(TType type) override { return type == typeId ? this : nullptr; }
    DVect getLocation() const override { return DVect(); }
    IContainer* getContainer() const override { return nullptr; }
    void archive(IArchive&) override {}
    void reset() override {}
};

class ThingID : public Thing {
public:
    static constexpr TType typeId = 1283545790;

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

// A container of model objects.
class IContainer {
public:
    // Number of objects held.
    virtual quint64 size() const = 0;
    // The object with the id, or null.
    virtual IThing* findThing(quint64 id) const = 0;
    // Removes the object from the container and destroys it.
    virtual void erase(IThing* thing) = 0;

protected:
    virtual ~IContainer() = default;
};

} // namespace kavoro
