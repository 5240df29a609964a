#pragma once
// A typed container of the contacts of one kind, implemented by the modules that load the
// library and registered with the contact class its contacts belong to.

#include "pelmar005_64/thing.h"

#include <QString>

namespace kavoro3d {

class ContactClassData;

class IContainerContact {
public:
    static constexpr kavoro::TType typeId = 1283546023;

    // The container as a generic container of model objects (the same function as a typed
    // container's IThing answer).
    virtual kavoro::IContainer* getContainer() const = 0;
    virtual kavoro::IContainer* getContainer() = 0;
    // The type number of its kind of contact.
    virtual unsigned getContactType() const = 0;
    // The contact class its contacts belong to.
    virtual QString getContactClassName() const = 0;
    // The name of its kind of contact.
    virtual QString getTypeName() const = 0;
    // Whether its contacts must follow the piece property of that name.
    virtual bool amInterestedIn(const QString& name) const = 0;
    // Receives its class's entry of the contact class registry.
    virtual void setContactClassData(ContactClassData* data) = 0;

protected:
    virtual ~IContainerContact() = default;
};

} // namespace kavoro3d
