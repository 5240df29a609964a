/*
 * Finds the value that applies at a point by walking a singly linked list of regions, and saves or
 * restores that list. Each region class tests a point and archives its own fields, while the
 * container owns the list, chooses by priority and stores the type code that tells a restore which
 * class to build. The same archive functions serve both directions, so the order of their calls is
 * the stored layout.
 */
#include "sublattice/regioncontainer.h"

#include "facade/archive.h"
#include "ostrel005_64/exception.h"

#include <memory>

namespace voduzavavedur {

namespace {

[[noreturn]] void invalidType() { throw kavoro::Exception(QStringLiteral("Invalid Region type")); }

// The smallest stored region (type and priority of a joint region), for the count check.
constexpr std::uint64_t kSmallestRegionBytes = 8;

} // namespace

std::int32_t RegionContainer::version = 1;

int Region_base::contains(const kavoro::DVect&) const { return -1; }

void rectRegion::set(int value, int priority, const kavoro::DVect& origin, const kavoro::DVect& axis1,
                     const kavoro::DVect& axis2, const kavoro::DVect& axis3, double length1, double length2,
                     double length3) {
    value_ = value;
    priority_ = priority;
    origin_ = origin;
    axes_[0] = axis1;
    axes_[1] = axis2;
    axes_[2] = axis3;
    lengths_[0] = length1;
    lengths_[1] = length2;
    lengths_[2] = length3;
}

// A value of -1 doubles as the "outside" answer, so an unset box returns before any geometry is
// done. Each axis is then tested on its own, and the first one out of range decides.
int rectRegion::contains(const kavoro::DVect& point) const {
    if (value_ == -1) return -1;
    const kavoro::DVect d = point - origin_;
    for (int i = 0; i < 3; ++i) {
        // s is in units of the axis vector's own length. With origin 0, axis (2, 0, 0) and length
        // 4, the point x = 2 gives s = 4 and lies on the boundary, while x = 3 gives s = 6 and is
        // outside.
        const double s = axes_[i].dot(d);
        if (s < 0.0 || s > lengths_[i]) return -1;
    }
    return value_;
}

void rectRegion::archive(Archive& ar) {
    Archive::archiveInt(ar, priority_);
    Archive::archiveInt(ar, value_);
    Archive::archiveVector3(ar, origin_);
    for (kavoro::DVect& axis : axes_) Archive::archiveVector3(ar, axis);
    for (double& length : lengths_) Archive::archiveDouble(ar, length);
}

void jointRegion::archive(Archive& ar) { Archive::archiveInt(ar, priority_); }

RegionContainer::~RegionContainer() {
    while (head_ != nullptr) {
        // The link is stored inside the region, so it must be read before the region is deleted.
        Region_base* next = head_->next();
        delete head_;
        head_ = next;
    }
}

void RegionContainer::push(Region_base* region) {
    region->setNext(head_);
    head_ = region;
}

int RegionContainer::count() const {
    int n = 0;
    for (const Region_base* r = head_; r != nullptr; r = r->next()) ++n;
    return n;
}

bool RegionContainer::find(const kavoro::DVect& point, int& value) const {
    int best = 0;
    int found = -1;
    for (const Region_base* r = head_; r != nullptr; r = r->next()) {
        const int v = r->contains(point);
        // The strict comparison keeps the first of equal priorities. Regions with priorities 2, 5,
        // 5 and values 10, 20, 30, counted from the head, give 20.
        if (v >= 0 && r->priority() > best) {
            best = r->priority();
            found = v;
        }
    }
    if (found < 0) return false;
    value = found;
    return true;
}

void RegionContainer::archive(Archive& ar) {
    if (ar.storing()) {
        std::int32_t v = version;
        Archive::archiveInt(ar, v);
        std::int32_t n = count();
        Archive::archiveInt(ar, n);
        for (Region_base* r = head_; r != nullptr; r = r->next()) {
            const bool matches = r->type() == Region_base::kBoxType   ? dynamic_cast<rectRegion*>(r) != nullptr
                                 : r->type() == Region_base::kJointType ? dynamic_cast<jointRegion*>(r) != nullptr
                                                                        : false;
            if (!matches) invalidType();
            std::int32_t type = r->type();
            Archive::archiveInt(ar, type);
            r->archive(ar);
        }
        return;
    }

    Archive::archiveInt(ar, version);
    std::int32_t n = 0;
    Archive::archiveInt(ar, n);
    // This test must precede the cast below, which would turn -1 into a huge unsigned count.
    if (n < 0) throw kavoro::Exception(QStringLiteral("The region list has a negative count (%1)."), n);
    ar.requireAvailable(static_cast<std::uint64_t>(n), kSmallestRegionBytes, "regions");
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t type = -1;
        Archive::archiveInt(ar, type);
        std::unique_ptr<Region_base> region;
        if (type == Region_base::kBoxType)
            region = std::make_unique<rectRegion>();
        else if (type == Region_base::kJointType)
            region = std::make_unique<jointRegion>();
        else
            invalidType();
        region->archive(ar);
        // Until here the unique_ptr owns the region, so a throw while its fields are read frees it
        // and the list receives only fully read regions.
        push(region.release());
    }
}

} // namespace voduzavavedur
