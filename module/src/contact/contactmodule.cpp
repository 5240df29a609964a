/*
 * Gives access by class name to the containers and model lists held in the registry, which the
 * module creates and reaches through ContactData::instance(). The accessors first turn the name
 * into a checked index. The detection base keeps a set of lower-case model names and a minimum
 * distance whose changes it signals.
 */
#include "contact/contactmodule.h"

#include "contact/contactdata.h"
#include "contactmodel/contactmodellist.h"

#include "ostrel005_64/exception.h"

#include <cmath>

namespace didodave {

ContactModule* ContactModule::global_ = nullptr;

ContactModule::ContactModule(QObject* parent) : QObject(parent) {
    global_ = this;
    // As a child object the registry is deleted by the QObject base destructor, after the module's
    // own destructor body has run.
    new ContactData(this);
}

ContactModule::~ContactModule() {
    if (global_ == this) global_ = nullptr;
}

int ContactModule::checkedIndex(const QString& name) const {
    const int index = ContactData::instance()->classIndex(name);
    // The lookups by index do no range check, so -1 has to be stopped here.
    if (index < 0) throw kavoro::Exception(QStringLiteral("Contact class with name %1 not registered"), name);
    return index;
}

const IAllContactContainer* ContactModule::getAllContactContainer(const QString& name) const {
    return ContactData::instance()->allContacts(checkedIndex(name));
}
IAllContactContainer* ContactModule::getAllContactContainer(const QString& name) {
    return ContactData::instance()->allContacts(checkedIndex(name));
}
const IContactModelList* ContactModule::getContactModelList(const QString& name) const {
    return ContactData::instance()->cmlist(checkedIndex(name));
}
IContactModelList* ContactModule::getContactModelList(const QString& name) {
    return ContactData::instance()->cmlist(checkedIndex(name));
}

unsigned ContactModule::registerContacts(IContainerContact* container, bool setDefault) {
    return unsigned(ContactData::instance()->registerContacts(container, setDefault));
}

ContactDetectBase::ContactDetectBase(QObject* parent) : QObject(parent) {}
ContactDetectBase::~ContactDetectBase() = default;

void ContactDetectBase::addContactModelIAmInterestedIn(const QString& name) {
    const QString lower = name.toLower();
    if (!models_.contains(lower)) models_.append(lower);
}

bool ContactDetectBase::amIInterestedIn(const QString& name) const { return models_.contains(name.toLower()); }

bool ContactDetectBase::setMinDistance(const double& d) {
    // The comparison is exact and the distance starts at 0.0, so setting 0.0 first returns false
    // and emits nothing.
    if (d == minDistance_) return false; // a NaN never equals: always a change
    // Stored before the signal, so a slot that calls minDistance() already reads the new value.
    minDistance_ = d;
    emit minDistanceChanged(minDistance_);
    return true;
}

ContainerContactDomainBase::~ContainerContactDomainBase() = default;

} // namespace didodave
