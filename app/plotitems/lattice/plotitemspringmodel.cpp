/*
 * Sorts springs into named groups and draws each one as a line in its group's colour. build() asks
 * groupLabel() for the text, finds or creates that entry in labels_ and skips the spring if the
 * entry is switched off. Each drawn spring adds one line, one pick point and one record, in that
 * order, so hover and pick look up an object number directly in records_. Editing the colour list
 * triggers a new build.
 */
#include "plotitemspringmodel.h"

#include "common/modelread.h"
#include "common/pickdescribers.h"

#include "driver/iglobal.h"
#include "lattice/iflatjoint.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "lattice/ispringmodel.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

using voduzavavedur::ILattice;
using voduzavavedur::ISpring;

namespace plotitems {

namespace {
const QString kSpringModelBlock = QStringLiteral("PlotItemSpringModel");
constexpr qint32 kSpringModelVersion = 0;
} // namespace

} // namespace plotitems

PlotItemSpringModel::PlotItemSpringModel(QObject* parent)
    : PlotItem(parent), labels_(QStringLiteral("Spring model"), this) {
    map_ = new didodave::AttMap(*this);
    // A new build is needed and not just a repaint, because the switches and colours of the list
    // are applied while the lines are added.
    connect(&labels_, &didodave::AttList::changed, this, [this] {
        emit changed();
        requestRegeneration();
    });
    plotitems::followKernel(this);
}

PlotItemSpringModel::~PlotItemSpringModel() = default;

QString PlotItemSpringModel::displayName() const { return QStringLiteral("Spring Model"); }
QString PlotItemSpringModel::keyword() const { return QStringLiteral("spmodel"); }
QStringList PlotItemSpringModel::treeNames() const { return {QStringLiteral("Monitor/Spring Model")}; }
didodave::PlotItem* PlotItemSpringModel::clone(QObject* parent) const { return new PlotItemSpringModel(parent); }

// The text itself is the key of the group. Flat joints with 3 and with 4 contacts thus get
// separate entries, while plug-ins that report the same name share one.
QString PlotItemSpringModel::groupLabel(const ISpring& spring) {
    if (const voduzavavedur::IFlatJoint* flat = spring.getFlatJoint())
        return QStringLiteral("Flat joint, %1 contact(s)").arg(flat->getContactCount());
    if (const voduzavavedur::ISpringModel* model = spring.getSpringModel())
        return QString::fromWCharArray(model->getName());
    return QStringLiteral("Default Model");
}

// labels_ is not cleared along with the records, so the user's colours and switches survive a
// rebuild. Entries whose group no longer occurs stay in the list as well.
void PlotItemSpringModel::build(didodave::DisplayItem& display) {
    records_.clear();
    plotitems::ModelRead read;
    if (!read.begin()) return;
    const ILattice* lattice = read.global->L();
    const int count = lattice != nullptr ? lattice->getSpringCount() : 0;
    // The spring count is an upper bound, as null springs and hidden groups add no line.
    display.reserve(count, 0, 0);
    for (int i = 0; i < count; ++i) {
        const ISpring* spring = lattice->getSpring(i);
        if (!read.allowed()) break;
        if (spring == nullptr) continue;
        // The entry is created before its switch is tested, so that a hidden group still has an
        // entry the user can switch on again.
        const int label = labels_.findOrCreateLabel(groupLabel(*spring));
        if (!labels_.getBool(label)) continue;
        const kavoro::DVect p1 =
            map_->transform(lattice->getNodePosition(int(spring->getNode1Index()), read.fieldUnits));
        const kavoro::DVect p2 =
            map_->transform(lattice->getNodePosition(int(spring->getNode2Index()), read.fieldUnits));
        display.addLine(p1, p2, labels_.getColor(label));
        // Both ends are already mapped, so the pick point lies on the line as drawn.
        display.addPickPoint((p1 + p2) * 0.5);
        // Adding 1 keeps 0 free to mean no spring: identifier 0 is held as 1, identifier 41 as 42.
        // The mouse-over text shows this raised number.
        records_.push_back(spring->getId() + 1);
    }
}

void PlotItemSpringModel::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    if (records_.empty()) return;
    legend.setAttText(legend.getCaptionAttText());
    // This counts the springs drawn, not those of the lattice; switching a group off lowers it.
    legend.add(painter, QStringLiteral("Number of springs: %L1").arg(qulonglong(records_.size())), 2, true);
    labels_.renderLegend(painter, legend);
}

QStringList PlotItemSpringModel::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const std::uint64_t value = records_[std::size_t(objectNumber)];
    if (value != 0) lines << QStringLiteral("Spring ID %1").arg(qulonglong(value));
    return lines;
}

didodave::PickObject PlotItemSpringModel::getPickObject(int objectNumber) const {
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return {};
    // The records hold the identifier plus 1, as picks do.
    return didodave::PickObject{records_[std::size_t(objectNumber)], plotitems::springPickType()};
}

void PlotItemSpringModel::addControls(QWidget* content) {
    PlotItem::addControls(content);
    auto* row = new didodave::AttributeWidget(QStringLiteral("Colors"), content);
    row->addContentWidget(labels_.createEditor(row));
    row->setOpen(true);
}

void PlotItemSpringModel::describeLayout(didodave::SaveLayout& layout) {
    // The block's header comes before the framework's block, which it holds with the models'
    // colour list.
    layout.block(plotitems::kSpringModelBlock, plotitems::kSpringModelVersion).common().keep(&labels_);
}

// The block is opened before the colour list is read from the same stream, and it stays in scope
// until the list has been read.
void PlotItemSpringModel::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, plotitems::kSpringModelBlock, plotitems::kSpringModelVersion);
    labels_.restore(stream);
}
