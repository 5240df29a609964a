/*
 * Draws the three principal permeabilities of each cracked zone as lines that start at a common
 * centre. computeCrackTensor reduces a zone's springs to a tensor and a centre, and build takes
 * the eigenvalues and eigenvectors from it. Drawing waits until all zones are read, because both
 * the automatic scale and the colours depend on the largest values found. The records are filled
 * in line order, and the hover text finds its value by that position.
 */
#include "plotitemsmicrocrackspermtensorfield.h"

#include "common/settingsignals.h"

#include "crackmodel.h"

#include "common/modelread.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/shapes.h"

#include "driver/iglobal.h"
#include "driver/izone.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "sublattice/igrid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace plotitems::cracks {

using kavoro::DVect;
using namespace voduzavavedur;

} // namespace plotitems::cracks

using plotitems::announceSetting;
using plotitems::exportGrid;
using plotitems::followKernel;
using plotitems::kMilliDarcyPerM2;
using plotitems::ModelRead;
using plotitems::cracks::DVect;
using plotitems::cracks::springMidpoint;
using plotitems::cracks::zoneVolume;
using voduzavavedur::IGrid;
using voduzavavedur::ILattice;
using voduzavavedur::ISpring;
using voduzavavedur::IZone;
using voduzavavedur::ModelData;

// Only the open-fracture switch has a changed signal to announce; the two scale rows are plain
// attributes that build reads.
PlotItemsMicroCracksPermTensorField::PlotItemsMicroCracksPermTensorField(QObject* parent)
    : PlotItem(parent),
      includeOpenFractures_(addBool(QStringLiteral("Include Open Fractures"), false)),
      autoScale_(addBool(QStringLiteral("Automatic scale"), true)),
      scaleFactor_(addDouble(QStringLiteral("Scale factor"), 1.0, 0.0, DBL_MAX)),
      contour_(*this) {
    includeOpenFractures_->setHelp(QStringLiteral("Include open fractures"));
    autoScale_->setHelp(QStringLiteral("Draws the longest line half as long as a zone edge"));
    scaleFactor_->setHelp(QStringLiteral("Length drawn per unit of permeability per volume when the scale is not automatic"));
    followKernel(this);
    announceSetting(this, includeOpenFractures_, &PlotItemsMicroCracksPermTensorField::includeOpenFracturesChanged);
}

void PlotItemsMicroCracksPermTensorField::setIncludeOpenFractures(bool value) {
    includeOpenFractures_->setValue(value);
}

PlotItemsMicroCracksPermTensorField::~PlotItemsMicroCracksPermTensorField() = default;

didodave::PlotItem* PlotItemsMicroCracksPermTensorField::clone(QObject* parent) const {
    return new PlotItemsMicroCracksPermTensorField(parent);
}

// Adds to whatever tensor already holds, so the caller must pass a fresh one for each zone. When
// no spring contributes it returns 0 and leaves centre untouched, so the centre may be used only
// after a nonzero answer.
int PlotItemsMicroCracksPermTensorField::computeCrackTensor(ILattice& lattice, const IZone& zone,
                                                            kavoro::SymTensor& tensor, DVect& centre,
                                                            bool imperial) const {
    // Passed by address, hence a named variable; -1 stands for no cap.
    const double noCap = -1.0;
    const bool cubic = includeOpenFractures_->toBool();
    int count = 0;
    DVect sum;
    for (const ISpring* spring : zone.getSprings()) {
        if (spring == nullptr || !spring->isBroken()) continue;
        // The centre is the mean of the springs that contribute, so a broken spring without a
        // fluid joint moves it no more than it moves the tensor.
        if (!spring->addPermeabilityContribution(&lattice, &tensor, &noCap, cubic)) continue;
        sum = sum + springMidpoint(lattice, *spring, imperial);
        ++count;
    }
    // The guard avoids dividing by a zero count.
    if (count != 0) centre = sum / double(count);
    return count;
}

