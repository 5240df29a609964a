#include "group.h"

#include "container/thingid.h"

#include "pelmar005_64/iarchive.h"

namespace kavoro3d {

Group::~Group() { leaveRing(); }

bool Group::check(const kavoro::IGroup* other, Qt::CaseSensitivity cs) const {
    if (other == static_cast<const kavoro::IGroup*>(this)) return true;
    if (cs == Qt::CaseSensitive || !other) return false;
    for (const Group* g = ringNext_; g != this; g = g->ringNext_)
        if (static_cast<const kavoro::IGroup*>(g) == other) return true;
    return false;
}

const Group* Group::fromIGroup(const kavoro::IGroup* group) {
    if (!group) return nullptr;
    const kavoro::IThing* thing = group->getIThing();
    return thing ? static_cast<const Group*>(thing->convertToType(type_)) : nullptr;
}

void Group::joinRing(Group* member) {
    ringPrev_ = member->ringPrev_;
    ringNext_ = member;
    member->ringPrev_->ringNext_ = this;
    member->ringPrev_ = this;
}

void Group::leaveRing() {
    ringPrev_->ringNext_ = ringNext_;
    ringNext_->ringPrev_ = ringPrev_;
    ringNext_ = ringPrev_ = this;
}

const void* Group::convertToType(kavoro::TType type) const {
    if (type == type_ || type == kavoro::IThing::typeId || type == kavoro::Thing::typeId ||
        type == kavoro::ThingID::typeId)
        return this;
    if (type == groupInterfaceType_) return static_cast<const kavoro::IGroup*>(this);
    return nullptr;
}

void Group::archive(kavoro::IArchive& archive) {
    archive.version(0, "Group");
    kavoro::archiveThingID(archive, *this);
    kavoro::archiveThingPointer(archive, this);
    archive & name_;
}

} // namespace kavoro3d
