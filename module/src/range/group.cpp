#include "group.h"

#include "container/thingid.h"

#include "pelmar005_64/iarchive.h"

namespace kavoro3d {

Group::~Group() = default;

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
