/*
 * Selects objects through a sorted set of group names and one slot number, both kept in a private
 * data block. Names enter by parse, addGroupName, copy or archive and are turned into group
 * pointers by validate, which isIn calls before it tests an object. Changes to the names, and
 * groups added to or removed from the program's list, mark the resolved pointers as out of date.
 * Slots are counted from zero inside and from one in phrases and printed text.
 */
#include "rangeelementgroup.h"

#include "parse/resource.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/igroup.h"
#include "pelmar005_64/igrouplist.h"
#include "pelmar005_64/iprogram.h"
#include "pelmar005_64/thing.h"

#include <set>

namespace didodave {

namespace {
// Stands for no particular slot. It lies outside the range 0 to 127, so it can't collide with a
// real slot.
constexpr unsigned anySlot = 0xFFFFFFFFu;
// Zero-based, so it is the slot a phrase calls 128.
constexpr unsigned lastSlot = 127;
} // namespace

// The names are kept sorted, so that every listing, phrase and record of an element gives them
// in one order whatever the order they came in.
struct RangeElementGroup::Data {
    // Not owned: the pointers belong to groups found through the program's group list.
    std::set<const kavoro::IGroup*> resolved;
    bool valid = false;
    std::set<QString> names;
    unsigned slot = anySlot;
};

RangeElementGroup::RangeElementGroup(const kavoro::IProgram* program, QObject* parent)
    : RangeElement(program, parent), d_(std::make_unique<Data>()) {
    kavoro::IGroupList* list = groupList();
    // Without a program or a group list there is nothing to connect to; the element can still hold
    // names and a slot.
    if (!list) return;
    const kavoro::IContainer* container = static_cast<const kavoro::IGroupList*>(list)->getIContainer();
    using S = kavoro::IContainer::ChangeSignal;
    using Changed = kavoro::AutoSlot2<RangeElementGroup, &RangeElementGroup::onGroupChanged, S>;
    kavoro::connectNamed(*container->getAddedSignal(), static_cast<kavoro::ISlot2<const kavoro::IThing*, const kavoro::IContainer*>*>(new Changed(this)));
    kavoro::connectNamed(*container->getRemovedSignal(), static_cast<kavoro::ISlot2<const kavoro::IThing*, const kavoro::IContainer*>*>(new Changed(this)));
}

RangeElementGroup::~RangeElementGroup() = default;

kavoro::IGroupList* RangeElementGroup::groupList() const {
    // Looked up at each call, so the element never keeps a pointer to the list itself.
    const kavoro::IProgram* program = getIProgram();
    return program ? program->find<kavoro::IGroupList>() : nullptr;
}

const void* RangeElementGroup::convertToType(const unsigned& id) const {
    if (id == type_) return this;
    if (id == kavoro3d::IRangeElementGroup::type_) return static_cast<const kavoro3d::IRangeElementGroup*>(this);
    return RangeElement::convertToType(id);
}

// The narrower return type lets parse call addGroupName and setSlot on the new element without a
// cast.
RangeElementGroup* RangeElementGroup::clone() const { return new RangeElementGroup(getIProgram(), nullptr); }

void RangeElementGroup::copy(const kavoro3d::IRangeElement* other) {
    RangeElement::copy(other);
    // Unchecked cast: other must be a RangeElementGroup, since its data block is read directly.
    const auto* from = static_cast<const RangeElementGroup*>(other);
    d_->names = from->d_->names;
    // The resolved pointers are not taken over; they have to be found again from the copied names.
    d_->valid = false;
    d_->slot = from->d_->slot;
}

QStringList RangeElementGroup::getGroupNames() const {
    QStringList names;
    for (const QString& n : d_->names) names << n;
    return names;
}

unsigned RangeElementGroup::getSlot() const { return d_->slot; }

void RangeElementGroup::addGroupName(const QString& name) {
    // A name already present ends the call here, without a signal.
    if (!d_->names.insert(name).second) return;
    // Marked before the signals go out, so that a listener that tests an object at once gets the
    // new name resolved too.
    d_->valid = false;
    emit groupNameAdded(name);
    emit changed();
}

void RangeElementGroup::removeGroupName(const QString& name) {
    if (d_->names.empty()) return;
    if (!d_->names.erase(name)) return;
    d_->valid = false;
    emit groupNameRemoved(name);
    emit changed();
}

void RangeElementGroup::setSlot(unsigned slot) {
    // Clamping comes before the comparison, so the stored value is what counts: setSlot(200) on an
    // element already at 127 changes nothing and emits nothing.
    if (slot != anySlot && slot > lastSlot) slot = lastSlot;
    if (slot == getSlot()) return;
    d_->slot = slot;
    emit slotChanged(getSlot());
    emit changed();
}

void RangeElementGroup::clear() {
    while (!d_->names.empty()) removeGroupName(*d_->names.begin());
}

void RangeElementGroup::onGroupChanged(const kavoro::IThing*, const kavoro::IContainer*) { d_->valid = false; }

void RangeElementGroup::validate() const {
    if (d_->valid) return;
    d_->resolved.clear();
    const kavoro::IGroupList* list = groupList();
    if (!list) return;
    // The match is case-sensitive. A name with no group in the list adds nothing to the result,
    // but stays in the set of names.
    for (const QString& name : d_->names)
        if (const kavoro::IGroup* g = list->findGroupWithName(name, Qt::CaseSensitive)) d_->resolved.insert(g);
}

bool RangeElementGroup::isIn(const kavoro3d::DVect3&, const kavoro::IThing* object) const {
    // A bare point has no group membership to test, so it passes.
    if (!object) return true;
    validate();
    // One matching group is enough. With no resolved group the loop doesn't run and the object
    // fails.
    for (const kavoro::IGroup* g : d_->resolved)
        if (object->isInGroup(g, d_->slot)) return true;
    return false;
}

RangeElement* RangeElementGroup::parse(const kavoro::IParse& parse, kavoro::IParse::IMark* mark) const {
    // Checked before the keyword is read, so the mark is not touched when there is no group list.
    if (!groupList()) return nullptr;
    if (parse.isKeyword(QStringLiteral("group"), nullptr, mark) != kavoro::IParse::Ok) return nullptr;
    const QString first = parse.toString(mark, nullptr);
    // Owned here until the phrase is complete, so an exception from a later read doesn't leak the
    // element.
    std::unique_ptr<RangeElementGroup> element(clone());
    element->addGroupName(first);
    unsigned which = 0;
    // The two words may come in any order and repeatedly: names add up, while the last slot wins.
    // For example, group "a" or "b" slot 3 gives the names a and b and slot 2.
    while (parse.isKeyword(QStringLiteral("slot,or"), &which, mark) == kavoro::IParse::Ok) {
        if (which == 1) {
            if (parse.isKeyword(QStringLiteral("any"), nullptr, mark) == kavoro::IParse::Ok) {
                element->setSlot(anySlot);
            } else {
                const unsigned n = parse.toUInt(mark, 0, 128);
                // Phrase numbers start at one: 1 becomes 0 and 128 becomes 127. Zero means any
                // slot and must be caught first, as n - 1 would wrap.
                element->setSlot(n == 0 ? anySlot : n - 1);
            }
        } else {
            element->addGroupName(parse.toString(mark, nullptr));
        }
    }
    return element.release();
}

namespace {
QString slotWord(unsigned slot) {
    // The reverse of the conversion in parse: 2 gives "3". The any value is tested first because
    // adding one to it would wrap to 0.
    return slot == anySlot ? QStringLiteral("any") : QString::number(slot + 1);
}
} // namespace

void RangeElementGroup::print(QTextStream& s) const {
    RangeElement::print(s);
    bool first = true;
    for (const QString& name : d_->names) {
        if (!first) s << " or ";
        s << name;
        first = false;
    }
    s << " in slot " << slotWord(d_->slot);
}

QStringList RangeElementGroup::getCommandSwitches() const {
    QStringList words;
    bool first = true;
    for (const QString& name : d_->names) {
        // The first name opens the phrase and the others continue it: a and b in slot 2 give group
        // "a", or "b", slot 3.
        words << kavoro::build(first ? QStringLiteral("group \"%1\"") : QStringLiteral("or \"%1\""), name);
        first = false;
    }
    words << kavoro::build(QStringLiteral("slot %1"), slotWord(d_->slot));
    return words;
}

QStringList RangeElementGroup::getHelp() const {
    return kavoro3d::resource::getResourceContents(QStringLiteral("module"), QStringLiteral("cmd_relem_group.txt"));
}

void RangeElementGroup::archive(kavoro::IArchive& archive) {
    RangeElement::archive(archive);
    // Blocks of versions below 3 are refused instead of being converted.
    if (archive.version(version_, "RangeElementGroup") < version_)
        throw kavoro::Exception(QStringLiteral("Incompatible save file version."));
    int count = static_cast<int>(d_->names.size());
    archive & count;
    if (archive.isSave()) {
        // A copy is needed because the elements of a std::set are const.
        for (QString name : d_->names) archive & name;
    } else {
        if (count < 0) throw kavoro::Exception(QStringLiteral("Negative group name count %1."), count);
        // Each name takes at least its length word.
        if (archive.isRestore()) kavoro::checkCount(archive, static_cast<quint64>(count), 4);
        // Collected apart and swapped in at the end, so an exception halfway leaves the old names
        // in place.
        std::set<QString> names;
        for (int i = 0; i < count; ++i) {
            // An archive that is neither saving nor restoring is handed the present names in
            // order, and whatever it leaves in them becomes the new set.
            QString name = archive.isRestore() ? QString() : *std::next(d_->names.begin(), i);
            archive & name;
            names.insert(name);
        }
        d_->names.swap(names);
    }
    archive & d_->slot;
    if (archive.isRestore()) d_->valid = false;
}

} // namespace didodave
