/*
 * Keeps a table view and the model's fluid map in step, with the name shown in a row as the only
 * link from that row to its record. The user's adds, edits, deletes and clones go to both sides
 * and through noteChanged, which marks the dataset and arms the signal that the destructor sends.
 * setView has to run before populate, because the rows need the view and its table model.
 */
#include "editfluidguiitem.h"

#include "datasetchanges.h"
#include "fieldchecks.h"
#include "fluiddlg.h"

#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

using rockmass::exponentForm;

EditFluidGuiItem::EditFluidGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

EditFluidGuiItem::~EditFluidGuiItem() {
    // Sent from the destructor body, while the QObject base and its connections still exist; any
    // number of edits gives one notice.
    if (modified_) emit fluidPropertyChanged();
}

void EditFluidGuiItem::noteChanged() {
    modified_ = true;
    // The fluids are part of the dataset: a change is unsaved work at once, whatever the dialog
    // does afterwards.
    DatasetChanges::markChanged();
}

// Headers, widths and the cells of rowCells match by position, ten of each, so a new column needs
// the same place in both header lists, the widths and rowCells.
void EditFluidGuiItem::setView(QWidget* view) {
    if (fieldUnits_)
        headers_ << "Name" << "Density(lb/gal)" << "Bulk modulus(psi)" << "Viscosity(Cp)"
                 << "Flow consistency index(lbf*sec^n/ft2)" << "Flow behavior index" << "Inertial factor (1/ft)"
                 << "Therm. conductivity(BTU/hr-ft-F)" << "Spec. heat(BTU/lbm-F)" << "Therm. expansion coef. (1/F)";
    else
        headers_ << "Name" << "Density(kg/m3)" << "Bulk modulus (Pa)" << "Viscosity (Pa.S)"
                 << "Flow consistency index (Pa.s^n)" << "Flow behavior index" << "Inertial factor (1/m)"
                 << "Therm. conductivity(W/mC)" << "Spec. heat(J/kgC)" << "Therm. expansion coef. (1/C)";
    GuiItem::setView(view);
    setColumnWidths({85, 91, 110, 90, 130, 115, 115, 145, 110, 155});
}

// The values are written as the record holds them; the unit flag changes the headers and never the
// numbers here.
QList<QStandardItem*> EditFluidGuiItem::rowCells(const voduzavavedur::FluidProperty& f) const {
    return {cell(QString::fromStdString(f.name)),       cell(exponentForm(f.density, 3)),
            cell(exponentForm(f.bulkModulus, 3)),       cell(exponentForm(f.viscosity, 5)),
            cell(exponentForm(f.flowConsistencyIndex, 5)), cell(exponentForm(f.flowBehaviorIndex, 3)),
            cell(exponentForm(f.inertialFactor, 3)),    cell(exponentForm(f.thermalConductivity, 3)),
            cell(exponentForm(f.specificHeat, 3)),      cell(exponentForm(f.thermalExpansionCoefficient, 3))};
}

void EditFluidGuiItem::appendRecordRow(const voduzavavedur::FluidProperty& fluid) {
    tableModel()->appendRow(rowCells(fluid));
}

void EditFluidGuiItem::populate() {
    for (const auto& [key, fluid] : model_->fluidProperties) appendRecordRow(fluid);
    rockmass::widenToContents(view_);
}

void EditFluidGuiItem::add() {
    voduzavavedur::FluidProperty fluid;
    // The record is local until the dialog is accepted, so cancelling adds neither a row nor a
    // fluid.
    FluidDlg dialog(model_, -1, &fluid, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    appendRecordRow(fluid);
    model_->fluidProperties.emplace(fluid.name, fluid);
    noteChanged();
}

void EditFluidGuiItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    // Copied before the dialog opens: the dialog gets the model's own record, whose name may
    // change while the map key stays the old one.
    const std::string name = nameAt(row).toStdString();
    auto found = model_->fluidProperties.find(name);
    // Rows mirror the fluid table; a row without its fluid has nothing to edit.
    if (found == model_->fluidProperties.end()) return;
    FluidDlg dialog(model_, row, &found->second, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // The new cells go in above the old row, which moves down by one: for row 2 the old cells end
    // up at row 3 and are removed there.
    tableModel()->insertRow(row, rowCells(found->second));
    tableModel()->removeRow(row + 1);
    noteChanged();
    if (found->second.name != name) {
        // The copy has to be taken before erase, which destroys the record that found points to.
        voduzavavedur::FluidProperty renamed = found->second;
        model_->fluidProperties.erase(found);
        model_->fluidProperties[renamed.name] = renamed;
    }
}

void EditFluidGuiItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // Working from the bottom up keeps the remaining row numbers valid: with rows 1 and 3
    // selected, removing 3 first leaves 1 where it was.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    for (int row : selected) {
        model_->fluidProperties.erase(nameAt(row).toStdString());
        tableModel()->removeRow(row);
    }
    if (!selected.isEmpty()) noteChanged();
}

void EditFluidGuiItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    if (!selected.isEmpty()) modified_ = true;
    bool cloned = false;
    for (int row : selected) {
        auto found = model_->fluidProperties.find(nameAt(row).toStdString());
        if (found == model_->fluidProperties.end()) continue;
        // A separate copy gets the new name, so the original record and its key stay untouched.
        voduzavavedur::FluidProperty copy = found->second;
        copy.name = cloneName(QString::fromStdString(found->second.name)).toStdString();
        appendRecordRow(copy);
        model_->fluidProperties.emplace(copy.name, copy);
        cloned = true;
    }
    if (cloned) noteChanged();
}
