#pragma once
// What the rock-mass item dialogs share: number fields with a range validator, the range check
// that runs over them in a fixed order when the user saves, the two number forms the forms
// show, and the case-blind test of a name against the names of a table.

#include <QString>

#include <map>
#include <string>
#include <vector>

class QDoubleValidator;
class QLineEdit;
class QTableView;
class QWidget;

namespace rockmass {

// Attaches a validator (bottom, top, decimals, scientific notation allowed) to the edit; the
// edit owns it.  Numbers use the C locale, so a point is the decimal separator everywhere.
QDoubleValidator* attachRange(QLineEdit* edit, double bottom, double top, int decimals);

// One field of a range check and the name its message gives it.
struct RangeField {
    QLineEdit* edit;
    QString name;
};

// Tests the fields in their order, disabled ones included.  At the first whose text its
// validator does not fully accept it shows "Invalid Entry" with "Value for %1 may be in wrong
// format or outside the range %2 to %3", gives that field the focus and returns false.
bool checkRanges(QWidget* parent, const std::vector<RangeField>& fields);

// General form: 'g' with 6 significant digits (26.565, 2.2e+09).
QString generalForm(double value);
// The decimals a field takes: those given, and in oil-field units at least as many as the
// six-digit form above writes (up to 9, as in 0.000123457), so that a value converted from
// metric units is accepted as the dialog shows it.
int shownDecimals(int decimals, bool fieldUnits);
// Exponent form: 'e' with the given decimals (7.00000e+10).
QString exponentForm(double value, int decimals);

// The texts of a line edit as a number; 0 for a text that is not one.
double numberOf(const QLineEdit* edit);

// Whether another record of the table (every record but `self`, which may be null) has the
// name, compared without regard to case.
template <typename Record>
bool nameTaken(const std::map<std::string, Record>& table, const QString& name, const Record* self) {
    for (const auto& [key, record] : table) {
        if (&record == self) continue;
        if (QString::fromStdString(record.name).compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Widens every column of the view whose cells need more room than it has, so that no number
// is wrapped or cut; no column gets narrower.
void widenToContents(QTableView* view);

// The message of a name that another record has: the adding form starts "Unable to add entry.".
QString nameTakenMessage(bool adding);

} // namespace rockmass
