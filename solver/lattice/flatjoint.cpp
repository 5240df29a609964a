#include "lattice/flatjoint.h"

#include "lattice/imperialunits.h"
#include "lattice/intactspringarrays.h"
#include "pelmar005_64/blockmemory.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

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

// The block of a ring on the heap: its groups, the arms 2 of a ring in pairs, then a flag a
// contact, all zero (fresh contacts, and zeros in the lanes past the last).
constexpr std::align_val_t kHeapAlignment{64};

// The same bits: a disc must give -0 where its arm was -0.
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// x and the doubles up to reach steps to either side of it, x first and then outwards (and the
// other zero for a zero), each given to f until it returns true.  True when one did.
template <class F>
bool nearDoubles(double x, int reach, F&& f) {
    if (f(x)) return true;
    // Both zeros: a sum or difference of zeros is +0 but for -0 - +0 and -0 + -0.
    if (x == 0.0 && f(-x)) return true;
    double down = x;
    double up = x;
    for (int step = 0; step < reach; ++step) {
        down = std::nextafter(down, -HUGE_VAL);
        up = std::nextafter(up, HUGE_VAL);
        if (f(down) || f(up)) return true;
    }
    return false;
}

// A range of reals, ends included.
struct Range {
    long double lo;
    long double hi;
};

// The reals that round to a, as near as long doubles tell: half the spacing to either neighbour.
Range roundsTo(double a) {
    const long double below = a - static_cast<long double>(std::nextafter(a, -HUGE_VAL));
    const long double above = static_cast<long double>(std::nextafter(a, HUGE_VAL)) - a;
    return {a - below / 2, a + above / 2};
}

// One component of the arms of count contacts, a1[k] and a2[k], as a disc: a half span h and
// offsets o[k] such that o[k] - h and o[k] + h round to a1[k] and a2[k].  A disc's own values
// are such a pair, and any other pair gives the same arms.  The offsets lie within a step or
// two of the doubles the arms' half sums round to.  The half span is tried first about the
// first contact's half difference; failing that, each contact allows the half spans of a range
// for each of its offsets near the half sum (o - h must round to a1 and o + h to a2), a half
// span of the disc lies in a range of every contact, and the ranges' common parts are searched
// about their middles.  The ranges of a contact are few and the common parts merged, so the
// cost grows with the count alone.  False when no pair found gives the arms.
bool discComponent(const double* a1, const double* a2, std::size_t count, double& h, double* o) {
    constexpr int kReach = 2;
    h = 0.0;
    if (count == 0) return true;
    const auto offsetsFor = [a1, a2, count, o](double half) {
        for (std::size_t k = 0; k < count; ++k) {
            const auto fits = [&](double offset) {
                if (!sameBits(offset - half, a1[k]) || !sameBits(offset + half, a2[k])) return false;
                o[k] = offset;
                return true;
            };
            if (!nearDoubles((a1[k] + a2[k]) * 0.5, kReach, fits)) return false;
        }
        return true;
    };
    const auto fits = [&h, &offsetsFor](double half) {
        if (!offsetsFor(half)) return false;
        h = half;
        return true;
    };
    if (nearDoubles((a2[0] - a1[0]) * 0.5, 1, fits)) return true;

    std::vector<Range> common{{-HUGE_VALL, HUGE_VALL}};
    std::vector<Range> allowed;
    std::vector<Range> next;
    for (std::size_t k = 0; k < count && !common.empty(); ++k) {
        const Range r1 = roundsTo(a1[k]);
        const Range r2 = roundsTo(a2[k]);
        allowed.clear();
        nearDoubles((a1[k] + a2[k]) * 0.5, kReach, [&](double offset) {
            const Range r{std::max(offset - r1.hi, r2.lo - offset), std::min(offset - r1.lo, r2.hi - offset)};
            if (r.lo <= r.hi) allowed.push_back(r);
            return false;
        });
        next.clear();
        for (const Range& c : common)
            for (const Range& r : allowed)
                if (const Range both{std::max(c.lo, r.lo), std::min(c.hi, r.hi)}; both.lo <= both.hi)
                    next.push_back(both);
        std::sort(next.begin(), next.end(), [](const Range& x, const Range& y) { return x.lo < y.lo; });
        common.clear();
        for (const Range& r : next) {
            if (!common.empty() && r.lo <= common.back().hi)
                common.back().hi = std::max(common.back().hi, r.hi);
            else
                common.push_back(r);
        }
    }
    for (const Range& c : common)
        if (nearDoubles(static_cast<double>((c.lo + c.hi) / 2), kReach, fits)) return true;
    return false;
}

} // namespace

std::size_t FJcontactRing::heapBytes(std::size_t count, bool inPairs) {
    const std::size_t groups = (count + FJcontactGroup::kContacts - 1) / FJcontactGroup::kContacts;
    return groups * (sizeof(FJcontactGroup) + (inPairs ? sizeof(FJarmGroup) : 0)) + count;
}

void FJcontactRing::releaseHeap() {
    if (onHeap()) ::operator delete(storage_.heap, heapBytes(size_, inPairs_), kHeapAlignment);
    size_ = 0;
    inPairs_ = false;
}

