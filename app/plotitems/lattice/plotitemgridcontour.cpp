/*
 * Draws the zones of a lattice whose value lies within two limits as coloured boxes, and keeps
 * what later calls need. One build fills the display, the face records that processMouseOver looks
 * up, the boxes that addSections cuts and the count that renderCaption shows. The constructor does
 * not create the settings: declareContourAttributes has to run before the setters, the getters or
 * build, which dereference what it makes.
 */
#include "lattice/plotitemgridcontour.h"

#include "common/scaleheading.h"
#include "common/settingsignals.h"

#include "common/boxsections.h"
#include "common/modelread.h"

#include "driver/iglobal.h"
#include "driver/izone.h"
#include "export/runningmodelview.h"
#include "kernel/kernel.h"
#include "sublattice/igrid.h"

#include "ostrel005_64/exception.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/savelayout.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

// Corner numbers of the faces, as corner() counts them, in the order lower x, upper x, upper y,
// lower y, lower z, upper z. Each row goes round its face, and all rows turn the same way, with
// the right-hand normal pointing into the box: 0, 1, 5 steps along +y and then +z, which gives +x
// on the lower x face.
const int PlotItemGridContour::kFaces[6][4] = {
    {0, 1, 5, 4}, {2, 6, 7, 3}, {1, 3, 7, 5}, {0, 4, 6, 2}, {0, 2, 3, 1}, {4, 5, 7, 6},
};
namespace plotitems {

namespace {
const QString kLowerLimit = QStringLiteral("Lower Limit");
const QString kUpperLimit = QStringLiteral("Upper Limit");
const QString kVariableName = QStringLiteral("Variable Name");
const QString kComponent = QStringLiteral("  Component");
} // namespace
} // namespace plotitems

using plotitems::addBoxSections;
using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::formatValue;
using plotitems::kComponent;
using plotitems::kContourCaptionLevel;
using plotitems::kernel;
using plotitems::kLowerLimit;
using plotitems::kUnitCaptionLevel;
using plotitems::kUpperLimit;
using plotitems::kVariableName;
using plotitems::ModelRead;

PlotItemGridContour::PlotItemGridContour(QObject* parent) : PlotItem(parent) { followKernel(this); }

PlotItemGridContour::~PlotItemGridContour() = default;

void PlotItemGridContour::declareContourAttributes() {
    const double big = std::numeric_limits<double>::max();
    lower_ = addDouble(kLowerLimit, -1e30, -big, big);
    upper_ = addDouble(kUpperLimit, 1e30, -big, big);
    // A choice is stored as a position in a comma-separated list. The caption uses the same
    // position in variableLabels, so that list must keep the order of variableNames.
    contourBy_ = addChoice(kVariableName, variableNames().split(QLatin1Char(',')), 0);
    component_ = addChoice(kComponent, componentNames().split(QLatin1Char(',')), 0);
    contour_ = std::make_unique<didodave::AttContour>(*this);
    announceSetting(this, contourBy_, &PlotItemGridContour::contourByChanged);
    announceSetting(this, component_, &PlotItemGridContour::componentChanged);
    announceSetting(this, lower_, &PlotItemGridContour::lowerLimitChanged);
    announceSetting(this, upper_, &PlotItemGridContour::upperLimitChanged);
}

void PlotItemGridContour::setContourBy(int value) { contourBy_->setValue(value); }

void PlotItemGridContour::setComponent(int value) { component_->setValue(value); }

void PlotItemGridContour::setLowerLimit(const double& value) { lower_->setValue(value); }

void PlotItemGridContour::setUpperLimit(const double& value) { upper_->setValue(value); }

int PlotItemGridContour::contourBy() const { return contourBy_->toInt(); }
int PlotItemGridContour::component() const { return component_->toInt(); }
double PlotItemGridContour::lowerLimit() const { return lower_->toDouble(); }
double PlotItemGridContour::upperLimit() const { return upper_->toDouble(); }

