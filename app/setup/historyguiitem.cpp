/*
 * Keeps a table of history titles in step with the model's history list by making each change to
 * both at the same index. Add and edit go through HistoryDlg, which writes the model itself, and
 * the table then takes its cells from the stored record. Delete and clone change the model here
 * and announce the change once all selected rows are done.
 */
#include "historyguiitem.h"

#include "historydlg.h"
#include "injectionsequenceitems.h"

#include "modeldata/modeldata.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

using voduzavavedur::History;

namespace {

// std::unique drops only neighbouring repeats, so the sort has to come first: 1, 3, 0, 3 becomes
// 3, 1, 0.
QList<int> descending(QList<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

HistoryGuiItem::HistoryGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

void HistoryGuiItem::setView(QWidget* view) {
    headers_ << QStringLiteral("History Description");
    GuiItem::setView(view);
    setColumnWidths({280});
    // The description takes the table's whole width: it wraps only where the table has no room.
    view_->horizontalHeader()->setStretchLastSection(true);
}

QList<QStandardItem*> HistoryGuiItem::recordRow(const History& history) const {
    const QString title = history.label(model_, history.referencePoint, false);
    QStandardItem* item = cell(title);
    item->setToolTip(title);
    return {item};
}

void HistoryGuiItem::populate() {
    for (const History& h : model_->histories) tableModel()->appendRow(recordRow(h));
}

void HistoryGuiItem::add() {
    HistoryDlg dialog(!simulationModelExists(), model_, -1, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // Row -1 made the dialog append, so the new record is the last one.
    tableModel()->appendRow(recordRow(model_->histories.back()));
}

void HistoryGuiItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    if (row < 0 || static_cast<std::size_t>(row) >= model_->histories.size()) return;
    HistoryDlg dialog(!simulationModelExists(), model_, row, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // The new row goes in first and pushes the old one down to row + 1.
    tableModel()->insertRow(row, recordRow(model_->histories[static_cast<std::size_t>(row)]));
    tableModel()->removeRow(row + 1);
}

void HistoryGuiItem::deleteSelectedRows() {
    for (int row : descending(selectedRows())) {
        if (static_cast<std::size_t>(row) >= model_->histories.size()) continue;
        // Going from the highest row down keeps the indexes still to come valid.
        tableModel()->removeRow(row);
        model_->histories.erase(model_->histories.begin() + row);
    }
    announceDatasetChanged();
}

void HistoryGuiItem::cloneSelectedRows() {
    for (int row : descending(selectedRows())) {
        if (static_cast<std::size_t>(row) >= model_->histories.size()) continue;
        const History copy = model_->histories[static_cast<std::size_t>(row)];
        model_->histories.push_back(copy);
        tableModel()->appendRow(recordRow(copy));
    }
    announceDatasetChanged();
}
