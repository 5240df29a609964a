/*
 * Shows each stage of a trajectory together with fields of its design, which is looked up by name
 * whenever a row is built. Row i belongs to well_->stages[i], and every operation changes both in
 * the same way. Adding and editing use a local stage that reaches the list only when the dialog is
 * accepted, but from then on the trajectory itself has changed. The view has to be set before
 * populate() appends the rows.
 */
#include "wellstagedesignitem.h"

#include "itemtext.h"
#include "wellstagedesigndlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {

using itemtext::fixed3;

} // namespace

// The trajectory is not owned and has to outlive this object, since every operation goes through
// the pointer.
WellStageDesignItem::WellStageDesignItem(voduzavavedur::ModelData* model, voduzavavedur::WellGeometry* well,
                                         bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits), well_(well) {}

void WellStageDesignItem::setView(QWidget* view) {
    // The ten headings match the ten widths below and the ten cells of a complete row, in the same
    // order. They are appended, so this is meant to run once per object.
    if (fieldUnits_)
        headers_ << tr("Stage Name") << tr("Stg. Design") << tr("Measuerd Depth (ft)") << tr("Cluster design")
                 << tr("# clusters") << tr("Spacing") << tr("Apply VAR") << tr("Resolution(ft)") << tr("Res. Len(ft)")
                 << tr("Res. Hgt(ft)");
    else
        headers_ << tr("Name") << tr("Stg. Design") << tr("Measuerd Depth (m)") << tr("Cluster design")
                 << tr("# clusters") << tr("Spacing") << tr("Apply VAR") << tr("Resolution(cm)") << tr("Res. Len(m)")
                 << tr("Res. Hgt(m)");
    GuiItem::setView(view);
    setColumnWidths({100, 100, 100, 80, 90, 75, 75, 75, 75, 57});
}

QList<QStandardItem*> WellStageDesignItem::rowCells(const voduzavavedur::StageMeasureDepth& stage) const {
    const auto found = model_->stageDesigns.constFind(stage.stageDesignName);
    // A stage whose design is missing still gets a row, with its name and a message in place of
    // the other fields. Leaving the row out would shift all later rows against the stage list.
    if (found == model_->stageDesigns.constEnd())
        return {cell(stage.stageName), cell(QStringLiteral("Invalid stage design name"))};
    const voduzavavedur::StageDesign& design = found.value();
    return {cell(stage.stageName),
            cell(stage.stageDesignName),
            cell(fixed3(stage.measuredDepth)),
            cell(QString::fromStdString(design.clusterDesignName)),
            cell(QString::number(design.clusterCount)),
            cell(fixed3(design.clusterSpacing)),
            cell(design.installVariableResolution ? QStringLiteral("yes") : QStringLiteral("no")),
            cell(fixed3(design.resolutionDomain.localResolution)),
            cell(fixed3(design.resolutionDomain.length)),
            cell(fixed3(design.resolutionDomain.thickness))};
}

void WellStageDesignItem::populate() {
    for (const auto& stage : well_->stages) tableModel()->appendRow(rowCells(stage));
    fitColumnsToCells();
}

void WellStageDesignItem::add() {
    // The stage dialog refuses OK without a chosen design, so with no designs defined it could not
    // be completed.
    if (model_->stageDesigns.isEmpty()) {
        didodave::warning(nullptr, QStringLiteral("Stage design"),
                          QStringLiteral("You must define 'Stage Design' records: select menu option "
                                         "'Resources/Stage Design'"));
        return;
    }
    voduzavavedur::StageMeasureDepth stage;
    WellStageDesignDlg dialog(model_, &stage, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    tableModel()->appendRow(rowCells(stage));
    // The stage goes straight into the trajectory, at the same end position as its row.
    well_->stages.append(stage);
}

void WellStageDesignItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    // Ignores an invalid index, whose row is -1, and any row beyond the stage list.
    if (row < 0 || row >= well_->stages.size()) return;
    voduzavavedur::StageMeasureDepth copy = well_->stages[row];
    WellStageDesignDlg dialog(model_, &copy, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // Inserting before removing keeps the position: for row 0 the old row moves to 1 and is
    // removed there. The row is built anew because another design changes most of its cells.
    tableModel()->insertRow(row, rowCells(copy));
    tableModel()->removeRow(row + 1);
    well_->stages[row] = copy;
}

void WellStageDesignItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // Working from the highest row down keeps the smaller numbers valid: with rows 0 and 2
    // selected, 2 goes first and 0 still means the same stage. Repeats are dropped, or a second
    // removal would hit the stage that moved up.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    for (int row : selected) {
        if (row >= well_->stages.size()) continue;
        well_->stages.removeAt(row);
        tableModel()->removeRow(row);
    }
}

void WellStageDesignItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    for (int row : selected) {
        if (row >= well_->stages.size()) continue;
        voduzavavedur::StageMeasureDepth copy = well_->stages[row];
        // Only the stage name is changed, through cloneName(); the copy keeps the depth and the
        // design of its source.
        copy.stageName = cloneName(copy.stageName);
        tableModel()->appendRow(rowCells(copy));
        // Copies are added at the end, so the row numbers still to be handled are not shifted.
        well_->stages.append(copy);
    }
}
