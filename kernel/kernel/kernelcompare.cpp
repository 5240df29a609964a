// Regression comparison of a finished run: its history records against a test file of expected
// values, and a result file against a reference file; and the switches of the running model
// that callers ask about after a run.

#include "kernel/kernel.h"

#include "driver/global.h"
#include "driver/histcontainer.h"
#include "facade/latticeinterface.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/inputlimits.h"
#include "ostrel005_64/regularfile.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace voduzavavedur {

namespace {

struct HistoryTestEntry {
    int index = 0;
    double time = 0.0;
    double expected = 0.0;
    double tolerance = 0.0;
    int line = 0;  // of the test file, counted from 1
};

// A word of the test file as a message shows it: a control character (a zero byte among
// them), which a terminal would swallow or act on, as \x and its two hexadecimal digits.
QString shown(const QString& token) {
    QString text;
    for (const QChar c : token) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            text += c;
    }
    return text;
}

// "(test file <name>, line <n>)", what the refusals of an entry end with.
QString placeOf(const QString& testFile, int line) {
    return kavoro::build(QStringLiteral("(test file %1, line %2)"), testFile, line);
}

// The history index of a line: decimal digits, with a minus sign at most, that fit an int.
// "0x1", "1.0", "x", ";1" and "4294967297" name no index and are refused, not read as 0.
int readIndex(const QString& token, const QString& testFile, int line) {
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    if (!decimal.match(token).hasMatch())
        throw kavoro::Exception(QStringLiteral("Test file %1 has a invalid format. The history index '%2' of line "
                                               "%3 is no whole number in decimal digits."),
                                testFile, shown(token), line);
    bool ok = false;
    const int index = token.toInt(&ok, 10);
    if (!ok)
        throw kavoro::Exception(QStringLiteral("Test file %1 has a invalid format. The history index '%2' of line "
                                               "%3 names no entry of a record."),
                                testFile, shown(token), line);
    return index;
}

// A time, expected value or tolerance: a word that is no number is refused, not read as 0.
// An expected value or a tolerance must be finite, since an infinite tolerance, or an infinite
// expected value with a tolerance, would let any value pass; a time may be "nan" or "inf",
// which no record brackets.
double readValue(const QString& token, const char* what, const QString& testFile, int line, bool finite) {
    bool ok = false;
    const double value = token.toDouble(&ok);
    if (!ok)
        throw kavoro::Exception(QStringLiteral("Test file %1 has a invalid format. The %2 '%3' of line %4 is no "
                                               "number."),
                                testFile, QString::fromLatin1(what), shown(token), line);
    if (finite && !std::isfinite(value))
        throw kavoro::Exception(QStringLiteral("Test file %1 has a invalid format. The %2 '%3' of line %4 is not a "
                                               "finite number."),
                                testFile, QString::fromLatin1(what), shown(token), line);
    return value;
}

// The entries of a test file, in file order, up to its first line without tokens.
std::vector<HistoryTestEntry> readHistoryTests(const QString& testFile) {
    QFile file(testFile);
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text))
        throw kavoro::Exception(QStringLiteral("Unable to open test file %1."), testFile);
    if (file.size() > kavoro::kMaxInputFileBytes)
        throw kavoro::Exception(QStringLiteral("Test file %1 holds %2 bytes, more than a test file may (at most %3 "
                                               "bytes)."),
                                testFile, file.size(), kavoro::kMaxInputFileBytes);
    static const QRegularExpression separators(QStringLiteral("(\\s+)|(,)"));
    std::vector<HistoryTestEntry> entries;
    QTextStream in(&file);
    int lineNumber = 0;
    QString line;
    // A line longer than the bound is refused once that much of it is read.
    while (in.readLineInto(&line, kavoro::kMaxInputLineLength + 1)) {
        ++lineNumber;
        if (line.size() > kavoro::kMaxInputLineLength)
            throw kavoro::Exception(QStringLiteral("Test file %1 has a invalid format. Line %2 is longer than %3 "
                                                   "characters."),
                                    testFile, lineNumber, kavoro::kMaxInputLineLength);
        const QStringList tokens = line.trimmed().split(separators, Qt::SkipEmptyParts);
        if (tokens.isEmpty()) break;
        if (tokens.first() == QLatin1String(";")) continue;
        if (tokens.size() != 4)
            throw kavoro::Exception(QStringLiteral("Test file %1 has a invalid format. Expected 4 tokens, line %2 has "
                                                   "%3 tokens"),
                                    testFile, lineNumber, static_cast<int>(tokens.size()));
        HistoryTestEntry entry;
        entry.index = readIndex(tokens.at(0), testFile, lineNumber);
        entry.time = readValue(tokens.at(1), "time", testFile, lineNumber, false);
        entry.expected = readValue(tokens.at(2), "expected value", testFile, lineNumber, true);
        entry.tolerance = readValue(tokens.at(3), "tolerance", testFile, lineNumber, true);
        entry.line = lineNumber;
        entries.push_back(entry);
    }
    return entries;
}

