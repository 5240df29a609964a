/*
 * Keeps a cursor in a tree of Data nodes and turns the text of nodes into checked numbers. The
 * cursor is path_, the chain of pointers from the root to the current node: moves push, pop or
 * replace its last entry, and item look-ups search that entry's children. A conversion that cannot
 * read its text gives 0 for it and records a message with the item's location, so reading goes on
 * and the caller collects the errors and warnings at the end.
 */
#include "datafile/database.h"

#include "ostrel005_64/strings.h"

#include <QCoreApplication>
#include <QThread>

#include <climits>
#include <cmath>

namespace voduzavavedur {

namespace {

// More bad or doubtful values than this are counted, not listed: a file with thousands of
// them needs fixing either way, and the list must stay readable.
constexpr int maxListedValues = 100;

// The value of a whole number written as an integer or with a zero fraction, within
// [low, high]; false for anything else.
bool wholeNumber(const QString& text, double low, double high, double* out) {
    // Text that is no integer is tried as a double and must equal its floor: 3.0 passes and 3.5
    // does not. NaN fails that test too, since it equals nothing.
    qint64 integer = 0;
    double value = 0.0;
    if (kavoro::isLong(text, &integer))
        value = static_cast<double>(integer);
    else if (!kavoro::isDouble(text, &value) || value != std::floor(value))
        return false;
    // This test also refuses infinity, which equals its own floor, and lets the callers cast the
    // result without overflow. On failure *out is left alone.
    if (value < low || value > high) return false;
    *out = value;
    return true;
}

} // namespace

IDataBase::~IDataBase() = default;

// Unlike toVect3 this records nothing: "1,x,3,4" gives (1, 0, 3), the bad part read as 0 and the
// fourth ignored.
kavoro::DVect parseVertex(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    kavoro::DVect v;
    for (int i = 0; i < 3 && i < parts.size(); ++i) v[i] = parts[i].toDouble();
    return v;
}

// The root is the first entry from the start and goParent never removes it, so the other methods
// use path_.back() without a check.
DataBase::DataBase() : path_{&root_} {}

DataBase::~DataBase() = default;

// ---- Navigation ----

void DataBase::goRoot() {
    path_.clear();
    path_.append(&root_);
}

bool DataBase::goChild(const QString& name) {
    // The pointer kept in path_ leads into the parent's children vector, so adding to or removing
    // from a list along the path can leave the cursor dangling; goRoot starts afresh.
    Data* child = path_.back()->findChild(name);
    if (child == nullptr) return false;
    path_.append(child);
    return true;
}

bool DataBase::goParent() {
    if (path_.size() <= 1) return false;
    path_.removeLast();
    return true;
}

bool DataBase::goNext() {
    if (path_.size() <= 1) return false;
    Data* parent = path_[path_.size() - 2];
    const Data* currentNode = path_.back();
    QVector<Data>& siblings = parent->children;
    for (int i = 0; i < siblings.size(); ++i) {
        // The current node is found by its address, because siblings may share a name.
        if (&siblings[i] != currentNode) continue;
        if (i + 1 < siblings.size()) {
            path_.back() = &siblings[i + 1];
            return true;
        }
        // Wrapping to the first child lets a loop that reads, then moves, visit each child once.
        path_.back() = &siblings[0];
        // False here means that the cursor has moved back to the first sibling; the other false
        // returns leave it where it was.
        return false;
    }
    return false;
}

bool DataBase::getItem(const QString& name, QString& value, QString& type) {
    // The cast picks the const findChild, which reads the children without unsharing them.
    const Data* child = static_cast<const Data*>(path_.back())->findChild(name);
    if (child == nullptr) return false;
    value = child->value.text();
    type = KW::type(child->type);
    return true;
}

void DataBase::getValue(QString& value) { value = path_.back()->value.text(); }

void DataBase::getName(QString& name) { name = path_.back()->name; }

void DataBase::getType(QString& type) { type = KW::type(path_.back()->type); }

QString DataBase::currentPath() const {
    QStringList names;
    // Starts at 1 to leave out the root, so the path at the root is empty.
    for (int i = 1; i < path_.size(); ++i) names.append(path_[i]->name);
    return names.join(QLatin1Char('/'));
}

// ---- Checked conversions ----

QString DataBase::location(const Data& item) const {
    const QString line = item.line > 0 ? QString::number(item.line) : QStringLiteral("?");
    return sourceName_.isEmpty() ? QStringLiteral("Line %1").arg(line)
                                 : QStringLiteral("File '%1', line %2").arg(sourceName_, line);
}

void DataBase::ValueNotes::add(const QString& text) {
    if (listed.size() < maxListedValues)
        listed.append(text);
    else
        ++unlisted;
}

QStringList DataBase::ValueNotes::all(const char* closing) const {
    QStringList texts = listed;
    // After 103 notes the result has 101 texts: the first 100 and a closing one that counts 3
    // more.
    if (unlisted > 0) texts.append(QString::fromLatin1(closing).arg(unlisted));
    return texts;
}

void DataBase::recordValueError(const QString& message) { valueErrors_.add(message); }

QStringList DataBase::valueErrors() const {
    return valueErrors_.all("%1 further values are not numbers where one is needed.");
}

void DataBase::recordValueWarning(const QString& message) { valueWarnings_.add(message); }

QStringList DataBase::valueWarnings() const {
    return valueWarnings_.all("%1 further doubtful values were read as they stand.");
}

void DataBase::reportBadValue(const Data& item, const QString& text, const char* expected) {
    recordValueError(QStringLiteral("%1: item '%2' holds '%3', which is not %4.")
                         .arg(location(item), item.name, text, QLatin1String(expected)));
}

double DataBase::toDouble(const Data& item) {
    const QString& text = item.value.text();
    // A blank item counts as 0 and is no error; the integer conversions below do the same.
    if (text.trimmed().isEmpty()) return 0.0;
    double value = 0.0;
    if (kavoro::isDouble(text, &value)) return value;
    reportBadValue(item, text, "a number");
    return 0.0;
}

int DataBase::toInt(const Data& item) {
    const QString& text = item.value.text();
    if (text.trimmed().isEmpty()) return 0;
    double value = 0.0;
    if (wholeNumber(text, INT_MIN, INT_MAX, &value)) return static_cast<int>(value);
    reportBadValue(item, text, "a whole number");
    return 0;
}

int DataBase::toShort(const Data& item) {
    const QString& text = item.value.text();
    if (text.trimmed().isEmpty()) return 0;
    double value = 0.0;
    if (wholeNumber(text, SHRT_MIN, SHRT_MAX, &value)) return static_cast<int>(value);
    reportBadValue(item, text, "a whole number from -32768 to 32767");
    return 0;
}

unsigned DataBase::toUInt(const Data& item) {
    const QString& text = item.value.text();
    if (text.trimmed().isEmpty()) return 0;
    double value = 0.0;
    // The lower bound of 0 makes "-1" a reported error instead of a huge value after the cast.
    if (wholeNumber(text, 0.0, UINT_MAX, &value)) return static_cast<unsigned>(value);
    reportBadValue(item, text, "a whole number of 0 or more");
    return 0;
}

kavoro::DVect DataBase::toVect3(const Data& item) {
    const QString& text = item.value.text();
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    kavoro::DVect v;
    bool good = true;
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        if (parts[i].trimmed().isEmpty()) continue;
        if (!kavoro::isDouble(parts[i], &v[i])) {
            // Clears whatever the failed conversion may have left in this component; the good ones
            // are kept, and the item gets one message however many parts are bad.
            v[i] = 0.0;
            good = false;
        }
    }
    if (!good) reportBadValue(item, text, "three numbers separated by commas");
    return v;
}

