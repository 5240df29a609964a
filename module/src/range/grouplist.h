#pragma once
// The list of groups: a container of groups with its own type id and record marker.  Its
// lookups by name and the creation of groups by name come with the groups themselves.

#include "container/flexcontainer.h"
#include "range/group.h"

namespace kavoro {
extern template class FlexContainer<kavoro3d::Group>;
extern template class Container<kavoro3d::Group>;
} // namespace kavoro

namespace kavoro3d {

class GroupList : public kavoro::Container<Group> {
public:
    static constexpr kavoro::TType type_ = 1322083077;

    GroupList();
    ~GroupList() override;

    kavoro::TType getType() const override { return type_; }
    using kavoro::Container<Group>::convertToType;
    const void* convertToType(kavoro::TType type) const override;
    // The record "GroupList" around the container's own.
    void archive(kavoro::IArchive& archive) override;
};

} // namespace kavoro3d