// The record whose pair brackets time: the first i with previous time <= time <= the time of
// record i, where the record before the first is one of zeros.  -1 when none does.
qint32 bracketingRecord(const std::vector<double>& times, bool ascending, double time) {
    const auto count = static_cast<qint32>(times.size());
    if (ascending) {
        // The first record not before the time; the one before it is before the time, and
        // the record of zeros before the first brackets only times from 0.
        const auto at = std::lower_bound(times.begin(), times.end(), time);
        if (at == times.end() || !(time >= 0.0)) return -1;
        return static_cast<qint32>(at - times.begin());
    }
    double previous = 0.0;
    for (qint32 i = 0; i < count; ++i) {
        if (previous <= time && times[static_cast<std::size_t>(i)] >= time) return i;
        previous = times[static_cast<std::size_t>(i)];
    }
    return -1;
}

// The running model as the model driver, or a refusal.
const Global& runningModel(const LatticeInterface& facade) {
    const auto* global = dynamic_cast<const Global*>(facade.getGlobal());
    if (global == nullptr) throw kavoro::Exception(QStringLiteral("Must run a simulation first"));
    return *global;
}

} // namespace

void Kernel::compareHistory(const QString& testFile, QStringList& messages) {
    const std::vector<HistoryTestEntry> entries = readHistoryTests(testFile);
    if (entries.empty())
        throw kavoro::Exception(QStringLiteral("Unable to run test. No history data provided for testing"));
    const auto* global = dynamic_cast<const Global*>(facade_->getGlobal());
    if (global == nullptr)
        throw kavoro::Exception(QStringLiteral("Unable to run test. Global data was not generated (the simulation "
                                               "probably failed to run)!"));
    const IHistoryContainer& records = global->getHistoryContainer();
    const qint32 size = records.getRecordSize();
    if (size == 0)
        throw kavoro::Exception(QStringLiteral("Unable to run test. Number of history entries per record is zero "
                                               "(make sure that model setup has history records created)!"));
    // The search of every entry is its own: it starts at the first record, paired with a record
    // of zeros, whatever entry came before, so that the order of the entries changes nothing.
    const qint32 count = records.getRecordCount();
    std::vector<double> times(static_cast<std::size_t>(std::max<qint32>(count, 0)));
    std::vector<double> previous(static_cast<std::size_t>(size), 0.0);
    std::vector<double> current(static_cast<std::size_t>(size), 0.0);
    bool ascending = true;  // from 0, no time before the one before it, none NaN
    for (qint32 i = 0; i < count; ++i) {
        records.getRecord(i, current.data(), size);
        const double last = i > 0 ? times[static_cast<std::size_t>(i - 1)] : 0.0;
        times[static_cast<std::size_t>(i)] = current[0];
        ascending = ascending && current[0] >= last;
    }
    const auto description = [](const HistoryTestEntry& e) {
        return kavoro::build(QStringLiteral("History record id = %1, Time %2, Expected Value %3, Tol %4"),
                             static_cast<uint>(e.index), e.time, e.expected, e.tolerance);
    };
    for (const HistoryTestEntry& entry : entries) {
        // A negative index names no column of a record.
        if (entry.index < 0)
            throw kavoro::Exception(QStringLiteral("Unable to run test. History index %1 names no entry of a record! "
                                                   "%2"),
                                    entry.index, placeOf(testFile, entry.line));
        if (entry.index >= size)
            throw kavoro::Exception(QStringLiteral("Unable to run test. History index %1 is greater that the entries "
                                                   "per record (%2)! %3"),
                                    static_cast<uint>(entry.index), size, placeOf(testFile, entry.line));
    }
    for (const HistoryTestEntry& entry : entries) {
        const auto column = static_cast<std::size_t>(entry.index);
        const qint32 i = bracketingRecord(times, ascending, entry.time);
        if (i < 0) {
            messages << kavoro::build(QStringLiteral("Time interval not found for test %1"), description(entry));
            continue;
        }
        std::fill(previous.begin(), previous.end(), 0.0);
        if (i > 0) records.getRecord(i - 1, previous.data(), size);
        records.getRecord(i, current.data(), size);
        const double span = current[0] - previous[0];
        const double fraction =
            std::fabs(span) <= std::numeric_limits<double>::epsilon() ? 1.0 : (entry.time - previous[0]) / span;
        const double value = previous[column] + fraction * (current[column] - previous[column]);
        // NaN in the history fails: no difference of it lies within a tolerance.
        if (!(std::fabs(entry.expected - value) <= entry.tolerance))
            messages << kavoro::build(QStringLiteral("Fail to compare. History record id = %1, Time %2, Expected "
                                                     "Value %3, Tol %4, Value %5"),
                                      static_cast<uint>(entry.index), entry.time, entry.expected, entry.tolerance,
                                      value);
    }
}

void Kernel::compareTextFile(const QString& first, const QString& second, const double& tolerance) {
    facade_->compareTextFile(first, second, tolerance);
}

bool Kernel::microseismicityActive() { return runningModel(*facade_).microseismicityActive(); }

bool Kernel::allowApertureChange() { return runningModel(*facade_).allowApertureChange(); }

bool Kernel::isFluidFlowLogicActive() const {
    const auto* global = dynamic_cast<const Global*>(facade_->getGlobal());
    return global == nullptr || global->isFullFlowLogicActive();
}

} // namespace voduzavavedur
