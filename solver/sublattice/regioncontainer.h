#pragma once
// Regions that assign a value to the points inside them, kept in a list; among the regions
// that contain a point the one of highest priority gives the value.  The model driver keeps
// one container for the running model; it grows only by reading a saved list.
//
// Stored form (model-state archive, little-endian): int32 version (1), int32 count, then per
// region its int32 type (0 box, 1 joint region) and its own fields: a box region its int32
// priority, int32 value, origin, three axes (3 doubles each) and three lengths (doubles),
// 128 bytes; a joint region its int32 priority.

#include "ostrel005_64/vect.h"

#include <cstdint>

namespace voduzavavedur {

class Archive;

class Region_base {
public:
    static constexpr std::int32_t kBoxType = 0;
    static constexpr std::int32_t kJointType = 1;

    explicit Region_base(std::int32_t type) : type_(type) {}
    virtual ~Region_base() = default;
    Region_base(const Region_base&) = delete;
    Region_base& operator=(const Region_base&) = delete;

    // The region's value at point, or -1 when the point is not inside.
    virtual int contains(const kavoro::DVect& point) const;
    // Stores or restores the region's own fields.
    virtual void archive(Archive& ar) = 0;

    std::int32_t type() const { return type_; }
    std::int32_t priority() const { return priority_; }
    void setPriority(std::int32_t priority) { priority_ = priority; }
    Region_base* next() const { return next_; }
    void setNext(Region_base* next) { next_ = next; }

protected:
    std::int32_t priority_ = 0;

private:
    std::int32_t type_;
    Region_base* next_ = nullptr;  // the container owns the list
};

// An oriented box: the points p with 0 <= axis_i . (p - origin) <= length_i for i = 1, 2, 3.
// The axes are used as stored, not normalised, so lengths are measured in their units.
class rectRegion final : public Region_base {
public:
    // Priority 0 and value -1 (unset: contains nothing).
    rectRegion() : Region_base(kBoxType) {}

    // Fills the box.
    void set(int value, int priority, const kavoro::DVect& origin, const kavoro::DVect& axis1,
             const kavoro::DVect& axis2, const kavoro::DVect& axis3, double length1, double length2, double length3);
    // value for a point inside or on the boundary, -1 otherwise or while value is unset.
    int contains(const kavoro::DVect& point) const override;
    void archive(Archive& ar) override;

    int value() const { return value_; }

private:
    std::int32_t value_ = -1;
    kavoro::DVect origin_;
    kavoro::DVect axes_[3];
    double lengths_[3] = {0.0, 0.0, 0.0};
};

// A region tied to a joint; it contains no point and stores only its priority.
class jointRegion final : public Region_base {
public:
    jointRegion() : Region_base(kJointType) {}
    void archive(Archive& ar) override;
};

class RegionContainer {
public:
    // The version written with the list, and the last version read.
    static std::int32_t version;

    RegionContainer() = default;
    // Deletes every region.
    ~RegionContainer();
    RegionContainer(const RegionContainer&) = delete;
    RegionContainer& operator=(const RegionContainer&) = delete;

    // Puts region (the container takes ownership) at the head of the list.
    void push(Region_base* region);
    // The value of the highest-priority region containing point (regions of priority 0 or
    // less never give one; among equals the one nearest the head wins).  False and value
    // untouched when none gives a value.
    bool find(const kavoro::DVect& point, int& value) const;
    // Writes the list head first, or reads a stored list: each region read is put at the head,
    // so the stored order comes back reversed, in front of the regions already held.  Throws
    // kavoro::Exception "Invalid Region type" for an unknown type code or a region whose class
    // does not match its code (regions read before stay), and what the archive throws for a
    // short or damaged stream.
    void archive(Archive& ar);

    const Region_base* head() const { return head_; }
    // Number of regions in the list.
    int count() const;

private:
    Region_base* head_ = nullptr;  // owned list
};

} // namespace voduzavavedur
