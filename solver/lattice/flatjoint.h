#pragma once
// The flat-joint data of a spring: a ring of contacts between the two end nodes, each with its
// own force and bond.  A spring owns its flat joint and deletes it with itself.

#include "lattice/iflatjoint.h"

#include <QDataStream>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace voduzavavedur {

class FJcontact final : public IFJcontact {
public:
    // Bytes of a contact in a spring record.
    static constexpr int kPackedSize = 81;

    // Appends the contact's record (ten doubles, then the broken flag).
    void packData(QDataStream& out) const;
    // Reads a record written by packData.
    void readData(QDataStream& in);

    // The gap comes first: in a ring of four inside its flat joint (see FlatJoint), the forces,
    // which every step rewrites, then fall on four of the object's six cache lines; with the
    // force first they would fall on five.
    double gap = 0.0;     // opening of a broken contact (m); 0 when closed
    kavoro::DVect force;  // N, on end node 2; end node 1 receives its negative
    kavoro::DVect arm1;   // contact point minus end node 1 (m)
    kavoro::DVect arm2;   // contact point minus end node 2 (m)
    bool broken = false;
};

// The contacts of a flat joint, in order.  A ring of up to kInlineContacts lives inside the
// object, so that a step reaches it without loading its address from a block of its own and
// finds it on the cache lines of its flat joint; a larger ring lives in a block of its own,
// whose address then takes the place of the inline contacts.  The size comes last, so that the
// flat joint may keep a field of its own in the padding after it (see FlatJoint).
class FJcontactRing {
public:
    static constexpr std::size_t kInlineContacts = 4;

    FJcontactRing() = default;
    FJcontactRing(const FJcontactRing&) = delete;
    FJcontactRing& operator=(const FJcontactRing&) = delete;
    ~FJcontactRing() { releaseHeap(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    FJcontact* data() { return size_ > kInlineContacts ? storage_.heap : storage_.inlineContacts; }
    const FJcontact* data() const { return size_ > kInlineContacts ? storage_.heap : storage_.inlineContacts; }
    FJcontact& operator[](std::size_t i) { return data()[i]; }
    const FJcontact& operator[](std::size_t i) const { return data()[i]; }
    FJcontact* begin() { return data(); }
    FJcontact* end() { return data() + size_; }
    const FJcontact* begin() const { return data(); }
    const FJcontact* end() const { return data() + size_; }

    // Replaces the contacts by count copies of value.
    void assign(std::size_t count, const FJcontact& value);

private:
    // Deletes the block of a ring of more than kInlineContacts and leaves the ring empty.
    void releaseHeap();

    // Which member is in use follows from the size.
    union Storage {
        Storage() : inlineContacts() {}
        FJcontact inlineContacts[kInlineContacts];  // a ring of up to kInlineContacts
        FJcontact* heap;                            // owned; the contacts of a larger ring
    } storage_;
    std::uint32_t size_ = 0;
};

// On a cache line of its own, and six lines long with a ring of four inline contacts: the
// table pointer, the ring, the broken count in the padding after the ring's size, radius and
// friction.
class alignas(64) FlatJoint final : public IFlatJoint {
public:
    // Bytes of the record's header: radius, friction, contact count.
    static constexpr int kHeaderSize = 20;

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
    const IFJcontact* getContact(int i) const override { return &contacts[static_cast<std::size_t>(i)]; }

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

    // May share its tail padding with brokenCount, which follows it; the ring is never copied
    // as a whole.
    [[no_unique_address]] FJcontactRing contacts;
    int brokenCount = 0;
    double radius = 0.0;    // m
    double friction = 0.5;  // friction coefficient of broken contacts

private:
    static std::atomic<bool> contactLanes_;
    static std::atomic<bool> plainVisits_;
    static std::atomic<std::int64_t> liveCount_;  // flat joints made by operator new, not yet deleted
};

} // namespace voduzavavedur
