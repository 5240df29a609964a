/*
 * Draws one arrow per accepted lattice node and keeps a record beside each arrow. build() goes
 * over the nodes once, filling the arrow positions, the arrow vectors and the records in step
 * while the contour collects the magnitudes, and then passes the arrows on to be drawn. The
 * caption and the mouse-over text read the records afterwards, so they describe the last build.
 * The user's settings live in attributes created by the constructor, which build() reads afresh
 * each time.
 */
#include "plotitemsvelocityfield.h"
#include "common/scaleheading.h"

#include "common/settingsignals.h"

#include "common/modelread.h"

#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <cmath>
#include <limits>

using voduzavavedur::ILattice;
using voduzavavedur::INode;

namespace plotitems {

namespace {
const QString kVelocityFieldBlock = QStringLiteral("PlotItemsVelocityField");
constexpr qint32 kVelocityFieldVersion = 1;
} // namespace

} // namespace plotitems

PlotItemsVelocityField::PlotItemsVelocityField(QObject* parent) : PlotItem(parent) {
    constexpr double big = std::numeric_limits<double>::max();
    // The field's legend label and its switch: off, no arrow is drawn.
    field_ = addBool(QStringLiteral("Velocity Field"), true);
    // The default of 1e30 lets any ordinary speed through. A negative threshold such as -1 leaves
    // out even nodes at rest, since 0 > -1.
    threshold_ = addDouble(QStringLiteral("Vel. mag. threshold "), 1e30, -big, big);
    scale_ = addDouble(QStringLiteral("Arrow scale"), 0.0, 0.0, big);
    scale_->setHelp(QStringLiteral("Drawn length per unit of velocity; 0 scales the longest arrow to a "
                                   "twentieth of the model"));
    contour_ = std::make_unique<didodave::AttContour>(*this);
    plotitems::followKernel(this);
    plotitems::announceSetting(this, threshold_, &PlotItemsVelocityField::velocityThresholdChanged);
}

void PlotItemsVelocityField::setVelocityThreshold(const double& value) { threshold_->setValue(value); }

PlotItemsVelocityField::~PlotItemsVelocityField() = default;

QString PlotItemsVelocityField::displayName() const { return QStringLiteral("Velocity Field"); }
QString PlotItemsVelocityField::keyword() const { return QStringLiteral("velocityField"); }
QStringList PlotItemsVelocityField::treeNames() const { return {QStringLiteral("Velocity Field")}; }
didodave::PlotItem* PlotItemsVelocityField::clone(QObject* parent) const { return new PlotItemsVelocityField(parent); }

void PlotItemsVelocityField::build(didodave::DisplayItem& display) {
    // Cleared before any test, so a build with the switch off or without a readable model leaves
    // no old records for the caption or the mouse-over.
    records_.clear();
    arrows_.clear();
    contour_->resetData();
    plotitems::ModelRead read;
    if (field_->toBool() && read.begin()) {
        const ILattice* lattice = read.global->L();
        const int count = lattice != nullptr ? lattice->getNodeCount() : 0;
        const double threshold = threshold_->toDouble();
        for (int i = 0; i < count; ++i) {
            // Stopping here is not a failure: the arrows gathered so far are still drawn below.
            if (!read.allowed()) break;
            const INode* node = lattice->getNode(i);
            if (node == nullptr || node->isFlag31Set() || node->isExcavated()) continue;
            const kavoro::DVect v = node->getVelocity(read.fieldUnits);
            const double magnitude = v.mag();
            // Only a magnitude above the threshold is left out (a NaN one is drawn).
            if (magnitude > threshold) continue;
            arrows_.positions.push_back(node->getPosition(read.fieldUnits));
            arrows_.vectors.push_back(v);
            // Pushed together with the position and the vector, so entry k of all three is the
            // same node. The number comes from the lattice index, not from the entry: if node 0 is
            // skipped, entry 0 carries node 2 for index 1. Zero stays free to mean no node.
            records_.push_back({std::uint64_t(i) + 1, float(v.x()), float(v.y()), float(v.z())});
            // Reached only by nodes that are drawn, so magnitudes left out by the threshold do not
            // stretch the colour range.
            contour_->include(magnitude);
        }
    }
    arrows_.draw(display, *contour_, scale_->toDouble());
}

void PlotItemsVelocityField::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addFieldLabel(*this, *field_, painter, legend);
    const auto* data = plotitems::modelData();
    if (data == nullptr) return;
    const QString unit = data->useFieldUnits ? QStringLiteral("ft/s") : QStringLiteral("m/s");
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, QStringLiteral(" (") + unit + QStringLiteral(")"), 2, true);
    if (!records_.empty()) contour_->renderLegend(painter, legend, unit);
}

QStringList PlotItemsVelocityField::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // The number picked is used as an index into the records; anything outside them gets just the
    // base class's lines.
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    if (r.node == 0) return lines;
    // Recomputed from the stored floats, so the last digits can differ from the double that chose
    // the colour. A record of (3, 4, 0) gives 5 and reads 5.000e+00.
    const float magnitude = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    lines << QStringLiteral("Node ID %1 Velocity %2").arg(qulonglong(r.node)).arg(double(magnitude), 0, 'e', 3);
    return lines;
}

void PlotItemsVelocityField::describeLayout(didodave::SaveLayout& layout) {
    // The vectors' own state: their label's switch, their scale and their colour contour.
    QList<didodave::Attribute*> vectors{field_, scale_};
    vectors << contour_->settings();
    layout.block(plotitems::kVelocityFieldBlock, plotitems::kVelocityFieldVersion)
        .state(QStringLiteral("DI2Vectors"), vectors)
        .value(threshold_, 1);
}

void PlotItemsVelocityField::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, plotitems::kVelocityFieldBlock, plotitems::kVelocityFieldVersion);
}
