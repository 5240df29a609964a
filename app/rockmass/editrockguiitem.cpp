/*
 * Shows the model's rock materials as table rows and carries the user's changes back into the map
 * that holds them by name. A row keeps no pointer to its record: edit, delete and clone read the
 * name from the row and look the material up again. Changes pass through noteChanged, so the
 * dataset is marked at once while the signal to listeners waits for the destructor. The view has
 * to be set before rows are appended.
 */
#include "editrockguiitem.h"

#include "datasetchanges.h"
#include "fieldchecks.h"
#include "rockdlg.h"

#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

using rockmass::exponentForm;
using rockmass::generalForm;

EditRockGuiItem::EditRockGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

EditRockGuiItem::~EditRockGuiItem() {
    // The signal goes out before the QObject base is torn down, so its connections still work, and
    // listeners are told once however many changes were made.
    if (modified_) emit materialPropertyChanged();
}

void EditRockGuiItem::noteChanged() {
    modified_ = true;
    // The materials are part of the dataset: a change is unsaved work at once, whatever the dialog
    // does afterwards.
    DatasetChanges::markChanged();
}

// Both header lists, the widths and rowCells hold eighteen entries in the same order; adding or
// moving a column means changing all four alike.
void EditRockGuiItem::setView(QWidget* view) {
    if (fieldUnits_)
        headers_ << "Name" << "Density(lb/ft^3)" << "Flat Joint Friction Angle" << "UCS(psi)" << "Tensile strength(psi)"
                 << "Fracture toughness(psi-in^0.5)" << "Young's(psi)" << "Poisson's" << "Porosity(%)"
                 << "Permeability(mD)" << "Biot's Coeff" << "Therm. conductivity(BTU/hr*ft*F)"
                 << "Spec. heat(BTU/lbm*F)" << "Therm. expansion coef. (1/F)" << "Anisotropy" << "Anis. Dip-dip dir."
                 << "Anis. Tens. strength(psi)" << "Anis. Young's(psi)";
    else
        headers_ << "Name" << "Density(kg/m3)" << "Flat Joint Friction Angle" << "UCS(MPa)" << "Tensile strength(Pa)"
                 << "Fracture toughness" << "Young's(Pa)" << "Poisson's" << "Porosity(%)" << "Permeability(m2)"
                 << "Biot's Coeff" << "Therm. conductivity(W/mC)" << "Spec. heat(J/kgC)"
                 << "Therm. expansion coef. (1/C)" << "Anisotropy" << "Anis. Dip-dip dir." << "Anis. Tens. strength(Pa)"
                 << "Anis. Young's(Pa)";
    // The headers are complete before the base class takes the view, and the widths are set after
    // it.
    GuiItem::setView(view);
    setColumnWidths({85, 91, 100, 63, 118, 72, 72, 72, 72, 97, 72, 145, 110, 155, 65, 65, 65, 65});
}

// Numbers are formatted without any unit conversion. Dip angle and dip direction share one cell,
// joined by a dash, as in 30-120.
QList<QStandardItem*> EditRockGuiItem::rowCells(const voduzavavedur::RockProperty& r) const {
    return {cell(QString::fromStdString(r.name)),
            cell(exponentForm(r.density, 3)),
            cell(generalForm(r.flatJointFrictionAngle)),
            cell(exponentForm(r.ucs, 3)),
            cell(exponentForm(r.tensileStrength, 5)),
            cell(exponentForm(r.fractureToughness, 5)),
            cell(exponentForm(r.youngsModulus, 5)),
            cell(exponentForm(r.poissonsRatio, 3)),
            cell(exponentForm(r.porosity, 3)),
            cell(exponentForm(r.permeability, 3)),
            cell(exponentForm(r.biotsCoefficient, 3)),
            cell(exponentForm(r.thermalConductivity, 3)),
            cell(exponentForm(r.specificHeat, 3)),
            cell(exponentForm(r.thermalExpansionCoefficient, 3)),
            cell(r.anisotropyActive ? QStringLiteral("Active") : QStringLiteral("Inactive")),
            cell(QStringLiteral("%0-%1").arg(generalForm(r.anisotropyDipAngle), generalForm(r.anisotropyDipDirection))),
            cell(exponentForm(r.anisotropyTensileStrength, 5)),
            cell(exponentForm(r.anisotropyYoungsModulus, 5))};
}

// Touches the table only: it neither stores the material in the model nor marks a change, which
// lets populate use it without making the dataset look edited.
void EditRockGuiItem::appendRecordRow(const voduzavavedur::RockProperty& rock) {
    tableModel()->appendRow(rowCells(rock));
}

void EditRockGuiItem::populate() {
    for (const auto& [key, rock] : model_->rockProperties) appendRecordRow(rock);
    rockmass::widenToContents(view_);
}

void EditRockGuiItem::add() {
    voduzavavedur::RockProperty rock;
    // The dialog fills a local record, and only an accepted one becomes a row and a map entry.
    RockDlg dialog(model_, -1, &rock, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    appendRecordRow(rock);
    model_->rockProperties.emplace(rock.name, rock);
    noteChanged();
}

void EditRockGuiItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    // This is the key under which the record is stored, kept because the dialog may change the
    // name inside the record.
    const std::string name = nameAt(row).toStdString();
    auto found = model_->rockProperties.find(name);
    // Rows mirror the rock table; a row without its material has nothing to edit.
    if (found == model_->rockProperties.end()) return;
    RockDlg dialog(model_, row, &found->second, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // Inserting first pushes the old row to row + 1, where the next line removes it; editing row 0
    // thus puts the new cells at 0 and drops the old ones from 1.
    tableModel()->insertRow(row, rowCells(found->second));
    tableModel()->removeRow(row + 1);
    noteChanged();
    // A changed name needs a new key, or later lookups by the name in the row would miss the
    // material. Renaming Shale to Sandstone erases the entry Shale and stores the saved copy under
    // Sandstone.
    if (found->second.name != name) {
        voduzavavedur::RockProperty renamed = found->second;
        model_->rockProperties.erase(found);
        model_->rockProperties[renamed.name] = renamed;
    }
}

void EditRockGuiItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // Descending order, so that removing a row shifts only rows already dealt with: for 0, 2 and 5
    // the order is 5, 2, 0.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    for (int row : selected) {
        // The name has to be read before the row is removed, since afterwards the same number
        // means the row below.
        model_->rockProperties.erase(nameAt(row).toStdString());
        tableModel()->removeRow(row);
    }
    if (!selected.isEmpty()) noteChanged();
}

void EditRockGuiItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    if (!selected.isEmpty()) modified_ = true;
    bool cloned = false;
    for (int row : selected) {
        auto found = model_->rockProperties.find(nameAt(row).toStdString());
        if (found == model_->rockProperties.end()) continue;
        voduzavavedur::RockProperty copy = found->second;
        copy.name = cloneName(QString::fromStdString(found->second.name)).toStdString();
        // Clones go to the end of the table, so the row numbers still to come stay right; with
        // rows 0 and 2 selected, the clone of 2 is appended first.
        appendRecordRow(copy);
        model_->rockProperties.emplace(copy.name, copy);
        cloned = true;
    }
    if (cloned) noteChanged();
}
