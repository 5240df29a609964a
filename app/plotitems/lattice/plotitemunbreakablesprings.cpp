/*
 * Draws a disk at the midpoint of each unbreakable spring and stops at the first one found broken.
 * build() leaves behind the records, which the mouse-over text reads, and an error text, which the
 * caption shows in red. Colour and visibility come from a single entry of a label list, and a
 * change to that list asks for a new build.
 */
#include "plotitemunbreakablesprings.h"

#include "common/modelread.h"

#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"

#include "ostrel005_64/exception.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/shapes.h"

#include <QPainter>

using voduzavavedur::ILattice;
using voduzavavedur::ISpring;

namespace plotitems {

namespace {
const QString kUnbreakableSpringsBlock = QStringLiteral("PlotItemUnbreakableSprings");
constexpr qint32 kUnbreakableSpringsVersion = 0;
const QString kLabel = QStringLiteral("Unbreakable springs");
} // namespace

} // namespace plotitems

PlotItemUnbreakableSprings::PlotItemUnbreakableSprings(QObject* parent)
    : PlotItem(parent), labels_(QStringLiteral("Colors"), this) {
    // Created now so that the entry is there to show and edit before the first build.
    labels_.findOrCreateLabel(plotitems::kLabel);
    // The colour is handed over with each disk during build(), so a change in the list needs the
    // disks built again, not just a repaint.
    connect(&labels_, &didodave::AttList::changed, this, [this] {
        emit changed();
        requestRegeneration();
    });
    plotitems::followKernel(this);
}

PlotItemUnbreakableSprings::~PlotItemUnbreakableSprings() = default;

QString PlotItemUnbreakableSprings::displayName() const { return QStringLiteral("UnbreakableSprings"); }
QString PlotItemUnbreakableSprings::keyword() const { return QStringLiteral("unbreakablesprings"); }
QStringList PlotItemUnbreakableSprings::treeNames() const { return {QStringLiteral("Cluster/Unbreakable springs")}; }
didodave::PlotItem* PlotItemUnbreakableSprings::clone(QObject* parent) const {
    return new PlotItemUnbreakableSprings(parent);
}

void PlotItemUnbreakableSprings::build(didodave::DisplayItem& display) {
    records_.clear();
    // Cleared ahead of the early returns below, so a message from an earlier build does not
    // outlive its cause.
    error_.clear();
    plotitems::ModelRead read;
    if (!read.begin()) return;
    const ILattice* lattice = read.global->L();
    if (lattice == nullptr) return;
    // Looked up by its text on each build instead of keeping the index, and created again if the
    // list no longer has it.
    const int label = labels_.findOrCreateLabel(plotitems::kLabel);
    // With the entry switched off the springs are not visited at all, so a broken one is not
    // reported either.
    if (!labels_.getBool(label)) return;
    const QColor color = labels_.getColor(label);
    const int count = lattice->getSpringCount();
    std::int64_t sequence = 1;
    for (int i = 0; i < count; ++i) {
        const ISpring* spring = lattice->getSpring(i);
        // Asked before the spring is first dereferenced; on refusal the disks already added stay.
        if (!read.allowed()) break;
        if (spring == nullptr || !spring->isUnbreakable()) continue;
        // A broken unbreakable spring means the model has lost an invariant: the drawing stops
        // there and the caption tells it (no exception may leave a drawing pass).
        if (spring->isBroken()) {
            error_ = QStringLiteral("Error: detected a broken spring with 'SPRING_UNBREAKABLE'flag");
            qWarning("%s", qPrintable(error_));
            break;
        }
        // The radius is converted through the same read object that sets the unit of the positions
        // below; mixing units would put the disks out of scale with the springs.
        const double radius = read.length(lattice->getSpringResolution(*spring));
        const kavoro::DVect p1 = lattice->getNodePosition(int(spring->getNode1Index()), read.fieldUnits);
        const kavoro::DVect p2 = lattice->getNodePosition(int(spring->getNode2Index()), read.fieldUnits);
        const kavoro::DVect centre = (p1 + p2) * 0.5;
        didodave::addDisk(display, centre, (p2 - p1).unit(), radius, color, kSides);
        display.addPickPoint(centre);
        // Added once per disk and pick point, so the object number finds its record. For a break
        // at the third unbreakable spring, two records remain, numbered 1 and 2.
        records_.push_back({sequence++, float(p1.x()), float(p1.y()), float(p1.z()), float(p2.x()), float(p2.y()),
                            float(p2.z())});
    }
}

void PlotItemUnbreakableSprings::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    labels_.renderLegend(painter, legend);
    if (error_.isEmpty()) return;
    // A copy of the caption's text settings, so the red applies to the error line and the size and
    // font still match.
    didodave::LegendText text = legend.getCaptionAttText();
    text.color = Qt::red;
    legend.setAttText(text);
    legend.add(painter, error_, 2, true);
}

QStringList PlotItemUnbreakableSprings::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    if (r.sequence != 0)
        lines << kavoro::build(QStringLiteral("End1 (%1,%2,%3) End2 (%4,%5,%6)"), r.x1, r.y1, r.z1, r.x2, r.y2, r.z2);
    return lines;
}

void PlotItemUnbreakableSprings::addControls(QWidget* content) {
    // The base class's rows come first; the label list then gets a row of its own holding its
    // editor, already open.
    PlotItem::addControls(content);
    auto* row = new didodave::AttributeWidget(labels_.name(), content);
    row->addContentWidget(labels_.createEditor(row));
    row->setOpen(true);
}

void PlotItemUnbreakableSprings::describeLayout(didodave::SaveLayout& layout) {
    // The springs' colour list has no place in the block and stays in the framework's.
    layout.block(plotitems::kUnbreakableSpringsBlock, plotitems::kUnbreakableSpringsVersion).keep(&labels_);
}

void PlotItemUnbreakableSprings::restoreEarlierContents(QDataStream& stream) {
    // Must stand before the list's restore, as both read from the same stream, and it stays alive
    // until that read is done.
    didodave::RestoreBlock block(stream, plotitems::kUnbreakableSpringsBlock, plotitems::kUnbreakableSpringsVersion);
    labels_.restore(stream);
}
