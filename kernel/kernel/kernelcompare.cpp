// Regression comparison of a finished run: its history records against a test file of expected
// values, and a result file against a reference file; and the switches of the running model
// that callers ask about after a run.

#include "kernel/kernel.h"

#include "driver/global.h"
#include "driver/histcontainer.h"
#include "facade/latticeinterface.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/regularfile.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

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
};

// The entries of a test file, in file order, up to its first line without tokens.
std::vector<HistoryTestEntry> readHistoryTests(const QString& testFile) {
    QFile file(testFile);
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text))
        throw kavoro::Exception(QStringLiteral("Unable to open test file %1."), testFile);
    static const QRegularExpression separators(QStringLiteral("(\\s+)|(,)"));
    std::vector<HistoryTestEntry> entries;
    QTextStream in(&file);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        const QStringList tokens = line.trimmed().split(separators, Qt::SkipEmptyParts);
        if (tokens.isEmpty()) break;
        if (tokens.first() == QLatin1String(";")) continue;
        if (tokens.size() != 4)
            throw kavoro::Exception(QStringLiteral("Test file %1 has a invalid format. Expected 4 tokens, line %2 has "
                                                   "%3 tokens"),
                                    testFile, lineNumber, static_cast<int>(tokens.size()));
        // A token that is no number reads as 0, as ";1" does when the semicolon is joined on.
        HistoryTestEntry entry;
        entry.index = tokens.at(0).toInt();
        entry.time = tokens.at(1).toDouble();
        entry.expected = tokens.at(2).toDouble();
        entry.tolerance = tokens.at(3).toDouble();
        entries.push_back(entry);
    }
    return entries;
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
    // The search for every entry starts again at the first record, with the record read last
    // standing before it; before the first search both are zeros.
    std::vector<double> previous(static_cast<std::size_t>(size), 0.0);
    std::vector<double> current(static_cast<std::size_t>(size), 0.0);
    const auto description = [](const HistoryTestEntry& e) {
        return kavoro::build(QStringLiteral("History record id = %1, Time %2, Expected Value %3, Tol %4"),
                             static_cast<uint>(e.index), e.time, e.expected, e.tolerance);
    };
    for (const HistoryTestEntry& entry : entries) {
        // A negative index names no column of a record.
        if (entry.index < 0)
            throw kavoro::Exception(QStringLiteral("Unable to run test. History index %1 names no entry of a record!"),
                                    entry.index);
        if (entry.index >= size)
            throw kavoro::Exception(QStringLiteral("Unable to run test. History index %1 is greater that the entries "
                                                   "per record (%2)!"),
                                    static_cast<uint>(entry.index), size);
        const auto column = static_cast<std::size_t>(entry.index);
        bool found = false;
        for (qint32 i = 0; i < records.getRecordCount() && !found; ++i) {
            previous = current;
            records.getRecord(i, current.data(), size);
            if (!(previous[0] <= entry.time && current[0] >= entry.time)) continue;
            found = true;
            const double span = current[0] - previous[0];
            const double fraction =
                std::fabs(span) <= std::numeric_limits<double>::epsilon() ? 1.0 : (entry.time - previous[0]) / span;
            const double value = previous[column] + fraction * (current[column] - previous[column]);
            if (entry.tolerance < std::fabs(entry.expected - value))
                messages << kavoro::build(QStringLiteral("Fail to compare. History record id = %1, Time %2, Expected "
                                                         "Value %3, Tol %4, Value %5"),
                                          static_cast<uint>(entry.index), entry.time, entry.expected, entry.tolerance,
                                          value);
        }
        if (!found)
            messages << kavoro::build(QStringLiteral("Time interval not found for test %1"), description(entry));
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
