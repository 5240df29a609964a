#include "plotitemsbstresscontour.h"

#include "common/settingsignals.h"

#include "plendor005_64/saveblock.h"

namespace plotitems {

namespace {
const QString kSbStressContourBlock = QStringLiteral("PlotItemSbStressContour");
constexpr qint32 kSbStressContourVersion = 0;
} // namespace

} // namespace plotitems

PlotItemSbStressContour::PlotItemSbStressContour(QObject* parent) : PlotItemStressContour(parent) {
    connect(this, &PlotItemStressContour::deltaCurrentStoredChanged, this,
            &PlotItemSbStressContour::deltaCurrentStoredChanged);
}

void PlotItemSbStressContour::setDeltaCurrentStored(bool value) { PlotItemStressContour::setDeltaCurrentStored(value); }

// The setting travels as an attribute; the block marks the item's own part and its version.
void PlotItemSbStressContour::saveContents(QDataStream& stream) const {
    didodave::SaveBlock block(stream, plotitems::kSbStressContourBlock, plotitems::kSbStressContourVersion);
}

void PlotItemSbStressContour::restoreContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, plotitems::kSbStressContourBlock, plotitems::kSbStressContourVersion);
}
