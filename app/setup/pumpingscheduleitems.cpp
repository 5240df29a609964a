/*
 * Keeps the row vector and the table model in step, so that a table row number is also the index
 * into the vector. Adding and editing run the item dialog on a local row and touch the vector and
 * the table only after it is accepted. Cells are display text; editing starts from the vector's
 * values.
 */
#include "pumpingscheduleitems.h"

#include "pumpingscheduleitemdlg.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

PumpingScheduleItems::PumpingScheduleItems(bool rowsEditable, voduzavavedur::ModelData* model, bool fieldUnits,
                                           QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits), rowsEditable_(rowsEditable) {}

// The captions are appended to the list, so a second call would add them again; their order must
// match the cells of rowCells and the widths below.
void PumpingScheduleItems::setView(QWidget* view) {
    if (fieldUnits_)
        headers_ << tr("Pump Time(min)") << tr("Ini. Pump Rate(Bbl/min)") << tr("Final Pump Rate(Bbl/min)")
                 << tr("Fluid Volume(bbl)") << tr("Ini. Propp Conc.(lbm/gal)") << tr("Final Propp Conc.");
    else
        headers_ << tr("Pump Time(sec)") << tr("Int. Pump Rate(m3/sec)") << tr("Final Pump Rate(m3/sec)")
                 << tr("Fluid Volume(m3)") << tr("Int. Propp Concent.(Kg/m3)") << tr("Final Propp Concent.");
    headers_ << tr("Fluid Type") << tr("Proppant Type") << tr("Proppant Size");
    GuiItem::setView(view);
    setColumnWidths({80, 80, 80, 80, 130, 110, 70, 85, 78});
}

QList<QStandardItem*> PumpingScheduleItems::rowCells(const voduzavavedur::InjectionRate& row) {
    QList<QStandardItem*> cells;
    // Three decimals are for display only: 0.0026 shows as 0.003, while the vector keeps 0.0026.
    for (double v : {row.finishTime, row.initialRate, row.finalRate, row.fluidVolume, row.initialProppantConcentration,
                     row.finalProppantConcentration})
        cells << cell(QString::number(v, 'f', 3));
    cells << cell(row.fluidType) << cell(row.proppantType) << cell(row.proppantSize);
    return cells;
}

// Appends without clearing, so a second call would repeat the rows in the table.
void PumpingScheduleItems::populate() {
    for (const auto& row : rows) tableModel()->appendRow(rowCells(row));
}

void PumpingScheduleItems::add() {
    voduzavavedur::InjectionRate row;
    PumpingScheduleItemDlg dialog(model_, rowsEditable_, &row, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    tableModel()->appendRow(rowCells(row));
    rows.push_back(row);
    emit changed();
}

void PumpingScheduleItems::editRow(const QModelIndex& index) {
    const int r = index.row();
    // An invalid index has row -1 and ends here.
    if (r < 0 || r >= static_cast<int>(rows.size())) return;
    voduzavavedur::InjectionRate row = rows[static_cast<size_t>(r)];
    PumpingScheduleItemDlg dialog(model_, rowsEditable_, &row, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    rows[static_cast<size_t>(r)] = row;
    // With r = 2 the new line goes in at 2 and pushes the old one to 3, which is then removed.
    tableModel()->insertRow(r, rowCells(row));
    tableModel()->removeRow(r + 1);
    emit changed();
}

void PumpingScheduleItems::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // Highest first, so that a removal does not shift rows still to come: with 1 and 3 selected,
    // removing 1 first would move 3 to 2.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    for (int r : selected) {
        if (r < 0 || r >= static_cast<int>(rows.size())) continue;
        tableModel()->removeRow(r);
        rows.erase(rows.begin() + r);
    }
    if (!selected.isEmpty()) emit changed();
}

void PumpingScheduleItems::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    // Copies are appended highest first: cloning 1 and 3 of five rows puts the copy of 3 at 5 and
    // that of 1 at 6.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    for (int r : selected) {
        if (r < 0 || r >= static_cast<int>(rows.size())) continue;
        // A value, because push_back may reallocate and a reference would dangle when the cells
        // are built.
        const voduzavavedur::InjectionRate copy = rows[static_cast<size_t>(r)];
        rows.push_back(copy);
        tableModel()->appendRow(rowCells(copy));
    }
    if (!selected.isEmpty()) emit changed();
}
