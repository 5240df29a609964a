/*
 * Draws displacement arrows at the lattice nodes and colours them by length. A build collects
 * positions and vectors in arrows_, a float copy for the hover text in records_ and the range of
 * lengths in contour_, then leaves the drawing to arrows_ in a single call. The vectors are read
 * in the display unit and the threshold is compared with them unconverted, so the same number
 * means a different length when the unit switch changes.
 */
#include "plotitemsdisplacementfield.h"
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
// Names the block for both describeLayout and restoreEarlierContents, which have to agree on it.
const QString kDisplacementFieldBlock = QStringLiteral("PlotItemsDisplacementField");
constexpr qint32 kDisplacementFieldVersion = 2;
} // namespace

} // namespace plotitems

PlotItemsDisplacementField::PlotItemsDisplacementField(QObject* parent) : PlotItem(parent) {
    constexpr double big = std::numeric_limits<double>::max();
    // The field's legend label and its switch: off, no arrow is drawn.
    field_ = addBool(QStringLiteral("Displacement Field"), true);
    threshold_ = addDouble(QStringLiteral("Disp. mag. threshold "), 1e30, -big, big);
    // The order matters: build takes index 0 as relative and the caption takes index 1 as total.
    type_ = addChoice(QStringLiteral("Displacement Type"), {QStringLiteral("relative"), QStringLiteral("total")}, 0);
    type_->setHelp(QStringLiteral("Specifies\\indicates total or relative"));
    // The range starts at 0 because that value is the request for automatic scaling.
    scale_ = addDouble(QStringLiteral("Arrow scale"), 0.0, 0.0, big);
    scale_->setHelp(QStringLiteral("Drawn length per unit of displacement; 0 scales the longest arrow to a "
                                   "twentieth of the model"));
    contour_ = std::make_unique<didodave::AttContour>(*this);
    plotitems::followKernel(this);
    plotitems::announceSetting(this, threshold_, &PlotItemsDisplacementField::displacementThresholdChanged);
    plotitems::announceSetting(this, type_, &PlotItemsDisplacementField::dispTypeChanged);
}

void PlotItemsDisplacementField::setDisplacementThreshold(const double& value) { threshold_->setValue(value); }

void PlotItemsDisplacementField::setDispType(int value) { type_->setValue(value); }

PlotItemsDisplacementField::~PlotItemsDisplacementField() = default;

QString PlotItemsDisplacementField::displayName() const { return QStringLiteral("Displacement Field"); }
QString PlotItemsDisplacementField::keyword() const { return QStringLiteral("displacementField"); }
QStringList PlotItemsDisplacementField::treeNames() const { return {QStringLiteral("Displacement Field")}; }
// The new item starts from the constructor's defaults; this item's settings are not carried over
// here.
didodave::PlotItem* PlotItemsDisplacementField::clone(QObject* parent) const {
    return new PlotItemsDisplacementField(parent);
}

void PlotItemsDisplacementField::build(didodave::DisplayItem& display) {
    // Emptied before the switch is looked at, so turning the field off also clears the hover data
    // and the colour range.
    records_.clear();
    arrows_.clear();
    contour_->resetData();
    plotitems::ModelRead read;
    // With the switch off the right-hand side is not evaluated, so the model is not opened for
    // reading.
    if (field_->toBool() && read.begin()) {
        const ILattice* lattice = read.global->L();
        const int count = lattice != nullptr ? lattice->getNodeCount() : 0;
        const double threshold = threshold_->toDouble();
        const bool total = type_->toInt() != 0;
        for (int i = 0; i < count; ++i) {
            // A refusal ends the loop but not the build: the arrows gathered up to then are drawn.
            if (!read.allowed()) break;
            const INode* node = lattice->getNode(i);
            if (node == nullptr || node->isFlag31Set() || node->isExcavated()) continue;
            const kavoro::DVect d = total ? node->getTotalDisplacement(read.fieldUnits)
                                          : node->getDisplacement(read.fieldUnits);
            const double magnitude = d.mag();
            // Only a magnitude above the threshold is left out (a NaN one is drawn).
            if (magnitude > threshold) continue;
            // Position, vector and record are added together for each kept node, so the same index
            // finds all three.
            arrows_.positions.push_back(node->getPosition(read.fieldUnits));
            arrows_.vectors.push_back(d);
            // The node number has to be stored, because skipped nodes shift the records against
            // the lattice: if node 0 is skipped, record 0 holds number 2, for node index 1.
            records_.push_back({std::uint32_t(i + 1), float(d.x()), float(d.y()), float(d.z())});
            contour_->include(magnitude);
        }
    }
    // Reached on every path, with empty arrays when nothing was read. By the setting's help a
    // scale of 0 makes the longest arrow a twentieth of the model, so 0.5 for a model 10 long.
    arrows_.draw(display, *contour_, scale_->toDouble());
}

void PlotItemsDisplacementField::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addFieldLabel(*this, *field_, painter, legend);
    const auto* data = plotitems::modelData();
    // The heading and the field label are already in the legend; without model data the unit is
    // unknown, so the type line and the colour scale are left out.
    if (data == nullptr) return;
    const QString unit = data->useFieldUnits ? QStringLiteral("in") : QStringLiteral("m");
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter,
               (type_->toInt() == 1 ? QStringLiteral(" Total") : QStringLiteral(" Relative")) + QStringLiteral(" (") +
                   unit + QStringLiteral(")"),
               2, true);
    if (!records_.empty()) contour_->renderLegend(painter, legend, unit);
}

QStringList PlotItemsDisplacementField::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    // Node numbers start at 1, so 0 can only be a record that was never filled.
    if (r.node == 0) return lines;
    // Worked out again from the stored floats: (3, 4, 0) gives 5, shown as 5.000e+00.
    const float magnitude = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    lines << QStringLiteral("Node ID %1 Displacement %2").arg(r.node).arg(double(magnitude), 0, 'e', 3);
    return lines;
}

void PlotItemsDisplacementField::describeLayout(didodave::SaveLayout& layout) {
    // The vectors' own state: their label's switch, their scale and their colour contour.
    QList<didodave::Attribute*> vectors{field_, scale_};
    // The contour's settings are saved inside the vectors' state together with the switch and the
    // scale, while the threshold and the type are values of the block itself.
    vectors << contour_->settings();
    layout.block(plotitems::kDisplacementFieldBlock, plotitems::kDisplacementFieldVersion)
        .state(QStringLiteral("DI2Vectors"), vectors)
        .value(threshold_, 1)
        .value(type_, 2);
}

void PlotItemsDisplacementField::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, plotitems::kDisplacementFieldBlock, plotitems::kDisplacementFieldVersion);
}