void FJcontactRing::assign(std::size_t count) {
    static_assert(offsetof(FJcontactRing, storage_) == 0, "the inline group starts the ring");
    const bool fromHeap = onHeap();
    releaseHeap();
    halfSpan_ = kavoro::DVect();
    if (count > kInlineContacts) {
        // Groups and flags are trivial: the block's zeros are fresh contacts.
        void* block = ::operator new(heapBytes(count, false), kHeapAlignment);
        std::memset(block, 0, heapBytes(count, false));
        storage_.heap = static_cast<FJcontactGroup*>(block);
    } else {
        // The inline group becomes the union's member in use again, or is cleared.
        if (fromHeap) ::new (&storage_.inlineGroup) FJcontactGroup();
        storage_.inlineGroup = FJcontactGroup();
        for (bool& flag : inlineBroken_) flag = false;
    }
    size_ = static_cast<std::uint32_t>(count);
}

void FJcontactRing::reform(bool inPairs, const kavoro::DVect* arm1, const kavoro::DVect* arm2,
                           const kavoro::DVect& halfSpan) {
    const std::size_t count = size_;
    std::vector<double> gaps(count);
    std::vector<kavoro::DVect> forces(count);
    std::vector<char> flags(count);
    for (std::size_t i = 0; i < count; ++i) {
        gaps[i] = gap(i);
        forces[i] = force(i);
        flags[i] = broken(i) ? 1 : 0;
    }
    assign(0);
    if (inPairs || count > kInlineContacts) {
        void* block = ::operator new(heapBytes(count, inPairs), kHeapAlignment);
        std::memset(block, 0, heapBytes(count, inPairs));
        storage_.heap = static_cast<FJcontactGroup*>(block);
    }
    size_ = static_cast<std::uint32_t>(count);
    inPairs_ = inPairs;
    halfSpan_ = inPairs ? kavoro::DVect() : halfSpan;
    for (std::size_t i = 0; i < count; ++i) {
        setGap(i, gaps[i]);
        setForce(i, forces[i]);
        setBroken(i, flags[i] != 0);
        setArmArrays(i, arm1[i]);
        if (inPairs) setSecondArm(i, arm2[i]);
    }
}

void FJcontactRing::setArm1(std::size_t i, const kavoro::DVect& arm) {
    if (!inPairs_) {
        std::vector<kavoro::DVect> arms1(size_), arms2(size_);
        for (std::size_t k = 0; k < size_; ++k) {
            arms1[k] = arm1(k);
            arms2[k] = arm2(k);
        }
        reform(true, arms1.data(), arms2.data(), kavoro::DVect());
    }
    setArmArrays(i, arm);
}

void FJcontactRing::setArm2(std::size_t i, const kavoro::DVect& arm) {
    if (!inPairs_) setArm1(i, arm1(i));
    setSecondArm(i, arm);
}

void FJcontactRing::setDisc(const kavoro::DVect& halfSpan) {
    if (inPairs_) {
        const std::vector<kavoro::DVect> zeros(size_);
        reform(false, zeros.data(), nullptr, halfSpan);
        return;
    }
    halfSpan_ = halfSpan;
    for (std::size_t i = 0; i < size_; ++i) setOffset(i, kavoro::DVect());
}

bool FJcontactRing::settleArms() {
    if (!inPairs_) return true;
    const std::size_t count = size_;
    // The arms component by component, and the disc's values for them.
    std::vector<double> a1(3 * count), a2(3 * count), offsets(3 * count);
    for (std::size_t k = 0; k < count; ++k) {
        const kavoro::DVect first = arm1(k);
        const kavoro::DVect second = arm2(k);
        for (int c = 0; c < 3; ++c) {
            a1[static_cast<std::size_t>(c) * count + k] = first[static_cast<std::size_t>(c)];
            a2[static_cast<std::size_t>(c) * count + k] = second[static_cast<std::size_t>(c)];
        }
    }
    double half[3] = {};
    for (std::size_t c = 0; c < 3; ++c)
        if (!discComponent(&a1[c * count], &a2[c * count], count, half[c], &offsets[c * count])) return false;
    std::vector<kavoro::DVect> arms(count);
    for (std::size_t k = 0; k < count; ++k)
        arms[k] = kavoro::DVect(offsets[k], offsets[count + k], offsets[2 * count + k]);
    reform(false, arms.data(), nullptr, kavoro::DVect(half[0], half[1], half[2]));
    return true;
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
// fill the half line after the table pointer, the ring's half span, flags and size follow its
// group, and the span's geometry ends the last line.
static_assert(sizeof(FJcontactGroup) == 224 && sizeof(FJcontactRing) == 256 && sizeof(FlatJoint) == 5 * 64,
              "a flat joint of four contacts spans five lines");

// The lines that the forces of a ring of four inline contacts fall on, as FlatJoint's member
// order lays them out (the ring's inline group starts it; see assign): two of the five.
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
// The span's geometry, which a visit from the flat-joint arrays reads with the ring, ends the
// ring's last line.
static_assert(offsetof(FlatJoint, spanGeometry) == 4 * 64 + 32, "the span's geometry ends the last line");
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
