/*
 * Keeps named token lists in a map ordered by the case rule and hands them to line expansion,
 * which asks for each token through get(). The editing and look-up methods take one leading mark
 * off the name, while getValue and getSkipped expect the bare key that getKeys returns. Each entry
 * pairs its tokens with the delimiter texts around them, and archive() both saves and restores the
 * pairs.
 */
#include "parse/macro.h"

#include "core/settings.h"

#include "pelmar005_64/iarchive.h"

namespace didodave {

const unsigned Macro::version_ = 1;

namespace {

// Takes off one mark only: "#a" becomes "a", and "##a" becomes "#a".
QString withoutMark(const QString& name) {
    return name.startsWith(QLatin1Char('#')) ? name.mid(1) : name;
}

} // namespace

// std::map needs one consistent order, so the case rule must stay the same while entries are held;
// under a case-blind rule "Run" and "run" are one key.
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
    // With safe conversion on, an unmarked token is refused before the look-up, so only "#a" can
    // reach the macro "a"; with it off, "a" does too.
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

namespace {

void saveMacroList(kavoro::IArchive& archive, const QStringList& list) {
    using kavoro::operator&;
    qint32 count = qint32(list.size());
    archive & count;
    for (QString text : list)
        archive & text;
}

QStringList restoreMacroList(kavoro::IArchive& archive) {
    using kavoro::operator&;
    qint32 count = 0;
    archive & count;
    // Every text takes at least its 4-byte length: a count beyond what is left is damage.
    kavoro::checkCount(archive, quint64(qMax(count, 0)), 4);
    QStringList list;
    list.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        QString text;
        archive & text;
        list.append(text);
    }
    return list;
}

} // namespace

void Macro::archive(kavoro::IArchive& archive) {
    using kavoro::operator&;
    const unsigned version = archive.version(version_, "Macro");
    qint32 count = qint32(entries_->size());
    archive & count;
    if (archive.isRestore()) {
        entries_->clear();
        // Each macro takes at least 8 bytes: 4 for the length of its name and 4 for the count of
        // its values.
        kavoro::checkCount(archive, quint64(qMax(count, 0)), 8);
        for (qint32 i = 0; i < count; ++i) {
            QString name;
            archive & name;
            MacroEntry entry;
            entry.value = restoreMacroList(archive);
            if (version > 0) {
                entry.skipped = restoreMacroList(archive);
            } else {
                // Version 0 blocks hold no delimiter texts, so empty ones are made, one more than
                // the tokens: 2 tokens give 3.
                for (qsizetype k = 0; k <= entry.value.size(); ++k)
                    entry.skipped.append(QString());
            }
            (*entries_)[name] = entry;
        }
    } else if (archive.isSave()) {
        for (const auto& [name, entry] : *entries_) {
            QString stored = name;
            archive & stored;
            saveMacroList(archive, entry.value);
            saveMacroList(archive, entry.skipped);
        }
    }
}

} // namespace didodave
