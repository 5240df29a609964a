/*
 * Edits a borrowed list of curve points and its table together, so that row n stays point n.
 * Points typed in the dialog, cloned or pasted enter at the end through one helper, while an
 * edited point replaces its own row. A file import goes by way of the clipboard and the same paste
 * code, so both sources are read by the same rules.
 */
#include "stressconductivityitem.h"

#include "fieldchecks.h"
#include "stressconductivitydlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/regularfile.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {

// Only the shown text is rounded to five decimals: 0.49 becomes 4.90000E-01, while the curve keeps
// the full value.
QString exponent(double value) { return QStringLiteral("%0").arg(value, 0, 'E', 5); }

// A field that is no number counts as 0.
double fieldNumber(const QString& field) {
    bool ok = false;
    const double value = field.toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

StressConductivityItem::StressConductivityItem(voduzavavedur::ModelData* model, voduzavavedur::ConductivityCurve* curve,
                                               bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits), curve_(curve) {}

StressConductivityItem::~StressConductivityItem() = default;

void StressConductivityItem::setView(QWidget* view) {
    if (fieldUnits_) headers_ << tr("Stress (psi)") << tr("Conductivity (mD.ft)");
    else headers_ << tr("Stress (MPa)") << tr("Conductivity (m^2.m)");
    GuiItem::setView(view);
    setColumnWidths({150, 150});
}

QList<QStandardItem*> StressConductivityItem::rowCells(const QPair<double, double>& point) const {
    return {cell(exponent(point.first)), cell(exponent(point.second))};
}

void StressConductivityItem::append(const QPair<double, double>& point) {
    curve_->points.append(point);
    tableModel()->appendRow(rowCells(point));
}

void StressConductivityItem::populate() {
    for (const auto& point : curve_->points) tableModel()->appendRow(rowCells(point));
}

void StressConductivityItem::add() {
    QPair<double, double> point(0.0, 0.0);
    StressConductivityDlg dialog(&point, fieldUnits_, view_);
    if (dialog.exec() == QDialog::Accepted) append(point);
}

void StressConductivityItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    if (row < 0 || row >= curve_->points.size()) return;
    // The dialog works on a copy, so a cancelled edit leaves the curve's point alone.
    QPair<double, double> point = curve_->points[row];
    StressConductivityDlg dialog(&point, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    curve_->points[row] = point;
    tableModel()->insertRow(row, rowCells(point));
    tableModel()->removeRow(row + 1);
}

void StressConductivityItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // From the highest row down, a removal does not shift the rows still waiting: with 0 and 2
    // selected, 2 goes first and 0 is still row 0.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= curve_->points.size()) continue;
        tableModel()->removeRow(row);
        curve_->points.remove(row);
    }
}

void StressConductivityItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    // Here the order decides how the clones line up: with 0 and 2 selected, the clone of 2 is
    // appended before the clone of 0.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected)
        if (row < curve_->points.size()) append(curve_->points[row]);
}

void StressConductivityItem::paste() {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    static const QRegularExpression separators(QStringLiteral("\\t|,|;"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // trimmed also takes off a carriage return, and empty parts are skipped, so "1,,2" counts
        // as two fields.
        const QStringList fields = lines[i].trimmed().split(separators, Qt::SkipEmptyParts);
        if (fields.size() == 2) {
            append(qMakePair(fieldNumber(fields[0]), fieldNumber(fields[1])));
            continue;
        }
        // Text that ends in a line break leaves an empty last piece, which must not raise a
        // question.
        if (i == lines.size() - 1) return;
        const auto answer = didodave::warning(
            view_, QStringLiteral("Error reading data"),
            QStringLiteral("Line %1: %2.\nExpecting %3 values, read %4 values. Do you want to continue?")
                .arg(i + 1)
                .arg(fields.join(QLatin1Char(',')))
                .arg(2)
                .arg(fields.size()),
            QMessageBox::Yes | QMessageBox::No);
        // Points from the lines above stay in the curve when the user stops.
        if (answer != QMessageBox::Yes) return;
    }
}

void StressConductivityItem::importFile() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("ZvGui"));
    const QString directory = settings.value(QStringLiteral("path")).toString();
    settings.endGroup();
    const QString path = didodave::DialogService::instance().openFileName(
        view_, QStringLiteral("Open File"), directory, QStringLiteral("text files (*.csv *.dat *.txt);;All (*.*)"));
    if (path.isEmpty()) return;
    QFile file(path);
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) return;
    // This replaces what the user had on the clipboard; a cancelled choice or a file that does not
    // open returns before it.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
    paste();
}
