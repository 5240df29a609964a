/*
 * Carries callback ids one way and raised events the other. Ids are written into the prototype
 * models of one contact class and into the models its existing contacts already carry; an event a
 * model raises then reaches the static sink, which queues its arguments in the call list under
 * that id. Construction connects both directions and destruction undoes them.
 */
#include "contact/contactmodelevents.h"

#include "contact/allcontactcontainer.h"
#include "contact/contactdata.h"
#include "contact/icontact.h"
#include "contactmodel/contactmodellist.h"

#include "tamblin005_64/contactmodel.h"

namespace kavoro3d {

ContactModelEvents::ContactModelEvents(SkevCallList& calls, ContactData& contacts, const QString& className)
    : calls_(calls), contacts_(contacts), className_(className) {
    // Registering the class up front keeps the later lookups by name from throwing for an unknown
    // class.
    contacts_.findOrRegisterClass(className_);
    calls_.setContactModelEvents(this);
    cmodels3d::ContactModel::setEventSink(&ContactModelEvents::forward);
}

ContactModelEvents::~ContactModelEvents() {
    // Another sink may have been installed since, and that one is left in place.
    if (cmodels3d::ContactModel::eventSink() == &ContactModelEvents::forward)
        cmodels3d::ContactModel::setEventSink(nullptr);
    calls_.setContactModelEvents(nullptr);
}

void ContactModelEvents::setModelEventVal(const QString& model, int event, int value) {
    ContactModelList* list = contacts_.cmlist(className_);
    if (!list || event < 0) return;
    // The prototype belongs to the list; whoever gives a contact a new model copies the
    // prototype's callback ids to it.
    if (const cmodels3d::ContactModel* prototype = list->find(model, Qt::CaseSensitive))
        const_cast<cmodels3d::ContactModel*>(prototype)->setEventVal(unsigned(event), value);
}

void ContactModelEvents::setContactEventVals(const QVector<QPair<QString, int>>& pairs, int value) {
    AllContactContainer* all = contacts_.allContacts(className_);
    if (!all || pairs.isEmpty()) return;
    kavoro::IContainer* container = all->getContainer();
    kavoro::IContainer::IOpaqueIterator* it = container->acquire();
    for (; !container->atEnd(it); container->increment(it)) {
        kavoro::IThing* thing = container->get(it);
        auto* contact = thing ? static_cast<IContact*>(thing->convertToType(IContact::typeId)) : nullptr;
        IContactModel* model = contact ? contact->getModel() : nullptr;
        cmodels3d::ContactModel* base = model ? model->getContactModel() : nullptr;
        if (!base) continue;
        const QString name = base->getName();
        for (const auto& pair : pairs) {
            // Only the first pair that names the model counts: with (A, 2) and (A, 5), a contact
            // with model A gets the value for event 2 alone. A negative event index sets nothing.
            if (pair.first != name) continue;
            if (pair.second >= 0) base->setEventVal(unsigned(pair.second), value);
            break;
        }
    }
    // The loop skips contacts with continue and never returns early, so the acquired iterator
    // always gets back to its container.
    container->release(it);
}

void ContactModelEvents::forward(int callbackId, const QVariantList& arguments) {
    SkevCallList* calls = SkevCallList::instance();
    // The sink is static and can outlast the call list; without a list the event is dropped.
    if (!calls) return;
    SkevCallList::CMValues values;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QVariant& v = arguments[i];
        // Only the first argument is unwrapped, from the typed pointer wrapper to a plain const
        // IThing pointer; the others pass through unchanged.
        if (i == 0 && v.metaType() == QMetaType::fromType<kavoro::TPtr<kavoro::IThing>>())
            values.push_back(QVariant::fromValue<const kavoro::IThing*>(v.value<kavoro::TPtr<kavoro::IThing>>().pointer));
        else
            values.push_back(v);
    }
    calls->setCMSkevCallArguments(values, callbackId);
}

} // namespace kavoro3d
