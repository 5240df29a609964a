/*
 * Shows the flow through the pipes of a fluid network as arrows centred on each pipe. The build
 * turns each pipe's signed rate, or a shear rate derived from it, into a vector along the pipe,
 * drops those too small or not finite, and stores the rest. Only then are the colour range and the
 * common arrow scale known, so drawing is a second pass over the records. Caption and hover text
 * read the same records together with the rate setting, which chooses their units and wording.
 */
#include "plotitemsflowrate.h"

#include "common/settingsignals.h"

#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "fluid/ipipe.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/shapes.h"

#include <QLayout>
#include <QWidget>

#include <cmath>

namespace plotitems {

using kavoro::DVect;

namespace {
// Both the saving and the restoring method take the block's name and version from here, so the two
// cannot drift apart.
const char* const kFlowRateBlock = "PlotItemsFlowRate";
constexpr qint32 kFlowRateVersion = 1;
} // namespace

} // namespace plotitems

// Works on the stored floats, and the colour range, the arrow colours and the hover text all use
// it, so the three agree on a record's value.
float PlotItemsFlowRate::Record::length() const { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

PlotItemsFlowRate::PlotItemsFlowRate(QObject* parent) : PlotItem(parent), labels_(QStringLiteral("Flow Rate")) {
    setLabel(displayName());
    // The order of the names fixes the stored value: 0 is flow rate, and build, caption and hover
    // text treat anything else as shear rate.
    property_ = addChoice(QStringLiteral("Rate Property"), QStringLiteral("Flow Rate,Shear Rate").split(','), 0);
    contour_ = std::make_unique<didodave::AttContour>(*this);
    map_ = new didodave::AttMap(*this);
    labels_.addLabel(QStringLiteral("Flow Rate"), QColor(40, 90, 200), true);
    // Switching the first label off empties the plot and switching it on needs the pipes read
    // again, so each list change requests a rebuild.
    connect(&labels_, &didodave::AttList::changed, this, [this] {
        emit changed();
        requestRegeneration();
    });
    plotitems::followKernel(this);
    plotitems::announceSetting(this, property_, &PlotItemsFlowRate::propertyChanged);
}

void PlotItemsFlowRate::setProperty(int value) { property_->setValue(value); }

void PlotItemsFlowRate::addControls(QWidget* content) {
    PlotItem::addControls(content);
    if (content != nullptr && content->layout() != nullptr) content->layout()->addWidget(labels_.createEditor(content));
}

// Needs model data, an enabled first label, permission to read and a fluid network; if one is
// missing, records_ stays empty and nothing is drawn.
void PlotItemsFlowRate::build(didodave::DisplayItem& display) {
    records_.clear();
    plotitems::ModelRead read;
    if (plotitems::modelData() == nullptr) return;
    if (!labels_.getBool(0)) return;
    if (!read.begin()) return;
    const voduzavavedur::IFJointContainer* network = plotitems::fluidNetwork(read.global);
    if (network == nullptr) return;
    // Read at every comparison: the container keeps it current.
    const double& largest = network->getMaxFlowRate();
    const int n = network->getPipeCount();
    const bool shear = property_->toInt() != 0;
    kavoro::Cube<double> box;
    double longest = 0.0;
    for (int i = 0; i < n; ++i) {
        const voduzavavedur::IPipe* pipe = network->getPipe(i);
        // Ending here keeps the pipes gathered so far, which are then drawn as usual.
        if (!read.allowed()) break;
        if (pipe == nullptr || !pipe->isActive()) continue;
        const voduzavavedur::IFJoint* j1 = pipe->getFJoint1();
        const voduzavavedur::IFJoint* j2 = pipe->getFJoint2();
        if (j1 == nullptr || j2 == nullptr) continue;
        const plotitems::DVect p1 = j1->getPosition(read.fieldUnits), p2 = j2->getPosition(read.fieldUnits);
        // Points from the second end to the first. With p1 = (4,0,0) and p2 = (0,0,0) the unit
        // vector is (1,0,0), so a rate of -2 gives (-2,0,0), an arrow towards the second end.
        const plotitems::DVect d = p1 - p2;
        const double length = d.mag();
        // A pipe without length has no direction, and both the unit vector and the shear formula
        // divide by the length.
        if (length == 0.0) continue;
        // Positive rates flow from the second end into the first.
        const plotitems::DVect u = d / length;
        plotitems::DVect v;
        if (!shear) {
            v = u * pipe->getFlowRate(read.fieldUnits);
        } else {
            // Shear rate at the wall of a slot: 8 q / (L a^2), q and a in SI, L as displayed.
            const double q = pipe->getFlowRate(false), a = pipe->getAperture(false);
            // For q = 0.001, a = 0.01 and length 2 this is 0.008 / 0.0002 = 40. The sign of q
            // survives, so the arrow still follows the flow.
            v = u * (8.0 * q / (length * a * a));
        }
        const double magnitude = v.mag();
        // A closed pipe (aperture 0) has no finite shear rate to draw.
        if (!(magnitude > largest / 100.0) || !std::isfinite(magnitude)) continue;
        Record r;
        // The midpoint is stored as mapped, so drawing and picking use it without another
        // transform.
        r.anchor = map_->transform((p1 + p2) * 0.5);
        r.v[0] = float(v.x());
        r.v[1] = float(v.y());
        r.v[2] = float(v.z());
        // Updated only after the filter, so a dropped pipe affects neither the arrow scale nor the
        // box.
        longest = std::max(longest, magnitude);
        box.expandToInclude(p1);
        box.expandToInclude(p2);
        records_.push_back(r);
    }
    didodave::AttContour& contour = *contour_;
    contour.resetData();
    // resetData comes first, otherwise magnitudes from an earlier build would remain in the range.
    for (const Record& r : records_) contour.include(r.length());
    const double scale = plotitems::arrowScale(longest, plotitems::extentDiagonal(box));
    const didodave::ContourScale palette = contour.scale();
    for (const Record& r : records_) {
        const plotitems::DVect v(r.v[0], r.v[1], r.v[2]);
        // Centred on the pipe's middle, pointing along the flow.
        const plotitems::DVect half = v * (0.5 * scale);
        didodave::addArrow(display, r.anchor - half, r.anchor + half, palette.color(r.length()));
        // Follows the order of records_, which processMouseOver uses to find a record by object
        // number.
        display.addPickPoint(r.anchor);
    }
}

void PlotItemsFlowRate::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    QString unit;
    if (property_->toInt() != 0) {
        unit = QStringLiteral("1/s");
    } else if (const voduzavavedur::ModelData* data = plotitems::modelData()) {
        unit = data->useFieldUnits ? QStringLiteral("Bbl/min") : QStringLiteral("m3/s");
    }
    // The unit stays empty only when flow rate is chosen and there is no model data; the line is
    // then left out.
    if (!unit.isEmpty()) legend.add(painter, QStringLiteral("Injection Rate (%1)").arg(unit), 2, true);
    if (!records_.empty()) contour_->renderLegend(painter, legend, unit);
}

QStringList PlotItemsFlowRate::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // Also covers an empty plot, where any object number is out of range and only the base lines
    // are returned.
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const QString word = property_->toInt() != 0 ? QStringLiteral("Shear Rate") : QStringLiteral("Flow Rate");
    lines << QStringLiteral("%1 %2").arg(word, plotitems::exponentText(records_[std::size_t(objectNumber)].length()));
    return lines;
}

void PlotItemsFlowRate::describeLayout(didodave::SaveLayout& layout) {
    // The vectors are coloured over the contour and drawn under the colour list's label.
    layout.block(QString::fromLatin1(plotitems::kFlowRateBlock), plotitems::kFlowRateVersion)
        .state(QStringLiteral("DI2Vectors"), contour_->settings(), &labels_)
        .value(property_, 1);
}

void PlotItemsFlowRate::restoreEarlierContents(QDataStream& stream) {
    // Must outlive the label restore below, so it is held in a named variable until the method
    // ends.
    didodave::RestoreBlock block(stream, QString::fromLatin1(plotitems::kFlowRateBlock), plotitems::kFlowRateVersion);
    labels_.restore(stream);
}
