/*
 * Draws a coloured point at the lattice nodes that pass the filters, valued by displacement length
 * or by one axis component. A build runs in two passes: the first reads the model through a
 * ModelRead and fills records_, points_ and the contour's range, the second colours the stored
 * points once that range is complete. The caption and the hover text work from what the last build
 * left, so records_, points_ and the pick points have to stay in step.
 */
#include "plotitemsdisplacementcontour.h"
#include "common/scaleheading.h"

#include "common/settingsignals.h"

#include "colortable.h"
#include "common/itemconstants.h"
#include "common/modelread.h"

#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <limits>

using voduzavavedur::ILattice;
using voduzavavedur::INode;

namespace plotitems {

namespace {
// Used by both describeLayout and restoreEarlierContents, so the two name the same block and
// version.
const QString kDisplacementContourBlock = QStringLiteral("PlotItemsDisplacementContour");
constexpr qint32 kDisplacementContourVersion = 2;
// The node flag bit of excavated nodes, as the solver facade gives it.
constexpr double kDisplacementContourPointSize = 3.0;
} // namespace

} // namespace plotitems

PlotItemsDisplacementContour::PlotItemsDisplacementContour(QObject* parent) : PlotItem(parent) {
    // The lower bounds are written as -big because numeric_limits<double>::min() is the smallest
    // positive normal value, not the most negative one.
    constexpr double big = std::numeric_limits<double>::max();
    // The limit is held against a length, so a negative one leaves out every finite displacement,
    // while the default lets through anything up to 1e30.
    threshold_ = addDouble(QStringLiteral("Disp. mag. threshold "), 1e30, -big, big);
    component_ = addChoice(QStringLiteral("Component"),
                           QStringLiteral("Magnitude,X direction,Y direction,Z direction").split(QLatin1Char(',')), 0);
    contour_ = std::make_unique<didodave::AttContour>(*this);
    plotitems::followKernel(this);
    plotitems::announceSetting(this, threshold_, &PlotItemsDisplacementContour::displacementThresholdChanged);
    plotitems::announceSetting(this, component_, &PlotItemsDisplacementContour::componentChanged);
}

void PlotItemsDisplacementContour::setComponent(int value) {
    // The current component given again still asks for a new picture (a change asks through
    // the attribute).
    if (value == component_->toInt())
        requestRegeneration();
    else
        component_->setValue(value);
}

void PlotItemsDisplacementContour::setDisplacementThreshold(const double& value) { threshold_->setValue(value); }

PlotItemsDisplacementContour::~PlotItemsDisplacementContour() = default;

QString PlotItemsDisplacementContour::displayName() const { return QStringLiteral("Displacement Contour"); }
QString PlotItemsDisplacementContour::keyword() const { return QStringLiteral("dispCont"); }
QStringList PlotItemsDisplacementContour::treeNames() const { return {QStringLiteral("Displacement Contour")}; }
// Gives an item with default settings; no setting is copied here.
didodave::PlotItem* PlotItemsDisplacementContour::clone(QObject* parent) const {
    return new PlotItemsDisplacementContour(parent);
}

// Shared by the caption and the hover text; an index outside 0 to 3 gives a null string.
QString PlotItemsDisplacementContour::componentTitle(int component) {
    switch (component) {
    case 0: return QStringLiteral("Component: Maginitude");
    case 1: return QStringLiteral("Component: X Direction");
    case 2: return QStringLiteral("Component: Y Direction");
    case 3: return QStringLiteral("Component: Z Direction");
    default: return QString();
    }
}

void PlotItemsDisplacementContour::build(didodave::DisplayItem& display) {
    records_.clear();
    points_.clear();
    contour_->resetData();
    display.setPointSize(plotitems::kDisplacementContourPointSize);
    plotitems::ModelRead read;
    if (read.begin()) {
        const ILattice* lattice = read.global->L();
        const int count = lattice != nullptr ? lattice->getNodeCount() : 0;
        const double threshold = threshold_->toDouble();
        const int component = component_->toInt();
        std::uint32_t number = 1;
        for (int i = 0; i < count; ++i) {
            // Asked before each node is read; when the answer is no, the nodes gathered so far are
            // still coloured and drawn.
            if (!read.allowed()) break;
            const INode* node = lattice->getNode(i);
            // Only excavated nodes are left out (cored-out nodes are contoured).
            if (node == nullptr || (node->getFlags() & plotitems::kExcavationFlag) != 0) continue;
            const kavoro::DVect d = node->getDisplacement(read.fieldUnits);
            const double magnitude = d.mag();
            // The limit acts on the full length even when a single component is shown: with a
            // limit of 4.5, a displacement of (3, 4, 0) is dropped for its length of 5 although
            // its X value is 3. A NaN length passes, because the comparison is false.
            if (magnitude > threshold) continue;
            // Choice 0 is the length; 1 to 3 pick an axis and keep its sign, so choice 2 reads
            // d[1], the Y component. A higher index gives 0.
            const double value = component == 0 ? magnitude : component <= 3 ? d[std::size_t(component - 1)] : 0.0;
            points_.push_back(node->getPosition(read.fieldUnits));
            // The number counts kept nodes, not lattice indices: if node 0 is skipped, node 1
            // becomes point 1.
            records_.push_back({number++, float(value)});
            contour_->include(value);
        }
    }
    // Made after the loop, because the contour knows its full range only when the last value has
    // been included.
    const plotitems::ColorTable colors(*contour_);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        display.addPoint(points_[i], colors.color(records_[i].value));
        // One pick point per record, in the same order, is what lets processMouseOver use the
        // object number as an index.
        display.addPickPoint(points_[i]);
    }
}

void PlotItemsDisplacementContour::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    QString text = componentTitle(component_->toInt());
    // Stays empty without model data; the component line is then written without a unit.
    QString unit;
    if (const auto* data = plotitems::modelData()) {
        unit = data->useFieldUnits ? QStringLiteral("in") : QStringLiteral("m");
        text += QStringLiteral(" (") + unit + QStringLiteral(")");
    }
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, text, 2, true);
    if (!records_.empty()) contour_->renderLegend(painter, legend, unit);
}

QStringList PlotItemsDisplacementContour::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // A number outside the last build's records leaves just the base class's lines.
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    if (r.point == 0) return lines;
    lines << componentTitle(component_->toInt()) << QStringLiteral("Value = %1").arg(double(r.value), 0, 'e', 3);
    return lines;
}

void PlotItemsDisplacementContour::describeLayout(didodave::SaveLayout& layout) {
    // The component comes back quietly; the display item's contour has no place in the block and
    // stays in the framework's.
    layout.block(plotitems::kDisplacementContourBlock, plotitems::kDisplacementContourVersion)
        .value(component_, 0, didodave::SaveLayout::Taking::Quiet)
        .value(threshold_, 2);
}

void PlotItemsDisplacementContour::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, plotitems::kDisplacementContourBlock, plotitems::kDisplacementContourVersion);
}
