/*
 * Frees a zone's springs and answers queries about its identity, volume, faces, nodes and state.
 * The zone owns its springs, while nodes are reached through the grid by index. The spring list is
 * filled at switch-on and emptied by a reset or by destruction.
 */
#include "sublattice/zonesb.h"

#include "ostrel005_64/exception.h"
#include "sublattice/face.h"
#include "sublattice/gridsb.h"
#include "sublattice/springsb.h"

namespace voduzavavedur {

ZoneSB::ZoneSB(GridSB* grid) : grid_(grid) {}

ZoneSB::~ZoneSB() { deleteSprings(); }

// Emptying the list also matters to a zone that lives on: setActive() makes new springs only when
// it finds the list empty.
void ZoneSB::deleteSprings() {
    for (ISpring* spring : springs_) delete static_cast<Spring*>(spring);
    springs_.clear();
}

QString ZoneSB::getTypeName() const { return QStringLiteral("ZoneSB"); }

const void* ZoneSB::convertToType(kavoro::TType type) const {
    switch (type) {
    case typeId:
    case kavoro::IThing::typeId:
    case kavoro::Thing::typeId:
    case kavoro::ThingID::typeId:
        return this;
    // The cast must come before the conversion to void*, since the interface part may lie at
    // another address than the zone.
    case IZoneSB::typeId:
        return static_cast<const IZoneSB*>(this);
    default:
        return nullptr;
    }
}

void* ZoneSB::convertToType(kavoro::TType type) {
    // The const cast selects the const overload; without it this function would call itself.
    return const_cast<void*>(static_cast<const ZoneSB*>(this)->ZoneSB::convertToType(type));
}

double ZoneSB::getVolume(bool convert) const {
    const double volume =
        (extent_.x2() - extent_.x1()) * (extent_.y2() - extent_.y1()) * (extent_.z2() - extent_.z1());
    return convert ? volume * kVolumeConversion : volume;
}

void ZoneSB::getFaceVertices(unsigned face, kavoro::DVect* out) const {
    // On this early return out is left untouched; otherwise it needs room for four corners.
    if (face > 5 || faces_[face] == nullptr) return;
    const kavoro::DVect* corners = faces_[face]->corners();
    for (int i = 0; i < 4; ++i) out[i] = corners[i];
}

IFace* ZoneSB::getFace(unsigned i) const { return faces_[i]; }

INode* ZoneSB::getNode(const unsigned& gridIndex) const { return grid_->nodeInterfaceAt(gridIndex); }

// testDuplicateSprings() puts these lines ahead of its own results.
QStringList ZoneSB::reportLines() const {
    using kavoro::build;
    return {build(QStringLiteral("Zone index=%1"), index_),
            build(QStringLiteral(" %1"), active_ ? QStringLiteral("active") : QStringLiteral("not active")),
            build(QStringLiteral("No. of springs %1"), static_cast<qlonglong>(springs_.size())),
            build(QStringLiteral("No. of nodes %1"), static_cast<qlonglong>(nodeIndices_.size())),
            build(QStringLiteral("No strained springs %1"), strainedSpringCount_),
            build(QStringLiteral("No total springs %1"), totalSpringCount_)};
}

} // namespace voduzavavedur
