/*
 * Draws the pipes of the fracture fluid network as eight-sided tapered cylinders. build() works in
 * two stages: it first filters the pipes into records_, gathering the largest radius and the box
 * around their ends, and then uses these totals to fit the contour and the radius scale before
 * drawing. The second stage cannot be merged into the first, as colour and thickness depend on the
 * whole set. The caption and hover text read records_ afterwards, with pick points numbered like
 * the records.
 */
#include "plotitemspipes.h"

#include "common/settingsignals.h"

#include "common/itemconstants.h"
#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "fluid/ipipe.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/streamcheck.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plotitems {

using kavoro::DVect;

namespace {

const char* const kPipesBlock = "PlotItemsPipes";
constexpr qint32 kPipesVersion = 5;
// Sides of a cylinder.
constexpr int kSegments = 8;
// The largest drawn radius as a share of the diagonal of the drawn pipes' box: apertures are
// far smaller than pipe lengths and would not show at their own size.
constexpr double kRadiusTarget = 0.01;

// Two unit vectors across the axis a (not zero).
void acrossAxis(const DVect& a, DVect& u, DVect& v) {
    // The vector must have a length, as a zero vector has no direction; addTaperedCylinder()
    // returns before calling this when its two ends coincide.
    const DVect axis = a.unit();
    // The helper must not be parallel to the axis, or the cross product vanishes and u has no
    // direction. An axis of (0,0,1) takes the x helper and gives u = (0,1,0) and v = (-1,0,0); an
    // axis of (1,0,0) takes the y helper instead.
    const DVect helper = std::fabs(axis.x()) < 0.9 ? DVect(1.0, 0.0, 0.0) : DVect(0.0, 1.0, 0.0);
    u = axis.cross(helper).unit();
    // No unit() is needed here: axis and u are perpendicular and of length one, so their cross
    // product has length one as well.
    v = axis.cross(u);
}

// A cylinder from a (radius ra) to b (radius rb), its side as quads; nothing for a = b.
void addTaperedCylinder(didodave::DisplayItem& display, const DVect& a, const DVect& b, double ra, double rb,
                        const QColor& color) {
    const DVect axis = b - a;
    if (axis.mag2() == 0.0) return;
    DVect u, v;
    acrossAxis(axis, u, v);
    // With eight sides one step is 45 degrees. The last side ends at the full turn, back on the
    // first direction, which closes the ring.
    constexpr double kStep = 2.0 * 3.14159265358979323846 / kSegments;
    for (int k = 0; k < kSegments; ++k) {
        const double t0 = k * kStep, t1 = (k + 1) * kStep;
        const DVect d0 = u * std::cos(t0) + v * std::sin(t0);
        const DVect d1 = u * std::cos(t1) + v * std::sin(t1);
        // Both ends use the same two directions, so the edges at a and b are parallel and each
        // side stays flat even when ra and rb differ. A radius of zero narrows that end to a
        // point.
        display.addQuad(a + d0 * ra, a + d1 * ra, b + d1 * rb, b + d0 * rb, color);
    }
}

} // namespace

} // namespace plotitems

PlotItemsPipes::PlotItemsPipes(QObject* parent) : PlotItem(parent), labels_(QStringLiteral("Pipes")) {
    setLabel(displayName());
    // The default limits of -1e30 and 1e30 let any realistic aperture through, so the range filter
    // is off until one of them is changed.
    lowerLimit_ = addDouble(QStringLiteral("Lower Limit"), -1e30, -plotitems::kHuge, plotitems::kHuge);
    upperLimit_ = addDouble(QStringLiteral("Upper Limit"), 1e30, -plotitems::kHuge, plotitems::kHuge);
    permeableOnly_ = addBool(QStringLiteral("Permeable only"), false);
    connectedOnly_ = addBool(QStringLiteral("Connected only"), false);
    sameRadius_ = addBool(QStringLiteral("Uses same radius"), false);
    sameRadius_->setHelp(QStringLiteral("Uses the same radius to plot cylinders"));
    // The order of the choices must match the Property enum, because build() and the caption
    // compare the stored index with Uniform (0), Aperture (1) and Reynolds (2).
    property_ = addChoice(QStringLiteral("Property"), QStringLiteral("uniform,aperture,reynolds").split(','), Aperture);
    contour_ = std::make_unique<didodave::AttContour>(*this);
    map_ = new didodave::AttMap(*this);
    labels_.addLabel(QStringLiteral("Pipes"), QColor(70, 110, 200), true);
    // labels_ is a member list and not one of the attributes added above, so its changes are
    // passed on by hand: changed() is emitted first, then a new build is requested.
    connect(&labels_, &didodave::AttList::changed, this, [this] {
        emit changed();
        requestRegeneration();
    });
    plotitems::followKernel(this);
    plotitems::announceSetting(this, property_, &PlotItemsPipes::propertyChanged);
    plotitems::announceSetting(this, lowerLimit_, &PlotItemsPipes::lowerLimitChanged);
    plotitems::announceSetting(this, upperLimit_, &PlotItemsPipes::upperLimitChanged);
    plotitems::announceSetting(this, sameRadius_, &PlotItemsPipes::usesSameRadiusChanged);
    // The two filters regenerate the item without announcing themselves: permeableOnlyChanged
    // and connectedOnlyChanged are there for controls that bind to them and are never emitted.
}

