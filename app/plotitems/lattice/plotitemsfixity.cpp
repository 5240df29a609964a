/*
 * Marks lattice nodes with points coloured by which of three fixity bits are set in their flag
 * word. Each combination of bits becomes a three-letter label in labels_, and that list decides
 * both the colour and whether the nodes carrying the label are drawn. A build keeps the label of
 * every drawn node in records_, in the order of the pick points, for the hover text.
 */
#include "plotitemsfixity.h"
#include "common/scaleheading.h"

#include "common/modelread.h"

#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

using voduzavavedur::ILattice;
using voduzavavedur::INode;

namespace plotitems {

namespace {
const QString kFixityBlock = QStringLiteral("PlotItemsFixity");
constexpr qint32 kFixityVersion = 1;
constexpr double kFixityPointSize = 5.0;
} // namespace

} // namespace plotitems

PlotItemsFixity::PlotItemsFixity(QObject* parent) : PlotItem(parent), labels_(QStringLiteral("Fixity"), this) {
    // The list is a member of its own and not one of the attributes made through the add
    // functions, so its changes are passed on here, both as a change of the item and as a request
    // for a new picture.
    connect(&labels_, &didodave::AttList::changed, this, [this] {
        emit changed();
        requestRegeneration();
    });
    plotitems::followKernel(this);
}

PlotItemsFixity::~PlotItemsFixity() = default;

QString PlotItemsFixity::displayName() const { return QStringLiteral("Fixity"); }
QString PlotItemsFixity::keyword() const { return QStringLiteral("fixity"); }
QStringList PlotItemsFixity::treeNames() const { return {QStringLiteral("Monitor/Fixity")}; }
didodave::PlotItem* PlotItemsFixity::clone(QObject* parent) const { return new PlotItemsFixity(parent); }

QString PlotItemsFixity::fixityLabel(std::uint64_t flags) {
    // Starts as "___", and a set bit replaces just its own place, so the text keeps its length:
    // 0x40000 gives "__Z".
    QString label(3, QLatin1Char('_'));
    if ((flags & 0x10000) != 0) label[0] = QLatin1Char('X');
    if ((flags & 0x20000) != 0) label[1] = QLatin1Char('Y');
    if ((flags & 0x40000) != 0) label[2] = QLatin1Char('Z');
    return label;
}

void PlotItemsFixity::build(didodave::DisplayItem& display) {
    records_.clear();
    display.setPointSize(plotitems::kFixityPointSize);
    plotitems::ModelRead read;
    // The records are already empty here, so a failed start leaves no old hover text behind.
    if (!read.begin()) return;
    const ILattice* lattice = read.global->L();
    const int count = lattice != nullptr ? lattice->getNodeCount() : 0;
    // One list index per flag combination, found once per build.
    int indexOf[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    for (int i = 0; i < count; ++i) {
        if (!read.allowed()) break;
        const INode* node = lattice->getNode(i);
        if (node == nullptr) continue;
        const std::uint64_t flags = node->getFlags();
        // Bits 16 to 18 become a number from 0 to 7: 0x50000 gives 5, whose label is "X_Z".
        const int combination = int((flags >> 16) & 0x7);
        // Has to be a reference: the index found below is written back to the table, and later
        // nodes with the same combination skip the lookup.
        int& index = indexOf[combination];
        if (index < 0) index = labels_.findOrCreateLabel(fixityLabel(flags));
        // Tested after the label is found or created, so a label switched off keeps its entry in
        // the list and can be switched on again.
        if (!labels_.getBool(index)) continue;
        const kavoro::DVect p = node->getPosition(read.fieldUnits);
        display.addPoint(p, labels_.getColor(index));
        display.addPickPoint(p);
        records_.push_back(labels_.text(index));
    }
}

void PlotItemsFixity::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    labels_.renderLegend(painter, legend);
}

QStringList PlotItemsFixity::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber >= 0 && objectNumber < int(records_.size()))
        lines << records_[std::size_t(objectNumber)];
    return lines;
}

void PlotItemsFixity::addControls(QWidget* content) {
    PlotItem::addControls(content);
    auto* row = new didodave::AttributeWidget(QStringLiteral("Colors"), content);
    row->addContentWidget(labels_.createEditor(row));
    row->setOpen(true);
}

void PlotItemsFixity::describeLayout(didodave::SaveLayout& layout) {
    // The fixities' colour list has no place in the block and stays in the framework's.
    layout.block(plotitems::kFixityBlock, plotitems::kFixityVersion).keep(&labels_);
}

void PlotItemsFixity::restoreEarlierContents(QDataStream& stream) {
    // Set up before the labels are read from the same stream, and alive until they have been read.
    didodave::RestoreBlock block(stream, plotitems::kFixityBlock, plotitems::kFixityVersion);
    labels_.restore(stream);
}
