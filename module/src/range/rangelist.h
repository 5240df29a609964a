#pragma once
// The list of ranges: a container of ranges with its own type id and record marker.  Its
// lookups and the creation of ranges from phrases come with the ranges themselves.

#include "container/flexcontainer.h"
#include "range/range.h"

namespace kavoro {
extern template class FlexContainer<kavoro3d::Range>;
extern template class Container<kavoro3d::Range>;
} // namespace kavoro

namespace kavoro3d {

class RangeList : public kavoro::Container<Range> {
public:
    static constexpr kavoro::TType type_ = 1283546006;

    RangeList();
    ~RangeList() override;

    kavoro::TType getType() const override { return type_; }
    using kavoro::Container<Range>::convertToType;
    const void* convertToType(kavoro::TType type) const override;
    QString getName() const override { return QStringLiteral("RangeList"); }
    // The record "RangeList" around the container's own.
    void archive(kavoro::IArchive& archive) override;
};

} // namespace kavoro3d
