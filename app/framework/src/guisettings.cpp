/*
 * Holds the GUI's settings in memory, announces real changes through changed() and moves the
 * values to and from QSettings. Each setter compares first and emits only on a difference, and
 * load goes through the same setters, so reading values already held stays silent. store writes
 * the keys that load reads, so the two lists must be changed together. The object built last is
 * the one global_ points to.
 */
#include "guisettings.h"

#include "gravik005_64/dialogservice.h"
#include "plendor005_64/settingscheck.h"

#include <QSettings>

#include <algorithm>

namespace didodave {

GuiSettings* GuiSettings::global_ = nullptr;

GuiSettings::GuiSettings(QObject* parent) : QObject(parent) { global_ = this; }

GuiSettings::~GuiSettings() {
    // A newer object may have taken over global_; it must then stay registered.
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
    // Held to 1 before the comparison: with 1 in force, a call with 0 becomes 1 and emits nothing.
    cycles = std::max(1, cycles);
    if (cycles == updateInterval_) return;
    updateInterval_ = cycles;
    emit changed();
}

void GuiSettings::setSwitches(const EngineSwitches& switches) {
    if (switches == switches_) return;
    switches_ = switches;
    emit changed();
}

void GuiSettings::load() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("GuiSettings"));
    // The titles as long as the General page's fields take them.
    setCustomerTitle1(storedText(settings, QStringLiteral("customer title 1"), customerTitle1_, kTitleLength));
    setCustomerTitle2(storedText(settings, QStringLiteral("customer title 2"), customerTitle2_, kTitleLength));
    // toInt gives 0 for text that is no number, and the setter raises that to 1. A missing key
    // keeps the current value, which is passed as the default.
    setUpdateInterval(settings.value(QStringLiteral("update interval"), updateInterval_).toInt());
    // Edited as a copy and set once, so several changed switches give one changed(); a whole load
    // emits at most four.
    EngineSwitches s = switches_;
    s.jobTitle = storedText(settings, QStringLiteral("job title"), s.jobTitle, kTitleLength);
    s.caseSensitivity = settings.value(QStringLiteral("case sensitivity"), s.caseSensitivity).toBool();
    s.log = settings.value(QStringLiteral("log"), s.log).toBool();
    s.logFile = settings.value(QStringLiteral("log file"), s.logFile).toString();
    s.echo = settings.value(QStringLiteral("echo"), s.echo).toBool();
    s.notices = settings.value(QStringLiteral("notices"), s.notices).toBool();
    s.warnings = settings.value(QStringLiteral("warnings"), s.warnings).toBool();
    setSwitches(s);
}

void GuiSettings::store() const {
    QSettings settings;
    settings.beginGroup(QStringLiteral("GuiSettings"));
    settings.setValue(QStringLiteral("customer title 1"), customerTitle1_);
    settings.setValue(QStringLiteral("customer title 2"), customerTitle2_);
    settings.setValue(QStringLiteral("update interval"), updateInterval_);
    settings.setValue(QStringLiteral("job title"), switches_.jobTitle);
    settings.setValue(QStringLiteral("case sensitivity"), switches_.caseSensitivity);
    settings.setValue(QStringLiteral("log"), switches_.log);
    settings.setValue(QStringLiteral("log file"), switches_.logFile);
    settings.setValue(QStringLiteral("echo"), switches_.echo);
    settings.setValue(QStringLiteral("notices"), switches_.notices);
    settings.setValue(QStringLiteral("warnings"), switches_.warnings);
}

void GuiSettings::reportHeldSettings(QWidget* parent) {
    const QStringList held = takeHeldSettings();
    if (held.isEmpty()) return;
    // The two-argument arg fills %1 and %2 in one pass, so a "%2" inside a held value is not
    // replaced by the file name.
    warning(parent, QStringLiteral("Settings"),
            QStringLiteral("These values in the settings file lie outside what their options pages allow; they are "
                           "used as held here until they are set again:\n\n%1\n\nSettings file: %2")
                .arg(held.join(QLatin1Char('\n')), QSettings().fileName()));
}

} // namespace didodave
