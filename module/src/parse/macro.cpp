#include "parse/macro.h"

#include "core/settings.h"

namespace didodave {

const unsigned Macro::version_ = 1;

namespace {

QString withoutMark(const QString& name) {
    return name.startsWith(QLatin1Char('#')) ? name.mid(1) : name;
}

} // namespace

bool Macro::NameLess::operator()(const QString& a, const QString& b) const {
    return QString::compare(a, b, Settings::getCase()) < 0;
}

Macro::Macro(QObject* parent) : QObject(parent), entries_(new Entries) {}

Macro::~Macro() { delete entries_; }

void Macro::clear() { entries_->clear(); }

void Macro::add(const QString& name, const QStringList& value, const QStringList& skipped) {
    if (name.isEmpty())
        return;
    MacroEntry& entry = (*entries_)[withoutMark(name)];
    entry.value = value;
    entry.skipped = skipped;
    emit changed();
}

bool Macro::remove(const QString& name) {
    if (name.isEmpty())
        return false;
    if (entries_->erase(withoutMark(name)) == 0)
        return false;
    emit changed();
    return true;
}

bool Macro::get(const QString& name, QStringList* value, QStringList* skipped) const {
    if (value)
        value->clear();
    if (name.isEmpty())
        return false;
    if (Settings::instance().getSafeConversion() && !name.startsWith(QLatin1Char('#')))
        return false;
    const auto it = entries_->find(withoutMark(name));
    if (it == entries_->end())
        return false;
    if (value)
        *value = it->second.value;
    if (skipped)
        *skipped = it->second.skipped;
    return true;
}

QStringList Macro::getKeys() const {
    QStringList keys;
    for (const auto& [name, entry] : *entries_)
        keys.append(name);
    return keys;
}

QStringList Macro::getValue(const QString& name) const {
    const auto it = entries_->find(name);
    return it == entries_->end() ? QStringList() : it->second.value;
}

QStringList Macro::getSkipped(const QString& name) const {
    const auto it = entries_->find(name);
    return it == entries_->end() ? QStringList() : it->second.skipped;
}

} // namespace didodave
