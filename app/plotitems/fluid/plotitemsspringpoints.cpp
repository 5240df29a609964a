/*
 * Draws one coloured point at the middle of each accepted spring of the main lattice and leaves
 * the value itself to the subclasses. A build walks the springs in index order, asks springValue
 * for a number in display units and accept whether to keep it, then records the middle, the value
 * and the spring's index. Hover text later reads those records back by object number, so it shows
 * what the last build stored. The pressure item narrows the pass with two limits, while the
 * temperature item keeps the inherited accept, which takes every value.
 */
#include "plotitemsspringpoints.h"

#include "common/settingsignals.h"

#include "common/itemconstants.h"
#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <limits>

namespace plotitems {

// The early returns skip drawPoints, so a pass without a model or a lattice draws no points.
void SpringPointsItem::build(didodave::DisplayItem& display) {
    beginElements();
    display.setPointSize(5.0);
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::ILattice* lattice = read.global->L();
    if (lattice == nullptr) return;
    const int n = lattice->getSpringCount();
    const int nodes = lattice->getNodeCount();
    for (int i = 0; i < n; ++i) {
        // Leaving the loop, not the function, keeps the points gathered so far: drawPoints below
        // still runs on them.
        if (!read.allowed()) break;
        const voduzavavedur::ISpring* spring = lattice->getSpring(i);
        if (spring == nullptr) continue;
        const std::int64_t n1 = spring->getNode1Index(), n2 = spring->getNode2Index();
        // The indices are 64-bit and are checked against the node count, an int, before the casts
        // below, so the narrowing cannot lose digits.
        if (n1 < 0 || n2 < 0 || n1 >= nodes || n2 >= nodes) continue;
        const double value = springValue(*spring, read.fieldUnits);
        if (!accept(value)) continue;
        // Both positions use the same unit switch as the value. Ends at (0, 0, 0) and (2, 4, 0)
        // give (1, 2, 0).
        const kavoro::DVect middle =
            (lattice->getNodePosition(int(n1), read.fieldUnits) + lattice->getNodePosition(int(n2), read.fieldUnits)) * 0.5;
        // Skipped springs add no record, so an object number is not a spring index: if spring 0 is
        // rejected, spring 1 becomes object 0 and keeps its own index as id.
        addElement(middle, value, i);
    }
    drawPoints(display);
}

QStringList SpringPointsItem::hoverLines(int objectNumber, const QString& word) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // Outside the recorded range only the base item's lines come back, and no value is read.
    if (objectNumber >= 0 && objectNumber < recordCount())
        lines << QStringLiteral("%1 %2").arg(word, exponentText(float(recordValue(objectNumber))));
    return lines;
}

} // namespace plotitems

using plotitems::kHuge;

// ---- matrix pore pressure ----

PlotItemsPressureMatrix::PlotItemsPressureMatrix(QObject* parent) : SpringPointsItem(parent) {
    setLabel(displayName());
    // The limits are compared with values in the current display units, so 1000 means 1000 Pa or
    // 1000 psi depending on the switch. The defaults of -1e30 and 1e30 let ordinary pressures
    // through.
    lowerLimit_ = addDouble(QStringLiteral("Lower Limit"), -1e30, -kHuge, kHuge);
    upperLimit_ = addDouble(QStringLiteral("Upper Limit"), 1e30, -kHuge, kHuge);
    addContour();
    followKernel(this);
    announceSetting(this, lowerLimit_, &PlotItemsPressureMatrix::lowerLimitChanged);
    announceSetting(this, upperLimit_, &PlotItemsPressureMatrix::upperLimitChanged);
}

void PlotItemsPressureMatrix::setLowerLimit(const double& value) { lowerLimit_->setValue(value); }

void PlotItemsPressureMatrix::setUpperLimit(const double& value) { upperLimit_->setValue(value); }

double PlotItemsPressureMatrix::springValue(const voduzavavedur::ISpring& spring, bool fieldUnits) const {
    return spring.getPorePressure(fieldUnits);
}

bool PlotItemsPressureMatrix::accept(double value) const {
    // Both ends inclusive; a NaN fails.
    return lowerLimit_->toDouble() <= value && value <= upperLimit_->toDouble();
}

void PlotItemsPressureMatrix::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    renderContourLegend(painter, legend, QString());
}

void PlotItemsPressureMatrix::describeLayout(didodave::SaveLayout& layout) {
    // The framework's block comes first inside the item's.
    layout.block(QStringLiteral("PlotItemsPressureMatrix"), 1).common().value(lowerLimit_, 1).value(upperLimit_, 1);
}

void PlotItemsPressureMatrix::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemsPressureMatrix"), 1);
}

// ---- temperature ----

PlotItemsTemperature::PlotItemsTemperature(QObject* parent) : SpringPointsItem(parent) {
    setLabel(displayName());
    addContour();
    followKernel(this);
}

double PlotItemsTemperature::springValue(const voduzavavedur::ISpring& spring, bool fieldUnits) const {
    return spring.getTemperature(fieldUnits);
}

void PlotItemsTemperature::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    renderContourLegend(painter, legend, QString());
}

void PlotItemsTemperature::describeLayout(didodave::SaveLayout& layout) {
    // The framework's block is all the item's block holds.
    layout.block(QStringLiteral("PlotItemsTemperature"), 0).common();
}

void PlotItemsTemperature::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemsTemperature"), 0);
}
