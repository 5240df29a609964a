/*
 * Supplies the spring-force plot of the base class with the springs of the sub-lattice grid. Zones
 * are first filtered by the active and inactive switches; then each spring's end nodes are looked
 * up in its zone, and the base's evaluateAt() decides whether the spring is passed to addSpring().
 * The remaining code repeats the base's signals and slots under this class and describes the saved
 * block, which holds the base's fields followed by the two switches.
 */
#include "plotitemsbspringforce.h"

#include "common/settingsignals.h"

#include "common/modelread.h"

#include "kernel/kernel.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "sublattice/igrid.h"
#include "sublattice/izonesb.h"

#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <stdexcept>

namespace plotitems {

namespace {
// Shared by describeLayout() and restoreEarlierContents(), so saving and restoring look for the
// same block name.
const QString kSbSpringForceBlock = QStringLiteral("PlotItemSbSpringForce");
// Version 1 is the one that brought the two zone switches; fields marked 0 are present from the
// start.
constexpr qint32 kSbSpringForceVersion = 1;
} // namespace

} // namespace plotitems

using plotitems::kernel;
using plotitems::kSbSpringForceBlock;
using plotitems::kSbSpringForceVersion;
using plotitems::ModelRead;

PlotItemSbSpringForce::PlotItemSbSpringForce(QObject* parent) : PlotItemSpringForce(parent) {
    // With these defaults just the active zones are drawn.
    plotActive_ = addBool(QStringLiteral("Plot Active"), true);
    plotInactive_ = addBool(QStringLiteral("Plot Inactive"), false);
    // The signals declared here hide the base's of the same name, so each base signal is linked to
    // its namesake; otherwise listeners on this class would hear nothing when the base reports a
    // change.
    connect(this, &PlotItemSpringForce::forceTypeChanged, this, &PlotItemSbSpringForce::forceTypeChanged);
    connect(this, &PlotItemSpringForce::hasJointChanged, this, &PlotItemSbSpringForce::hasJointChanged);
    connect(this, &PlotItemSpringForce::excludeBrokenSpringsChanged, this,
            &PlotItemSbSpringForce::excludeBrokenSpringsChanged);
    connect(this, &PlotItemSpringForce::deltaCurrentStoredChanged, this,
            &PlotItemSbSpringForce::deltaCurrentStoredChanged);
    connect(this, &PlotItemSpringForce::lowerLimitChanged, this, &PlotItemSbSpringForce::lowerLimitChanged);
    connect(this, &PlotItemSpringForce::upperLimitChanged, this, &PlotItemSbSpringForce::upperLimitChanged);
}

// The base is named in full here and in the slots below, as the bare name would call the same slot
// again without end.
void PlotItemSbSpringForce::setForceType(int value) { PlotItemSpringForce::setForceType(value); }

void PlotItemSbSpringForce::setHasJoint(bool value) { PlotItemSpringForce::setHasJoint(value); }

void PlotItemSbSpringForce::setExcludeBrokenSprings(bool value) { PlotItemSpringForce::setExcludeBrokenSprings(value); }

void PlotItemSbSpringForce::setDeltaCurrentStored(bool value) { PlotItemSpringForce::setDeltaCurrentStored(value); }

void PlotItemSbSpringForce::setLowerLimit(const double& value) { PlotItemSpringForce::setLowerLimit(value); }

void PlotItemSbSpringForce::setUpperLimit(const double& value) { PlotItemSpringForce::setUpperLimit(value); }

// Equal switches mean no filter: both on and both off each draw all zones. If they differ, the one
// that is on decides, so active on and inactive off draws a zone just when it is active.
bool PlotItemSbSpringForce::drawsZone(bool plotActive, bool plotInactive, bool zoneActive) {
    if (plotActive == plotInactive) return true;
    return plotActive ? zoneActive : !zoneActive;
}

void PlotItemSbSpringForce::collectSprings(const ModelRead& read, const Settings& settings) {
    const voduzavavedur::IGrid* grid = kernel()->getSubLatticeGrid();
    if (grid == nullptr) return;
    const bool active = plotActive_->toBool(), inactive = plotInactive_->toBool();
    // One sample serves all springs, so both end points are set anew before each evaluateAt().
    Sample sample;
    for (int z = 0; z < grid->getZoneCount(); ++z) {
        // Asked once per zone; the springs added before a refusal stay.
        if (!read.allowed()) break;
        const auto* zone = dynamic_cast<const voduzavavedur::IZoneSB*>(grid->getZone(z));
        // A zone of another type fails the cast and is passed over like a missing one.
        if (zone == nullptr || !drawsZone(active, inactive, zone->isActive())) continue;
        // The cast makes the call use getSprings() as IZone declares it, not as IZoneSB might.
        for (const voduzavavedur::ISpring* spring : static_cast<const voduzavavedur::IZone*>(zone)->getSprings()) {
            if (spring == nullptr) continue;
            // The end nodes are the zone's grid nodes; a spring without both is left out.
            const std::int64_t a = spring->getNode1Index(), b = spring->getNode2Index();
            // Checked before the conversion to unsigned, which would wrap: 4294967296 would become
            // 0 and fetch a wrong node, and -1 would become 4294967295.
            if (a < 0 || b < 0 || a > 0xFFFFFFFFLL || b > 0xFFFFFFFFLL) continue;
            const voduzavavedur::INode* n1 = nullptr;
            const voduzavavedur::INode* n2 = nullptr;
            // An index within 32 bits can still lie outside the zone's nodes; such a spring is
            // skipped and the loop goes on.
            try {
                n1 = zone->getNode(unsigned(a));
                n2 = zone->getNode(unsigned(b));
            } catch (const std::out_of_range&) {
                continue;
            }
            if (n1 == nullptr || n2 == nullptr) continue;
            sample.p1 = n1->getPosition(read.fieldUnits);
            sample.p2 = n2->getPosition(read.fieldUnits);
            // A spring that evaluateAt() turns down under the current settings is not added.
            if (evaluateAt(*spring, settings, read.fieldUnits, sample)) addSpring(*spring, sample);
        }
    }
}

void PlotItemSbSpringForce::describeLayout(didodave::SaveLayout& layout) {
    // As the lattice's spring forces, with every force field from the first version and the two
    // zone switches, stored quietly, from the second.
    static const qint32 since[6] = {0, 0, 0, 0, 0, 0};
    constexpr auto quiet = didodave::SaveLayout::Taking::Quiet;
    layout.block(kSbSpringForceBlock, kSbSpringForceVersion).common();
    // Comes after the block is opened and before the switches, since the order of the calls is the
    // order of the fields.
    forceFields(layout, since);
    layout.value(plotActive_, 1, quiet).value(plotInactive_, 1, quiet);
}

void PlotItemSbSpringForce::restoreEarlierContents(QDataStream& stream) {
    // Opens the block and reads no field itself.
    didodave::RestoreBlock block(stream, kSbSpringForceBlock, kSbSpringForceVersion);
}
