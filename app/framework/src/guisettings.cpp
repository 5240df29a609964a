#include "guisettings.h"

#include <QSettings>

#include <algorithm>

namespace didodave {

GuiSettings* GuiSettings::global_ = nullptr;

GuiSettings::GuiSettings(QObject* parent) : QObject(parent) { global_ = this; }

GuiSettings::~GuiSettings() {
    if (global_ == this) global_ = nullptr;
}

void GuiSettings::setCustomerTitle1(const QString& text) {
    if (text == customerTitle1_) return;
    customerTitle1_ = text;
    emit changed();
}

void GuiSettings::setCustomerTitle2(const QString& text) {
    if (text == customerTitle2_) return;
    customerTitle2_ = text;
    emit changed();
}

void GuiSettings::setUpdateInterval(int cycles) {
    cycles = std::max(1, cycles);
    if (cycles == updateInterval_) return;
    updateInterval_ = cycles;
    emit changed();
}

void GuiSettings::load() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("GuiSettings"));
    setCustomerTitle1(settings.value(QStringLiteral("customer title 1"), customerTitle1_).toString());
    setCustomerTitle2(settings.value(QStringLiteral("customer title 2"), customerTitle2_).toString());
    setUpdateInterval(settings.value(QStringLiteral("update interval"), updateInterval_).toInt());
}

void GuiSettings::store() const {
    QSettings settings;
    settings.beginGroup(QStringLiteral("GuiSettings"));
    settings.setValue(QStringLiteral("customer title 1"), customerTitle1_);
    settings.setValue(QStringLiteral("customer title 2"), customerTitle2_);
    settings.setValue(QStringLiteral("update interval"), updateInterval_);
}

} // namespace didodave
