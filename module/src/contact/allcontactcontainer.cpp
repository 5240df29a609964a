/*
 * Presents the typed contact containers registered here as one container that can be walked but
 * not changed. A walk uses a record holding the index of the current kind and an iterator borrowed
 * from that kind's own container, and moves on to the next kind with contacts when the current one
 * runs out. Records in use form a circular list around a head member; released ones go to a free
 * list and are reused with the borrowed iterator still attached. So a typed container must outlive
 * the records that last walked it.
 */
#include "contact/allcontactcontainer.h"

#include "contact/contactnotices.h"
#include "contact/icontact.h"
#include "skev/skevproxy.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"

namespace kavoro3d {

namespace {

// The noreturn mark lets methods with a return value consist of this call alone.
[[noreturn]] void disallowed() {
    throw kavoro::Exception(QStringLiteral("Disallowed operation on all contact container!"), QVariant(), QVariant(),
                            QVariant(), QVariant(), QVariant(), QVariant());
}

const IContact* asContact(const kavoro::IThing* thing) {
    return thing ? static_cast<const IContact*>(thing->convertToType(IContact::typeId)) : nullptr;
}

} // namespace

AllContactContainer::AllContactContainer() {
    // An empty list is a head that points to itself, so linking and unlinking a record never meet
    // a null neighbour.
    inUse_.next = &inUse_;
    inUse_.previous = &inUse_;
}

AllContactContainer::~AllContactContainer() {
    destroySignal_.execute(this, this);
    while (free_) {
        OpaqueIterator* r = free_;
        free_ = r->next;
        // A released record still holds its last typed iterator, which has to go back to the
        // container that gave it before the record is deleted.
        if (r->current && r->typed) r->current->release(r->typed);
        delete r;
    }
    containers_.clear();
    if (inUse_.current && inUse_.typed) inUse_.current->release(inUse_.typed);
}

const void* AllContactContainer::convertToType(kavoro::TType type) const {
    if (type == typeId || type == kavoro::IThing::typeId || type == kavoro::Thing::typeId) return this;
    // The cast must come before the conversion to void pointer: each base sits at its own offset
    // in the object, and a caller casts the result straight back to the type asked for.
    if (type == kavoro::IContainer::typeId) return static_cast<const kavoro::IContainer*>(this);
    if (type == IAllContactContainer::typeId) return static_cast<const IAllContactContainer*>(this);
    return nullptr;
}

void* AllContactContainer::convertToType(kavoro::TType type) {
    return const_cast<void*>(static_cast<const AllContactContainer*>(this)->convertToType(type));
}

void AllContactContainer::archive(kavoro::IArchive& archive) {
    // Only the base part is archived; the registrations and iterator records are not.
    archive.version(0, "AllContactContainer");
    Thing::archive(archive);
}

quint64 AllContactContainer::getSize() const {
    quint64 n = 0;
    for (const IContainerContact* c : containers_)
        if (c) n += c->getContainer()->getSize();
    return n;
}

quint64 AllContactContainer::getActiveSize() const {
    quint64 n = 0;
    for (const IContainerContact* c : containers_) {
        if (!c) continue;
        const kavoro::IContainer* typed = c->getContainer();
        // Each typed container is walked with its own iterator, handed back before the next one
        // starts.
        IOpaqueIterator* it = typed->acquire();
        for (; !typed->atEnd(it); typed->increment(it)) {
            const IContact* contact = asContact(typed->get(it));
            if (contact && contact->isActive()) ++n;
        }
        typed->release(it);
    }
    return n;
}

quint64 AllContactContainer::getNextID() const { disallowed(); }
kavoro::IThing* AllContactContainer::remove(kavoro::IThing*) { disallowed(); }
void AllContactContainer::erase(kavoro::IThing*) { disallowed(); }
kavoro::IThing* AllContactContainer::add(kavoro::IThing*) { disallowed(); }
void AllContactContainer::clear() { disallowed(); }
// Lookup by id goes through findWithIDAndType instead.
const kavoro::IThing* AllContactContainer::findWithID(quint64) const { disallowed(); }
kavoro::IThing* AllContactContainer::findWithID(quint64) { disallowed(); }
const kavoro::IThing* AllContactContainer::findWithName(const QString&, Qt::CaseSensitivity) const { disallowed(); }
kavoro::IThing* AllContactContainer::findWithName(const QString&, Qt::CaseSensitivity) { disallowed(); }

void AllContactContainer::stepToNonEmpty(OpaqueIterator* r) const {
    while (r->type < containers_.size()) {
        // The old iterator is returned before current is overwritten, since it belongs to that
        // container. When no kind is left, the last one stays attached and type equals the number
        // of kinds, which atEnd reads as the end.
        if (r->current && r->typed) r->current->release(r->typed);
        r->current = containers_[r->type]->getContainer();
        r->typed = r->current->acquire();
        if (!r->current->atEnd(r->typed)) return;
        ++r->type;
    }
}

kavoro::IContainer::IOpaqueIterator* AllContactContainer::acquire() const {
    OpaqueIterator* r = free_;
    if (r) free_ = r->next;
    else r = new OpaqueIterator();
    r->previous = inUse_.previous;
    r->next = &inUse_;
    inUse_.previous->next = r;
    inUse_.previous = r;
    // A reused record already has type 0 from release, but may still carry a typed iterator;
    // stepToNonEmpty returns that one before taking a new one.
    r->type = 0;
    stepToNonEmpty(r);
    return r;
}

void AllContactContainer::release(IOpaqueIterator* it) const {
    OpaqueIterator* r = record(it);
    r->previous->next = r->next;
    r->next->previous = r->previous;
    r->type = 0;
    r->previous = nullptr;
    r->next = free_;
    free_ = r;
}

bool AllContactContainer::atEnd(IOpaqueIterator* it) const {
    const OpaqueIterator* r = record(it);
    // A null current covers a walk begun with no container registered.
    return !r->current || r->type >= containers_.size();
}

const kavoro::IThing* AllContactContainer::get(IOpaqueIterator* it) const {
    const OpaqueIterator* r = record(it);
    if (!r->current || !r->typed) return nullptr;
    const IContact* contact = asContact(static_cast<const kavoro::IContainer*>(r->current)->get(r->typed));
    return contact ? contact->getIThing() : nullptr;
}

kavoro::IThing* AllContactContainer::get(IOpaqueIterator* it) {
    return const_cast<kavoro::IThing*>(static_cast<const AllContactContainer*>(this)->get(it));
}

bool AllContactContainer::increment(IOpaqueIterator* it) const {
    OpaqueIterator* r = record(it);
    // False means the walk was already over; the step that reaches the end still answers true.
    // With kinds of 2, 0 and 1 contacts, the second step goes from type 0 past the empty type 1 to
    // type 2, and the third sets type 3, the end.
    if (!r->current || r->type >= containers_.size()) return false;
    r->current->increment(r->typed);
    if (!r->current->atEnd(r->typed)) return true;
    ++r->type;
    stepToNonEmpty(r);
    return true;
}

bool AllContactContainer::copy(IOpaqueIterator* from, IOpaqueIterator* to) const {
    const OpaqueIterator* f = record(from);
    OpaqueIterator* t = record(to);
    t->type = f->type;
    // The target's iterator goes back to its old container first; a fresh one is then taken from
    // the source's container, because a typed iterator can only be used with the container that
    // made it.
    if (t->current && t->typed) t->current->release(t->typed);
    t->typed = nullptr;
    t->current = f->current;
    if (t->current) {
        t->typed = t->current->acquire();
        if (f->typed) t->current->copy(f->typed, t->typed);
    }
    return true;
}

QStringList AllContactContainer::getTypeNames() const {
    QStringList names;
    for (const IContainerContact* c : containers_)
        if (c) names.append(c->getTypeName());
    return names;
}

IContainerContact* AllContactContainer::getContainerContact(unsigned index) {
    return index < containers_.size() ? containers_[index] : nullptr;
}

const IContainerContact* AllContactContainer::getContainerContact(unsigned index) const {
    return index < containers_.size() ? containers_[index] : nullptr;
}

const IContact* AllContactContainer::findWithIDAndType(const unsigned& type, quint64 id) const {
    for (const IContainerContact* c : containers_) {
        // Several containers may share a contact type, so a miss in one goes on to the next.
        if (!c || c->getContactType() != type) continue;
        if (const IContact* contact = asContact(c->getContainer()->findWithID(id))) return contact;
    }
    return nullptr;
}

unsigned AllContactContainer::getGeometryNotice() const { return contactnotices::geometry(); }
unsigned AllContactContainer::getExtraNotice() const { return contactnotices::extra(); }
unsigned AllContactContainer::getGroupNotice() const { return contactnotices::group(); }
unsigned AllContactContainer::getPropertyNotice() const { return contactnotices::property(); }

unsigned AllContactContainer::registerContainerContact(IContainerContact* container) {
    // The index is the size before the append, so the third container registered gets 2.
    const unsigned index = unsigned(containers_.size());
    containers_.push_back(container);
    // Scripts walk the typed container, and the interpreter follows its removals; without an
    // interpreter there is nothing to hand it to.
    if (kavoro::ISkev* skev = SkevProxy::instance()) skev->registerContainer(container->getContainer());
    return index;
}

} // namespace kavoro3d
