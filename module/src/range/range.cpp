/*
 * Decides whether an object, a point or an id lies in a range by combining the tests of an ordered
 * list of owned elements, as a union or an intersection. The point and id forms wrap their
 * argument in a temporary object and use the object form. Changes to the name, mode and list are
 * signalled, and signals of the elements are passed on. Elements enter the list through
 * addElement, which refuses recursive use of the range's own name.
 */
#include "range.h"

#include "container/thingid.h"
#include "core/thingindexstorage.h"
#include "range/rangeelementregistry.h"
#include "skev/skevproxy.h"
#include "range/thingvector.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/textstream.h"

namespace kavoro3d {

// A QObject cannot be copied, so the bases start fresh, with no parent, id 0 and no link; the
// definition comes over by assignment.
Range::Range(const Range& other) : QObject(nullptr), kavoro::ThingID(0), kavoro::Link<Range>() { *this = other; }

// The cast selects the IRange overload; without it this would call itself without end.
Range& Range::operator=(const Range& other) { return *this = static_cast<const IRange&>(other); }

const Range& Range::behind(const IRange& face) {
    const kavoro::IThing* thing = face.getIThing();
    const auto* found = thing ? static_cast<const Range*>(thing->convertToType(type_)) : nullptr;
    if (!found) throw kavoro::Exception(QStringLiteral("A range takes the definition of another range only."));
    return *found;
}

// The self check comes before clear, which would otherwise empty the source as well. The name is
// set before the elements because addElement tests each one against it.
Range& Range::operator=(const IRange& face) {
    const Range& other = behind(face);
    if (&other == this) return *this;
    clear();
    setName(other.getName());
    setUnion(other.isUnion());
    for (const didodave::RangeElement* e : other.elements_) {
        didodave::RangeElement* n = e->clone();
        n->copy(e);
        addElement(n);
    }
    emit listChanged(getNumberOfElements());
    return *this;
}

Range::~Range() { deleteElements(); }

void Range::deleteElements() {
    // While this is set, the slots below ignore signals from elements being deleted, whose
    // pointers are still in the list.
    deleting_ = true;
    for (didodave::RangeElement* e : elements_) delete e;
    elements_.clear();
    deleting_ = false;
}

const void* Range::convertToType(kavoro::TType type) const {
    if (type == type_) return this;
    if (type == rangeInterfaceType_) return static_cast<const IRange*>(this);
    if (type == kavoro::IThing::typeId || type == kavoro::Thing::typeId || type == kavoro::ThingID::typeId)
        return static_cast<const kavoro::IThing*>(this);
    return nullptr;
}

Range* Range::clone() const { return new Range(nullptr); }

void Range::clear() {
    setUnion(false);
    setName(QString());
    if (elements_.isEmpty()) return;
    deleteElements();
    emit listChanged(getNumberOfElements());
}

void Range::setName(const QString& name) {
    if (getName() == name) return;
    name_ = name;
    emit nameChanged(getName());
}

void Range::setUnion(bool b) {
    if (isUnion() == b) return;
    union_ = b;
    emit unionChanged(isUnion());
}

didodave::RangeElement* Range::getElement(int index) const {
    return index < 0 || index >= getNumberOfElements() ? nullptr : elements_.at(index);
}

void Range::removeElement(int index) {
    if (index < 0 || index >= getNumberOfElements()) return;
    // takeAt runs before the delete, so a change signalled during destruction finds index -1 in
    // onElementChanged and goes no further.
    delete elements_.takeAt(index);
    emit listChanged(getNumberOfElements());
}

// Takes ownership even when it raises: a refused element is already deleted, so callers must not
// delete it. The test needs a name, so name the range before filling it.
void Range::addElement(didodave::RangeElement* element) {
    if (!name_.isEmpty() && element->recursionCheck(name_)) {
        delete element;
        throw kavoro::Exception(QStringLiteral("Recursive use of named range %1."), name_);
    }
    connect(element, &didodave::RangeElement::changed, this, &Range::onElementChanged);
    connect(element, &didodave::RangeElement::notChanged, this, &Range::onNotChanged);
    elements_.append(element);
    emit listChanged(getNumberOfElements());
}

// An unknown kind name, or no registry, leaves the range unchanged without an error. The prototype
// stays with the registry.
void Range::addElement(const QString& kindName) {
    const RangeElementRegistry* registry = RangeElementRegistry::instance();
    if (const didodave::RangeElement* prototype = registry ? registry->getByName(kindName) : nullptr)
        addElement(prototype->clone());
}

bool Range::recursionCheck(const QString& rangeName) const {
    for (const didodave::RangeElement* e : elements_)
        if (e->recursionCheck(rangeName)) return true;
    return false;
}

QStringList Range::getCommandSwitches() const {
    QStringList words;
    if (!name_.isEmpty()) words << QStringLiteral("name=") << QStringLiteral("'%1'").arg(name_);
    if (union_) words << QStringLiteral("union");
    for (const didodave::RangeElement* e : elements_) words << e->getCommandSwitches();
    return words;
}

void Range::print(kavoro::TextStream& s, int indent) const {
    const kavoro::TextStream::Pagination page(s, QStringLiteral("Range %1").arg(name_));
    s << "Range " << name_ << " is a" << (union_ ? " union" : "n intersection") << " of these elements:" << Qt::endl;
    for (const didodave::RangeElement* e : elements_) {
        if (indent > 0) s << QString(indent, QLatin1Char(' '));
        e->print(s);
        s << Qt::endl;
    }
}

const Range* Range::getNext() const { return getLinkNext(); }

// isNot inverts a test before isAny is looked at. A union ends at the first hit. An intersection
// goes on after a miss, since a later hit with isAny still makes the answer true. Without elements
// the answer is true, for a union too. The object must not be null.
bool Range::isIn(const kavoro::IThing* object) const {
    const kavoro::DVect position = object->getLocation();
    bool result = true;
    for (const didodave::RangeElement* e : elements_) {
        bool m = e->isIn(position, object);
        if (e->isNot()) m = !m;
        if (m && e->isAny()) return true;
        if (union_) {
            if (m) return true;
            result = false;
        } else if (!m) {
            result = false;
        }
    }
    return result;
}

bool Range::isIn(const kavoro::DVect& position) const {
    const ThingVector point(position);
    // The interpreter forgets the temporary point on every way out, also when a test throws.
    struct Forget {
        const ThingVector& point;
        // forget is declared after point and so destroyed before it, while the address passed on
        // still belongs to a living object.
        ~Forget() {
            if (kavoro::ISkev* skev = SkevProxy::instance()) skev->objectDestroyed(&point);
        }
    } forget{point};
    return isIn(static_cast<const kavoro::IThing*>(&point));
}

bool Range::isIn(qint64 id, const unsigned& type) const {
    const ThingIndexClaim claim(*ThingIndexStorage::instance(), type);
    claim.get()->setID(static_cast<quint64>(id));
    return isIn(static_cast<const kavoro::IThing*>(claim.get()));
}

void Range::onElementChanged() {
    if (deleting_) return;
    auto* element = qobject_cast<didodave::RangeElement*>(sender());
    const int index = static_cast<int>(elements_.indexOf(element));
    if (element && index >= 0) emit elementChanged(element, index);
}

void Range::onNotChanged(bool b) {
    if (deleting_) return;
    if (auto* element = qobject_cast<didodave::RangeElement*>(sender())) emit notChanged(element, b);
}

// Name and union flag are read straight into the fields, so restoring sends no nameChanged or
// unionChanged. The name must precede the elements for the recursion test in addElement.
void Range::archive(kavoro::IArchive& archive) {
    archive.version(0, "Range");
    kavoro::archiveThingID(archive, *this);
    archive & name_ & union_;
    QDataStream& stream = archive.getDataStream();
    if (archive.isSave()) {
        kavoro::checkSave(archive);
        stream << static_cast<qint32>(elements_.size());
        for (didodave::RangeElement* e : elements_) {
            kavoro::checkSave(archive);
            stream << static_cast<qint32>(e->getType());
            e->archive(archive);
        }
    } else if (archive.isRestore()) {
        const bool hadElements = !elements_.isEmpty();
        deleteElements();
        kavoro::checkRestore(archive);
        qint32 count = 0;
        stream >> count;
        kavoro::checkRestore(archive);
        // Each element holds at least its type id.
        if (count < 0) throw kavoro::Exception(QStringLiteral("Negative range element count %1."), count);
        kavoro::checkCount(archive, static_cast<quint64>(count), 4);
        for (qint32 i = 0; i < count; ++i) {
            kavoro::checkRestore(archive);
            qint32 kind = 0;
            stream >> kind;
            kavoro::checkRestore(archive);
            const RangeElementRegistry* registry = RangeElementRegistry::instance();
            didodave::RangeElement* e = registry ? registry->createByType(static_cast<unsigned>(kind)) : nullptr;
            if (!e) {
                // No length is written with an element, so the data of an unknown type cannot be
                // skipped and nothing after it can be read.
                stream.setStatus(QDataStream::ReadCorruptData);
                throw kavoro::Exception(QStringLiteral("Attempt to restore an unknown RangeElement type (%1)"),
                                        static_cast<unsigned>(kind));
            }
            try {
                e->archive(archive);
            } catch (...) {
                delete e;
                throw;
            }
            // Outside the try block, because addElement deletes a refused element itself and the
            // catch would delete it again.
            addElement(e);
        }
        if (hadElements || !elements_.isEmpty()) emit listChanged(getNumberOfElements());
    } else if (archive.isRemap()) {
        // The list itself stays the same in this pass, so no listChanged is sent.
        for (didodave::RangeElement* e : elements_) e->archive(archive);
    }
}

} // namespace kavoro3d
