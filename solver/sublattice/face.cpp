/*
 * Keeps the two sides of a face between grid zones, each tied to a zone by its index and holding
 * that zone's node indices and an active flag. A zone must first claim a free side, marked by
 * index -1; later calls find the side by the zone's index and do nothing if there is none. Nodes
 * added to either side widen one shared bounding box, and the count of active sides follows the
 * flags. Node indices refer to the grid given at construction.
 */
#include "sublattice/face.h"

#include "facade/archive.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "ostrel005_64/exception.h"
#include "sublattice/gridsb.h"
#include "sublattice/zonesb.h"

namespace voduzavavedur {

// The side's node indices are not part of the record, so they have to be added again after a
// restore.
void FaceSide::archive(Archive& ar) {
    Archive::archiveInt(ar, zoneIndex);
    Archive::archiveBool(ar, active);
}

Face::Face(GridSB* grid) : grid_(grid) {}

FaceSide* Face::sideOf(int zoneIndex) {
    return const_cast<FaceSide*>(static_cast<const Face*>(this)->sideOf(zoneIndex));
}

const FaceSide* Face::sideOf(int zoneIndex) const {
    // A free side (-1) never matches: a zone always has an index once it is on a face.
    if (zoneIndex < 0) return nullptr;
    if (sides_[0].zoneIndex == zoneIndex) return &sides_[0];
    if (sides_[1].zoneIndex == zoneIndex) return &sides_[1];
    return nullptr;
}

// Sides are claimed in order, first then second; a third claim on the same face throws.
FaceSide& Face::freeSide() {
    if (sides_[0].zoneIndex == -1) return sides_[0];
    if (sides_[1].zoneIndex == -1) return sides_[1];
    throw kavoro::Exception(QStringLiteral("Error polulating face side"));
}

// Yields the node list of the side registered under the given zone's own index, or null when the
// zone is null, is not a ZoneSB or has no side here.
const QVector<int>* Face::getOtherSide(const IZoneSB* zone) const {
    if (zone == nullptr) return nullptr;
    const auto* z = static_cast<const ZoneSB*>(zone->getIThing()->convertToType(ZoneSB::typeId));
    return z != nullptr ? findSide(*z) : nullptr;
}

INode* Face::getNode(unsigned gridIndex) const { return grid_->nodeInterfaceAt(gridIndex); }

const QVector<int>* Face::findSide(const ZoneSB& zone) const {
    const FaceSide* s = sideOf(zone.index());
    return s != nullptr ? &s->nodeIndices : nullptr;
}

void Face::setSideActive(bool on, const ZoneSB& zone) {
    FaceSide* s = sideOf(zone.index());
    // Leaving early when the flag already has the wanted value keeps repeated calls from counting
    // a side twice.
    if (s == nullptr || s->active == on) return;
    s->active = on;
    activeSideCount_ += on ? 1 : -1;
}

void Face::clearSideNodes(const ZoneSB& zone) {
    if (FaceSide* s = sideOf(zone.index())) s->nodeIndices.clear();
}

void Face::addSideNode(const ZoneSB& zone, int gridIndex) {
    FaceSide* s = sideOf(zone.index());
    if (s == nullptr) return;
    const Node& node = grid_->nodeAt(gridIndex);
    s->nodeIndices.append(gridIndex);
    // The box is shared by both sides, so its growth is locked; the index list belongs to one side
    // and is appended outside the lock.
    SpinLockGuard guard(boxLock_);
    nodeBox_.expandToInclude(node.position());
}

void Face::addSide(const ZoneSB& zone) { freeSide().zoneIndex = zone.index(); }

void Face::fillSide(const FaceSide& record) { freeSide() = record; }

// Empties both sides but keeps their zone indices, so the same zones can refill them without
// claiming a side again.
void Face::clearSides() {
    activeSideCount_ = 0;
    for (FaceSide& side : sides_) {
        side.nodeIndices.clear();
        side.active = false;
    }
}

void Face::setCorners(const kavoro::DVect& c0, const kavoro::DVect& c1, const kavoro::DVect& c2,
                      const kavoro::DVect& c3) {
    corners_[0] = c0;
    corners_[1] = c1;
    corners_[2] = c2;
    corners_[3] = c3;
}

// The order of these calls defines the stored layout, so reading and writing depend on it staying
// the same.
void Face::archive(Archive& ar) {
    Archive::archiveInt(ar, activeSideCount_);
    for (kavoro::DVect& c : corners_) Archive::archiveVector3(ar, c);
    for (int i = 0; i < 6; ++i) Archive::archiveDouble(ar, nodeBox_[i]);
    sides_[0].archive(ar);
    sides_[1].archive(ar);
}

} // namespace voduzavavedur
