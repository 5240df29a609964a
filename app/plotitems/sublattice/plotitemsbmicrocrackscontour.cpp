#include "plotitemsbmicrocrackscontour.h"

#include "common/settingsignals.h"

#include "common/modelread.h"
#include "cracks/crackmodel.h"

#include "driver/izone.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/saveblock.h"

#include <algorithm>

namespace plotitems {

namespace {
const QString kSbMicroCracksContourBlock = QStringLiteral("PlotItemsSbMicroCracksContour");
constexpr qint32 kSbMicroCracksContourVersion = 2;
} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::kSbMicroCracksContourBlock;
using plotitems::kSbMicroCracksContourVersion;

PlotItemsSbMicroCracksContour::PlotItemsSbMicroCracksContour(QObject* parent)
    : PlotItemsMicroCracksContour(parent, ContourRowsLater{}) {
    threshold_ = addDouble(QStringLiteral("Connectivity Threshold"), 0.5, -1.0, 1.0);
    declareContourAttributes();
    connect(this, &plotitems::cracks::PlotItemsMicroCracksContour::includeNaturalFracturesChanged, this,
            &PlotItemsSbMicroCracksContour::includeNaturalFracturesChanged);
    connect(this, &plotitems::cracks::PlotItemsMicroCracksContour::includeOpenFracturesChanged, this,
            &PlotItemsSbMicroCracksContour::includeOpenFracturesChanged);
    // Unlike the lattice's contour, whose switch is silent, this item announces a new
    // use-this-cap switch.
    announceSetting(this, attribute(QStringLiteral("Use this aperture cap for conductivity calculation")),
                    &PlotItemsSbMicroCracksContour::useThisCapChanged);
    connect(this, &plotitems::cracks::PlotItemsMicroCracksContour::apertureCapChanged, this,
            &PlotItemsSbMicroCracksContour::apertureCapChanged);
    announceSetting(this, threshold_, &PlotItemsSbMicroCracksContour::connectivityThresholdChanged);
    connect(this, &plotitems::cracks::PlotItemsMicroCracksContour::useThisCapEnabled, this,
            &PlotItemsSbMicroCracksContour::useThisCapEnabled);
}

void PlotItemsSbMicroCracksContour::setIncludeNaturalFractures(bool value) {
    plotitems::cracks::PlotItemsMicroCracksContour::setIncludeNaturalFractures(value);
}

void PlotItemsSbMicroCracksContour::setIncludeOpenFractures(bool value) {
    plotitems::cracks::PlotItemsMicroCracksContour::setIncludeOpenFractures(value);
}

void PlotItemsSbMicroCracksContour::setUseThisCap(bool value) {
    plotitems::cracks::PlotItemsMicroCracksContour::setUseThisCap(value);
}

void PlotItemsSbMicroCracksContour::setApertureCap(const double& value) {
    plotitems::cracks::PlotItemsMicroCracksContour::setApertureCap(value);
}

void PlotItemsSbMicroCracksContour::setConnectivityThreshold(const double& value) { threshold_->setValue(value); }

void PlotItemsSbMicroCracksContour::setUseThisCapEnabled(bool value) {
    plotitems::cracks::PlotItemsMicroCracksContour::setUseThisCapEnabled(value);
}

double PlotItemsSbMicroCracksContour::connectivityThreshold() const {
    const double t = threshold_->toDouble();
    return t < 0.0 ? -1.0 : std::min(t, 1.0);
}

double PlotItemsSbMicroCracksContour::zoneValue(voduzavavedur::ILattice* lattice, voduzavavedur::IZone* zone) {
    if (lattice == nullptr || zone == nullptr) return 0.0;
    const int variable = contourBy();
    if (variable < 0 || variable > 3) return 0.0;
    const double volume = plotitems::cracks::boxVolume(zone->getExtent());
    if (volume == 0.0) return 0.0;
    const ZoneCracks z = zoneCracks(lattice, zone);
    // Zones whose cracks are not connected enough to the fluid count as uncracked.
    if (connectivityThreshold() >= z.meanSaturation()) return 0.0;
    return valueOf(z, volume);
}

// The settings travel as attributes; the block marks the item's own part and its version.
void PlotItemsSbMicroCracksContour::saveContents(QDataStream& stream) const {
    didodave::SaveBlock block(stream, kSbMicroCracksContourBlock, kSbMicroCracksContourVersion);
}

void PlotItemsSbMicroCracksContour::restoreContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, kSbMicroCracksContourBlock, kSbMicroCracksContourVersion);
}
