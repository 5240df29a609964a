/*
 * Marks the joint springs of the sub-lattice with one point each. build() goes through the springs
 * of each IZoneSB zone, gives each joint spring a label in the colour list, and adds a point, a
 * pick point and a record for those whose label is on. processMouseOver() then looks the record up
 * by object number, without reading the model again. Labels are made as joints are met, so the
 * legend fills during the build.
 */
#include "plotitemsbjointtrace.h"
#include "common/scaleheading.h"

#include "common/settingsignals.h"

#include "sublatticeread.h"

#include "common/modelread.h"
#include "kernel/kernel.h"
#include "lattice/ispring.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "sublattice/igrid.h"
#include "sublattice/izonesb.h"

PlotItemSbJointTrace::PlotItemSbJointTrace(QObject* parent) : PlotItem(parent), colors_(QStringLiteral("Colors")) {
    usesColor_ = addBool(QStringLiteral("Use color"), false);
    connect(&colors_, &didodave::AttList::changed, this, &PlotItem::requestRegeneration);
    map_ = new didodave::AttMap(*this);
    plotitems::followKernel(this);
    plotitems::announceSetting(this, usesColor_, &PlotItemSbJointTrace::usesColorChanged);
}

void PlotItemSbJointTrace::setUsesColor(bool value) { usesColor_->setValue(value); }

didodave::PlotItem* PlotItemSbJointTrace::clone(QObject* parent) const { return new PlotItemSbJointTrace(parent); }

void PlotItemSbJointTrace::build(didodave::DisplayItem& display) {
    records_.clear();
    plotitems::ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IGrid* grid = plotitems::kernel()->getSubLatticeGrid();
    if (grid == nullptr) return;
    // Read once before the loop, so all points of one build are labelled by the same rule.
    const bool byJointSet = usesColor_->toBool();
    int number = 1;
    for (int z = 0; z < grid->getZoneCount(); ++z) {
        if (!read.allowed()) return;
        const auto* zone = dynamic_cast<const voduzavavedur::IZoneSB*>(grid->getZone(z));
        if (zone == nullptr) continue;
        for (const voduzavavedur::ISpring* spring : zone->getSprings()) {
            if (spring == nullptr || !spring->isJoint()) continue;
            // Joint ids count from 0 and label names from 1, so id 2 becomes "Joint Set 3". With
            // "Use color" off everything goes under "Joint Set 1", the same entry that id 0 uses
            // when it is on. Labels are not removed here, so an entry keeps its colour and switch
            // from one build to the next.
            const int label = colors_.findOrCreateLabel(
                QStringLiteral("Joint Set %1").arg(byJointSet ? spring->getJointId() + 1 : 1));
            // A label the user switched off hides its points.
            if (!colors_.getBool(label)) continue;
            kavoro::DVect middle;
            // A spring for which no middle is found is skipped before anything is added, which
            // keeps points and records in step.
            if (!plotitems::springMiddle(*zone, *spring, read.fieldUnits, middle)) continue;
            // Mapped once, before both calls below, so the pick point lies exactly on the drawn
            // point.
            middle = map_->transform(middle);
            display.addPoint(middle, colors_.getColor(label));
            display.addPickPoint(middle);
            // The number advances for drawn points alone, so record n - 1 carries number n.
            records_.push_back({number++, label});
        }
    }
}

QStringList PlotItemSbJointTrace::processMouseOver(int objectNumber) const {
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return {};
    const Record& r = records_[std::size_t(objectNumber)];
    // 0 is the number of a default Record; build() starts at 1.
    if (r.number == 0) return {};
    return {QStringLiteral("Joint %1").arg(r.label + 1)};
}

void PlotItemSbJointTrace::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    colors_.renderLegend(painter, legend, 2);
}

void PlotItemSbJointTrace::addControls(QWidget* content) {
    PlotItem::addControls(content);
    auto* row = new didodave::AttributeWidget(colors_.name(), content);
    row->setObjectName(colors_.name());
    row->addContentWidget(colors_.createEditor(row));
    row->setOpen(true);
}

void PlotItemSbJointTrace::describeLayout(didodave::SaveLayout& layout) {
    // The traces' colour list has no place in the block and stays in the framework's.
    layout.block(QString::fromLatin1(kTypeName), 0).value(usesColor_).keep(&colors_);
}

// The block is opened before the colour list is read from the same stream, so the two steps must
// stay in this order.
void PlotItemSbJointTrace::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QString::fromLatin1(kTypeName), 0);
    colors_.restore(stream);
}
