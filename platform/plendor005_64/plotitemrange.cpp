/*
 * Previews which candidate positions a range selects. The setters store their input and request a
 * regeneration; build then tests the candidates and fills outlines_, picked_ and selected_, which
 * the caption, the mouse-over text and renderOutlines read afterwards.
 */
#include "plotitemrange.h"

#include "legendbase.h"

namespace didodave {

PlotItemRange::PlotItemRange(QObject* parent) : PlotItem(parent) {}

PlotItemRange::~PlotItemRange() = default;

PlotItem* PlotItemRange::clone(QObject* parent) const {
    auto* item = new PlotItemRange(parent);
    item->copyCommon(*this);
    return item;
}

void PlotItemRange::setEditedRange(Range* range) {
    range_ = range;
    requestRegeneration();
}

void PlotItemRange::setRangePlotItemData(const QVariant& data) {
    candidates_ = data.canConvert<QList<kavoro::DVect>>() ? data.value<QList<kavoro::DVect>>() : QList<kavoro::DVect>();
    requestRegeneration();
}

void PlotItemRange::build(DisplayItem& display) {
    // The old results go before the null test, so a range that was destroyed leaves no outlines,
    // picks or count behind.
    picked_.clear();
    selected_ = 0;
    outlines_.clear();
    if (range_.isNull()) return;
    for (int i = 0; i < range_->getNumberOfElements(); ++i) {
        const ItemRangeElement* e = range_->getElement(i);
        if (e != nullptr) e->outline(outlines_, e->isNot() ? QColor(200, 0, 0) : QColor(0, 140, 0));
    }
    display.setPointSize(6.0);
    // One claim spans the whole loop, since Range::contains takes none itself.
    const RangeReadClaim claim(range_.data());
    for (int i = 0; i < candidates_.size(); ++i) {
        const kavoro::DVect& p = candidates_.at(i);
        if (range_->contains(p)) {
            display.addPoint(p, QColor(0, 60, 220));
            // Pick points and picked_ must grow together: if candidates 1 and 3 are selected,
            // picked_ is {1, 3} and object number 1 means candidate 3.
            display.addPickPoint(p);
            picked_.append(i);
            ++selected_;
        } else {
            display.addPoint(p, QColor(200, 200, 200));
        }
    }
}

void PlotItemRange::renderOutlines(RenderTarget& target) {
    if (!getActive()) return;
    // outlines_ is filled by build, so a pending build has to run before they are drawn.
    regenerateIfNeeded();
    outlines_.draw(target, getAlpha());
}

void PlotItemRange::renderCaption(QPainter& painter, LegendBase& legend) {
    legend.setAttText(legend.getTitleAttText());
    const QString name = range_.isNull() || range_->getName().isEmpty() ? QStringLiteral("Range") : range_->getName();
    legend.add(painter, name, 1, true);
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, QStringLiteral("%1 of %2 objects selected").arg(selected_).arg(candidates_.size()), 2, true);
}

QStringList PlotItemRange::processMouseOver(int objectNumber) const {
    if (objectNumber < 0 || objectNumber >= picked_.size()) return {};
    const kavoro::DVect& p = candidates_.at(picked_.at(objectNumber));
    return {QStringLiteral("Selected object at (%1, %2, %3)").arg(p.x(), 0, 'g', 6).arg(p.y(), 0, 'g', 6).arg(p.z(), 0, 'g', 6)};
}

} // namespace didodave
