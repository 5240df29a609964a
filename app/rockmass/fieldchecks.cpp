/*
 * Ties range-limited number fields to the check a dialog runs before saving. attachRange puts a
 * validator on a line edit, checkRanges later asks that same validator for its verdict and limits,
 * and numberOf turns the accepted text into a number. Validator and conversion both use the C
 * locale, so a text means the same number at either step.
 */
#include "fieldchecks.h"

#include "gravik005_64/dialogservice.h"

#include <QDoubleValidator>
#include <QLineEdit>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>

#include <algorithm>

namespace rockmass {

QDoubleValidator* attachRange(QLineEdit* edit, double bottom, double top, int decimals) {
    auto* validator = new QDoubleValidator(bottom, top, decimals, edit);
    validator->setNotation(QDoubleValidator::ScientificNotation);
    QLocale c = QLocale::c();
    // With this option a text such as 1,000 is refused instead of being read as one thousand.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    validator->setLocale(c);
    edit->setValidator(validator);
    return validator;
}

bool checkRanges(QWidget* parent, const std::vector<RangeField>& fields) {
    for (const RangeField& field : fields) {
        const auto* validator = qobject_cast<const QDoubleValidator*>(field.edit->validator());
        if (validator == nullptr) continue;
        QString text = field.edit->text();
        int position = 0;
        // A line edit lets unfinished texts stand while the user types, so an empty field or "1e"
        // can still arrive here; both are merely intermediate and fail this test.
        if (validator->validate(text, position) == QValidator::Acceptable) continue;
        didodave::warning(parent, QStringLiteral("Invalid Entry"),
                          QStringLiteral("Value for %1 may be in wrong format or outside the range %2 to %3")
                              .arg(field.name, generalForm(validator->bottom()), generalForm(validator->top())));
        field.edit->setFocus();
        return false;
    }
    return true;
}

QString generalForm(double value) { return QString::number(value, 'g', 6); }

int shownDecimals(int decimals, bool fieldUnits) { return fieldUnits ? std::max(decimals, 9) : decimals; }

QString exponentForm(double value, int decimals) { return QStringLiteral("%0").arg(value, 0, 'e', decimals); }

double numberOf(const QLineEdit* edit) { return QLocale::c().toDouble(edit->text()); }

void widenToContents(QTableView* view) {
    QHeaderView* header = view->horizontalHeader();
    // sizeHintForColumn is protected in QTableView but public in its base class, hence the cast;
    // the virtual call still reaches the table's own version.
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(column,
                             qMax(header->sectionSize(column), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column)));
}

QString nameTakenMessage(bool adding) {
    const QString common = QStringLiteral("There is another property with the same name in the database.\n"
                                          "Please enter a different name or quit.");
    return adding ? QStringLiteral("Unable to add entry. ") + common : common;
}

} // namespace rockmass