// This slot and those below only write their attribute, so a change made in code takes the same
// path as one made to the attribute directly.
void PlotItemsPipes::setProperty(int value) { property_->setValue(value); }

void PlotItemsPipes::setLowerLimit(const double& value) { lowerLimit_->setValue(value); }

void PlotItemsPipes::setUpperLimit(const double& value) { upperLimit_->setValue(value); }

void PlotItemsPipes::setPermeableOnly(bool value) { permeableOnly_->setValue(value); }

void PlotItemsPipes::setUsesSameRadius(bool value) { sameRadius_->setValue(value); }

void PlotItemsPipes::setConnectedOnly(bool value) { connectedOnly_->setValue(value); }

void PlotItemsPipes::addControls(QWidget* content) {
    PlotItem::addControls(content);
    // The label editor is created only when there is a layout to put it in; otherwise the base
    // class's controls stand alone.
    if (content != nullptr && content->layout() != nullptr) content->layout()->addWidget(labels_.createEditor(content));
}

void PlotItemsPipes::build(didodave::DisplayItem& display) {
    // Clearing comes before the early returns below, so a build that stops there leaves no old
    // pipes for the hover text or legend to find.
    records_.clear();
    const int property = property_->toInt();
    const bool byMagnitude = property == Aperture || property == Reynolds;
    // Uniform colour under a switched-off label: nothing to show.
    if (!byMagnitude && !labels_.getBool(0)) return;
    plotitems::ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IFJointContainer* network = plotitems::fluidNetwork(read.global);
    if (network == nullptr) return;
    const int n = network->getPipeCount();
    const bool sameRadius = sameRadius_->toBool();
    // The common radius: the largest aperture of all active pipes, filters aside.
    double common = 0.0;
    // This takes the pipe's own aperture, whereas the tapered radii below come from the two end
    // nodes. As the filters are not applied here, narrowing the limits does not change the common
    // radius.
    if (sameRadius)
        for (int i = 0; i < n; ++i) {
            const voduzavavedur::IPipe* pipe = network->getPipe(i);
            if (pipe != nullptr && pipe->isActive()) common = std::max(common, pipe->getAperture(read.fieldUnits));
        }
    if (n < 1) return;

    const double lower = lowerLimit_->toDouble(), upper = upperLimit_->toDouble();
    const bool permeableOnly = permeableOnly_->toBool(), connectedOnly = connectedOnly_->toBool();
    kavoro::Cube<double> box;
    double largestRadius = 0.0;
    for (int i = 0; i < n; ++i) {
        const voduzavavedur::IPipe* pipe = network->getPipe(i);
        if (!read.allowed()) break;
        if (pipe == nullptr) continue;
        if (permeableOnly && pipe->isImpermeable()) continue;
        const voduzavavedur::IFJoint* j1 = pipe->getFJoint1();
        const voduzavavedur::IFJoint* j2 = pipe->getFJoint2();
        if (j1 == nullptr || j2 == nullptr) continue;
        // One end in a cluster is enough; the pipe is dropped only when neither end has one.
        if (connectedOnly && j1->getCluster() == nullptr && j2->getCluster() == nullptr) continue;
        if (!pipe->isActive()) continue;
        const double a1 = j1->getAperture(read.fieldUnits), a2 = j2->getAperture(read.fieldUnits);
        const double mean = (a1 + a2) * 0.5;
        // The limits are inclusive and test the mean of the two ends, not either end alone:
        // apertures 0.002 and 0.004 give 0.003, which passes a range of 0.003 to 0.01.
        if (!(lower <= mean && mean <= upper)) continue;  // a NaN on either side fails
        Record r;
        // The ends are stored after the map has moved them, so the box, the cylinders, the pick
        // points and the hover coordinates all refer to drawn positions.
        r.end1 = map_->transform(j1->getPosition(read.fieldUnits));
        r.end2 = map_->transform(j2->getPosition(read.fieldUnits));
        r.aperture = float(mean);
        r.flowRate = float(pipe->getFlowRate(read.fieldUnits));
        // The network's non-Darcy factor, the Reynolds-number measure of the pipe's flow.
        r.value = property == Aperture ? mean : property == Reynolds ? pipe->getInertialFactor() : 0.0;
        // These are still plain apertures. The scale that makes them visible is known only once
        // the loop is done, so it is applied when drawing and not stored in the record.
        r.radius1 = sameRadius ? common : a1;
        r.radius2 = sameRadius ? common : a2;
        // Radii count by magnitude here and in the draw loop, so a negative aperture gives a
        // cylinder as thick as its positive counterpart.
        largestRadius = std::max({largestRadius, std::fabs(r.radius1), std::fabs(r.radius2)});
        box.expandToInclude(r.end1);
        box.expandToInclude(r.end2);
        records_.push_back(r);
    }

    didodave::AttContour& contour = *contour_;
    contour.resetData();
    // In uniform mode no value enters the contour, since the colour then comes from the label.
    if (byMagnitude)
        for (const Record& r : records_) contour.include(r.value);
    const double diagonal = plotitems::extentDiagonal(box);
    // The thickest end gets one hundredth of the diagonal and the others keep their proportion.
    // With a diagonal of 1000 and a largest radius of 0.005 the factor is 2000, so ends of 0.005
    // and 0.0025 are drawn at 10 and 5. With one common radius above zero, each pipe is drawn at
    // exactly that hundredth. The fallback of 1 avoids a division by zero when nothing was
    // recorded or the apertures are all zero.
    radiusScale_ = largestRadius > 0.0 && diagonal > 0.0 ? plotitems::kRadiusTarget * diagonal / largestRadius : 1.0;
    const QColor uniform = labels_.getColor(0);
    // Eight quads per record is an upper bound, because a pipe whose ends coincide adds none.
    display.reserve(0, 0, int(records_.size()) * plotitems::kSegments);
    const didodave::ContourScale palette = contour.scale();
    for (const Record& r : records_) {
        const QColor color = byMagnitude ? palette.color(r.value) : uniform;
        plotitems::addTaperedCylinder(display, r.end1, r.end2, std::fabs(r.radius1) * radiusScale_,
                           std::fabs(r.radius2) * radiusScale_, color);
        // A pick point is added even for a pipe of zero length that drew no sides; leaving it out
        // would shift the numbers processMouseOver() uses as indices into records_.
        display.addPickPoint((r.end1 + r.end2) * 0.5);
    }
}

