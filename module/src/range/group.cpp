#include "group.h"

#include "container/thingid.h"

#include "pelmar005_64/iarchive.h"

namespace kavoro3d {

Group::~Group() { leaveRing(); }

bool Group::check(const Group* other, Qt::CaseSensitivity cs) const {
    if (other == this) return true;
    if (cs == Qt::CaseSensitive || !other) return false;
    for (const Group* g = ringNext_; g != this; g = g->ringNext_)
        if (g == other) return true;
    return false;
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
    return nullptr;
}

void Group::archive(kavoro::IArchive& archive) {
    archive.version(0, "Group");
    kavoro::archiveThingID(archive, *this);
    archive & name_;
}

} // namespace kavoro3d
