/*
 * Draws a vector at each accepted grid node in two passes: the first gathers positions, vectors,
 * extent and magnitude range, the second draws arrows with the scale and colours that follow from
 * them. The shared base does this work and asks its two kinds for the vector, the unit line and
 * the hover word. Records and pick points are added in the same order, so a hover number leads
 * back to its node. The kinds add their own settings, signals and saved block.
 */
#include "plotitemsbnodefield.h"
#include "common/scaleheading.h"

#include "common/settingsignals.h"

#include "common/modelread.h"
#include "kernel/kernel.h"
#include "lattice/inode.h"
#include "modeldata/modeldata.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/shapes.h"
#include "sublattice/igrid.h"

#include <cmath>
#include <limits>

namespace plotitems {

using kavoro::DVect;

// The members are initialised in the order of their declaration, so the switch and the threshold
// exist before the contour is built on the item. The default threshold of 1e30 lets practically
// every arrow through; a negative one leaves out even vectors of length 0.
PlotItemSbNodeField::PlotItemSbNodeField(QObject* parent, const QString& name, const QString& thresholdName)
    : PlotItem(parent),
      field_(addBool(name, true)),
      threshold_(addDouble(thresholdName, 1e30, -std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::max())),
      contour_(*this) {
    followKernel(this);
}

void PlotItemSbNodeField::build(didodave::DisplayItem& display) {
    // Records, colour range and scale are reset before the early returns, so a switched-off or
    // unreadable field keeps no hover text and no legend range from the last build.
    records_.clear();
    contour_.resetData();
    scale_ = 0.0;
    ModelRead read;
    if (!field_->toBool() || !read.begin()) return;
    const voduzavavedur::IGrid* grid = kernel()->getSubLatticeGrid();
    if (grid == nullptr) return;
    const double threshold = threshold_->toDouble();
    std::vector<DVect> tails;
    kavoro::DCube box;
    double longest = 0.0;
    for (int i = 0; i < grid->getNodeCount(); ++i) {
        // Leaves the gathering loop but not the method: the nodes collected so far are still
        // scaled and drawn.
        if (!read.allowed()) break;
        const voduzavavedur::INode* node = grid->getNode(unsigned(i));
        if (node == nullptr || node->isFlag31Set() || node->isExcavated()) continue;
        // The magnitude is in the display unit, so the threshold is too: for displacements a
        // threshold of 1 means 1 in with field units and 1 m without.
        const DVect v = vectorOf(*node, read.fieldUnits);
        const double magnitude = std::sqrt(v.x() * v.x() + v.y() * v.y() + v.z() * v.z());
        // Above the threshold is left out; equal and NaN are drawn.
        if (magnitude > threshold) continue;
        const DVect p = node->getPosition(read.fieldUnits);
        tails.push_back(p);
        box.expandToInclude(p);
        // The index is stored plus 1, which leaves 0 free to mean "no node" in processMouseOver().
        records_.push_back({quint64(i) + 1, float(v.x()), float(v.y()), float(v.z())});
        contour_.include(magnitude);
        // A NaN magnitude fails this comparison, so it is drawn without spoiling the common scale.
        if (magnitude > longest) longest = magnitude;
    }
    // Without an accepted node the box holds no point, so its size is not asked for.
    if (tails.empty()) return;
    const double size = std::max({box.size().x(), box.size().y(), box.size().z()});
    // For an extent of 200 and a longest vector of 0.004 the scale is 0.1 * 200 / 0.004 = 5000,
    // which draws that vector 20 long. If the vectors are all zero or the nodes have no extent, as
    // with a single node, the scale is 0 and the arrows have no length.
    scale_ = longest > 0.0 && size > 0.0 ? 0.1 * size / longest : 0.0;
    // Has to follow the first pass, since both the scale and the contour's colours depend on the
    // largest magnitude. Entry k of tails and of records_ belong to the same node.
    for (std::size_t k = 0; k < tails.size(); ++k) {
        const Record& r = records_[k];
        const DVect v(r.x, r.y, r.z);
        didodave::addArrow(display, tails[k], tails[k] + v * scale_, contour_.color(v.mag()));
        display.addPickPoint(tails[k]);
    }
}

QStringList PlotItemSbNodeField::processMouseOver(int objectNumber) const {
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return {};
    const Record& r = records_[std::size_t(objectNumber)];
    if (r.node == 0) return {};
    // The length is worked out again from the stored components: node index 11 with the vector (3,
    // 4, 0) reads "Node ID 12", the hover word and 5.000e+00.
    const float magnitude = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    return {QStringLiteral("Node ID %1 %2 %3").arg(r.node).arg(hoverWord()).arg(double(magnitude), 0, 'e', 3)};
}

void PlotItemSbNodeField::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addFieldLabel(*this, *field_, painter, legend);
    const voduzavavedur::ModelData* model = modelData();
    // Without a model the unit is unknown, so the caption ends after the field label.
    if (model == nullptr) return;
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, unitLine(model->useFieldUnits), 2, true);
    // After a build that drew nothing the contour has no range, and its legend is left out.
    if (contour_.hasData()) contour_.renderLegend(painter, legend, QString(), 2);
}

} // namespace plotitems

