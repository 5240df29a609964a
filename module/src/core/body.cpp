#include "core/body.h"

#include "pelmar005_64/iarchive.h"

namespace kavoro3d {

Body::~Body() = default;

const void* Body::convertToType(kavoro::TType type) const {
    if (type == typeId || type == kavoro::IThing::typeId || type == kavoro::Thing::typeId ||
        type == kavoro::ThingID::typeId)
        return static_cast<const kavoro::IThing*>(this);
    if (type == IBody::typeId) return static_cast<const IBody*>(this);
    return nullptr;
}

void Body::archive(kavoro::IArchive& archive) {
    archive.version(0, "Body");
    ThingData::archive(archive);
}

void Body::copy(const Body* from) {
    if (from) copyData(from);
}

BodyExtension::~BodyExtension() = default;

void BodyExtension::archive(kavoro::IArchive& archive) { archive.version(0, "BodyExtension"); }

} // namespace kavoro3d
