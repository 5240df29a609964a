/*
 * Marks springs whose fluid joint is open by less than a threshold. A build runs in two passes:
 * the first filters the springs and collects positions, records and the contour's value range, the
 * second draws, because colour and size depend on all the values kept. Records and pick points are
 * added in the same order, and the mouse-over text relies on that to find a marker's record by its
 * number.
 */
#include "plotitemgap.h"

#include "common/settingsignals.h"

#include "crackmodel.h"

#include "common/modelread.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/shapes.h"

#include "driver/iglobal.h"
#include "fluid/ifjoint.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"

#include <algorithm>
#include <cmath>
#include <cfloat>

namespace plotitems::cracks {

using namespace voduzavavedur;

} // namespace plotitems::cracks

using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::ModelRead;
using plotitems::cracks::springMidpoint;
using voduzavavedur::ILattice;
using voduzavavedur::ISpring;
using voduzavavedur::ModelData;

// The default threshold of 1e30 lets practically any finite aperture through, so a new item marks
// the fluid-jointed springs until the user lowers it.
PlotItemGap::PlotItemGap(QObject* parent)
    : PlotItem(parent),
      threshold_(addDouble(QStringLiteral("Gap threshold"), 1e30, -DBL_MAX, DBL_MAX)),
      sameSize_(addBool(QStringLiteral("Uses same size"), true)),
      contour_(*this) {
    map_ = new didodave::AttMap(*this);
    sameSize_->setHelp(QStringLiteral("Uses the same marker size to plot markers"));
    followKernel(this);
    // The threshold regenerates the item silently: gapThresholdChanged is there for controls
    // that bind to it and is never emitted.
    announceSetting(this, sameSize_, &PlotItemGap::usesSameSizeChanged);
}

void PlotItemGap::setGapThreshold(const double& value) { threshold_->setValue(value); }

void PlotItemGap::setUsesSameSize(bool value) { sameSize_->setValue(value); }

PlotItemGap::~PlotItemGap() = default;

didodave::PlotItem* PlotItemGap::clone(QObject* parent) const { return new PlotItemGap(parent); }

void PlotItemGap::build(didodave::DisplayItem& display) {
    // Cleared before the early returns, so that a build without a readable model leaves no records
    // of the previous one for the mouse-over to report.
    records_.clear();
    contour_.resetData();
    ModelRead read;
    if (!read.begin()) return;
    const ILattice* lattice = read.global->L();
    if (lattice == nullptr) return;
    const int n = lattice->getSpringCount();
    const double threshold = threshold_->toDouble();
    std::vector<kavoro::DVect> positions;
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        // Leaves the loop but not the method: the markers gathered so far are still drawn, and
        // they match their records.
        if (!read.allowed()) break;
        const ISpring* spring = lattice->getSpring(i);
        if (spring == nullptr || spring->getFJoint() == nullptr) continue;
        const double aperture = spring->getAperture(read.fieldUnits);
        // Strictly below; a NaN aperture fails the test and is left out.
        if (!(aperture < threshold)) continue;
        positions.push_back(map_->transform(springMidpoint(*lattice, *spring, read.fieldUnits)));
        // Numbering starts at 1, which leaves the default key of 0 free to mean an unfilled
        // record.
        records_.push_back({qint64(records_.size()) + 1, quint32(spring->getId()), float(aperture)});
        contour_.include(aperture);
        largest = std::max(largest, std::abs(aperture));
    }
    // Markers are a quarter of the lattice resolution across; without the same size they
    // shrink with the aperture against the widest one shown.
    const double full = read.length(read.global->getResolution()) * 0.25;
    const bool same = sameSize_->toBool();
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const double aperture = records_[k].aperture;
        // With different sizes and apertures of 0.001 and 0.004, the markers get a quarter of the
        // full size and the full size. Magnitudes are compared, so a negative aperture still gives
        // a positive size. If all apertures are zero the full size is used, which avoids dividing
        // by zero.
        const double size = same || !(largest > 0.0) ? full : full * std::abs(aperture) / largest;
        didodave::addMarker(display, positions[k], size, contour_.color(aperture));
        display.addPickPoint(positions[k]);
    }
}

void PlotItemGap::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    const ModelData* data = plotitems::modelData();
    if (data == nullptr) return;
    const QString unit = data->useFieldUnits ? QStringLiteral("in") : QStringLiteral("m");
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, QStringLiteral("Gap (%1)").arg(unit), 2, true);
    contour_.renderLegend(painter, legend, unit);
}

QStringList PlotItemGap::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    // The id is shown counted from 1, so spring 0 reads as "Id = 1". It is widened to 64 bits
    // first, so that adding one cannot wrap the largest 32-bit id to zero.
    if (r.key != 0) lines << QStringLiteral("Id = %1, Gap %2").arg(qint64(r.springId) + 1).arg(double(r.aperture), 0, 'e', 3);
    return lines;
}

void PlotItemGap::describeLayout(didodave::SaveLayout& layout) {
    // The markers are coloured over the contour: its settings are the marker item's state.
    layout.block(QStringLiteral("PlotItemGap"), 2)
        .state(QStringLiteral("DI2Markers"), contour_.settings())
        .value(threshold_, 1)
        .value(sameSize_, 2);
}
