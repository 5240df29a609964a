/*
 * Draws the flow vector of each readable grid zone as a line through the zone's centre. One pass
 * over the zones stores centres and vectors and finds the longest vector and the overall extent; a
 * second pass picks colours and draws, since both the scale and the palette need the complete set.
 * The stored records then serve the hover text and decide whether a colour legend appears.
 */
#include "plotitemmatrixflowratefield.h"

#include "driver/iglobal.h"
#include "driver/izone.h"
#include "modeldata/modeldata.h"
#include "sublattice/igrid.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

namespace plotitems {

using kavoro::DVect;

} // namespace plotitems

PlotItemMatrixFlowRateField::PlotItemMatrixFlowRateField(QObject* parent) : PlotItem(parent) {
    setLabel(displayName());
    contour_ = std::make_unique<didodave::AttContour>(*this);
    plotitems::followKernel(this);
}

void PlotItemMatrixFlowRateField::build(didodave::DisplayItem& display) {
    // Cleared before any check, so a build that returns early leaves no records for the caption or
    // the hover text.
    records_.clear();
    plotitems::ModelRead read;
    if (!read.begin()) return;
    voduzavavedur::ILattice* lattice = read.global->L();
    const voduzavavedur::IGrid* grid = plotitems::exportGrid(read.global);
    if (lattice == nullptr || grid == nullptr) return;
    const int n = grid->getZoneCount();
    kavoro::Cube<double> box;
    double longest = 0.0;
    for (int i = 0; i < n; ++i) {
        // Stopping early keeps the zones read so far, and these are still drawn.
        if (!read.allowed()) break;
        const auto* zone = dynamic_cast<const voduzavavedur::IZoneExport*>(grid->getZone(i));
        // Skipped zones leave no gap in records_, so a record's index can be lower than its zone's
        // index in the grid.
        if (zone == nullptr) continue;
        const kavoro::Cube<double> extent = zone->getExtent();
        // getExtent takes no unit flag, unlike the flow vector below, so the conversion is done
        // here: a centre at 1 m becomes kFeetPerMetre in field units. The two corners added to the
        // box need the same factor, or the diagonal would not match the centres.
        const plotitems::DVect centre = extent.centre() * (read.fieldUnits ? plotitems::kFeetPerMetre : 1.0);
        const plotitems::DVect v = zone->getMatrixFlowVector(lattice, read.fieldUnits);
        records_.push_back({centre, v});
        longest = std::max(longest, v.mag());
        box.expandToInclude(extent.lower() * (read.fieldUnits ? plotitems::kFeetPerMetre : 1.0));
        box.expandToInclude(extent.upper() * (read.fieldUnits ? plotitems::kFeetPerMetre : 1.0));
    }
    didodave::AttContour& contour = *contour_;
    contour.resetData();
    // The range is built from unscaled magnitudes, the same values that palette.color receives
    // below.
    for (const Record& r : records_) contour.include(r.vector.mag());
    const double scale = plotitems::arrowScale(longest, plotitems::extentDiagonal(box));
    const didodave::ContourScale palette = contour.scale();
    for (const Record& r : records_) {
        // A line without head along the vector, centred on the zone; a zone without flow
        // shows as a dot, so the field stays visible where the matrix does not flow.
        const plotitems::DVect half = r.vector * (0.5 * scale);
        const QColor color = palette.color(r.vector.mag());
        // With vector (0,0,4) and scale 10, half is (0,0,20) and the line spans 40 in all, which
        // is the vector times the scale. A zero half would give a line without extent.
        if (half.mag2() > 0.0)
            display.addLine(r.centre - half, r.centre + half, color);
        else
            display.addPoint(r.centre, color);
        // Added for lines and dots alike, so pick points and records_ keep the same numbering.
        display.addPickPoint(r.centre);
    }
}

void PlotItemMatrixFlowRateField::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    if (!records_.empty()) contour_->renderLegend(painter, legend, QString());
}

QStringList PlotItemMatrixFlowRateField::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // The object number comes from the caller and is checked against the current records, which
    // can be empty after a build that ended early.
    if (objectNumber >= 0 && objectNumber < int(records_.size()))
        lines << QStringLiteral("Matrix Flow Rate (mag):  %1")
                     .arg(plotitems::exponentText(float(records_[std::size_t(objectNumber)].vector.mag())));
    return lines;
}

void PlotItemMatrixFlowRateField::describeLayout(didodave::SaveLayout& layout) {
    layout.block(QStringLiteral("PlotItemMatrixFlowRateField"), 0);
}

void PlotItemMatrixFlowRateField::restoreEarlierContents(QDataStream& stream) {
    // Uses the same name and version as describeLayout; the block holds no values, so nothing is
    // read inside it.
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemMatrixFlowRateField"), 0);
}
