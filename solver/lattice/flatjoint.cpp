#include "lattice/flatjoint.h"

#include "lattice/imperialunits.h"
#include "lattice/intactspringarrays.h"
#include "pelmar005_64/blockmemory.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>

namespace voduzavavedur {

// Every IFJcontact is the base of an FJcontact (only FJcontact makes one).
int IFJcontact::getState() const { return static_cast<const FJcontact&>(*this).broken ? 1 : 0; }

kavoro::DVect IFJcontact::getForce(bool imperial) const {
    return imperial::scaled(static_cast<const FJcontact&>(*this).force, imperial, imperial::kPoundsForcePerNewton);
}

void FJcontactRing::releaseHeap() {
    if (size_ > kInlineContacts) delete[] storage_.heap;
    size_ = 0;
}

void FJcontactRing::assign(std::size_t count, const FJcontact& value) {
    static_assert(offsetof(FJcontactRing, storage_) == 0, "the inline contacts start the ring");
    const bool fromHeap = size_ > kInlineContacts;
    releaseHeap();
    if (count > kInlineContacts) {
        storage_.heap = new FJcontact[count];
    } else if (fromHeap) {
        // The inline contacts become the union's member in use again.
        for (std::size_t i = 0; i < kInlineContacts; ++i) ::new (&storage_.inlineContacts[i]) FJcontact();
    }
    size_ = static_cast<std::uint32_t>(count);
    for (FJcontact& contact : *this) contact = value;
}

void FJcontact::packData(QDataStream& out) const {
    for (const kavoro::DVect* v : {&arm1, &arm2, &force}) out << v->x() << v->y() << v->z();
    out << gap << broken;
}

void FJcontact::readData(QDataStream& in) {
    for (kavoro::DVect* v : {&arm1, &arm2, &force}) in >> v->x() >> v->y() >> v->z();
    in >> gap >> broken;
}

// The line count that FlatJoint's member order is laid out for: contacts without a table
// pointer, and the broken count in the padding after the ring's size.
static_assert(sizeof(FJcontact) == 88 && sizeof(FlatJoint) == 6 * 64, "a flat joint of four contacts spans six lines");

// The lines that the forces of a ring of four inline contacts fall on, as FJcontact's member
// order lays them out (the ring's inline contacts start it; see assign): four of the six.
// FlatJoint is not of standard layout, but it has no virtual base, so its offsets are fixed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
namespace {
constexpr unsigned forceLines() {
    unsigned lines = 0;
    for (std::size_t k = 0; k < FJcontactRing::kInlineContacts; ++k) {
        const std::size_t first = offsetof(FlatJoint, contacts) + k * sizeof(FJcontact) + offsetof(FJcontact, force);
        lines |= 1u << (first / 64);
        lines |= 1u << ((first + sizeof(kavoro::DVect) - 1) / 64);
    }
    return static_cast<unsigned>(std::popcount(lines));
}
} // namespace
#pragma GCC diagnostic pop
static_assert(forceLines() == 4, "the forces of a ring of four fall on four lines");

namespace {

// Each flat joint on a line of its own (the offset 0 of a slot of whole lines), in large pages
// like the springs.
kavoro::BlockMemory flatJointMemory(256000, "flatJointMemory", 16, true, 0);

} // namespace

void* FlatJoint::operator new(std::size_t size) {
    void* p = flatJointMemory.alloc(size);
    assert(reinterpret_cast<std::uintptr_t>(p) % alignof(FlatJoint) == 0);
    liveCount_.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void FlatJoint::operator delete(void* p, std::size_t size) noexcept {
    if (p == nullptr) return;
    liveCount_.fetch_sub(1, std::memory_order_relaxed);
    flatJointMemory.free(p, size);
}

std::atomic<bool> FlatJoint::contactLanes_{IntactSpringArrays::avxAvailable()};
std::atomic<bool> FlatJoint::plainVisits_{true};
std::atomic<std::int64_t> FlatJoint::liveCount_{0};

void FlatJoint::setContactLanes(bool on) {
    contactLanes_.store(on && IntactSpringArrays::avxAvailable(), std::memory_order_relaxed);
}

FlatJoint::FlatJoint(int contactCount) { resizeContacts(contactCount); }

void FlatJoint::packData(QDataStream& out) const {
    out << radius << friction << static_cast<qint32>(contacts.size());
    for (const FJcontact& c : contacts) c.packData(out);
}

int FlatJoint::readHeader(QDataStream& in) {
    qint32 count = 0;
    in >> radius >> friction >> count;
    return count;
}

void FlatJoint::resizeContacts(int count) {
    contacts.assign(static_cast<std::size_t>(count < 0 ? 0 : count), FJcontact());
    brokenCount = 0;
}

void FlatJoint::recountBroken() {
    brokenCount = 0;
    for (const FJcontact& c : contacts) brokenCount += c.broken ? 1 : 0;
}

} // namespace voduzavavedur
