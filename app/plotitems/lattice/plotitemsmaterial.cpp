/*
 * Draws one coloured point for each lattice node whose group is switched on and whose label is
 * ticked in the colour list. build() walks the nodes, lets nodeLabel() choose the label, and adds
 * the point, its pick point and a record together, so an object number indexes records_. The
 * caption and the mouse-over text read what the last build left behind and do not go back to the
 * lattice.
 */
#include "plotitemsmaterial.h"

#include "common/scaleheading.h"
#include "common/settingsignals.h"

#include "common/modelread.h"

#include "driver/iglobal.h"
#include "kernel/kernel.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

using voduzavavedur::ILattice;
using voduzavavedur::INode;

namespace plotitems {

namespace {
const QString kMaterialBlock = QStringLiteral("PlotItemsMaterial");
constexpr qint32 kMaterialVersion = 1;
constexpr double kMaterialPointSize = 3.0;
} // namespace

} // namespace plotitems

bool PlotItemsMaterial::nodeLabel(std::uint64_t flags, const char* name, const voduzavavedur::ModelData& data,
                                  const Groups& shown, QString& label) {
    // The excavation bit is tested before the seam bit, so a node with both (flags 0x60000000)
    // follows the excavation switch alone, even when seams are hidden.
    if ((flags & kExcavationFlag) != 0) {
        if (!shown.excavated) return false;
        label = QStringLiteral("Excavation");
        return true;
    }
    // On a false return label keeps its earlier content, so callers may read it only after true.
    if (!((flags & kSeamFlag) != 0 ? shown.seams : shown.others)) return false;
    // The null test has to come first, because building a std::string from a null pointer is
    // undefined.
    const bool known = name != nullptr && data.rockProperties.count(std::string(name)) != 0;
    label = known ? QString::fromLatin1(name) : QStringLiteral("invalid Property");
    return true;
}

PlotItemsMaterial::PlotItemsMaterial(QObject* parent) : PlotItem(parent), labels_(QStringLiteral("Materials"), this) {
    plotSeam_ = addBool(QStringLiteral("Plot Seam"), true);
    plotMaterial_ = addBool(QStringLiteral("Plot Material"), true);
    plotExcavation_ = addBool(QStringLiteral("Plot Excavation"), true);
    // build() reads the ticks and colours of labels_, so a change in the list must ask for a
    // regeneration as well as announce itself.
    connect(&labels_, &didodave::AttList::changed, this, [this] {
        emit changed();
        requestRegeneration();
    });
    plotitems::followKernel(this);
}

PlotItemsMaterial::~PlotItemsMaterial() = default;

QString PlotItemsMaterial::displayName() const { return QStringLiteral("Materials"); }
QString PlotItemsMaterial::keyword() const { return QStringLiteral("Materials"); }
QStringList PlotItemsMaterial::treeNames() const { return {QStringLiteral("Materials/Uniform")}; }
didodave::PlotItem* PlotItemsMaterial::clone(QObject* parent) const { return new PlotItemsMaterial(parent); }

void PlotItemsMaterial::build(didodave::DisplayItem& display) {
    records_.clear();
    display.setPointSize(plotitems::kMaterialPointSize);
    plotitems::ModelRead read;
    // The records are already cleared here, so when no read can begin the caption counts zero
    // nodes.
    if (!read.begin()) return;
    const ILattice* lattice = read.global->L();
    const int count = lattice != nullptr ? lattice->getNodeCount() : 0;
    const Groups shown{plotSeam_->toBool(), plotMaterial_->toBool(), plotExcavation_->toBool()};
    QString label;
    for (int i = 0; i < count; ++i) {
        // Stopping early keeps the nodes gathered so far, with points and records still matching.
        if (!read.allowed()) break;
        const INode* node = lattice->getNode(i);
        if (node == nullptr) continue;
        const char* name = lattice->getNodeMaterialName(i);
        if (!nodeLabel(node->getFlags(), name, *read.data, shown, label)) continue;
        // The node's own material is kept apart from the label, so pointing at an excavated node
        // still tells its material.
        const QString material = name != nullptr ? QString::fromLatin1(name) : QString();
        // The label is entered before its tick is tested, so an unticked material keeps its entry
        // and can be ticked again.
        const int index = labels_.findOrCreateLabel(label);
        if (!labels_.getBool(index)) continue;
        const kavoro::DVect p = node->getPosition(read.fieldUnits);
        // These three additions must stay together. If node 1 of nodes 0, 1 and 2 is unticked,
        // records_ holds nodes 0 and 2, and object number 1 reports index 2.
        display.addPoint(p, labels_.getColor(index));
        display.addPickPoint(p);
        records_.push_back({i, material});
    }
}

void PlotItemsMaterial::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, QStringLiteral("Number of nodes: %L1").arg(qulonglong(records_.size())), 2, true);
    labels_.renderLegend(painter, legend);
}

QStringList PlotItemsMaterial::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    lines << QStringLiteral("Index = %1 - %2").arg(r.node).arg(r.material);
    return lines;
}

void PlotItemsMaterial::addControls(QWidget* content) {
    PlotItem::addControls(content);
    auto* row = new didodave::AttributeWidget(QStringLiteral("Colors"), content);
    row->addContentWidget(labels_.createEditor(row));
    row->setOpen(true);
}

// The field order is that of the block, not of the constructor: excavation comes before material
// here.
void PlotItemsMaterial::describeLayout(didodave::SaveLayout& layout) {
    // Two placeholders, then the three switches; the materials' colour list has no place in the
    // block and stays in the framework's.
    layout.block(plotitems::kMaterialBlock, plotitems::kMaterialVersion)
        .placeholder(false)
        .placeholder(qint32(0))
        .value(plotSeam_)
        .value(plotExcavation_, 1)
        .value(plotMaterial_, 1)
        .keep(&labels_);
}

void PlotItemsMaterial::restoreEarlierContents(QDataStream& stream) {
    // The block opens before the colour list is read from the same stream and closes after it, at
    // the end of the scope.
    didodave::RestoreBlock block(stream, plotitems::kMaterialBlock, plotitems::kMaterialVersion);
    labels_.restore(stream);
}
