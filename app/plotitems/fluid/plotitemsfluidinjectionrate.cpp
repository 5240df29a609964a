/*
 * Marks the active fluid nodes of the fracture network with markers coloured by injection rate.
 * build() walks the network once, filling the base class's records and sizes_ side by side, then
 * fits the contour to the values and draws. The caption reads its unit from the model data, and
 * the hover text looks records up by object number. Record i, sizes_[i] and pick point i describe
 * the same node, so the three have to be filled in one order.
 */
#include "plotitemsfluidinjectionrate.h"

#include "common/settingsignals.h"

#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/shapes.h"

#include <numeric>

namespace plotitems {

namespace {
// describeLayout() and restoreEarlierContents() share this name and the version below, so the
// block is written and read under one identity.
const char* const kFluidInjectionRateBlock = "PlotItemsFluidInjectionRate";
constexpr qint32 kFluidInjectionRateVersion = 0;
} // namespace

} // namespace plotitems

using plotitems::exponentText;
using plotitems::fluidNetwork;
using plotitems::fluidNodePickType;
using plotitems::kFluidInjectionRateBlock;
using plotitems::kFluidInjectionRateVersion;
using plotitems::modelData;
using plotitems::ModelRead;

PlotItemsFluidInjectionRate::PlotItemsFluidInjectionRate(QObject* parent) : ContourPointsItem(parent) {
    setLabel(displayName());
    sameSize_ = addBool(QStringLiteral("Uses same size"), true);
    sameSize_->setHelp(QStringLiteral("Uses the same marker size to plot markers"));
    addContour();
    setPickType(fluidNodePickType());
    followKernel(this);
    announceSetting(this, sameSize_, &PlotItemsFluidInjectionRate::usesSameSizeChanged);
}

void PlotItemsFluidInjectionRate::setUsesSameSize(bool value) { sameSize_->setValue(value); }

void PlotItemsFluidInjectionRate::build(didodave::DisplayItem& display) {
    beginElements();
    // sizes_ grows by push_back, so entries left from the last build would shift each marker's
    // size against its record.
    sizes_.clear();
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IFJointContainer* network = fluidNetwork(read.global);
    if (network == nullptr) return;
    const int n = network->getFJointCount();
    for (int i = 0; i < n; ++i) {
        // Stopping here does not discard the nodes read so far; they are still sized, coloured and
        // drawn below.
        if (!read.allowed()) break;
        const voduzavavedur::IFJoint* joint = network->getFJoint(i);
        if (joint == nullptr || !joint->isActive()) continue;
        // This call and the push_back below form a pair: a skip placed between them would leave
        // sizes_ out of step with the records.
        addElement(joint->getPosition(read.fieldUnits), joint->getInjectionRate(read.fieldUnits), joint->getId());
        // The average length is kept in metres; the markers stand in display lengths.
        sizes_.push_back(read.length(joint->getAverageLength()) / 1.5);
    }
    // The common size is the mean of this build's sizes, so half-widths 2 and 4 both become 3. The
    // empty test keeps the division from running with a count of zero.
    if (sameSize_->toBool() && !sizes_.empty()) {
        const double mean = std::accumulate(sizes_.begin(), sizes_.end(), 0.0) / double(sizes_.size());
        std::fill(sizes_.begin(), sizes_.end(), mean);
    }
    // The colour scale depends on the whole range of values, so they are all included before
    // scale() is taken and the first marker is drawn.
    didodave::AttContour& contour = contourRef();
    contour.resetData();
    for (int i = 0; i < recordCount(); ++i) contour.include(recordValue(i));
    const didodave::ContourScale palette = contour.scale();
    for (int i = 0; i < recordCount(); ++i) {
        didodave::addMarker(display, recordPosition(i), sizes_[std::size_t(i)], palette.color(recordValue(i)));
        display.addPickPoint(recordPosition(i));
    }
}

void PlotItemsFluidInjectionRate::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    const voduzavavedur::ModelData* data = modelData();
    // Without model data the unit is unknown, so the title and the contour legend are both left
    // out.
    if (data == nullptr) return;
    legend.setAttText(legend.getCaptionAttText());
    const QString unit = data->useFieldUnits ? QStringLiteral("Bbl/min") : QStringLiteral("m3/s");
    legend.add(painter, QStringLiteral("Injection Rate(%1)").arg(unit), 2, true);
    renderContourLegend(painter, legend, unit);
}

QStringList PlotItemsFluidInjectionRate::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // A number outside the records adds no line, and the base class's text is returned alone.
    if (objectNumber >= 0 && objectNumber < recordCount())
        lines << QStringLiteral("Id = %1, Injection Rate %2")
                     .arg(recordId(objectNumber) + 1)
                     .arg(exponentText(float(recordValue(objectNumber))));
    return lines;
}

void PlotItemsFluidInjectionRate::describeLayout(didodave::SaveLayout& layout) {
    // The markers are coloured over the contour: its settings are the marker display's state.
    layout.block(QString::fromLatin1(kFluidInjectionRateBlock), kFluidInjectionRateVersion)
        .state(QStringLiteral("DI2Markers"), contour().settings())
        .value(sameSize_);
}

void PlotItemsFluidInjectionRate::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QString::fromLatin1(kFluidInjectionRateBlock), kFluidInjectionRateVersion);
}
