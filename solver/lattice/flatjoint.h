#pragma once
// The flat-joint data of a spring: a ring of contacts between the two end nodes, each with its
// own force and bond.  A spring owns its flat joint and deletes it with itself.

#include "lattice/iflatjoint.h"

#include <QDataStream>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace voduzavavedur {

// A contact by value: what a spring record holds of it, and what tests and set-ups build a
// ring from.  The ring itself keeps its contacts component by component (FJcontactRing).
struct FJcontact {
    // Bytes of a contact in a spring record.
    static constexpr int kPackedSize = 81;

    // Appends the contact's record (ten doubles, then the broken flag).
    void packData(QDataStream& out) const;
    // Reads a record written by packData.
    void readData(QDataStream& in);

    double gap = 0.0;     // opening of a broken contact (m); 0 when closed
    kavoro::DVect force;  // N, on end node 2; end node 1 receives its negative
    kavoro::DVect arm1;   // contact point minus end node 1 (m)
    kavoro::DVect arm2;   // contact point minus end node 2 (m)
    bool broken = false;
};

// Four neighbouring contacts of a ring component by component: value k of each array belongs
// to contact k of the group, so that a step loads a component of four contacts into the lanes
// of a register with one instruction and stores four forces the same way.  Lanes past a ring's
// last contact belong to no contact; they hold zeros.  The arm arrays hold what the ring's form
// of its arms gives them (FJcontactRing): a disc's offsets, or the arms 1 of a ring in pairs.
struct alignas(32) FJcontactGroup {
    static constexpr std::size_t kContacts = 4;

    double gap[kContacts];  // m
    double forceX[kContacts];  // N
    double forceY[kContacts];
    double forceZ[kContacts];
    double armX[kContacts];  // m
    double armY[kContacts];
    double armZ[kContacts];
};

// The arms 2 of four contacts of a ring in pairs, component by component as in FJcontactGroup.
struct alignas(32) FJarmGroup {
    double x[FJcontactGroup::kContacts];  // m
    double y[FJcontactGroup::kContacts];
    double z[FJcontactGroup::kContacts];
};

// The contacts of a flat joint, in order, in groups of four (FJcontactGroup), with a broken flag
// a contact, side by side.
//
// The arms are kept in one of two forms.  As a disc, the form of every ring the assignment
// makes: the contact points lie on a disc about the middle of the span, and the ring keeps each
// contact's offset from the middle and the half span between the ends, so that arm 1 is
// offset - half span and arm 2 is offset + half span, formed so by every read, in the
// operations that made them.  Or in pairs, both arms of each contact as they were set, for arms
// that no disc gives bit for bit (set one by one, or read from records); settleArms turns a ring
// in pairs back into a disc where one gives the same bits.
//
// A disc of up to kInlineContacts lives inside the object, so that a step reaches it without
// loading its address from a block of its own and finds it on the cache lines of its flat
// joint; a larger disc, or a ring in pairs, lives in a block of its own (its groups, the arms 2
// of a ring in pairs, then its flags), whose address then takes the place of the inline group.
class FJcontactRing {
public:
    static constexpr std::size_t kInlineContacts = FJcontactGroup::kContacts;