void PlotItemsMicroCracksPermTensorField::build(didodave::DisplayItem& display) {
    records_.clear();
    contour_.resetData();
    ModelRead read;
    if (!read.begin()) return;
    ILattice* lattice = read.global->L();
    const IGrid* grid = exportGrid(read.global);
    if (lattice == nullptr || grid == nullptr) return;
    const int n = grid->getZoneCount();

    struct Line {
        DVect centre, axis;
        double value;
    };
    // Holds unscaled values, since the length of a line cannot be fixed before the largest value
    // of the whole grid is known.
    std::vector<Line> lines;
    double largest = 0.0, edgeSum = 0.0;
    int zones = 0;
    for (int i = 0; i < n; ++i) {
        // Ends the reading early but keeps the lines gathered so far; the scale then rests on
        // those zones alone.
        if (!read.allowed()) break;
        const IZone* zone = grid->getZone(i);
        if (zone == nullptr) continue;
        kavoro::SymTensor tensor;
        DVect centre;
        // Zones without a contributing spring are skipped entirely, so they do not enter the mean
        // edge length either.
        if (computeCrackTensor(*lattice, *zone, tensor, centre, read.fieldUnits) == 0) continue;
        // The tensor sums m2 x m3 per crack, so it is divided by the volume in cubic metres in
        // both unit systems: the quotient is a permeability, converted to mD afterwards.
        // Dividing mD x m3 by cubic feet would show 35.3 times the zone's permeability.
        const double volume = zoneVolume(*zone, false);
        const kavoro::SymTensorInfo info = tensor.getEigenInfo();
        // One index picks both the principal value and its axis, which keeps the pair together. A
        // zone thus always adds three lines and three records.
        for (int k = 0; k < 3; ++k) {
            // A principal sum of 6e-12 m2 x m3 in a zone of 2 m3 gives 3e-12 m2.
            double value = info.getValue(k) / volume;
            if (read.fieldUnits) value *= kMilliDarcyPerM2;
            lines.push_back({centre, info.getVector(k), value});
            // Numbers from 2, as the lines of every zone have always been numbered.
            records_.push_back({qint64(records_.size()) + 2, float(value)});
            contour_.include(value);
            // An infinite or undefined value is kept out of the maximum, as it would spoil the
            // automatic scale for all lines. The absolute value lets a negative entry count by its
            // size.
            if (std::isfinite(value)) largest = std::max(largest, std::abs(value));
        }
        const DVect edge = zone->getExtent().size();
        // The mean of the three box edges, so a box of 1 by 2 by 3 counts as 2. read.length brings
        // it into the length unit of the centres, which the scale has to produce.
        edgeSum += read.length((edge.x() + edge.y() + edge.z()) / 3.0);
        ++zones;
    }
    // With a mean edge of 2 and a largest value of 4e-12, the factor is 0.5 * 2 / 4e-12 = 2.5e11,
    // and the longest line becomes 1, half the edge. When no value is above zero the factor falls
    // back to 1, which avoids a division by zero.
    if (autoScale_->toBool())
        scale_ = largest > 0.0 && zones > 0 ? 0.5 * (edgeSum / zones) / largest : 1.0;
    else
        scale_ = scaleFactor_->toDouble();
    display.reserve(int(lines.size()), 0, 0);
    for (const Line& l : lines) {
        // The sign is kept, so a negative value points the line against its axis.
        const DVect tip = l.centre + l.axis * (l.value * scale_);
        display.addLine(l.centre, tip, contour_.color(l.value));
        // The midpoint is used because the three lines of a zone share their start, where their
        // pick points would coincide.
        display.addPickPoint((l.centre + tip) * 0.5);
    }
}

// The unit is chosen from the model data, so without any the caption ends after the base's part
// and shows no contour legend.
void PlotItemsMicroCracksPermTensorField::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    const ModelData* data = plotitems::modelData();
    if (data == nullptr) return;
    const QString unit = data->useFieldUnits ? QStringLiteral("mD") : QStringLiteral("m2");
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, QStringLiteral("(%1)").arg(unit), 4, true);
    contour_.renderLegend(painter, legend, unit);
}

// The object number indexes records_ directly and is not the stored key: object 0 has key 2. Keys
// made by build are never 0, so a zero key means an unfilled record and adds no line.
QStringList PlotItemsMicroCracksPermTensorField::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    if (r.key != 0) lines << QStringLiteral("Principal permeability:  %1").arg(double(r.value), 0, 'e', 3);
    return lines;
}

void PlotItemsMicroCracksPermTensorField::describeLayout(didodave::SaveLayout& layout) {
    // The vectors' scale and contour have no place in the block and stay in the framework's.
    layout.block(QStringLiteral("PlotItemsMicroCracksPermTensorField"), 1).value(includeOpenFractures_, 1);
}
