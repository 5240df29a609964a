/*
 * Reads whole numbers, texts and sizes from QSettings and replaces what is unusable with the
 * fallback, the nearer bound or a cut text. Each replacement goes through noteHeldSetting, which
 * files a line under the setting's full path in one mutex-guarded store shared by the whole
 * process. takeHeldSettings empties the waiting lines but not the record of paths, so a setting
 * read again later stays silent. An absent key gives the fallback without a note.
 */
#include "settingscheck.h"

#include <QMutex>
#include <QMutexLocker>

#include <set>
#include <utility>

namespace didodave {

namespace {

// The notes not yet taken, and every setting ever noted (each is said once).
struct Held {
    QMutex mutex;
    QStringList notes;
    std::set<QString> noted;
};

// Built once on the first call, even if several threads make it together; after that, access to
// the lists needs the mutex.
Held& held() {
    static Held instance;
    return instance;
}

QString pathOf(const QSettings& settings, const QString& key) {
    const QString group = settings.group();
    return group.isEmpty() ? key : group + QLatin1Char('/') + key;
}

} // namespace

void noteHeldSetting(const QSettings& settings, const QString& key, const QString& what) {
    const QString path = pathOf(settings, key);
    Held& h = held();
    const QMutexLocker lock(&h.mutex);
    // The full path is the identity: key "threads" in group "solver" is "solver/threads", so equal
    // keys in different groups are noted apart. The first note wins; a later one with other
    // wording is dropped.
    if (!h.noted.insert(path).second) return;
    h.notes << path + QStringLiteral(": ") + what;
}

namespace {

void note(const QSettings& settings, const QString& key, const QString& what) { noteHeldSetting(settings, key, what); }

// A stored text as a note shows it: its first characters only.
QString shown(const QString& text) {
    constexpr int kShown = 40;
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("...");
}

// The whole number of a stored value, written as the settings file keeps it; false when it is
// none (a text that is no number, a fraction, a number beyond int).
bool wholeNumber(const QVariant& stored, qint64& value) {
    bool ok = false;
    const QString text = stored.toString().trimmed();
    // Fails on an empty text and on "3.5", while " 8 " passes once trimmed. Sixty-four bits let
    // 3000000000 through, for the caller to hold to a bound.
    value = text.toLongLong(&ok);
    return ok;
}

int heldInteger(QSettings& settings, const QString& key, const QVariant& stored, int fallback, int low, int high) {
    qint64 value = 0;
    if (!wholeNumber(stored, value)) {
        note(settings, key,
             QStringLiteral("\"%1\" is no whole number; %2 is used.").arg(shown(stored.toString())).arg(fallback));
        return fallback;
    }
    if (value < low || value > high) {
        const int bound = value < low ? low : high;
        note(settings, key,
             QStringLiteral("%1 is outside %2 to %3; %4 is used.").arg(value).arg(low).arg(high).arg(bound));
        return bound;
    }
    return int(value);
}

} // namespace

int storedInteger(QSettings& settings, const QString& key, int fallback, int low, int high) {
    const QVariant stored = settings.value(key);
    if (!stored.isValid()) return fallback;
    return heldInteger(settings, key, stored, fallback, low, high);
}

QString storedText(QSettings& settings, const QString& key, const QString& fallback, int maxLength) {
    const QVariant stored = settings.value(key);
    if (!stored.isValid()) return fallback;
    const QString text = stored.toString();
    if (text.size() <= maxLength) return text;
    note(settings, key,
         QStringLiteral("%1 characters, more than the %2 it may hold; its first %2 are used.").arg(text.size()).arg(maxLength));
    return text.left(maxLength);
}

QSize storedSize(QSettings& settings, const QString& key, const QSize& fallback, int low, int high) {
    const QVariant stored = settings.value(key);
    if (!stored.isValid()) return fallback;
    // QSettings hands back a real QSize for one it wrote itself; a hand-typed "800x600" arrives as
    // a string and ends here.
    if (stored.typeId() != QMetaType::QSize) {
        note(settings, key,
             QStringLiteral("\"%1\" is no size; %2 x %3 is used.")
                 .arg(shown(stored.toString()))
                 .arg(fallback.width())
                 .arg(fallback.height()));
        return fallback;
    }
    const QSize size = stored.toSize();
    // Each side is bounded alone: with 400 to 4000, a stored 5000 x 300 becomes 4000 x 400. qBound
    // needs low to be no greater than high.
    const QSize bounded(qBound(low, size.width(), high), qBound(low, size.height(), high));
    if (bounded != size)
        note(settings, key,
             QStringLiteral("%1 x %2 is outside %3 to %4 on a side; %5 x %6 is used.")
                 .arg(size.width())
                 .arg(size.height())
                 .arg(low)
                 .arg(high)
                 .arg(bounded.width())
                 .arg(bounded.height()));
    return bounded;
}

QStringList takeHeldSettings() {
    Held& h = held();
    const QMutexLocker lock(&h.mutex);
    return std::exchange(h.notes, QStringList());
}

} // namespace didodave
