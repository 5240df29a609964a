#include "rangelist.h"

namespace kavoro {
template class FlexContainer<kavoro3d::Range>;
template class Container<kavoro3d::Range>;
} // namespace kavoro

namespace kavoro3d {

RangeList::RangeList() = default;
RangeList::~RangeList() = default;

const void* RangeList::convertToType(kavoro::TType type) const {
    if (type == type_) return this;
    return Container<Range>::convertToType(type);
}

void RangeList::archive(kavoro::IArchive& archive) {
    archive.version(0, "RangeList");
    Container<Range>::archive(archive);
}

} // namespace kavoro3d