kavoro::DVect DataBase::toCorner(const Data& item) {
    const QString& text = item.value.text();
    // Splitting a blank text would still give one empty part, so blank is counted as 0 values
    // here.
    const qsizetype count = text.trimmed().isEmpty() ? 0 : text.split(QLatin1Char(','), Qt::KeepEmptyParts).size();
    if (count == 3) return toVect3(item);
    recordValueError(QStringLiteral("%1: item '%2' holds '%3', which is not three numbers separated by commas: it "
                                    "has %4 %5.")
                         .arg(location(item), item.name, text, QString::number(count),
                              count == 1 ? QStringLiteral("value") : QStringLiteral("values")));
    // The readable parts are still used: "1,2" is reported as having 2 values and gives (1, 2, 0).
    // A part that is no number adds a second message.
    return toVect3(item);
}

// Only the exact text of KW::yes() is true; any other text, blank or differing in case, is false
// without a message.
bool DataBase::toBool(const Data& item) { return item.value.text() == QLatin1String(KW::yes()); }

double DataBase::nameToDouble(const Data& item) {
    if (item.name.trimmed().isEmpty()) return 0.0;
    double value = 0.0;
    if (kavoro::isDouble(item.name, &value)) return value;
    recordValueError(QStringLiteral("%1: the item name '%2' is not a number.").arg(location(item), item.name));
    return 0.0;
}

void DataBase::checkDistributionName(const Data& item, const QString& name) {
    // With no known distributions there is nothing to compare with, so the check is off rather
    // than warning about every name.
    if (name.isEmpty() || knownDistributions_.isEmpty()) return;
    // The name is lowered before the look-up, so the known names must be held in lower case to
    // match.
    if (knownDistributions_.contains(name.toLower())) return;
    recordValueWarning(
        QStringLiteral("%1: item '%2' names the distribution '%3', which the 'distribution' table does not hold.")
            .arg(location(item), item.name, name));
}

void DataBase::yieldToEventLoop() {
    // Only the thread of the application's event loop may run it; elsewhere there is nothing
    // to keep responsive.
    QCoreApplication* app = QCoreApplication::instance();
    // Pending handlers run before this returns, so a caller must be in a state that they may see
    // or change.
    if (app != nullptr && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}

} // namespace voduzavavedur