    FJcontactRing() : size_(0), inPairs_(false) {}
    FJcontactRing(const FJcontactRing&) = delete;
    FJcontactRing& operator=(const FJcontactRing&) = delete;
    ~FJcontactRing() { releaseHeap(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // True when the ring keeps both arms of each contact (else it is a disc).
    bool armsInPairs() const { return inPairs_; }
    // True when the ring lives in a block of its own (heapBlock).
    bool onHeap() const { return inPairs_ || size_ > kInlineContacts; }
    // Groups of four contacts, (size() + 3) / 4 of them; contact i is lane i % 4 of group i / 4.
    std::size_t groupCount() const { return (size_ + FJcontactGroup::kContacts - 1) / FJcontactGroup::kContacts; }
    FJcontactGroup* groups() { return onHeap() ? storage_.heap : &storage_.inlineGroup; }
    const FJcontactGroup* groups() const { return onHeap() ? storage_.heap : &storage_.inlineGroup; }
    // The arms 2 of a ring in pairs, groupCount() groups (null for a disc).
    const FJarmGroup* secondArms() const {
        return inPairs_ ? reinterpret_cast<const FJarmGroup*>(storage_.heap + groupCount()) : nullptr;
    }
    // The half span of a disc: end 1 minus end 2, halved, as the disc was set (zero in pairs).
    const kavoro::DVect& halfSpan() const { return halfSpan_; }
    // The broken flags, one a contact in contact order.
    bool* brokenFlags() { return onHeap() ? heapFlags() : inlineBroken_; }
    const bool* brokenFlags() const { return onHeap() ? heapFlags() : inlineBroken_; }

    // The values of contact i, 0 <= i < size().
    double gap(std::size_t i) const { return group(i).gap[lane(i)]; }
    kavoro::DVect force(std::size_t i) const {
        return vectorAt(i, &FJcontactGroup::forceX, &FJcontactGroup::forceY, &FJcontactGroup::forceZ);
    }
    kavoro::DVect arm1(std::size_t i) const {
        const kavoro::DVect a = vectorAt(i, &FJcontactGroup::armX, &FJcontactGroup::armY, &FJcontactGroup::armZ);
        return inPairs_ ? a : a - halfSpan_;
    }
    kavoro::DVect arm2(std::size_t i) const {
        if (inPairs_) {
            const FJarmGroup& g = secondArms()[i / FJcontactGroup::kContacts];
            const std::size_t k = lane(i);
            return kavoro::DVect(g.x[k], g.y[k], g.z[k]);
        }
        return vectorAt(i, &FJcontactGroup::armX, &FJcontactGroup::armY, &FJcontactGroup::armZ) + halfSpan_;
    }
    bool broken(std::size_t i) const { return brokenFlags()[i]; }
    // True when any contact's bond is broken.
    bool anyBroken() const;
    FJcontact contact(std::size_t i) const;

    void setGap(std::size_t i, double gap) { group(i).gap[lane(i)] = gap; }
    void setForce(std::size_t i, const kavoro::DVect& force) {
        setVectorAt(i, &FJcontactGroup::forceX, &FJcontactGroup::forceY, &FJcontactGroup::forceZ, force);
    }
    // One arm of contact i; a disc turns into pairs first, keeping every arm.
    void setArm1(std::size_t i, const kavoro::DVect& arm);
    void setArm2(std::size_t i, const kavoro::DVect& arm);
    void setBroken(std::size_t i, bool broken) { brokenFlags()[i] = broken; }
    void setContact(std::size_t i, const FJcontact& contact);

    // Makes the ring a disc of the given half span with every offset zero, keeping gaps, forces
    // and flags; setOffset then places each contact.
    void setDisc(const kavoro::DVect& halfSpan);
    // The offset of contact i of a disc from the middle of its span.
    void setOffset(std::size_t i, const kavoro::DVect& offset) { setArmArrays(i, offset); }
    // Turns a ring in pairs into a disc when one gives every arm bit for bit; true when the ring
    // is a disc after it.
    bool settleArms();

    // Copies of the contacts in order, for readers that go through the ring (a range of
    // FJcontact by value; a write goes through the setters).
    class Copies {
    public:
        Copies(const FJcontactRing& ring, std::size_t i) : ring_(&ring), i_(i) {}
        FJcontact operator*() const { return ring_->contact(i_); }
        Copies& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Copies& other) const { return i_ == other.i_; }

    private:
        const FJcontactRing* ring_;
        std::size_t i_;
    };
    Copies begin() const { return Copies(*this, 0); }
    Copies end() const { return Copies(*this, size_); }

    // Replaces the contacts by count fresh ones (bonded, every value 0, a disc of zero span).
    void assign(std::size_t count);

    // The block of a ring on the heap (onHeap) and its length in bytes (for fetches).
    const char* heapBlock() const { return reinterpret_cast<const char*>(storage_.heap); }
    std::size_t heapBlockBytes() const { return heapBytes(size_, inPairs_); }

private:
    static std::size_t lane(std::size_t i) { return i % FJcontactGroup::kContacts; }
    // The bytes of the heap block of a ring of count contacts, in pairs or as a disc.
    static std::size_t heapBytes(std::size_t count, bool inPairs);
    // One component's array of a group (x, y or z of a force or an arm).
    using Component = double (FJcontactGroup::*)[FJcontactGroup::kContacts];
    // The vector of contact i whose components lie in x, y and z of its group.  Inline, so
    // that the contact loop of a step reaches the values without a call.
    kavoro::DVect vectorAt(std::size_t i, Component x, Component y, Component z) const {
        const FJcontactGroup& g = group(i);
        const std::size_t k = lane(i);
        return kavoro::DVect((g.*x)[k], (g.*y)[k], (g.*z)[k]);
    }
    void setVectorAt(std::size_t i, Component x, Component y, Component z, const kavoro::DVect& v) {
        FJcontactGroup& g = group(i);
        const std::size_t k = lane(i);
        (g.*x)[k] = v.x();
        (g.*y)[k] = v.y();
        (g.*z)[k] = v.z();
    }
    // The group's arm arrays of contact i (a disc's offset, or arm 1 in pairs), and arm 2 of
    // contact i of a ring in pairs.
    void setArmArrays(std::size_t i, const kavoro::DVect& v) {
        setVectorAt(i, &FJcontactGroup::armX, &FJcontactGroup::armY, &FJcontactGroup::armZ, v);
    }
    void setSecondArm(std::size_t i, const kavoro::DVect& arm) {
        FJarmGroup& g = secondArms()[i / FJcontactGroup::kContacts];
        const std::size_t k = lane(i);
        g.x[k] = arm.x();
        g.y[k] = arm.y();
        g.z[k] = arm.z();
    }
    FJcontactGroup& group(std::size_t i) { return groups()[i / FJcontactGroup::kContacts]; }
    const FJcontactGroup& group(std::size_t i) const { return groups()[i / FJcontactGroup::kContacts]; }
    FJarmGroup* secondArms() { return inPairs_ ? reinterpret_cast<FJarmGroup*>(storage_.heap + groupCount()) : nullptr; }
    bool* heapFlags() const {
        return reinterpret_cast<bool*>(storage_.heap + groupCount()) +
               (inPairs_ ? groupCount() * sizeof(FJarmGroup) : 0);
    }
    // Gives the ring the form inPairs with the arms arm1 and arm2 (size() each) and keeps its
    // gaps, forces and flags.  halfSpan is the disc's (unused in pairs).
    void reform(bool inPairs, const kavoro::DVect* arm1, const kavoro::DVect* arm2, const kavoro::DVect& halfSpan);
    // Deletes the block of a ring on the heap and leaves the ring empty.
    void releaseHeap();

    // Which member is in use follows from the form and the size.
    union Storage {
        Storage() : inlineGroup() {}
        FJcontactGroup inlineGroup;  // a disc of up to kInlineContacts
        FJcontactGroup* heap;        // owned; the groups, arms 2 in pairs, then the flags
    } storage_;
    kavoro::DVect halfSpan_;                   // a disc's; zero in pairs
    bool inlineBroken_[kInlineContacts] = {};  // the flags of an inline disc
    std::uint32_t size_ : 31;
    std::uint32_t inPairs_ : 1;
};

inline bool FJcontactRing::anyBroken() const {
    if (!onHeap()) {
        // The inline flags side by side, tested in one word (those past the size are false).
        std::uint32_t flags = 0;
        std::memcpy(&flags, inlineBroken_, sizeof(flags));
        return flags != 0;
    }
    const bool* flags = heapFlags();
    for (std::size_t i = 0; i < size_; ++i)
        if (flags[i]) return true;
    return false;
}

// The length and unit vector of a flat-joint spring's span, as a step from the flat-joint
// arrays forms them (FlatJointArrays keeps them from step to step).
struct alignas(32) FlatJointGeometry {
    kavoro::DVect normal;  // zero for coincident ends
    double length = 0.0;   // m
};

// On a cache line of its own, and five lines long with a disc of four inline contacts: the
// table pointer, the broken count, radius and friction on the first half line, the ring's group
// on the 32-byte boundary after them (its gaps end the first line, its forces and offsets fill
// the next three), the ring's half span, flags and size after it, and the span's kept geometry
// on the rest of the last line.
class alignas(64) FlatJoint final : public IFlatJoint {
public:
    // Bytes of the record's header: radius, friction, contact count.
    static constexpr int kHeaderSize = 20;
    // The object's first line, which a step of a ring of bonded contacts in lanes does not read:
    // the table pointer, the broken count, radius, friction and the inline gaps (flatjoint.cpp
    // checks the offsets).  The ring's group, half span, flags and size and the span's geometry
    // fill the lines after it.
    static constexpr std::size_t kLaneUnreadBytes = 64;

