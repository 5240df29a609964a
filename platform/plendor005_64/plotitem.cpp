#include "plotitem.h"

#include "legendbase.h"
#include "saveblock.h"
#include "streamcheck.h"

#include <QStringList>

namespace didodave {

Entity::~Entity() = default;
PlotItem::~PlotItem() = default;

PlotItem* PlotItem::safeClone(QObject* parent) const {
    PlotItem* item = clone(parent);
    if (item != nullptr) item->dirty_ = true;
    return item;
}

void PlotItem::copyCommon(const PlotItem& other) {
    active_ = other.active_;
    label_ = other.label_;
    showCaption_ = other.showCaption_;
    dirty_ = true;
}

void PlotItem::setActive(bool on) {
    if (on == active_) return;
    active_ = on;
    emit changed();
    requestRegeneration();
}

void PlotItem::setLabel(const QString& text) {
    if (text == label_) return;
    label_ = text;
    emit changed();
}

void PlotItem::setShowCaption(bool on) {
    if (on == showCaption_) return;
    showCaption_ = on;
    emit changed();
}

void PlotItem::renderCaption(QPainter& painter, LegendBase& legend) {
    if (label_.isEmpty()) return;
    legend.setAttText(legend.getTitleAttText());
    legend.add(painter, label_, 1, true);
}

void PlotItem::requestRegeneration() {
    dirty_ = true;
    emit regenerateRequired();
}

void PlotItem::regenerate() {
    display_.clear();
    build(display_);
    dirty_ = false;
}

void PlotItem::regenerateIfNeeded() {
    if (dirty_) regenerate();
}

void PlotItem::render(RenderTarget& target) {
    if (!active_) return;
    regenerateIfNeeded();
    target.setLabel(label_);
    display_.draw(target);
    renderMore(target);
}

kavoro::Cube<double> PlotItem::getExtent() {
    if (!addsToExtent()) return kavoro::Cube<double>();
    regenerateIfNeeded();
    return display_.extent();
}

void PlotItem::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("PlotItem"), 1);
    stream << active_ << label_;
    saveContents(stream);
}

void PlotItem::restore(QDataStream& stream) {
    RestoreBlock block(stream, QStringLiteral("PlotItem"), 1);
    bool active = true;
    stream >> active;
    checkStream(stream, QStringLiteral("PlotItem"));
    const QString label = readCheckedString(stream, QStringLiteral("PlotItem"));
    restoreContents(stream);
    checkStream(stream, QStringLiteral("PlotItem"));
    active_ = active;
    label_ = label;
    dirty_ = true;
}

PlotItemRegistry* PlotItemRegistry::global_ = nullptr;

PlotItemRegistry::PlotItemRegistry(QObject* parent) : QObject(parent) { global_ = this; }

PlotItemRegistry::~PlotItemRegistry() {
    if (global_ == this) global_ = nullptr;
}

bool PlotItemRegistry::add(PlotItem* prototype) {
    if (prototype == nullptr) return false;
    if (prototypes_.contains(prototype->typeName())) {
        delete prototype;
        return false;
    }
    prototype->setParent(this);
    prototypes_.insert(prototype->typeName(), prototype);
    return true;
}

const PlotItem* PlotItemRegistry::find(const QString& typeName) const { return prototypes_.value(typeName, nullptr); }

PlotItem* PlotItemRegistry::create(const QString& typeName, QObject* parent) const {
    const PlotItem* prototype = find(typeName);
    return prototype != nullptr ? prototype->safeClone(parent) : nullptr;
}

} // namespace didodave
