/*
 * Collects pairs of file names in a two-column table and hands them over as a set once the dialog
 * is accepted. A name reaches its edit field by typing or through a browse button; Add moves both
 * fields into a new read-only row, and Delete takes out the selected rows. The table model is the
 * working copy: the set is filled from it in the save slot, just before accept(), so after a
 * cancel the set stays empty. The slots follow Qt's on_object_signal naming, by which setupUi()
 * connects them, so renaming a slot or a widget silently cuts the connection.
 */
#include "selectcompdesignmergefilesdlg.h"

#include "studycells.h"
#include "ui_selectcompdesignmergefilesdlg.h"

#include "gravik005_64/dialogservice.h"

#include <QStandardItemModel>

#include <algorithm>
#include <functional>

namespace {

using studycells::readOnlyCell;

} // namespace

SelectCompDesignMergeFilesDlg::SelectCompDesignMergeFilesDlg(const QString& startFolder, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SelectCompDesignMergeFilesDlg>()), startFolder_(startFolder) {
    ui_->setupUi(this);
    files_ = new QStandardItemModel(0, 2, ui_->filesTableView);
    files_->setHorizontalHeaderLabels({QStringLiteral("Stage Design Files"), QStringLiteral("Sim. Sequence files")});
    ui_->filesTableView->setModel(files_);
    ui_->filesTableView->setColumnWidth(0, 300);
    ui_->filesTableView->setColumnWidth(1, 300);
}

SelectCompDesignMergeFilesDlg::~SelectCompDesignMergeFilesDlg() = default;

void SelectCompDesignMergeFilesDlg::on_saveBt_clicked() {
    if (files_->rowCount() == 0) {
        const QMessageBox::StandardButton answer =
            didodave::warning(this, QStringLiteral("There are no rows of selected files added."),
                              QStringLiteral("Hit OK to try it again or Cancel to exit dialog"),
                              QMessageBox::Ok | QMessageBox::Cancel);
        // OK in the box returns to the open dialog, so rows can still be added; Cancel closes the
        // whole dialog.
        if (answer == QMessageBox::Cancel) reject();
        return;
    }
    // The result is a set, so two rows with the same two names give one pair.
    for (int row = 0; row < files_->rowCount(); ++row)
        mergeFilePairs_.insert({files_->item(row, 0)->text(), files_->item(row, 1)->text()});
    accept();
}

void SelectCompDesignMergeFilesDlg::on_cancelBt_clicked() { reject(); }

void SelectCompDesignMergeFilesDlg::on_addBt_clicked() {
    files_->appendRow({readOnlyCell(ui_->stageDesignFileNameEdt->text()), readOnlyCell(ui_->simSequenceFileNameEdt->text())});
    ui_->stageDesignFileNameEdt->clear();
    ui_->simSequenceFileNameEdt->clear();
    ui_->stageDesignFileNameEdt->setFocus();
}

void SelectCompDesignMergeFilesDlg::on_deleteBt_clicked() {
    QList<int> rows;
    // A range counts when it spans both columns; a single selected cell does not mark its row for
    // deletion.
    if (QItemSelectionModel* selection = ui_->filesTableView->selectionModel()) {
        for (const QItemSelectionRange& range : selection->selection())
            if (range.left() == 0 && range.right() == files_->columnCount() - 1)
                for (int row = range.top(); row <= range.bottom(); ++row) rows << row;
    }
    // Rows go from the bottom up, because removing a row shifts those below it: for rows 1 and 3,
    // removing 1 first would turn 3 into 2. Sorting also puts equal numbers side by side, which
    // std::unique needs.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) files_->removeRow(row);
}

void SelectCompDesignMergeFilesDlg::on_browseStageDesignFileBt_clicked() {
    const QString file = didodave::DialogService::instance().openFileName(
        this, QStringLiteral("Open File"), startFolder_, QStringLiteral("Open Stage Design Merge File (*.xml);;All (*.*)"));
    // A cancelled browse gives an empty name and keeps what the field held.
    if (!file.isEmpty()) ui_->stageDesignFileNameEdt->setText(file);
}

void SelectCompDesignMergeFilesDlg::on_browseSimSequenceFileBt_clicked() {
    const QString file = didodave::DialogService::instance().openFileName(
        this, QStringLiteral("Open File"), startFolder_,
        QStringLiteral("Open Simulation Sequence Merge File (*.xml);;All (*.*)"));
    if (!file.isEmpty()) ui_->simSequenceFileNameEdt->setText(file);
}