    // contactCount intact contacts, radius 0, friction 0.5.
    explicit FlatJoint(int contactCount = 4);

    // Flat joints come from a pool of their own that starts each on a cache line.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // True while any flat joint of the process exists.  Every flat joint a spring holds comes
    // from the pool above (the spring deletes it through it), so while this is false no spring
    // holds one: a spring loop may then leave out its flat-joint tests and fetches.  Read
    // between steps; flat joints are made and deleted outside the spring loops.
    static bool anyExists() { return liveCount_.load(std::memory_order_relaxed) != 0; }

    int getContactCount() const override { return static_cast<int>(contacts.size()); }
    IFJcontact getContact(int i) const override;

    // Appends the header and every contact.
    void packData(QDataStream& out) const;
    // Reads the header: radius and friction; returns the contact count that follows.
    int readHeader(QDataStream& in);
    // Replaces the contacts by count intact ones (their records are read next).
    void resizeContacts(int count);
    // Counts the broken contacts into brokenCount (after the contacts were read).
    void recountBroken();

    // True when a step computes the bonded contacts of a ring side by side in the lanes of AVX
    // registers: by default where the processor and the system support them.  Both ways give
    // the same bits; tests and measurements may switch (process-wide).
    static bool contactLanes() { return contactLanes_.load(std::memory_order_relaxed); }
    static void setContactLanes(bool on);

    // True when the steps may visit their flat-joint springs of the common case the plain way
    // (Lattice::plainFlatJointVisit; by default).  Both ways give the same bits; tests and
    // measurements may switch (process-wide).
    static bool plainVisits() { return plainVisits_.load(std::memory_order_relaxed); }
    static void setPlainVisits(bool on) { plainVisits_.store(on, std::memory_order_relaxed); }

    int brokenCount = 0;
    double radius = 0.0;    // m
    double friction = 0.5;  // friction coefficient of broken contacts
    FJcontactRing contacts;
    // The span's geometry as the last step from the flat-joint arrays formed it: those arrays
    // alone write and read it, and tell whether it holds (FlatJointArrays::geometryKept).  Not
    // part of the flat joint's state, so neither written to its record nor read from one.
    FlatJointGeometry spanGeometry;

private:
    static std::atomic<bool> contactLanes_;
    static std::atomic<bool> plainVisits_;
    static std::atomic<std::int64_t> liveCount_;  // flat joints made by operator new, not yet deleted
};

} // namespace voduzavavedur
