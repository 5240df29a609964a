#pragma once
// Tables of number pairs (conductivity versus stress, settling velocity versus concentration,
// the cyclic time-value table of a cluster): read from a text file the user picks, and shown
// in a two-column table view.

#include <QPair>
#include <QString>
#include <QVector>

class QAbstractItemView;
class QWidget;

using XYTable = QVector<QPair<double, double>>;

// Reads a table into *table: asks for the file (starting in the last directory of group
// "ZvGui", which it does not write back), then runs the import.  One importer per click; its
// constructor does the work.
class TableFileImporter {
public:
    TableFileImporter(QWidget* parent, XYTable* table, const QString& title, int keyColumn);

    // Reads fileName() line by line: blank lines and lines starting with ';' are skipped; the
    // first two words of every other line are a pair (a missing word counts 0).  The pairs are
    // sorted by the key column (0 the first value, otherwise the second), pairs whose key
    // repeats the one stored before are skipped with a note, and the result replaces the
    // table; a box reports what was read.  A word that is not a number refuses the whole file
    // with a box naming its line, and the table is left as it was.  True when the table was
    // replaced.
    bool run();

    const QString& fileName() const { return fileName_; }
    // Whether the table was replaced.
    bool imported() const { return imported_; }
    void setFileName(const QString& name) { fileName_ = name; }

    // Without the file dialog: for callers that already have the file name.
    TableFileImporter(QWidget* parent, XYTable* table, int keyColumn, const QString& fileName);

private:
    XYTable* table_;
    QWidget* parent_;
    QString fileName_;
    int keyColumn_;
    bool imported_ = false;
};

// Shows the pairs in the view, whose model must be a two-column QStandardItemModel: one row of
// two read-only cells a pair, in 'e' notation with nine decimals.
void fillXYTable(const XYTable& table, QAbstractItemView* view);
