/*
 * Draws a coloured point at the middle of each sub-lattice spring that passes the state and
 * threshold settings. build() fills records_ and the range in contour_, and emits points and pick
 * points in the same order. processMouseOver() indexes records_ by object number and
 * renderCaption() takes the scale from contour_, so both show the last build, while the caption's
 * wording follows the current settings.
 */
#include "plotitemsbspringpressure.h"
#include "common/scaleheading.h"

#include "common/settingsignals.h"

#include "sublatticeread.h"

#include "common/modelread.h"
#include "kernel/kernel.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/savelayout.h"
#include "sublattice/igrid.h"
#include "sublattice/izonesb.h"

#include <limits>

namespace plotitems {

namespace {

// The position in this list is the value state_ holds: 0 All, 1 Broken, 2 Intact. build() and
// renderCaption() compare against these numbers, so reordering the words would change the filter.
const QStringList kStates = QString::fromLatin1("All,Broken,Intact").split(QLatin1Char(','));

} // namespace

} // namespace plotitems

// The lower limit is minus max() because min() of a double is the smallest positive normal value
// and would shut out negative thresholds such as the default.
PlotItemSbSpringPressure::PlotItemSbSpringPressure(QObject* parent)
    : PlotItem(parent),
      threshold_(addDouble(QStringLiteral("Pressure threshold"), -1e30, -std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::max())),
      state_(addChoice(QStringLiteral("Spring State"), plotitems::kStates, 0)),
      contour_(*this) {
    map_ = new didodave::AttMap(*this);
    plotitems::followKernel(this);
    plotitems::announceSetting(this, threshold_, &PlotItemSbSpringPressure::pressureThresholdChanged);
    plotitems::announceSetting(this, state_, &PlotItemSbSpringPressure::springStateChanged);
}

void PlotItemSbSpringPressure::setPressureThreshold(const double& value) { threshold_->setValue(value); }

void PlotItemSbSpringPressure::setSpringState(int value) { state_->setValue(value); }

didodave::PlotItem* PlotItemSbSpringPressure::clone(QObject* parent) const {
    return new PlotItemSbSpringPressure(parent);
}

void PlotItemSbSpringPressure::build(didodave::DisplayItem& display) {
    // Old records and range go first, so that an early return without a model or grid leaves
    // nothing for the hover line or the scale.
    records_.clear();
    contour_.resetData();
    plotitems::ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IGrid* grid = plotitems::kernel()->getSubLatticeGrid();
    if (grid == nullptr) return;
    const double threshold = threshold_->toDouble();
    const int state = state_->toInt();
    // Points first, coloured once the range of every value is known.
    std::vector<kavoro::DVect> points;
    // Counts drawn springs only: record i has number i + 1, and 0 stays the mark of an unset
    // record.
    quint64 number = 1;
    for (int z = 0; z < grid->getZoneCount() && read.allowed(); ++z) {
        const auto* zone = dynamic_cast<const voduzavavedur::IZoneSB*>(grid->getZone(z));
        if (zone == nullptr) continue;
        for (const voduzavavedur::ISpring* spring : zone->getSprings()) {
            if (spring == nullptr) continue;
            if ((state == 1 && !spring->isBroken()) || (state == 2 && spring->isBroken())) continue;
            // The pressure comes in the display unit and the threshold is compared as entered:
            // 1000 means 1000 psi with field units and 1000 Pa without.
            const double pressure = spring->getPorePressure(read.fieldUnits);
            // Strictly above the threshold; a NaN pressure never is.
            if (!(pressure > threshold)) continue;
            kavoro::DVect middle;
            // A spring without both end nodes is dropped before anything is stored. This keeps
            // points and records_ equally long, which the colouring loop and the hover line rely
            // on.
            if (!plotitems::springMiddle(*zone, *spring, read.fieldUnits, middle)) continue;
            points.push_back(map_->transform(middle));
            records_.push_back({number++, int(spring->getId() + 1), float(pressure)});
            contour_.include(pressure);
        }
    }
    const didodave::ContourScale palette = contour_.scale();
    for (std::size_t i = 0; i < points.size(); ++i) {
        display.addPoint(points[i], palette.color(records_[i].pressure));
        display.addPickPoint(points[i]);
    }
}

QStringList PlotItemSbSpringPressure::processMouseOver(int objectNumber) const {
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return {};
    const Record& r = records_[std::size_t(objectNumber)];
    if (r.number == 0) return {};
    // The id was already raised by one in build(): a spring with getId() 41 at 1250 reads "Id =
    // 42, Pressure 1.250e+03".
    return {QStringLiteral("Id = %1, Pressure %2").arg(r.id).arg(double(r.pressure), 0, 'e', 3)};
}

void PlotItemSbSpringPressure::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    const voduzavavedur::ModelData* model = plotitems::modelData();
    if (model == nullptr) return;
    const int state = state_->toInt();
    const QString part = state == 0   ? QStringLiteral("All springs,")
                         : state == 1 ? QStringLiteral("Broken springs,")
                         : state == 2 ? QStringLiteral("Intact springs,")
                                      : QString();
    const QString unit = model->useFieldUnits ? QStringLiteral("psi") : QStringLiteral("Pa");
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, part + QStringLiteral(" Pressure (%1)").arg(unit), 2, true);
    if (contour_.hasData()) contour_.renderLegend(painter, legend, unit, 2);
}

void PlotItemSbSpringPressure::describeLayout(didodave::SaveLayout& layout) {
    // The points are coloured over the contour: its settings are the point display's state.
    layout.block(QStringLiteral("PlotItemSbSpringPressure"), 1)
        .value(threshold_)
        .value(state_)
        .state(QStringLiteral("DI2PointsContour"), contour_.settings());
}
