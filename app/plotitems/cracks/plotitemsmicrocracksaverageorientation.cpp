/*
 * Reduces the broken springs of a zone to at most one disk and keeps a matching record for the
 * hover text. build works in two passes: the first walks zones and springs, sums tensors,
 * midpoints and lengths and widens the contour range, and the second draws once that range is
 * known. processMouseOver then looks up the records the last build left, so disks, pick points and
 * records must keep one common order. Both settings live in attributes that build reads once per
 * run.
 */
#include "plotitemsmicrocracksaverageorientation.h"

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
#include "ostrel005_64/exception.h"
#include "ostrel005_64/orientation.h"
#include "ostrel005_64/symtensor.h"
#include "sublattice/igrid.h"

#include <numbers>

namespace plotitems::cracks {

using kavoro::DVect;
using namespace voduzavavedur;

} // namespace plotitems::cracks

using plotitems::announceSetting;
using plotitems::exportGrid;
using plotitems::followKernel;
using plotitems::ModelRead;
using plotitems::cracks::boxVolume;
using plotitems::cracks::DVect;
using voduzavavedur::IGrid;
using voduzavavedur::ILattice;
using voduzavavedur::ISpring;
using voduzavavedur::IZone;

PlotItemsMicroCracksAverageOrientation::PlotItemsMicroCracksAverageOrientation(QObject* parent)
    : PlotItem(parent),
      densityAsRadius_(addBool(QStringLiteral("Use density as radius"), false)),
      includeOpenFractures_(addBool(QStringLiteral("Include Open Fractures"), false)),
      contour_(*this) {
    includeOpenFractures_->setHelp(QStringLiteral("Include open fractures"));
    followKernel(this);
    // The radius switch regenerates the item silently: usesDensityAsRadiusChanged is there for
    // controls that bind to it and is never emitted.
    announceSetting(this, includeOpenFractures_, &PlotItemsMicroCracksAverageOrientation::includeOpenFracturesChanged);
}

void PlotItemsMicroCracksAverageOrientation::setUsesDensityAsRadius(bool value) { densityAsRadius_->setValue(value); }

// Only writes the attribute; the changed signal is left to the announceSetting link made in the
// constructor.
void PlotItemsMicroCracksAverageOrientation::setIncludeOpenFractures(bool value) {
    includeOpenFractures_->setValue(value);
}

PlotItemsMicroCracksAverageOrientation::~PlotItemsMicroCracksAverageOrientation() = default;

// The new item starts from the constructor's defaults; neither settings nor records are copied
// here.
didodave::PlotItem* PlotItemsMicroCracksAverageOrientation::clone(QObject* parent) const {
    return new PlotItemsMicroCracksAverageOrientation(parent);
}

// Old records and contour data go first, so a build that returns early leaves no stale entries for
// the hover text. read.global is touched only after begin() has succeeded.
void PlotItemsMicroCracksAverageOrientation::build(didodave::DisplayItem& display) {
    records_.clear();
    contour_.resetData();
    ModelRead read;
    if (!read.begin()) return;
    ILattice* lattice = read.global->L();
    const IGrid* grid = exportGrid(read.global);
    if (lattice == nullptr || grid == nullptr) return;
    const int n = grid->getZoneCount();
    const bool cubic = includeOpenFractures_->toBool();
    const bool densityAsRadius = densityAsRadius_->toBool();
    // A named variable because the cap is passed by address; -1 is the value that stands for no
    // cap.
    const double noCap = -1.0;

    struct Disk {
        DVect centre, normal;
        double radius, density;
    };
    // Disks wait here until all zones are read, because a disk's colour depends on the contour
    // range, which later zones can still widen.
    std::vector<Disk> disks;
    for (int i = 0; i < n; ++i) {
        // Stops reading but does not discard: the zones gathered so far are still drawn below.
        if (!read.allowed()) break;
        const IZone* zone = grid->getZone(i);
        if (zone == nullptr) continue;
        int count = 0;
        kavoro::SymTensor tensor;
        DVect centre;
        double lengthSum = 0.0;
        for (const ISpring* spring : zone->getSprings()) {
            if (spring == nullptr || !spring->isBroken()) continue;
            // A spring that adds nothing to the tensor is left out of the count too, so centre,
            // mean length and density describe the same springs as the normal.
            if (!spring->addPermeabilityContribution(lattice, &tensor, &noCap, cubic)) continue;
            ++count;
            const DVect end1 = lattice->getNodePosition(int(spring->getNode1Index()), read.fieldUnits);
            const DVect end2 = lattice->getNodePosition(int(spring->getNode2Index()), read.fieldUnits);
            centre = centre + (end1 + end2) * 0.5;
            lengthSum += (end2 - end1).mag();
        }
        // Without a counted crack the means below would divide by zero, so the zone gets neither
        // disk nor record.
        if (count == 0) continue;
        // Cracks per cubic metre of the zone box, under either unit switch.
        const double volume = boxVolume(zone->getExtent());
        // For example, 12 cracks in a box of 0.5 m3 give 24 per m3. That number colours the disk
        // in either mode and is also its radius when the density switch is on.
        const double density = count / volume;
        // Every crack adds a weight times (identity - n n) for its spring direction n, so the
        // axis of the least principal value is the mean crack normal.
        const DVect normal = tensor.getEigenInfo().getVector(0) / volume;
        disks.push_back({centre / double(count), normal, densityAsRadius ? density : lengthSum / count, density});
        records_.push_back({qint64(records_.size()) + 1, normal});
        contour_.include(density);
    }
    // Pick points are added in the order in which records_ was filled, which lets processMouseOver
    // use the object number as an index.
    for (const Disk& d : disks) {
        didodave::addDisk(display, d.centre, d.normal, d.radius, contour_.color(d.density), 8);
        display.addPickPoint(d.centre);
    }
}

void PlotItemsMicroCracksAverageOrientation::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, QStringLiteral("Contour Density"), 2, true);
    contour_.renderLegend(painter, legend, QStringLiteral("1/m3"));
}

// The object number is a position from 0, while ids start at 1, so object 0 is the record with id
// 1. Numbers outside the list get the base text alone.
QStringList PlotItemsMicroCracksAverageOrientation::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    if (r.id == 0) return lines;
    const kavoro::DVect2 dipDD = kavoro::Orientation3::getDipDDFromNorm(r.normal);
    const double degree = std::numbers::pi / 180.0;
    // The angles come in radians, and dividing by pi/180 turns them into degrees: pi/6 is shown as
    // 30.
    lines << kavoro::build(QStringLiteral("Dip (%1) DipDirection (%2)"), dipDD.x() / degree, dipDD.y() / degree);
    return lines;
}

void PlotItemsMicroCracksAverageOrientation::describeLayout(didodave::SaveLayout& layout) {
    // The disks' contour has no place in the block and stays in the framework's.
    layout.block(QStringLiteral("PlotItemsMicroCracksAverageOrientation"), 1)
        .value(densityAsRadius_)
        .value(includeOpenFractures_, 1);
}
