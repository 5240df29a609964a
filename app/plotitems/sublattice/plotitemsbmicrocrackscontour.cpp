/*
 * Computes the contour value of a zone from the statistics of its cracks and drops it to 0 when
 * the cracks' mean saturation is not above a threshold. The base class supplies the statistics,
 * the shared settings and their setters; this code adds the threshold, passes the base's signals
 * on as its own and describes its own saved block. Both the zone test and the saving go through
 * connectivityThreshold(), so they work with the same limited number.
 */
#include "plotitemsbmicrocrackscontour.h"

#include "common/settingsignals.h"

#include "common/modelread.h"
#include "cracks/crackmodel.h"

#include "driver/izone.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/streamcheck.h"

#include "ostrel005_64/exception.h"

#include <algorithm>

namespace plotitems {

namespace {
// Names the block for both describeLayout() and restoreEarlierContents(); a changed text would no
// longer match the items already saved.
const QString kSbMicroCracksContourBlock = QStringLiteral("PlotItemsSbMicroCracksContour");
// Equals the highest field version used in describeLayout(), so a further field needs this number
// raised along with it.
constexpr qint32 kSbMicroCracksContourVersion = 2;
} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::kSbMicroCracksContourBlock;
using plotitems::kSbMicroCracksContourVersion;

// The tag tells the base constructor to leave the contour attributes undeclared, so that the
// threshold can be added ahead of them; declareContourAttributes() then has to be called here.
PlotItemsSbMicroCracksContour::PlotItemsSbMicroCracksContour(QObject* parent)
    : PlotItemsMicroCracksContour(parent, ContourRowsLater{}) {
    threshold_ = addDouble(QStringLiteral("Connectivity Threshold"), 0.5, -1.0, 1.0);
    declareContourAttributes();
    // This class declares signals with the same names as the base's, and they hide the inherited
    // ones. Linking each base signal to its namesake is what makes listeners on this class hear
    // the change.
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

// The forwarding slots name the base class in full, since the bare name would find this same slot
// again and recurse without end.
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

// Limits the setting to the form the zones compare with: -0.3 becomes -1, 0.4 stays 0.4. A
// threshold of 0 and one just below it therefore differ: at 0 a zone with mean saturation 0 is
// dropped, at -0.1, taken as -1, it is kept.
double PlotItemsSbMicroCracksContour::connectivityThreshold() const {
    const double t = threshold_->toDouble();
    return t < 0.0 ? -1.0 : std::min(t, 1.0);
}

double PlotItemsSbMicroCracksContour::zoneValue(voduzavavedur::ILattice* lattice, voduzavavedur::IZone* zone) {
    if (lattice == nullptr || zone == nullptr) return 0.0;
    const int variable = contourBy();
    // Just the quantities 0 to 3 are handled; another choice gives 0 before any crack is looked
    // at.
    if (variable < 0 || variable > 3) return 0.0;
    const double volume = plotitems::cracks::boxVolume(zone->getExtent());
    // A box without volume ends here, before its cracks are gathered and before valueOf() is given
    // a volume of 0.
    if (volume == 0.0) return 0.0;
    const ZoneCracks z = zoneCracks(lattice, zone);
    // Zones whose cracks are not connected enough to the fluid count as uncracked.
    if (connectivityThreshold() >= z.meanSaturation()) return 0.0;
    return valueOf(z, volume);
}

void PlotItemsSbMicroCracksContour::describeLayout(didodave::SaveLayout& layout) {
    // The contour base's block, then this item's own (not the lattice contour's).  The
    // threshold is written as the zones compare with it (below -1 as -1, above 1 as 1), and as
    // it was typed in the framework's block: the typed value stays when the block's is the one
    // it compares as, and follows the block otherwise.
    PlotItemGridContour::describeLayout(layout);
    const QString name = kSbMicroCracksContourBlock;
    didodave::Attribute* threshold = threshold_;
    // The order of the calls is the order of the fields in the stream. The closing numbers are the
    // versions the fields start from, 1 for the threshold and 2 for the open-fracture switch, so
    // older blocks are read without them.
    layout.block(name, kSbMicroCracksContourVersion)
        .value(includeNaturalSetting())
        .value(useThisCapSetting())
        .value(apertureCapSetting())
        .field([this](QDataStream& stream) { stream << connectivityThreshold(); },
               [this, name, threshold](QDataStream& stream) {
                   // The value is read into a local and checked for stream errors and range first,
                   // so a bad block throws before the setting is touched.
                   double value = 0.0;
                   stream >> value;
                   didodave::checkStream(stream, name);
                   if (!threshold->accepts(value))
                       throw kavoro::Exception(QStringLiteral("'%1' of block '%2' holds a value out of range."),
                                               threshold->name(), name);
                   // Reading hands back the assignment as a function to be run later. With -0.3
                   // typed, a block value of -1 compares equal and -0.3 stays; a block value of
                   // 0.7 differs and replaces it.
                   return didodave::SaveLayout::Apply([this, threshold, value] {
                       if (connectivityThreshold() != value) threshold->setValue(value);
                   });
               },
               1)
        .value(includeOpenSetting(), 2);
}

void PlotItemsSbMicroCracksContour::restoreEarlierContents(QDataStream& stream) {
    // Opens the block by name and version and reads no field of its own.
    didodave::RestoreBlock block(stream, kSbMicroCracksContourBlock, kSbMicroCracksContourVersion);
}
