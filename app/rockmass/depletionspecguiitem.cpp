/*
 * Shows the model's depletion domains as table rows, with row n standing for element n of the
 * list. Adding and editing leave the list to DepletionSpecDlg, which writes the record itself, so
 * here just the table row is renewed afterwards. Deleting and cloning change the table and the
 * list side by side and mark the dataset changed themselves.
 */
#include "depletionspecguiitem.h"

#include "datasetchanges.h"
#include "fieldchecks.h"
#include "depletionspecdlg.h"

#include "kernel/kernel.h"
#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

DepletionSpecGuiItem::DepletionSpecGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

DepletionSpecGuiItem::~DepletionSpecGuiItem() = default;

void DepletionSpecGuiItem::setView(QWidget* view) {
    const QString unit = fieldUnits_ ? QStringLiteral("(ft)") : QStringLiteral("(m)");
    // The titles, the cells in rowCells and the widths below share one column order, so a new
    // column has to be added in all three places.
    headers_ << tr("Name") << tr("Layers") << tr("East") + unit << tr("North") + unit << tr("Up") + unit
             << tr("Height ") + unit << tr("Radius1 ") + unit << tr("Radius2 ") + unit
             << (fieldUnits_ ? tr("Pressure (PSI)") : tr("Pressure (MPa)"));
    GuiItem::setView(view);
    setColumnWidths({30, 60, 40, 40, 40, 40, 40, 40, 40});
}

QList<QStandardItem*> DepletionSpecGuiItem::rowCells(const voduzavavedur::DepletionSpecification& d) const {
    // Three decimals for display: 0.0004 shows as 0.000, while the list keeps the full value.
    const auto fixed = [](double value) { return cell(QString::number(value, 'f', 3)); };
    return {cell(d.name),          cell(d.layerName),   fixed(d.originEast), fixed(d.originNorth),
            fixed(d.originUp),     fixed(d.height),     fixed(d.radius1),    fixed(d.radius2),
            fixed(d.pressureDrop)};
}

bool DepletionSpecGuiItem::noModel() const {
    // When modelRunning_ is set its answer decides alone; otherwise a model counts as present once
    // the kernel exists and has a global object.
    if (modelRunning_) return !modelRunning_();
    const voduzavavedur::Kernel* kernel = voduzavavedur::Kernel::instancePtr();
    return kernel == nullptr || kernel->getGlobal() == nullptr;
}

void DepletionSpecGuiItem::populate() {
    // Rows are appended without clearing, so the table must be empty at this point.
    for (const auto& domain : model_->depletionSpecifications) tableModel()->appendRow(rowCells(domain));
    rockmass::widenToContents(view_);
}

void DepletionSpecGuiItem::add() {
    DepletionSpecDlg dialog(noModel(), model_, -1, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // The dialog has already pushed the new domain to the end of the list, so back() is the one
    // just entered.
    tableModel()->appendRow(rowCells(model_->depletionSpecifications.back()));
}

void DepletionSpecGuiItem::editRow(const QModelIndex& idx) {
    const int row = idx.row();
    if (row < 0 || row >= static_cast<int>(model_->depletionSpecifications.size())) return;
    DepletionSpecDlg dialog(noModel(), model_, row, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    tableModel()->insertRow(row, rowCells(model_->depletionSpecifications[row]));
    tableModel()->removeRow(row + 1);
}

void DepletionSpecGuiItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // Highest row first: erasing 3 before 1 keeps 1 valid. Duplicates must go, as a second pass
    // over a row would erase the domain that moved up into it.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    auto& list = model_->depletionSpecifications;
    for (int row : selected) {
        if (row >= static_cast<int>(list.size())) continue;
        tableModel()->removeRow(row);
        list.erase(list.begin() + row);
    }
    DatasetChanges::markChanged();
}

void DepletionSpecGuiItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    auto& list = model_->depletionSpecifications;
    for (int row : selected) {
        if (row >= static_cast<int>(list.size())) continue;
        voduzavavedur::DepletionSpecification copy = list[row];
        // The size is read afresh for each copy, so two clones in a list of three are named "4"
        // and "5".
        copy.name = QString::number(list.size() + 1);
        list.push_back(copy);
        tableModel()->appendRow(rowCells(copy));
    }
    DatasetChanges::markChanged();
}
