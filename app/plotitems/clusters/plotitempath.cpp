#include "plotitempath.h"

#include "common/settingsignals.h"

#include "common/modelread.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"

namespace {
// The markers' size in pixels.
constexpr double kMarkerSize = 3.0;
} // namespace

using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::ModelRead;

PlotItemPath::PlotItemPath(QObject* parent)
    : PlotItem(parent), hasCluster_(addBool(QStringLiteral("Has cluster"), true)), paths_(QStringLiteral("Paths"), this) {
    hasCluster_->setHelp(QStringLiteral("Plot only nodes that have clusters associated with it"));
    // Labels made during a build announce a change too; that must not ask for another build.
    connect(&paths_, &didodave::AttList::changed, this, [this] {
        if (building_) return;
        requestRegeneration();
        emit changed();
    });
    followKernel(this);
    announceSetting(this, hasCluster_, &PlotItemPath::hasClusterChanged);
}

void PlotItemPath::setHasCluster(bool value) { hasCluster_->setValue(value); }

bool PlotItemPath::hasCluster() const { return hasCluster_->toBool(); }

void PlotItemPath::build(didodave::DisplayItem& display) {
    records_.clear();
    // Small markers: a path shows as a trail of nodes.
    display.setPointSize(kMarkerSize);
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::ILattice* lattice = read.global->L();
    if (lattice == nullptr) return;
    building_ = true;
    const bool clusterOnly = hasCluster();
    const int count = lattice->getNodeCount();
    for (int i = 0; i < count; ++i) {
        if (!read.allowed()) break;
        const voduzavavedur::INode* node = lattice->getNode(i);
        if (node == nullptr) continue;
        // Nodes taken out with a perforation tunnel's core carry flag bit 31.
        if ((node->getFlags() >> 31) & 1u) continue;
        if (clusterOnly && node->getConnectivityPath() == nullptr) continue;
        const int path = node->getPathIndex();
        // The label is made before its switch is asked, so every path of the drawn nodes gets one.
        const int label = paths_.findOrCreateLabel(QStringLiteral("Path=%1").arg(path));
        if (!paths_.getBool(label)) continue;
        const kavoro::DVect p = node->getPosition(read.fieldUnits);
        display.addPoint(p, paths_.getColor(label));
        display.addPickPoint(p);
        records_.push_back({qint32(i), qint32(path)});
    }
    building_ = false;
}

QStringList PlotItemPath::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber >= 0 && objectNumber < int(records_.size()))
        lines << QStringLiteral("Index = %1 - %2").arg(records_[objectNumber].node).arg(records_[objectNumber].path);
    return lines;
}

void PlotItemPath::addControls(QWidget* content) {
    PlotItem::addControls(content);
    auto* row = new didodave::AttributeWidget(paths_.name(), content);
    row->addContentWidget(paths_.createEditor(row));
    row->setOpen(true);
}

void PlotItemPath::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, QStringLiteral("%1 nodes").arg(quint64(records_.size())), 4, true);
    paths_.renderLegend(painter, legend);
}

void PlotItemPath::describeLayout(didodave::SaveLayout& layout) {
    // The markers' colour list, one label per path, has no place in the block and stays in the
    // framework's.
    layout.block(QStringLiteral("PlotItemPath"), 1).value(hasCluster_, 1).keep(&paths_);
}

void PlotItemPath::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemPath"), 1);
    paths_.restore(stream);
}
