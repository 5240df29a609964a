/*
 * Hosts one StageItem table in a dialog and forwards each button to it, so that the dialog itself
 * holds no record logic. The view is bound before the rows are filled in, and the width is taken
 * last because it depends on the finished columns.
 */
#include "editresourcestagedlg.h"

#include "stageitem.h"
#include "ui_editresourcestagedlg.h"

#include <QResizeEvent>

EditResourceStageDlg::EditResourceStageDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::EditResourceStageDlgClass>()) {
    ui_->setupUi(this);
    item_ = new StageItem(model, fieldUnits, this);
    connect(ui_->stagesTableView, &QAbstractItemView::doubleClicked, item_,
            qOverload<const QModelIndex&>(&StageItem::editRow));
    item_->setView(ui_->stagesTableView);
    item_->populate();
    // Wide enough for every column; the table follows the dialog's size.
    resize(qMax(width(), item_->fullWidth() + 30), height());
}

// The item is deleted while ui_ and its table still exist. As a QObject it also leaves its
// parent's child list, so it is not deleted a second time.
EditResourceStageDlg::~EditResourceStageDlg() { delete item_; }

void EditResourceStageDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const QSize size = event->size();
    // The group holding the table follows too, so that the table is never clipped by it.
    ui_->stagesGb->resize(size.width() - 20, size.height() - 50);
    // The sizes build on each other: a dialog of 600 x 400 gives a group of 580 x 350 and a table
    // of 560 x 320.
    ui_->stagesTableView->resize(ui_->stagesGb->width() - 20, ui_->stagesGb->height() - 30);
    ui_->bottonsGb->move(qMax(0, size.width() - ui_->bottonsGb->width() - 9), size.height() - 43);
}

void EditResourceStageDlg::on_okButton_clicked() { accept(); }
void EditResourceStageDlg::on_stagesCloneBt_clicked() { item_->cloneSelectedRows(); }
void EditResourceStageDlg::on_stagesDeleteBt_clicked() { item_->deleteSelectedRows(); }
void EditResourceStageDlg::on_stagesAddBt_clicked() { item_->add(); }
void EditResourceStageDlg::on_stagesImportBt_clicked() { item_->importStageDesigns(); }