// Bit 1 of k selects the upper y, bit 2 the upper x and bit 4 the upper z, so corner 6 has upper
// x, lower y and upper z. kFaces depends on this numbering.
kavoro::DVect PlotItemGridContour::corner(const kavoro::Cube<double>& box, int k) {
    return kavoro::DVect((k & 2) != 0 ? box.upper().x() : box.lower().x(), (k & 1) != 0 ? box.upper().y() : box.lower().y(),
                         (k & 4) != 0 ? box.upper().z() : box.lower().z());
}

// An index outside the list gives an empty string, so the caption then lacks the name but is still
// drawn.
QString PlotItemGridContour::entry(const QString& list, int index) {
    const QStringList parts = list.split(QLatin1Char(','));
    return index >= 0 && index < parts.size() ? parts[index] : QString();
}

void PlotItemGridContour::describeLayout(didodave::SaveLayout& layout) {
    // The zones' contour has no place in the block and stays in the framework's.
    layout.block(QStringLiteral("PlotItemGridContour"), 1)
        .value(contourBy_)
        .value(component_)
        .value(lower_, 1)
        .value(upper_, 1);
}

void PlotItemGridContour::attributeChanged(didodave::Attribute* attribute) {
    if (attribute == contourBy_) emit componentActive(hasComponents());
    PlotItem::attributeChanged(attribute);
}

// Only the variable and the component go back to their first entries; the two limits keep their
// values here.
void PlotItemGridContour::reset() {
    resetSetting(contourBy_, 0);
    resetSetting(component_, 0);
    // The component row follows the variable it now belongs to.
    emit componentActive(hasComponents());
}

void PlotItemGridContour::addControls(QWidget* content) {
    for (didodave::Attribute* a : attributes()) {
        didodave::AttributeWidget* row = didodave::AttributeWidget::forAttribute(a, content);
        // The component row starts in the state that suits the current variable and then follows
        // componentActive, which attributeChanged and reset emit. The row is the receiver, so the
        // connection ends when it is destroyed.
        if (a == component_ && row != nullptr) {
            row->setEnabled(hasComponents());
            connect(this, &PlotItemGridContour::componentActive, row, &QWidget::setEnabled);
        }
    }
}

