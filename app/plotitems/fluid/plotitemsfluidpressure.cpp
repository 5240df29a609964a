/*
 * Shows the pressure of the fracture network's active fluid nodes as coloured points. build()
 * passes the nodes through the cluster filter and the threshold and hands the survivors to the
 * base class, whose drawPoints() draws them. The caption and hover text then work from those same
 * records, so their count and numbering cover the nodes that passed, not the whole network.
 * Pressures are kept in the units in use when the build ran.
 */
#include "plotitemsfluidpressure.h"

#include "common/settingsignals.h"

#include "common/itemconstants.h"
#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "modeldata/modeldata.h"
#include "wellbore/icluster.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <limits>

namespace plotitems {

namespace {
// Writing and restoring both use this pair, so the name and version of the saved block cannot
// drift apart.
const char* const kFluidPressureBlock = "PlotItemsFluidPressure";
constexpr qint32 kFluidPressureVersion = 4;
} // namespace

} // namespace plotitems

using plotitems::exponentText;
using plotitems::fluidNetwork;
using plotitems::fluidNodePickType;
using plotitems::kFluidPressureBlock;
using plotitems::kFluidPressureVersion;
using plotitems::kHuge;
using plotitems::modelData;
using plotitems::ModelRead;

PlotItemsFluidPressure::PlotItemsFluidPressure(QObject* parent) : ContourPointsItem(parent) {
    setLabel(displayName());
    // The default lies far below any real pressure, so the threshold filters nothing until it is
    // raised.
    threshold_ = addDouble(QStringLiteral("Pressure threshold"), -1e30, -kHuge, kHuge);
    activeClusters_ = addBool(QStringLiteral("Active clusters only"), false);
    activeClusters_->setHelp(QStringLiteral("If checked only active clusters will be displayed"));
    addContour();
    setPickType(fluidNodePickType());
    followKernel(this);
    // A new threshold regenerates the item without announcing itself: pressureThresholdChanged
    // is there for controls that bind to it and is never emitted.
    announceSetting(this, activeClusters_, &PlotItemsFluidPressure::displayActiveClustersChanged);
}

void PlotItemsFluidPressure::setPressureThreshold(const double& value) { threshold_->setValue(value); }

void PlotItemsFluidPressure::setDisplayActiveClusters(bool value) { activeClusters_->setValue(value); }

void PlotItemsFluidPressure::build(didodave::DisplayItem& display) {
    beginElements();
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IFJointContainer* network = fluidNetwork(read.global);
    if (network == nullptr) return;
    const int n = network->getFJointCount();
    // Both settings are read once before the loop, so the whole pass applies one threshold and one
    // cluster rule.
    const double threshold = threshold_->toDouble();
    const bool clustersOnly = activeClusters_->toBool();
    for (int i = 0; i < n; ++i) {
        if (!read.allowed()) break;
        const voduzavavedur::IFJoint* joint = network->getFJoint(i);
        if (joint == nullptr || !joint->isActive()) continue;
        // With the filter on, a node without a cluster is dropped just like one whose cluster is
        // inactive. With it off the cluster is not looked at, so both kinds are drawn.
        if (clustersOnly) {
            const voduzavavedur::ICluster* cluster = joint->getCluster();
            if (cluster == nullptr || !cluster->isActive()) continue;
        }
        // The pressure is fetched in the units in use before it is compared, so a threshold of
        // 1000 means 1000 psi in field units and 1000 Pa otherwise. At that threshold a node at
        // exactly 1000 is skipped and one at 1000.5 is kept.
        const double p = joint->getPressure(read.fieldUnits);
        if (!(p > threshold)) continue;  // strictly above; a NaN pressure fails
        addElement(joint->getPosition(read.fieldUnits), p, joint->getId());
    }
    drawPoints(display);
}

void PlotItemsFluidPressure::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    // The count needs no unit, so it is added before the model data is checked. %L2 is the only
    // marker in the text, and arg() fills the lowest-numbered one it finds; the L groups the
    // digits by locale.
    legend.add(painter, QStringLiteral("Fluid nodes (%L2)").arg(quint64(recordCount())), 2, true);
    const voduzavavedur::ModelData* data = modelData();
    if (data == nullptr) return;
    const QString unit = data->useFieldUnits ? QStringLiteral("psi") : QStringLiteral("Pa");
    legend.add(painter, QStringLiteral("Pressure (%1)").arg(unit), 2, true);
    renderContourLegend(painter, legend, unit);
}

QStringList PlotItemsFluidPressure::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // objectNumber indexes the filtered records, not the network's nodes, so the node's own id has
    // to come from the record.
    if (objectNumber >= 0 && objectNumber < recordCount())
        lines << QStringLiteral("Id = %1, Pressure %2")
                     .arg(recordId(objectNumber))
                     .arg(exponentText(float(recordValue(objectNumber))));
    return lines;
}

// The entries are numbered 1 to 4 in the order they are listed, the last matching
// kFluidPressureVersion. The placeholder keeps position 2 occupied although no setting stands
// behind it.
void PlotItemsFluidPressure::describeLayout(didodave::SaveLayout& layout) {
    // The marker display of the layout never draws here and has no settings of its own; the
    // contour's settings are the point display's state.
    layout.block(QString::fromLatin1(kFluidPressureBlock), kFluidPressureVersion)
        .state(QStringLiteral("DI2Markers"), {})
        .value(threshold_, 1)
        .placeholder(false, 2)
        .value(activeClusters_, 3)
        .state(QStringLiteral("DI2PointsContour"), contour().settings(), nullptr, 4);
}

void PlotItemsFluidPressure::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QString::fromLatin1(kFluidPressureBlock), kFluidPressureVersion);
}
