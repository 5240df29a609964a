/*
 * Shows the injection-rate rows of one borehole as formatted text and changes them by adding,
 * editing, deleting, cloning and moving. The vector rows holds the values, and each operation
 * updates it and the table at the same index. Add and edit hand the row dialog a local copy that
 * reaches rows only on acceptance, so a cancelled dialog changes nothing. The owner has to fill
 * rows before populate(), which appends one table row for each record.
 */
#include "injectionratehistguiitem.h"

#include "datasetchanges.h"
#include "injectionratedlg.h"

#include "gravik005_64/dialogservice.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {
// Five decimals, for display only: 1.5 reads 1.50000 and 0.000004 reads 0.00000. Exact values have
// to come from rows, not from the cells.
QString fixed5(double value) { return QStringLiteral("%0").arg(value, 0, 'f', 5); }
} // namespace

InjectionRateHistGuiItem::InjectionRateHistGuiItem(bool geometryEditable, voduzavavedur::ModelData* model,
                                                   bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits), geometryEditable_(geometryEditable) {}

InjectionRateHistGuiItem::~InjectionRateHistGuiItem() = default;

// The headers, the seven widths and the cells of recordRow share one column order, so a new column
// has to be added to all three.
void InjectionRateHistGuiItem::setView(QWidget* view) {
    if (fieldUnits_)
        headers_ << tr("Stage") << tr("Start time(min)") << tr("Finish Time") << tr("Initial Injection Rate(Bbl/min)")
                 << tr("Final Injection Rate") << tr("Initial Proppant Concent.(lbm/gal)") << tr("Final Proppant Concent.");
    else
        headers_ << tr("Stage") << tr("Start time(sec)") << tr("Finish Time") << tr("Initial Injection Rate(m3/s)")
                 << tr("Final Injection Rate") << tr("Initial Proppant Concent.(Kg/m3)") << tr("Final Proppant Concent.");
    GuiItem::setView(view);
    setColumnWidths({95, 95, 70, 150, 115, 145, 140});
}

QList<QStandardItem*> InjectionRateHistGuiItem::recordRow(const voduzavavedur::InjectionRate& r) {
    return {cell(r.stageName),
            cell(fixed5(r.startTime)),
            cell(fixed5(r.finishTime)),
            cell(fixed5(r.initialRate)),
            cell(fixed5(r.finalRate)),
            cell(fixed5(r.initialProppantConcentration)),
            cell(fixed5(r.finalProppantConcentration))};
}

void InjectionRateHistGuiItem::populate() {
    for (const voduzavavedur::InjectionRate& r : rows) tableModel()->appendRow(recordRow(r));
    fitColumnsToCells();
}

void InjectionRateHistGuiItem::add() {
    voduzavavedur::InjectionRate rate;
    // A new interval begins where the last row ends: after a row from 0 to 30 the dialog opens
    // with start time 30.
    if (!rows.empty()) rate.startTime = rows.back().finishTime;
    InjectionRateDlg dialog(geometryEditable_, borehole, &rate, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    rows.push_back(rate);
    tableModel()->appendRow(recordRow(rate));
}

void InjectionRateHistGuiItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    // An invalid index reports row -1 and is ignored.
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    voduzavavedur::InjectionRate rate = rows[static_cast<size_t>(row)];
    InjectionRateDlg dialog(geometryEditable_, borehole, &rate, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    rows[static_cast<size_t>(row)] = rate;
    // Editing row 2 puts the new cells at 2 and shifts the old ones to 3, which is the row removed
    // next.
    tableModel()->insertRow(row, recordRow(rate));
    tableModel()->removeRow(row + 1);
}

void InjectionRateHistGuiItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // With rows 1 and 3 selected, 3 goes first and 1 keeps its place. In the other order the
    // second removal would hit the former row 4.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= static_cast<int>(rows.size())) continue;
        tableModel()->removeRow(row);
        rows.erase(rows.begin() + row);
    }
    DatasetChanges::markChanged();
}

void InjectionRateHistGuiItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    // Copies are appended in this descending order: with four rows and 0 and 2 selected, row 4
    // becomes the copy of 2 and row 5 the copy of 0.
    for (int row : selected) {
        if (row >= static_cast<int>(rows.size())) continue;
        // A value rather than a reference, because push_back may reallocate rows and the record is
        // still needed for the cells afterwards.
        const voduzavavedur::InjectionRate copy = rows[static_cast<size_t>(row)];
        rows.push_back(copy);
        tableModel()->appendRow(recordRow(copy));
    }
    DatasetChanges::markChanged();
}

// Makes the row current without touching the selection, then adds the whole row to it. Nothing is
// cleared, so other selected rows stay selected.
void InjectionRateHistGuiItem::selectRow(int row) {
    QItemSelectionModel* selection = view_->selectionModel();
    const QModelIndex index = tableModel()->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void InjectionRateHistGuiItem::moveUp() {
    const QList<int> selected = selectedRows();
    if (selected.isEmpty()) {
        didodave::warning(nullptr, QStringLiteral("Move item up"),
                          QStringLiteral("Please select a injection rate item to move up"));
        return;
    }
    // Of selected rows 1 and 3 only 3 moves, to place 2. Row 0 has no place above it and stays
    // without a message.
    const int r = *std::max_element(selected.begin(), selected.end());
    if (r <= 0 || r >= static_cast<int>(rows.size())) return;
    std::swap(rows[static_cast<size_t>(r - 1)], rows[static_cast<size_t>(r)]);
    // The records are swapped already, so the moved one is read at r - 1. Its neighbour's cells
    // slide down to r by themselves.
    tableModel()->removeRow(r);
    tableModel()->insertRow(r - 1, recordRow(rows[static_cast<size_t>(r - 1)]));
    selectRow(r - 1);
}

void InjectionRateHistGuiItem::moveDown() {
    const QList<int> selected = selectedRows();
    if (selected.isEmpty()) {
        didodave::warning(nullptr, QStringLiteral("Move item down"),
                          QStringLiteral("Please select a injection rate item to move down"));
        return;
    }
    const int r = *std::max_element(selected.begin(), selected.end());
    // With four rows, r = 3 gives r + 1 = 4, so the last row stays where it is.
    if (r < 0 || r + 1 >= static_cast<int>(rows.size())) return;
    std::swap(rows[static_cast<size_t>(r)], rows[static_cast<size_t>(r + 1)]);
    // Rebuilding both rows keeps the selection model's other rows where they are.
    tableModel()->removeRows(r, 2);
    // Row r goes in first so that place r + 1 exists for the second one, also at the end of the
    // table.
    tableModel()->insertRow(r, recordRow(rows[static_cast<size_t>(r)]));
    tableModel()->insertRow(r + 1, recordRow(rows[static_cast<size_t>(r + 1)]));
    selectRow(r + 1);
}