void PlotItemGridContour::build(didodave::DisplayItem& display) {
    // The results of the previous build go first, so that each early return below leaves no hover
    // records, no boxes to cut and a zone count of 0.
    objects_.clear();
    drawnZones_.clear();
    contour_->resetData();
    zonesDrawn_ = 0;
    ModelRead model;
    const bool readable = model.begin();
    // The unit flag is taken whenever there is data, even if the model is not readable, because
    // the caption chooses its variable labels by it.
    if (model.data != nullptr) unitFlag_ = model.fieldUnits;
    if (!readable) return;

    // The lattice and its export grid (the sub-lattice's, made on first use, for a subclass
    // that contours the sub-lattice).
    const voduzavavedur::RunningModelView view = voduzavavedur::RunningModelView::of(kernel()->facade());
    voduzavavedur::ILattice* lattice = usesSubLattice() ? view.subLattice : view.lattice;
    if (lattice == nullptr) return;
    voduzavavedur::IGrid* grid = nullptr;
    if (usesSubLattice()) {
        // A kavoro::Exception raised while the grid is obtained ends the build with no zone drawn;
        // other exceptions pass on to the caller.
        try {
            grid = view.subLatticeExportGrid ? view.subLatticeExportGrid() : nullptr;
        } catch (const kavoro::Exception&) {
            return;
        }
    } else {
        grid = view.exportGrid;
    }
    if (grid == nullptr) return;
    // The zones' statistics are computed anew for this build.
    grid->updateZones();
    const int count = grid->getZoneCount();
    const double lower = lowerLimit();
    const double upper = upperLimit();

    // First the zones within the limits (a NaN value never is), so that the colour range
    // knows every value before the first colour is asked for.
    struct Zone {
        kavoro::Cube<double> box;
        double value;
        qint64 gridIndex;
    };
    std::vector<Zone> zones;
    for (int i = 0; i < count; ++i) {
        // When access is no longer allowed the gathering stops, but the zones found so far are
        // still drawn.
        if (!model.allowed()) break;
        voduzavavedur::IZone* zone = grid->getZone(i);
        if (zone == nullptr) continue;
        const double v = zoneValue(lattice, zone);
        if (!(lower <= v && v <= upper)) continue;
        const kavoro::Cube<double> box = zone->getExtent();
        // The index is looked up from the centre of the box and is not the loop counter. The
        // centre is taken here, before model.length converts the coordinates.
        zones.push_back({box, v, qint64(grid->findZone(box.centre()))});
        contour_->include(v);
    }

    // A box has twelve edges and six faces, so 10 zones reserve 120 and 60.
    display.reserve(int(zones.size()) * 12, 0, int(zones.size()) * 6);
    for (const Zone& z : zones) {
        kavoro::DVect corners[8];
        for (int k = 0; k < 8; ++k) {
            const kavoro::DVect c = corner(z.box, k);
            corners[k] = kavoro::DVect(model.length(c.x()), model.length(c.y()), model.length(c.z()));
        }
        const QColor fill = contour_->color(z.value);
        // A factor of 140 divides the brightness by 1.4, so 210 becomes 150 and the edges stand
        // out from the fill.
        const QColor edge = fill.darker(140);
        for (const auto& face : kFaces) {
            const kavoro::DVect& a = corners[face[0]];
            const kavoro::DVect& b = corners[face[1]];
            const kavoro::DVect& c = corners[face[2]];
            const kavoro::DVect& d = corners[face[3]];
            display.addQuad(a, b, c, d, fill);
            const kavoro::DVect centre = (a + b + c + d) * 0.25;
            // There is one record per face, not per zone. Counting from 0, face f of drawn zone n
            // is object 6n + f, so object 8 is the third face of the second zone. A pick point
            // added to the display without a record would shift this match.
            objects_.add(display, centre, {z.gridIndex, z.value, centre});
        }
        // The twelve edges: each corner to its neighbours with a higher number.
        for (int k = 0; k < 8; ++k)
            for (int bit : {1, 2, 4})
                if ((k & bit) == 0) display.addLine(corners[k], corners[k | bit], edge);
        DrawnZone drawn;
        std::copy(std::begin(corners), std::end(corners), std::begin(drawn.corners));
        drawn.fill = fill;
        drawnZones_.push_back(drawn);
        ++zonesDrawn_;
    }
}

// Works from the corners and colours kept by the last build, without reading the model, so a
// changed limit or variable shows in the sections only after the next build.
void PlotItemGridContour::addSections(const didodave::CPPlane& plane, didodave::DisplayItem& sections) const {
    for (const DrawnZone& z : drawnZones_) addBoxSections(plane, z.corners, kFaces, z.fill, sections);
}

void PlotItemGridContour::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    QString title = QStringLiteral("Contour of ") + entry(variableLabels(unitFlag_), contourBy());
    if (hasComponents()) title += QStringLiteral("- ") + entry(componentNames(), component());
    legend.add(painter, title, kContourCaptionLevel, true);
    // With no zone drawn the contour has been given no value since resetData, so both the count
    // and the colour legend are left out.
    if (zonesDrawn_ > 0) {
        legend.add(painter, QStringLiteral("%1 zones").arg(zonesDrawn_), kContourCaptionLevel, true);
        contour_->renderLegend(painter, legend, QString(), kUnitCaptionLevel);
    }
}

QStringList PlotItemGridContour::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    const FaceRecord* r = objects_.find(objectNumber);
    // A number outside the map, as after a build that drew nothing, still returns the base class's
    // lines.
    if (r == nullptr) return lines;
    lines << QStringLiteral("Grid Index = %1").arg(r->gridIndex);
    // The point shown is the centre of the face, not of the zone, in the lengths that model.length
    // gave during the build.
    lines << QStringLiteral("Value = %1 at %2,%3,%4")
                 .arg(formatValue(r->value), formatValue(r->centre.x()), formatValue(r->centre.y()),
                      formatValue(r->centre.z()));
    return lines;
}
