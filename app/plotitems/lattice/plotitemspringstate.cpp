#include "plotitemspringstate.h"

#include "common/scaleheading.h"
#include "common/modelread.h"

#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

using voduzavavedur::ILattice;
using voduzavavedur::ISpring;

namespace plotitems {

namespace {
const QString kSpringStateBlock = QStringLiteral("PlotItemSpringState");
constexpr qint32 kSpringStateVersion = 1;

struct StateText {
    std::uint32_t flag;
    const char* text;
};
// Flag tests in label order; the joint and fluid-node tests follow them.
constexpr StateText kFlagTexts[] = {
    {0x4000, "INACTIVE "},          {0x8000, "INSIDE_LINER "},      {0x1, "SKIP_MECH "},
    {0x10000, "BOUNDARY_LINER "},   {0x100, "UNBREAKABLE "},        {0x20000, "IMPERMEABLE JOINT "},
    {0x2000, "INITIAL_CRACK_PROPAGATION "}, {0x800000, "DEPLETED "},
};
} // namespace

} // namespace plotitems

PlotItemSpringState::PlotItemSpringState(QObject* parent)
    : PlotItem(parent), labels_(QStringLiteral("Spring state"), this) {
    map_ = new didodave::AttMap(*this);
    // Springs that carry no flag are hidden until the user switches their entry on.
    labels_.setBool(labels_.findOrCreateLabel(QLatin1String(kNoStateLabel)), false);
    connect(&labels_, &didodave::AttList::changed, this, [this] {
        emit changed();
        requestRegeneration();
    });
    plotitems::followKernel(this);
}

PlotItemSpringState::~PlotItemSpringState() = default;

QString PlotItemSpringState::displayName() const { return QStringLiteral("Spring State"); }
QString PlotItemSpringState::keyword() const { return QStringLiteral("springstate"); }
QStringList PlotItemSpringState::treeNames() const { return {QStringLiteral("Monitor/Spring State")}; }
didodave::PlotItem* PlotItemSpringState::clone(QObject* parent) const { return new PlotItemSpringState(parent); }

QString PlotItemSpringState::stateLabel(const ISpring& spring) {
    QString label;
    const std::uint32_t flags = spring.getFlags();
    for (const plotitems::StateText& t : plotitems::kFlagTexts)
        if ((flags & t.flag) != 0) label += QLatin1String(t.text);
    if (spring.isJoint()) label += QLatin1String("JOINT ");
    if (spring.isFluidNode()) label += QLatin1String("FLUID-NODE ");
    // The legend names the entry of the springs without a state, as it names the others.
    return label.isEmpty() ? QLatin1String(kNoStateLabel) : label;
}

void PlotItemSpringState::build(didodave::DisplayItem& display) {
    records_.clear();
    plotitems::ModelRead read;
    if (!read.begin()) return;
    const ILattice* lattice = read.global->L();
    const int count = lattice != nullptr ? lattice->getSpringCount() : 0;
    display.reserve(count, 0, 0);
    // The label of the previous spring and its index: most neighbours share a label, so the
    // list is searched only when the label changes.
    QString last = QLatin1String(kNoStateLabel);
    int lastIndex = labels_.find(last);
    for (int i = 0; i < count; ++i) {
        const ISpring* spring = lattice->getSpring(i);
        if (!read.allowed()) break;
        if (spring == nullptr) continue;
        const QString label = stateLabel(*spring);
        if (lastIndex < 0 || label != last) {
            last = label;
            lastIndex = labels_.findOrCreateLabel(label);
        }
        if (!labels_.getBool(lastIndex)) continue;
        const kavoro::DVect p1 = lattice->getNodePosition(int(spring->getNode1Index()), read.fieldUnits);
        const kavoro::DVect p2 = lattice->getNodePosition(int(spring->getNode2Index()), read.fieldUnits);
        // The record keeps the model midpoint; the line and its pick point are drawn mapped.
        const kavoro::DVect mid = (p1 + p2) * 0.5;
        display.addLine(map_->transform(p1), map_->transform(p2), labels_.getColor(lastIndex));
        display.addPickPoint(map_->transform(mid));
        records_.push_back({std::int64_t(spring->getId()), float(mid.x()), float(mid.y()), float(mid.z())});
    }
}

void PlotItemSpringState::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, QStringLiteral("Number of springs: %L1").arg(qulonglong(records_.size())), 2, true);
    labels_.renderLegend(painter, legend);
}

QStringList PlotItemSpringState::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    lines << QStringLiteral("ID = %1 Pos=%2,%3,%4")
                 .arg(r.id)
                 .arg(double(r.x), 0, 'e', 3)
                 .arg(double(r.y), 0, 'e', 3)
                 .arg(double(r.z), 0, 'e', 3);
    return lines;
}

void PlotItemSpringState::addControls(QWidget* content) {
    PlotItem::addControls(content);
    auto* row = new didodave::AttributeWidget(QStringLiteral("Colors"), content);
    row->addContentWidget(labels_.createEditor(row));
    row->setOpen(true);
}

// The colour list (texts, colours, switches) travels inside the item's block.
void PlotItemSpringState::describeLayout(didodave::SaveLayout& layout) {
    // The block's header comes before the framework's block, which it holds with the states'
    // colour list.
    layout.block(plotitems::kSpringStateBlock, plotitems::kSpringStateVersion).common().keep(&labels_);
}

void PlotItemSpringState::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, plotitems::kSpringStateBlock, plotitems::kSpringStateVersion);
    labels_.restore(stream);
}
