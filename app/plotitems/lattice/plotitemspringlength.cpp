/*
 * Measures lattice springs between their two end nodes and draws those that pass the cut-offs as
 * coloured points. A build first gathers records, midpoints and the contour's range, then draws in
 * a second pass, because the colours depend on the whole range. records_ and points_ run in step
 * and one pick point is added per record, so a picked object number is an index into records_. The
 * caption and the mouse-over text read what the last build left there.
 */
#include "plotitemspringlength.h"
#include "common/scaleheading.h"

#include "common/settingsignals.h"

#include "colortable.h"
#include "common/modelread.h"

#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"

#include "ostrel005_64/exception.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <limits>

using voduzavavedur::ILattice;
using voduzavavedur::ISpring;

namespace plotitems {

namespace {
const QString kSpringLengthBlock = QStringLiteral("PlotItemSpringLength");
constexpr qint32 kSpringLengthVersion = 1;
} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::ColorTable;
using plotitems::followKernel;
using plotitems::kSpringLengthBlock;
using plotitems::kSpringLengthVersion;
using plotitems::modelData;
using plotitems::ModelRead;

PlotItemSpringLength::PlotItemSpringLength(QObject* parent) : PlotItem(parent) {
    constexpr double big = std::numeric_limits<double>::max();
    minCutoff_ = addDouble(QStringLiteral("Cutoff - Minimun"), 0.0, -big, big);
    // The default is the largest finite double. Since the test in build() is strict, an infinite
    // length is dropped even when the user sets no limit.
    maxCutoff_ = addDouble(QStringLiteral("Cutoff - Maximum"), big, -big, big);
    contour_ = std::make_unique<didodave::AttContour>(*this);
    followKernel(this);
    announceSetting(this, minCutoff_, &PlotItemSpringLength::minCutoffChanged);
    announceSetting(this, maxCutoff_, &PlotItemSpringLength::maxCutoffChanged);
}

void PlotItemSpringLength::setMinCutoff(const double& value) { minCutoff_->setValue(value); }

void PlotItemSpringLength::setMaxCutoff(const double& value) { maxCutoff_->setValue(value); }

PlotItemSpringLength::~PlotItemSpringLength() = default;

QString PlotItemSpringLength::displayName() const { return QStringLiteral("Spring Length"); }
QString PlotItemSpringLength::keyword() const { return QStringLiteral("springlength"); }
QStringList PlotItemSpringLength::treeNames() const { return {QStringLiteral("Monitor/Spring Length")}; }
// Only the parent is passed on, so the new item starts from the constructor's settings and not
// from this item's.
didodave::PlotItem* PlotItemSpringLength::clone(QObject* parent) const { return new PlotItemSpringLength(parent); }

// Everything from the previous build is cleared before the model is read. If begin() fails, the
// item therefore shows nothing instead of stale springs.
void PlotItemSpringLength::build(didodave::DisplayItem& display) {
    records_.clear();
    points_.clear();
    contour_->resetData();
    ModelRead read;
    if (read.begin()) {
        const ILattice* lattice = read.global->L();
        const int count = lattice != nullptr ? lattice->getSpringCount() : 0;
        const double low = minCutoff_->toDouble();
        const double high = maxCutoff_->toDouble();
        std::int64_t sequence = 1;
        for (int i = 0; i < count; ++i) {
            const ISpring* spring = lattice->getSpring(i);
            // Stopping here ends only the gathering: the springs collected so far are still
            // coloured and drawn below.
            if (!read.allowed()) break;
            if (spring == nullptr) continue;
            const kavoro::DVect p1 = lattice->getNodePosition(int(spring->getNode1Index()), read.fieldUnits);
            const kavoro::DVect p2 = lattice->getNodePosition(int(spring->getNode2Index()), read.fieldUnits);
            // With end nodes at (0,0,0) and (0,3,4) the length is 5: it passes cut-offs of 0 and
            // 10 and gives the midpoint (0,1.5,2), but fails with a maximum of 5. The default
            // minimum of 0 also drops springs whose end nodes coincide.
            const double length = (p1 - p2).mag();
            // Both cut-offs are excluded; a NaN length fails.
            if (!(low < length && length < high)) continue;
            // The number rises only for springs that are kept, so the sequence has no gaps where
            // springs were skipped. It must be pushed together with the midpoint below, or the two
            // lists fall out of step.
            records_.push_back({sequence++, float(p1.x()), float(p1.y()), float(p1.z()), float(p2.x()),
                                float(p2.y()), float(p2.z()), float(length)});
            points_.push_back((p1 + p2) * 0.5);
            contour_->include(length);
        }
    }
    // Taken only now, when contour_ has seen every kept length.
    const ColorTable colors(*contour_);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        display.addPoint(points_[i], colors.color(records_[i].length));
        display.addPickPoint(points_[i]);
    }
}

void PlotItemSpringLength::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    // Without a drawn spring there is no range to explain, so the legend ends with the heading.
    if (records_.empty()) return;
    const auto* data = modelData();
    const bool field = data != nullptr && data->useFieldUnits;
    contour_->renderLegend(painter, legend, field ? QStringLiteral("ft") : QStringLiteral("m"));
}

QStringList PlotItemSpringLength::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // The number comes from outside and may be negative or past the last record, in which case
    // only the framework's lines are returned.
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    if (r.sequence == 0) return lines;
    lines << kavoro::build(QStringLiteral("End1 (%1,%2,%3) End2 (%4,%5,%6)"), r.x1, r.y1, r.z1, r.x2, r.y2, r.z2);
    lines << QStringLiteral("Length = %1").arg(double(r.length), 0, 'g', -1);
    return lines;
}

void PlotItemSpringLength::describeLayout(didodave::SaveLayout& layout) {
    // Both cut-offs are read whatever the block's version, and stored quietly.
    layout.block(kSpringLengthBlock, kSpringLengthVersion)
        .value(minCutoff_, 0, didodave::SaveLayout::Taking::Quiet)
        .value(maxCutoff_, 0, didodave::SaveLayout::Taking::Quiet);
}

void PlotItemSpringLength::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, kSpringLengthBlock, kSpringLengthVersion);
}
