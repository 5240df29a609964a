#include "lattice/flatjoint.h"

#include "lattice/imperialunits.h"
#include "lattice/intactspringarrays.h"
#include "pelmar005_64/blockmemory.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace voduzavavedur {

kavoro::DVect IFJcontact::getForce(bool imperial) const {
    return imperial::scaled(force_, imperial, imperial::kPoundsForcePerNewton);
}

FJcontact FJcontactRing::contact(std::size_t i) const {
    FJcontact c;
    c.gap = gap(i);
    c.force = force(i);
    c.arm1 = arm1(i);
    c.arm2 = arm2(i);
    c.broken = broken(i);
    return c;
}

void FJcontactRing::setContact(std::size_t i, const FJcontact& contact) {
    setGap(i, contact.gap);
    setForce(i, contact.force);
    setArm1(i, contact.arm1);
    setArm2(i, contact.arm2);
    setBroken(i, contact.broken);
}

namespace {

// The block of a ring of count (> FJcontactRing::kInlineContacts) contacts: its groups, then a
// flag a contact, all zero (fresh contacts, and zeros in the lanes past the last).
constexpr std::align_val_t kHeapAlignment{64};

std::size_t heapBytes(std::size_t count) {
    const std::size_t groups = (count + FJcontactGroup::kContacts - 1) / FJcontactGroup::kContacts;
    return groups * sizeof(FJcontactGroup) + count;
}

} // namespace

void FJcontactRing::releaseHeap() {
    if (size_ > kInlineContacts) ::operator delete(storage_.heap, heapBytes(size_), kHeapAlignment);
    size_ = 0;
}

void FJcontactRing::assign(std::size_t count) {
    static_assert(offsetof(FJcontactRing, storage_) == 0, "the inline group starts the ring");
    const bool fromHeap = size_ > kInlineContacts;
    releaseHeap();
    if (count > kInlineContacts) {
        // Groups and flags are trivial: the block's zeros are fresh contacts.
        void* block = ::operator new(heapBytes(count), kHeapAlignment);
        std::memset(block, 0, heapBytes(count));
        storage_.heap = static_cast<FJcontactGroup*>(block);
    } else {
        // The inline group becomes the union's member in use again, or is cleared.
        if (fromHeap) ::new (&storage_.inlineGroup) FJcontactGroup();
        storage_.inlineGroup = FJcontactGroup();
        for (bool& flag : inlineBroken_) flag = false;
    }
    size_ = static_cast<std::uint32_t>(count);
}

void FJcontact::packData(QDataStream& out) const {
    for (const kavoro::DVect* v : {&arm1, &arm2, &force}) out << v->x() << v->y() << v->z();
    out << gap << broken;
}

void FJcontact::readData(QDataStream& in) {
    for (kavoro::DVect* v : {&arm1, &arm2, &force}) in >> v->x() >> v->y() >> v->z();
    in >> gap >> broken;
}

// The line count that FlatJoint's member order is laid out for: the scalars before the ring
// fill the half line after the table pointer, and the ring's flags and size follow its group.
static_assert(sizeof(FJcontactGroup) == 320 && sizeof(FlatJoint) == 6 * 64, "a flat joint of four contacts spans six lines");

// The lines that the forces of a ring of four inline contacts fall on, as FlatJoint's member
// order lays them out (the ring's inline group starts it; see assign): two of the six.
// FlatJoint is not of standard layout, but it has no virtual base, so its offsets are fixed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
namespace {
constexpr unsigned forceLines() {
    const std::size_t first = offsetof(FlatJoint, contacts) + offsetof(FJcontactGroup, forceX);
    const std::size_t last = offsetof(FlatJoint, contacts) + offsetof(FJcontactGroup, forceZ) + sizeof(double) * 4 - 1;
    return static_cast<unsigned>(last / 64 - first / 64 + 1);
}
static_assert(offsetof(FlatJoint, contacts) == 32, "the ring's group starts half a line into its flat joint");
// What a ring of bonded contacts in lanes reads starts on the line after the first.
static_assert(offsetof(FlatJoint, contacts) + offsetof(FJcontactGroup, gap) + sizeof(double) * 4 ==
                      FlatJoint::kLaneUnreadBytes &&
                  offsetof(FJcontactGroup, gap) == 0 && offsetof(FlatJoint, brokenCount) < FlatJoint::kLaneUnreadBytes &&
                  offsetof(FlatJoint, radius) < FlatJoint::kLaneUnreadBytes &&
                  offsetof(FlatJoint, friction) < FlatJoint::kLaneUnreadBytes,
              "the first line of a flat joint holds what a ring in lanes does not read");
} // namespace
#pragma GCC diagnostic pop
static_assert(forceLines() == 2, "the forces of a ring of four fall on two lines");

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

IFJcontact FlatJoint::getContact(int i) const {
    const auto k = static_cast<std::size_t>(i);
    return IFJcontact(contacts.force(k), contacts.broken(k));
}

void FlatJoint::packData(QDataStream& out) const {
    out << radius << friction << static_cast<qint32>(contacts.size());
    for (std::size_t i = 0; i < contacts.size(); ++i) contacts.contact(i).packData(out);
}

int FlatJoint::readHeader(QDataStream& in) {
    qint32 count = 0;
    in >> radius >> friction >> count;
    return count;
}

void FlatJoint::resizeContacts(int count) {
    contacts.assign(static_cast<std::size_t>(count < 0 ? 0 : count));
    brokenCount = 0;
}

void FlatJoint::recountBroken() {
    brokenCount = 0;
    const bool* broken = contacts.brokenFlags();
    for (std::size_t i = 0; i < contacts.size(); ++i) brokenCount += broken[i] ? 1 : 0;
}

} // namespace voduzavavedur
