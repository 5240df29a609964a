/*
 * Draws a point at lattice nodes marked as cluster boundary, in a single colour. The colour list's
 * one label drives both that colour and whether anything is drawn; a change to it requests a
 * rebuild, which empties and refills the index list. That list, the drawn points and the pick
 * points grow together, so a position in one is the same position in the others. The list's state
 * is saved and restored through the base class's hooks.
 */
#include "plotitemsclusterboundary.h"

#include "common/modelread.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"

PlotItemsClusterBoundary::PlotItemsClusterBoundary(QObject* parent)
    : PlotItem(parent), colors_(QStringLiteral("Colors"), this) {
    map_ = new didodave::AttMap(*this);
    colors_.addLabel(QStringLiteral("Cluster Boundary Nodes"), QColor(Qt::darkMagenta), true);
    connect(&colors_, &didodave::AttList::changed, this, &PlotItem::requestRegeneration);
    connect(&colors_, &didodave::AttList::changed, this, &Entity::changed);
    plotitems::followKernel(this);
}

void PlotItemsClusterBoundary::build(didodave::DisplayItem& display) {
    // Emptied before the early returns, so a hidden item or an unavailable model leaves no indices
    // from the previous build.
    nodes_.clear();
    if (colors_.count() == 0 || !colors_.getBool(0)) return;
    plotitems::ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::ILattice* lattice = read.global->L();
    if (lattice == nullptr) return;
    const QColor color = colors_.getColor(0);
    const int count = lattice->getNodeCount();
    for (int i = 0; i < count; ++i) {
        if (!read.allowed()) break;
        const voduzavavedur::INode* node = lattice->getNode(i);
        // Nodes taken out with a perforation tunnel's core are not drawn.
        if (node == nullptr || !node->isClusterBoundary() || node->isFlag31Set()) continue;
        const kavoro::DVect p = map_->transform(node->getPosition(read.fieldUnits));
        display.addPoint(p, color);
        display.addPickPoint(p);
        // i is the lattice index, not the point's number: if just nodes 1 and 4 of five qualify,
        // nodes_ holds {1, 4} and point 1 is node 4.
        nodes_.push_back(i);
    }
}

void PlotItemsClusterBoundary::addControls(QWidget* content) {
    PlotItem::addControls(content);
    auto* row = new didodave::AttributeWidget(colors_.name(), content);
    row->addContentWidget(colors_.createEditor(row));
    row->setOpen(true);
}

void PlotItemsClusterBoundary::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    colors_.renderLegend(painter, legend);
}

void PlotItemsClusterBoundary::describeLayout(didodave::SaveLayout& layout) {
    // The points are drawn under the colour list's label.
    layout.block(QStringLiteral("PlotItemsClusterBoundary"), 0).state(QStringLiteral("DI2Points"), {}, &colors_);
}

void PlotItemsClusterBoundary::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemsClusterBoundary"), 0);
    colors_.restore(stream);
}
