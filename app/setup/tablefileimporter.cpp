/*
 * Reads pairs of numbers from a text file into a local list, sorts them by one column, and
 * replaces the caller's table with the pairs whose key is not a repeat. The table is touched only
 * after the whole file has been read, so a file that cannot be opened or holds a bad word leaves
 * it as it was. A second, independent function shows such a table in a view.
 */
#include "tablefileimporter.h"

#include "gravik005_64/dialogservice.h"
#include "ostrel005_64/regularfile.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardItemModel>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

const char* const lastPathSettingsGroup = "ZvGui";
const char* const lastPathSettingsKey = "path";

const QString& columnName(int keyColumn) {
    static const QString first = QStringLiteral("first");
    static const QString second = QStringLiteral("second");
    return keyColumn == 0 ? first : second;
}

} // namespace

// Does the whole import before it returns. A cancelled file dialog gives an empty name, so nothing
// is run and imported() stays false.
TableFileImporter::TableFileImporter(QWidget* parent, XYTable* table, const QString& title, int keyColumn)
    : table_(table), parent_(parent), keyColumn_(keyColumn) {
    QSettings settings;
    settings.beginGroup(QLatin1String(lastPathSettingsGroup));
    const QString lastPath = settings.value(QLatin1String(lastPathSettingsKey)).toString();
    settings.endGroup();
    fileName_ = didodave::DialogService::instance().openFileName(
        parent, title + QStringLiteral(" - open File"), lastPath, QStringLiteral("table(*.dat *.txt *.csv)"));
    if (!fileName_.isEmpty()) run();
}

// Only stores its arguments; the caller starts the import with run() and gets its result.
TableFileImporter::TableFileImporter(QWidget* parent, XYTable* table, int keyColumn, const QString& fileName)
    : table_(table), parent_(parent), fileName_(fileName), keyColumn_(keyColumn) {}

bool TableFileImporter::run() {
    QFile file(fileName_);
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) {
        didodave::warning(parent_, QStringLiteral("Error"), QStringLiteral("Error opening file '%1'").arg(fileName_));
        return false;
    }
    QTextStream in(&file);
    // The pairs are gathered here first, so that returning on a bad line cannot leave the table
    // half filled.
    XYTable pairs;
    int accepted = 0;
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        // simplified() turns tabs and runs of blanks into single spaces, so columns may be
        // separated by either. Words after the second are ignored.
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        double values[2] = {0.0, 0.0};
        for (int i = 0; i < 2 && i < words.size(); ++i) {
            bool ok = false;
            values[i] = words[i].toDouble(&ok);
            if (!ok || !std::isfinite(values[i])) {
                didodave::warning(parent_, QStringLiteral("Error"),
                                  QStringLiteral("Line %1 of file '%2': '%3' is not a number.\nNothing was imported.")
                                      .arg(lineNumber)
                                      .arg(fileName_, words[i]));
                return false;
            }
        }
        pairs.append(qMakePair(values[0], values[1]));
        if (accepted % 100 != 0) QCoreApplication::processEvents();
        ++accepted;
    }

    // A stable sort keeps the first pair of equal keys in file order, and that is the one kept.
    const int key = keyColumn_;
    auto keyOf = [key](const QPair<double, double>& p) { return key == 0 ? p.first : p.second; };
    std::stable_sort(pairs.begin(), pairs.end(),
                     [&](const QPair<double, double>& a, const QPair<double, double>& b) { return keyOf(a) < keyOf(b); });
    QStringList duplicates;
    table_->clear();
    for (const auto& pair : pairs) {
        // After the sort equal keys are neighbours, so comparing with the last stored pair is
        // enough. Sorted keys 1, 3, 3 store 1 and the first 3, and the second 3 becomes a line of
        // the report.
        if (!table_->isEmpty() && keyOf(pair) == keyOf(table_->last())) {
            duplicates << QStringLiteral("Duplicate value on %1 column = (%2) record will be skipped")
                              .arg(columnName(key))
                              .arg(keyOf(pair), 0, 'g', -1);
            continue;
        }
        table_->append(pair);
    }
    didodave::warning(parent_, QStringLiteral("Task completed"),
                      QStringLiteral("Read %1 lines from file '%2'.\nNumber of records stored on table %3\n%4 column "
                                     "was sorted in ascending order\n")
                              .arg(accepted)
                              .arg(fileName_)
                              .arg(table_->size())
                              .arg(columnName(key)) +
                          duplicates.join(QLatin1Char('\n')));
    imported_ = true;
    return true;
}

void fillXYTable(const XYTable& table, QAbstractItemView* view) {
    auto* items = qobject_cast<QStandardItemModel*>(view->model());
    if (items == nullptr) return;
    // Removing the rows keeps the model's column headers, which clear() would drop as well.
    items->removeRows(0, items->rowCount());
    for (const auto& pair : table) {
        QList<QStandardItem*> row;
        for (double value : {pair.first, pair.second}) {
            // A value of 0.5 is shown as 5.000000000e-01.
            auto* cell = new QStandardItem(QStringLiteral("%1").arg(value, 0, 'e', 9));
            cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
            row << cell;
        }
        items->invisibleRootItem()->appendRow(row);
    }
}
