/*
 * Keeps the table of stage designs and the model's map in step: an added, edited, cloned, deleted
 * or imported design is changed in both places. A row is tied to its design only by the name,
 * which is looked up as the map key, so the key and the name inside the record must stay equal.
 * New and edited designs pass through StageDesignDlg, which checks the name before anything is
 * stored. A change that went through marks the dataset as changed once, however many rows it
 * touched.
 */
#include "stageitem.h"

#include "datasetchanges.h"
#include "datasetitemimport.h"
#include "itemtext.h"
#include "stagedesigndlg.h"

#include "modeldata/modeldata.h"

#include <QCoreApplication>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {

using itemtext::fixed3;
using itemtext::yesNo;

} // namespace

StageItem::StageItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

// The ten headers, the ten widths and the ten cells of recordRow follow the same column order, so
// a new column must be added in all three. The resolution is shown in centimetres with metric
// units but in feet with field units, like the lengths.
void StageItem::setView(QWidget* view) {
    headers_ << tr("Name") << tr("Cluster design") << tr("# clusters") << tr("Spacing") << tr("Apply VAR");
    if (fieldUnits_)
        headers_ << tr("Resolution(ft)") << tr("Res. Len(ft)") << tr("Res. Hgt(ft)") << tr("Over. wid.")
                 << tr("Res. Wid(ft)");
    else
        headers_ << tr("Resolution(cm)") << tr("Res. Len(m)") << tr("Res. Hgt(m)") << tr("Over. wid.")
                 << tr("Res. Wid(m)");
    GuiItem::setView(view);
    setColumnWidths({120, 90, 90, 80, 100, 80, 80, 80, 80, 80});
}

QList<QStandardItem*> StageItem::recordRow(const voduzavavedur::StageDesign& d) const {
    return {cell(QString::fromStdString(d.name)),
            cell(QString::fromStdString(d.clusterDesignName)),
            cell(QStringLiteral("%1").arg(d.clusterCount)),
            cell(fixed3(d.clusterSpacing)),
            cell(yesNo(d.installVariableResolution)),
            cell(fixed3(d.resolutionDomain.localResolution)),
            cell(fixed3(d.resolutionDomain.length)),
            cell(fixed3(d.resolutionDomain.thickness)),
            cell(yesNo(d.overrideWidth)),
            cell(fixed3(d.resolutionDomain.width))};
}

void StageItem::appendRecordRow(const voduzavavedur::StageDesign& design) { tableModel()->appendRow(recordRow(design)); }

void StageItem::populate() {
    for (const auto& design : model_->stageDesigns) appendRecordRow(design);
}

void StageItem::add() {
    voduzavavedur::StageDesign design;
    // A design made here starts with the minimum stress direction (the record's own default,
    // the average of the clusters, is what a data file without the item means).
    design.resolutionDipDirectionType = voduzavavedur::StageDesign::FromSigma3;
    StageDesignDlg dialog(model_, &model_->stageDesigns, &design, fieldUnits_, false, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // The dialog has refused a name that is already a key, so the insert below adds an entry and
    // does not replace one.
    appendRecordRow(design);
    model_->stageDesigns.insert(QString::fromStdString(design.name), design);
    // The stage designs are part of the dataset: every change below is unsaved work at once,
    // whatever the dialog does afterwards.
    DatasetChanges::markChanged();
}

void StageItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    const QString name = nameAt(row);
    auto found = model_->stageDesigns.find(name);
    if (found == model_->stageDesigns.end()) return;
    const voduzavavedur::StageDesign backup = found.value();
    // The dialog works on the design inside the map, not on a copy, which is how it can tell this
    // design from the others in its name check.
    StageDesignDlg dialog(model_, &model_->stageDesigns, &found.value(), fieldUnits_, true, view_);
    if (dialog.exec() != QDialog::Accepted) {
        found.value() = backup;
        return;
    }
    // The new row goes in at the old position and pushes the old one down to row + 1, where it is
    // removed. The design thus keeps its place in the table, even when renamed.
    tableModel()->insertRow(row, recordRow(found.value()));
    tableModel()->removeRow(row + 1);
    const QString newName = QString::fromStdString(found.value().name);
    if (newName != name) {
        // A map key cannot be changed in place, so the design is copied out before the erase ends
        // the life of the found entry, then stored under the new name.
        const voduzavavedur::StageDesign renamed = found.value();
        model_->stageDesigns.erase(found);
        model_->stageDesigns.insert(newName, renamed);
    }
    DatasetChanges::markChanged();
}

void StageItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // Removing from the highest row down leaves the lower row numbers valid. The sort also brings
    // repeats together, which std::unique needs to drop them.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        const QString name = nameAt(row);
        model_->stageDesigns.remove(name);
        // The name must be read before the row goes, as it is needed for the map and for the
        // trajectory stages that refer to the design.
        model_->deleteWellGeometryStageRecords(name);
        tableModel()->removeRow(row);
    }
    if (!selected.isEmpty()) DatasetChanges::markChanged();
}

void StageItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    bool cloned = false;
    for (int row : selected) {
        auto found = model_->stageDesigns.constFind(nameAt(row));
        if (found == model_->stageDesigns.constEnd()) continue;
        voduzavavedur::StageDesign copy = found.value();
        const QString name = cloneName(QString::fromStdString(copy.name));
        copy.name = name.toStdString();
        // Clones go to the end of the table, so the selected row numbers still to come stay valid.
        appendRecordRow(copy);
        model_->stageDesigns.insert(name, copy);
        cloned = true;
    }
    if (cloned) DatasetChanges::markChanged();
}

void StageItem::importStageDesigns() {
    bool added = false;
    importFromDataset(view_, model_->useFieldUnits, [this, &added](voduzavavedur::ModelData& read) {
        for (auto i = read.stageDesigns.cbegin(); i != read.stageDesigns.cend(); ++i) {
            QCoreApplication::processEvents();
            voduzavavedur::StageDesign copy = i.value();
            QString name = i.key();
            if (model_->stageDesigns.contains(name)) {
                name = cloneName(name);
                // The new name goes into the record as well as the key, because the row shows the
                // record's name and later edits look it up as the key.
                copy.name = name.toStdString();
            }
            model_->stageDesigns.insert(name, copy);
            appendRecordRow(copy);
            added = true;
        }
    });
    // A dataset without stage designs adds none.
    if (added) DatasetChanges::markChanged();
}