void PlotItemsPipes::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    const int property = property_->toInt();
    const voduzavavedur::ModelData* data = plotitems::modelData();
    // The unit stays empty unless the pipes are coloured by aperture, so the Reynolds legend
    // carries none.
    QString unit;
    if (property == Aperture && data != nullptr) {
        unit = data->useFieldUnits ? QStringLiteral("in") : QStringLiteral("m");
        legend.add(painter, QStringLiteral("Aperture (%1)").arg(unit), 2, true);
    }
    if (permeableOnly_->toBool()) legend.add(painter, QStringLiteral("Permeable"), 2, true);
    if (connectedOnly_->toBool()) legend.add(painter, QStringLiteral("Connected"), 2, true);
    // The legend follows the colour mode: the label's colour for uniform, otherwise the contour,
    // which is skipped when no pipe was kept.
    if (property == Uniform)
        labels_.renderLegend(painter, legend);
    else if (!records_.empty())
        contour_->renderLegend(painter, legend, unit);
}

QStringList PlotItemsPipes::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    // Passing through float drops digits beyond single precision, and QString::number() then
    // prints six significant digits, so 1234.5678 reads as 1234.57.
    auto f = [](double v) { return QString::number(double(float(v))); };
    lines << QStringLiteral("Aperture %1  FlowRate %2").arg(f(r.aperture), f(r.flowRate));
    lines << QStringLiteral("End1 (%1,%2,%3) End2 (%4,%5,%6)")
                 .arg(f(r.end1.x()), f(r.end1.y()), f(r.end1.z()), f(r.end2.x()), f(r.end2.y()), f(r.end2.z()));
    return lines;
}

void PlotItemsPipes::describeLayout(didodave::SaveLayout& layout) {
    // The colour mode follows the property (by magnitude for aperture and Reynolds number); the
    // stored flag is read back and left to the property.  The cylinders' colour list and
    // contour have no place in the block and stay in the framework's.
    layout.block(QString::fromLatin1(plotitems::kPipesBlock), plotitems::kPipesVersion)
        .value(property_)
        .derived([this] { return property_->toInt() == Aperture || property_->toInt() == Reynolds; })
        .value(lowerLimit_, 1)
        .value(permeableOnly_, 2)
        .value(sameRadius_, 3)
        .value(upperLimit_, 4)
        .value(connectedOnly_, 5)
        .keep(&labels_);
}

void PlotItemsPipes::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QString::fromLatin1(plotitems::kPipesBlock), plotitems::kPipesVersion);
    // The labels are read from the same stream while the block object is alive, so this call has
    // to stay after its construction.
    labels_.restore(stream);
}
