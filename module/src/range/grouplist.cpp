#include "grouplist.h"

namespace kavoro {
template class FlexContainer<kavoro3d::Group>;
template class Container<kavoro3d::Group>;
} // namespace kavoro

namespace kavoro3d {

GroupList::GroupList() = default;
GroupList::~GroupList() = default;

const void* GroupList::convertToType(kavoro::TType type) const {
    if (type == type_) return this;
    return Container<Group>::convertToType(type);
}

void GroupList::archive(kavoro::IArchive& archive) {
    archive.version(0, "GroupList");
    Container<Group>::archive(archive);
}

} // namespace kavoro3d
