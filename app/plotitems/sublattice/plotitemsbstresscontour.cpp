/*
 * Gives the sub-lattice variant of the stress contour item its own saved block and its own change
 * signal, while the setting behind both stays in the base class.
 */
#include "plotitemsbstresscontour.h"

#include "common/settingsignals.h"

#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

namespace plotitems {

namespace {
const QString kSbStressContourBlock = QStringLiteral("PlotItemSbStressContour");
constexpr qint32 kSbStressContourVersion = 0;
} // namespace

} // namespace plotitems

PlotItemSbStressContour::PlotItemSbStressContour(QObject* parent) : PlotItemStressContour(parent) {
    // This class's signal hides the base's signal of the same name, so the base's change is passed
    // on to reach listeners of this one.
    connect(this, &PlotItemStressContour::deltaCurrentStoredChanged, this,
            &PlotItemSbStressContour::deltaCurrentStoredChanged);
}

// The qualified name matters: a plain call would enter this method again without end.
void PlotItemSbStressContour::setDeltaCurrentStored(bool value) { PlotItemStressContour::setDeltaCurrentStored(value); }

void PlotItemSbStressContour::describeLayout(didodave::SaveLayout& layout) {
    // The contour base's block, then this item's own (not the lattice stress contour's).
    PlotItemGridContour::describeLayout(layout);
    layout.block(plotitems::kSbStressContourBlock, plotitems::kSbStressContourVersion).value(deltaSetting());
}

void PlotItemSbStressContour::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, plotitems::kSbStressContourBlock, plotitems::kSbStressContourVersion);
}