using plotitems::DVect;

// Lists the label switch first and then the contour's settings; both kinds save this list as one
// state, so its order matters to saved items.
QList<didodave::Attribute*> plotitems::PlotItemSbNodeField::vectorSettings() const {
    QList<didodave::Attribute*> settings{field_};
    settings << contour_.settings();
    return settings;
}

PlotItemSbDisplacementField::PlotItemSbDisplacementField(QObject* parent)
    : PlotItemSbNodeField(parent, QStringLiteral("SB-Displacement Field"), QStringLiteral("Disp. mag. threshold ")) {
    type_ = addChoice(QStringLiteral("Displacement Type"), {QStringLiteral("relative"), QStringLiteral("total")}, 0);
    type_->setHelp(QStringLiteral("Specifies\\indicates total or relative"));
    // The threshold is announced by each kind and not by the base, which has no Q_OBJECT and so
    // can't declare signals.
    announceSetting(this, threshold_, &PlotItemSbDisplacementField::displacementThresholdChanged);
    announceSetting(this, type_, &PlotItemSbDisplacementField::dispTypeChanged);
}

void PlotItemSbDisplacementField::setDisplacementThreshold(const double& value) { threshold_->setValue(value); }

void PlotItemSbDisplacementField::setDispType(int value) { type_->setValue(value); }

didodave::PlotItem* PlotItemSbDisplacementField::clone(QObject* parent) const {
    return new PlotItemSbDisplacementField(parent);
}

void PlotItemSbDisplacementField::describeLayout(didodave::SaveLayout& layout) {
    // The fields are stored in this order; the velocity field's block has the same start but no
    // type.
    layout.block(QString::fromLatin1(kTypeName), 0)
        .state(QStringLiteral("DI2Vectors"), vectorSettings())
        .value(threshold_)
        .value(type_);
}

DVect PlotItemSbDisplacementField::vectorOf(const voduzavavedur::INode& node, bool fieldUnits) const {
    // Has to agree with unitLine(), which reads the same setting: type 1 with field units gives
    // the total displacement and the line " Total (in)".
    return type_->toInt() == 0 ? node.getDisplacement(fieldUnits) : node.getTotalDisplacement(fieldUnits);
}

QString PlotItemSbDisplacementField::unitLine(bool fieldUnits) const {
    return (type_->toInt() == 1 ? QStringLiteral(" Total") : QStringLiteral(" Relative")) +
           (fieldUnits ? QStringLiteral(" (in)") : QStringLiteral(" (m)"));
}

PlotItemSbVelocityField::PlotItemSbVelocityField(QObject* parent)
    : PlotItemSbNodeField(parent, QStringLiteral("SB-Velocity Field"), QStringLiteral("Vel. mag. threshold ")) {
    announceSetting(this, threshold_, &PlotItemSbVelocityField::velocityThresholdChanged);
}

void PlotItemSbVelocityField::setVelocityThreshold(const double& value) { threshold_->setValue(value); }

didodave::PlotItem* PlotItemSbVelocityField::clone(QObject* parent) const { return new PlotItemSbVelocityField(parent); }

void PlotItemSbVelocityField::describeLayout(didodave::SaveLayout& layout) {
    layout.block(QString::fromLatin1(kTypeName), 0)
        .state(QStringLiteral("DI2Vectors"), vectorSettings())
        .value(threshold_);
}

DVect PlotItemSbVelocityField::vectorOf(const voduzavavedur::INode& node, bool fieldUnits) const {
    // The flag picks the unit here and the text in unitLine(), so the two have to change together.
    return node.getVelocity(fieldUnits);
}

QString PlotItemSbVelocityField::unitLine(bool fieldUnits) const {
    return fieldUnits ? QStringLiteral(" (ft/s)") : QStringLiteral(" (m/s)");
}
