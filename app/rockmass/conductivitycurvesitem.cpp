/*
 * Shows a curve list as table rows and edits both together. Row n of the table stands for element
 * n of the list, so each operation changes the two at the same position. New and changed curves
 * pass through ConductivityCurveItemDlg on a local copy and reach the list only when accepted.
 */
#include "conductivitycurvesitem.h"

#include "conductivitycurveitemdlg.h"

#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {

// Scientific notation with five decimals: 1234.5 becomes 1.23450E+03.
QString exponent(double value) { return QStringLiteral("%0").arg(value, 0, 'E', 5); }

} // namespace

ConductivityCurvesItem::ConductivityCurvesItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

ConductivityCurvesItem::~ConductivityCurvesItem() = default;

void ConductivityCurvesItem::setView(QWidget* view) {
    // The titles are appended to headers_, so a second call would add them again.
    if (fieldUnits_) headers_ << tr("Concentration (lb/sft2)") << tr("Stress (psi) vs Conductivity (mD.ft)");
    else headers_ << tr("Concentration (kg/m2)") << tr("Stress (MPa) vs Conductivity (m^2.m)");
    GuiItem::setView(view);
    setColumnWidths({140, 500});
}

QList<QStandardItem*> ConductivityCurvesItem::rowCells(const voduzavavedur::ConductivityCurve& curve) const {
    // Points (10, 0.5) and (20, 0.25) become "1.00000E+01,5.00000E-01 | 2.00000E+01,2.50000E-01"
    // in a single cell.
    QStringList points;
    for (const auto& p : curve.points) points << QStringLiteral("%0,%1").arg(exponent(p.first), exponent(p.second));
    return {cell(exponent(curve.concentration)), cell(points.join(QStringLiteral(" | ")))};
}

void ConductivityCurvesItem::populate() {
    if (curves == nullptr) return;
    for (const auto& curve : *curves) tableModel()->appendRow(rowCells(curve));
}

void ConductivityCurvesItem::add() {
    if (curves == nullptr) return;
    voduzavavedur::ConductivityCurve curve;
    ConductivityCurveItemDlg dialog(proppant, true, model_, &curve, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    emit dataChanged(true);
    tableModel()->appendRow(rowCells(curve));
    curves->append(curve);
}

void ConductivityCurvesItem::editRow(const QModelIndex& index) {
    if (curves == nullptr) return;
    const int row = index.row();
    if (row < 0 || row >= curves->size()) return;
    // The dialog edits points directly, so it gets a copy and a cancel leaves the list unchanged.
    voduzavavedur::ConductivityCurve copy = (*curves)[row];
    ConductivityCurveItemDlg dialog(proppant, true, model_, &copy, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    emit dataChanged(true);
    (*curves)[row] = copy;
    // The new row pushes the old one down to row + 1, where it is then removed.
    tableModel()->insertRow(row, rowCells(copy));
    tableModel()->removeRow(row + 1);
}

void ConductivityCurvesItem::deleteSelectedRows() {
    if (curves == nullptr) return;
    QList<int> selected = selectedRows();
    // Highest row first, so a removal does not shift those still to come: of rows 1 and 3, 3 goes
    // first. unique drops only neighbouring duplicates and so needs the sort.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= curves->size()) continue;
        emit dataChanged(true);
        tableModel()->removeRow(row);
        curves->remove(row);
    }
}

void ConductivityCurvesItem::cloneSelectedRows() {
    if (curves == nullptr) return;
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= curves->size()) continue;
        emit dataChanged(true);
        // Held by value, because append may move the list's storage. In a list of four, cloning
        // rows 0 and 2 puts the copy of 2 at row 4 and that of 0 at row 5.
        const voduzavavedur::ConductivityCurve copy = (*curves)[row];
        curves->append(copy);
        tableModel()->appendRow(rowCells(copy));
    }
}
