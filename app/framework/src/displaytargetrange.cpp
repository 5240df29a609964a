/*
 * Puts one owned plot item behind the display target interface and forwards drawing, extent,
 * caption and pick requests to it. While the toggle is off, each of those requests gets a neutral
 * answer instead: nothing drawn, a default extent, no picks. Requests to redraw travel the other
 * way, from the item's signal to the target's own. Filter names and texts come from the selected
 * editor, not from the item.
 */
#include "displaytargetrange.h"

#include "gravik005_64/guirangeelement.h"
#include "plendor005_64/plotitemrange.h"
#include "plendor005_64/range.h"
#include "plendor005_64/rendertarget.h"

namespace didodave {

DisplayTargetRange::DisplayTargetRange(Range* range, const QVariant& rangePlotItemData, QObject* parent)
    : DisplayTarget(parent), range_(range) {
    item_ = new PlotItemRange(this);
    item_->setRangePlotItemData(rangePlotItemData);
    item_->setEditedRange(range);
    connect(item_, &PlotItem::regenerateRequired, this, &DisplayTarget::renderRequired);
}

// Deleting the item here also takes it off the Qt child list, so the base destructor does not
// delete it again.
DisplayTargetRange::~DisplayTargetRange() {
    delete item_;
    item_ = nullptr;
}

// Tests the item and not isActive(), so a range edited while the preview is off is still passed
// on.
void DisplayTargetRange::scanRequired() {
    if (item_ != nullptr) item_->scanRequired();
}

bool DisplayTargetRange::isActive() const { return usePlotItem_ && item_ != nullptr; }

void DisplayTargetRange::render(RenderTarget& target) {
    if (!isActive()) return;
    item_->render(target);
}

void DisplayTargetRange::renderUncut(RenderTarget& target) {
    if (isActive()) item_->renderOutlines(target);
}

kavoro::Cube<double> DisplayTargetRange::getExtent() {
    return isActive() ? item_->getExtent() : kavoro::Cube<double>();
}

void DisplayTargetRange::renderCaption(QPainter& painter, LegendBase& legend) {
    if (isActive()) item_->renderCaption(painter, legend);
}

// An inactive preview uses up no pick numbers: given 7 it returns 7.
unsigned DisplayTargetRange::renderPicking(RenderTarget& target, unsigned first) {
    return isActive() ? item_->renderPicking(target, first) : first;
}

// The page's pick numbers are first turned into the item's own; objects without a valid pick are
// dropped.
std::vector<PickObject> DisplayTargetRange::getPickObjects(const QList<unsigned>& picks) {
    std::vector<PickObject> objects;
    if (!isActive()) return objects;
    for (int object : item_->toLocalPick(picks))
        if (const PickObject pick = item_->pick(object); pick.isValid()) objects.push_back(pick);
    return objects;
}

// The first picked object that has text wins; the ones after it are not asked.
QStringList DisplayTargetRange::pickLines(const QList<unsigned>& picks) {
    if (!isActive()) return {};
    for (int object : item_->toLocalPick(picks))
        if (const QStringList lines = item_->processMouseOver(object); !lines.isEmpty()) return lines;
    return {};
}

// The editor is held by a QPointer, so once it is destroyed the answer falls back to "Uniform".
QString DisplayTargetRange::getFilterName() const {
    return editor_.isNull() ? QStringLiteral("Uniform") : editor_->getFilterName();
}

QString DisplayTargetRange::getFilterText(const QString& argument) const {
    return editor_.isNull() ? QString() : editor_->getFilterText(argument);
}

void DisplayTargetRange::setGuiRangeElement(GuiRangeElement* editor) {
    editor_ = editor;
    // The colouring follows the selected element.
    if (item_ != nullptr) item_->requestRegeneration();
}

// The flag is stored before the signal goes out, so a slot that asks isActive() already gets the
// new state.
void DisplayTargetRange::setUsePlotItem(bool on) {
    if (on == usePlotItem_) return;
    usePlotItem_ = on;
    emit usePlotItemChanged(on);
}

} // namespace didodave
