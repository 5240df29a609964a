/*
 * Keeps the borehole table and the model's borehole list in step: row n of the table shows element
 * n of the list, and no id links the two. The dialog itself writes an added or edited record into
 * the model, and the table row is built from that record afterwards. Deleting and cloning change
 * the list directly and then mark the data set as changed.
 */
#include "zvboreholeguiitem.h"

#include "datasetchanges.h"

#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

ZvBoreholeGuiItem::ZvBoreholeGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

ZvBoreholeGuiItem::~ZvBoreholeGuiItem() = default;

void ZvBoreholeGuiItem::setView(QWidget* view) {
    headers_ << tr("name") << tr("Segments") << tr("Radius") << tr("Pressure") << tr("Injec Rate");
    GuiItem::setView(view);
    setColumnWidths({50, 60, 42, 60, 62});
}

QList<QStandardItem*> ZvBoreholeGuiItem::recordRow(const voduzavavedur::ZvBorehole& b) {
    return {cell(b.name), cell(QString::number(b.segments.size())), cell(QString::number(b.radius, 'f', 3)),
            cell(QString::number(b.pressure, 'f', 5)), cell(QString::number(b.injectionRate, 'f', 5))};
}

void ZvBoreholeGuiItem::appendRecordRow(const voduzavavedur::ZvBorehole& borehole) {
    tableModel()->appendRow(recordRow(borehole));
}

void ZvBoreholeGuiItem::populate() {
    for (const voduzavavedur::ZvBorehole& b : model_->boreholes) appendRecordRow(b);
    fitColumnsToCells();
}

void ZvBoreholeGuiItem::add() {
    ZvBoreholeDlg dialog(geometryEditable(), model_, -1, fieldUnits_, view_, runningModel);
    if (dialog.exec() != QDialog::Accepted) return;
    // With row -1 an accepted dialog has already appended its record, so the new borehole is the
    // last element.
    appendRecordRow(model_->boreholes.back());
}

void ZvBoreholeGuiItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    if (row < 0 || row >= static_cast<int>(model_->boreholes.size())) return;
    ZvBoreholeDlg dialog(geometryEditable(), model_, row, fieldUnits_, view_, runningModel);
    if (dialog.exec() != QDialog::Accepted) return;
    // Inserting first pushes the old row down by one: for row 2 the new cells go in at 2 and the
    // old ones are removed at 3.
    tableModel()->insertRow(row, recordRow(model_->boreholes[static_cast<size_t>(row)]));
    tableModel()->removeRow(row + 1);
}

void ZvBoreholeGuiItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // Highest row first, so that a removal never shifts a row still to come: with 1 and 3
    // selected, 3 goes before 1. unique drops repeats only between neighbours and therefore needs
    // the sort.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= static_cast<int>(model_->boreholes.size())) continue;
        tableModel()->removeRow(row);
        model_->boreholes.erase(model_->boreholes.begin() + row);
    }
    DatasetChanges::markChanged();
}

void ZvBoreholeGuiItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= static_cast<int>(model_->boreholes.size())) continue;
        // A real copy, because push_back may move the elements and a reference would no longer be
        // valid for the table row.
        const voduzavavedur::ZvBorehole copy = model_->boreholes[static_cast<size_t>(row)];
        model_->boreholes.push_back(copy);
        appendRecordRow(copy);
    }
    DatasetChanges::markChanged();
}
