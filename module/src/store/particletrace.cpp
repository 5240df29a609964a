/*
 * Keeps the running summary of one followed particle. The trace list calls getValue for each
 * record it stores, which samples the particle and widens the step range, box, speed and start
 * position. reset returns these to an empty state, and archive carries them with the storage index
 * and label.
 */
#include "store/particletrace.h"

#include "container/thingid.h"
#include "pelmar005_64/iarchive.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavoro3d {

ParticleTrace::ParticleTrace(quint64 id) : QObject(nullptr), kavoro::ThingID(id) { reset(); }

ParticleTrace::~ParticleTrace() = default;

// The bases lie at different addresses, so each type is answered with its own base's pointer; the
// caller must cast the result back to exactly the type it asked for.
const void* ParticleTrace::convertToType(kavoro::TType type) const {
    if (type == type_) return this;
    if (type == kavoro::IParticleTrace::typeId) return static_cast<const kavoro::IParticleTrace*>(this);
    if (type == kavoro::IThing::typeId || type == kavoro::Thing::typeId || type == kavoro::ThingID::typeId)
        return getIThing();
    return nullptr;
}

const kavoro::IParticleTrace* ParticleTrace::getNext() const {
    const ParticleTrace* next = getLinkNext();
    return next ? static_cast<const kavoro::IParticleTrace*>(next) : nullptr;
}

void ParticleTrace::reset() {
    constexpr double big = std::numeric_limits<double>::max();
    minStep_ = noMinStep;
    maxStep_ = 0;
    // The box starts reversed so that the first sample sets both ends: x = 3 gives min(big, 3) = 3
    // and max(-big, 3) = 3.
    traceExtent_ = kavoro::Cube<double>(big, -big, big, -big, big, -big);
    maxVelocity_ = 0.0;
    startPosition_ = ~quint64(0);
}

std::pair<kavoro::Vector3<double>, kavoro::Vector3<double>> ParticleTrace::getValue(quint32 step, qint64 offset) {
    minStep_ = std::min(minStep_, step);
    maxStep_ = std::max(maxStep_, step);
    const kavoro::Vector3<double> p = getPosition();
    const kavoro::Vector3<double> v = getVelocity();
    for (int axis = 0; axis < 3; ++axis) {
        traceExtent_[2 * axis] = std::min(traceExtent_[2 * axis], p[axis]);
        traceExtent_[2 * axis + 1] = std::max(traceExtent_[2 * axis + 1], p[axis]);
    }
    // Later records lie at larger offsets, so the earliest one stays; after a purge offsets
    // restart at 0 and lower it.
    startPosition_ = std::min(startPosition_, quint64(offset));
    maxVelocity_ = std::max(maxVelocity_, std::sqrt(v.x() * v.x() + v.y() * v.y() + v.z() * v.z()));
    return {p, v};
}

void ParticleTrace::archive(kavoro::IArchive& archive) {
    archive.version(1, "ParticleTrace");
    kavoro::archiveThingID(archive, *this);
    archive & storageIndex_ & minStep_ & maxStep_;
    // The x minimum goes twice, and is read twice into the same place.
    archive & traceExtent_.x1() & traceExtent_.x1() & traceExtent_.x2() & traceExtent_.y1() & traceExtent_.y2() &
        traceExtent_.z1() & traceExtent_.z2();
    archive & maxVelocity_ & startPosition_ & label_;
}

} // namespace kavoro3d
