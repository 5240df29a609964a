/*
 * Manages the groups and the extra parameters attached to a thing. Group changes, by name or by
 * group pointer, go to groups_ and are then reported through groupHasChanged; setExtra instead
 * calls extraWillChange before it touches the extras. Copying takes both collections but not the
 * id, and does not call these hooks.
 */
#include "thingdata.h"

#include "container/thingid.h"
#include "core/settings.h"
#include "range/grouplist.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"

namespace kavoro3d {

// The ThingID base is built with 0, not from other, so the copy does not share its id.
ThingData::ThingData(const ThingData& other) : kavoro::ThingID(0), groups_(other.groups_), extra_(other.extra_) {}

ThingData& ThingData::operator=(const ThingData& other) {
    copyData(&other);
    return *this;
}

void ThingData::copyData(const ThingData* from) {
    // Self-assignment and a null source leave the object as it is.
    if (!from || from == this) return;
    groups_ = from->groups_;
    extra_ = from->extra_;
}

// The result carries the address of the ThingData itself, which is what copyGroups relies on when
// it casts back.
const void* ThingData::convertToType(kavoro::TType type) const {
    if (type == type_ || type == kavoro::IThing::typeId || type == kavoro::Thing::typeId ||
        type == kavoro::ThingID::typeId)
        return this;
    return nullptr;
}

unsigned ThingData::addGroup(const QString& name, unsigned slot) {
    const unsigned answer = groups_.add(name, slot);
    groupHasChanged(answer);
    return answer;
}

unsigned ThingData::addGroup(const kavoro::IGroup* group, unsigned slot) {
    const unsigned answer = groups_.add(group, slot);
    groupHasChanged(answer);
    return answer;
}

unsigned ThingData::removeGroup(const QString& name) {
    const unsigned answer = groups_.remove(name);
    groupHasChanged(answer);
    return answer;
}

unsigned ThingData::removeGroup(const kavoro::IGroup* group) {
    const unsigned answer = groups_.remove(group);
    groupHasChanged(answer);
    return answer;
}

bool ThingData::isInGroup(const QString& name, unsigned slot) const {
    GroupList* list = GroupList::instance();
    if (!list) return false;
    // While no settings exist, names are matched case-sensitively. An unknown name counts as not
    // being in the group.
    const Group* group =
        list->findGroupWithName(name, didodave::Settings::exists() ? didodave::Settings::getCase() : Qt::CaseSensitive);
    return group && isInGroup(static_cast<const kavoro::IGroup*>(group), slot);
}

const kavoro::IGroup* ThingData::getGroup(unsigned slot) const {
    const Group* group = groups_.get(slot);
    return group ? static_cast<const kavoro::IGroup*>(group) : nullptr;
}

void ThingData::copyGroups(const kavoro::IThing* from) {
    if (!from) return;
    // Another ThingData is copied whole, without hooks; any other thing is read through its
    // interface, and each addGroup call then reports a change.
    if (const auto* data = static_cast<const ThingData*>(from->convertToType(type_))) {
        groups_ = data->groups_;
        return;
    }
    groups_.clear();
    const unsigned n = from->getGroupSize();
    for (unsigned i = 0; i < n; ++i) addGroup(from->getGroup(i), i);
}

ISkevParam* ThingData::setExtra(unsigned index) {
    // The limit is tested before the hook and the resize, so a refused index changes nothing.
    if (index >= extraLimit_) throw kavoro::Exception(QStringLiteral("Extra index too large."));
    extraWillChange(index);
    // Asking for index 4 with two extras present grows the list to five; a smaller index never
    // shrinks it.
    if (index >= extra_.size()) extra_.resize(index + 1);
    return extra_.get(index);
}

// Id, groups and extras follow one another in this fixed order, for saving and restoring alike.
void ThingData::archive(kavoro::IArchive& archive) {
    archive.version(0, "ThingData");
    kavoro::archiveThingID(archive, *this);
    groups_.archive(archive);
    extra_.archive(archive);
}

void ThingData::groupHasChanged(unsigned) {}

void ThingData::extraWillChange(unsigned) {}

} // namespace kavoro3d
