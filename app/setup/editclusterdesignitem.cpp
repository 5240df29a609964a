/*
 * Keeps the design table and the model's map of designs in step. A row is tied to its design by
 * name alone: edit, delete and clone read the name from the row and look it up in the map, so the
 * record's name, its map key and the row's text must agree. Changes reach the map at once and go
 * through noteChanged(), which marks the dataset and sets the flag that makes the destructor emit
 * its signal.
 */
#include "editclusterdesignitem.h"

#include "clusterdesigndlg.h"
#include "datasetchanges.h"
#include "itemtext.h"

#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {
using itemtext::yesNo;
} // namespace

EditClusterDesignItem::EditClusterDesignItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

EditClusterDesignItem::~EditClusterDesignItem() {
    // Sent once however many changes were made, and while the object is being destroyed, so a
    // receiver should not call back into this item.
    if (changed_) emit clusterDesignPropertyChanged();
}

void EditClusterDesignItem::noteChanged() {
    changed_ = true;
    // The designs are part of the dataset: a change is unsaved work at once, whatever the
    // dialog does afterwards.
    DatasetChanges::markChanged();
}

void EditClusterDesignItem::setView(QWidget* view) {
    // The headers are appended to the list, so calling this twice on one item would double them.
    // Their order and number must match the cells of recordRow() and the widths below.
    headers_ << tr("Name") << tr("Shape") << (fieldUnits_ ? tr("Radius(ft)") : tr("Radius(m)")) << tr("Inst. Joint")
             << tr("Joint Fact.") << tr("Press. Hist.") << tr("FRate. Hist.") << tr("Fract. Hist.")
             << (fieldUnits_ ? tr("Vol. Hist.") : tr("Fract. Vol."));
    GuiItem::setView(view);
    setColumnWidths({80, 80, 80, 80, 80, 80, 80, 80, 80});
}

QList<QStandardItem*> EditClusterDesignItem::recordRow(const voduzavavedur::ClusterDesign& d) {
    // Numbers are shown as stored, without conversion; the header names the unit. Shape 1 is a
    // cylinder and every other value shows as a sphere.
    return {cell(QString::fromStdString(d.name)),
            cell(d.cluster.shape == 1 ? QStringLiteral("Cylinder") : QStringLiteral("Sphere")),
            cell(QString::number(d.cluster.radius, 'f', 5)),
            cell(yesNo(d.installJoint)),
            cell(QString::number(d.jointRadiusFactor, 'f', 5)),
            cell(yesNo(d.installPressureHistory)),
            cell(yesNo(d.installFlowRateHistory)),
            cell(yesNo(d.installFractureAreaHistory)),
            cell(yesNo(d.installVolumeHistory))};
}

void EditClusterDesignItem::appendRecordRow(const voduzavavedur::ClusterDesign& design) {
    tableModel()->appendRow(recordRow(design));
}

void EditClusterDesignItem::populate() {
    for (const auto& [key, design] : model_->clusterDesigns) appendRecordRow(design);
}

void EditClusterDesignItem::add() {
    voduzavavedur::ClusterDesign design;
    ClusterDesignDlg dialog(model_, false, &design, fieldUnits_, view_);
    // The design is a local until the dialog is accepted, so a cancel leaves both map and table
    // alone.
    if (dialog.exec() != QDialog::Accepted) return;
    appendRecordRow(design);
    model_->clusterDesigns.emplace(design.name, design);
    noteChanged();
}

void EditClusterDesignItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    // The old name is kept because the dialog may change the stored one, and the comparison below
    // needs it to notice a rename.
    const std::string name = nameAt(row).toStdString();
    auto found = model_->clusterDesigns.find(name);
    if (found == model_->clusterDesigns.end()) return;
    // The dialog writes the stored design only when OK passes its checks, so a cancel leaves
    // it as it was.
    ClusterDesignDlg dialog(model_, true, &found->second, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // The new row goes in above the old: for row 3 the old one moves to 4 and is then removed.
    tableModel()->insertRow(row, recordRow(found->second));
    tableModel()->removeRow(row + 1);
    if (found->second.name != name) {
        // Copied before the erase, which destroys the record that found points to. A map key
        // cannot be changed in place, so a rename means erasing and storing again.
        voduzavavedur::ClusterDesign renamed = found->second;
        model_->clusterDesigns.erase(found);
        model_->clusterDesigns[renamed.name] = renamed;
    }
    noteChanged();
}

void EditClusterDesignItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // From the bottom up, so that a removal does not shift rows still to come: with 2 and 5
    // selected, removing 5 leaves 2 where it was.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    for (int row : selected) {
        // The name has to be read before its row is removed.
        model_->clusterDesigns.erase(nameAt(row).toStdString());
        tableModel()->removeRow(row);
    }
    if (!selected.isEmpty()) noteChanged();
}

void EditClusterDesignItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    bool cloned = false;
    for (int row : selected) {
        auto found = model_->clusterDesigns.find(nameAt(row).toStdString());
        if (found == model_->clusterDesigns.end()) continue;
        voduzavavedur::ClusterDesign copy = found->second;
        copy.name = cloneName(QString::fromStdString(found->second.name)).toStdString();
        // Clones go to the end of the table, so the selected row numbers stay valid. With rows 1
        // and 3 selected, the clone of 3 is appended first.
        appendRecordRow(copy);
        model_->clusterDesigns[copy.name] = copy;
        cloned = true;
    }
    // Selected rows whose names are not in the map are skipped, and if nothing was cloned the
    // dataset is not marked.
    if (cloned) noteChanged();
}
