/*
 * Connects the buttons and double clicks of the pumping schedule window to the table item that
 * does the editing. Two ways of adding schedules are handled here instead: the import from another
 * dataset and the generation from a text table. Both write to the model's map, append the matching
 * rows and mark the dataset changed themselves.
 */
#include "editpumpingscheduledlg.h"

#include "datasetchanges.h"
#include "datasetitemimport.h"
#include "editpumpingscheduleitem.h"
#include "pumpingscheduleimportdlg.h"
#include "ui_editpumpingscheduledlg.h"

#include "modeldata/modeldata.h"

#include <QResizeEvent>

EditPumpingScheduleDlg::EditPumpingScheduleDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PumpingScheduleItemsDlgClass>()), model_(model), fieldUnits_(fieldUnits) {
    ui_->setupUi(this);
    item_ = new EditPumpingScheduleItem(model, fieldUnits, this);
    connect(ui_->pumpingScheduleTableView, &QAbstractItemView::doubleClicked, item_,
            qOverload<const QModelIndex&>(&EditPumpingScheduleItem::editRow));
    // Attaching the view comes before filling it, and the width needed for the columns is asked
    // for last.
    item_->setView(ui_->pumpingScheduleTableView);
    item_->populate();
    // Wide enough for every column; the table follows the dialog's width.
    resize(qMax(width(), item_->fullWidth() + 10), height());
}

// Deleted by hand although the dialog is its parent, so that the item goes while the form and the
// table view still exist; Qt then no longer lists it as a child.
EditPumpingScheduleDlg::~EditPumpingScheduleDlg() { delete item_; }

void EditPumpingScheduleDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The item is null until the constructor has created it and may not have a view yet, so both
    // are checked.
    if (item_ != nullptr && item_->view() != nullptr)
        item_->view()->resize(event->size().width() - 10, event->size().height());
    // The buttons stay at the right edge.
    QWidget* buttons = ui_->layoutWidget;
    // A window 600 wide with buttons 90 wide puts them at 600 - 90 - 9 = 501; the lower bound of 0
    // keeps them from sliding out at the left.
    buttons->move(qMax(0, event->size().width() - buttons->width() - 9), buttons->y());
}

void EditPumpingScheduleDlg::on_okButton_clicked() { accept(); }
void EditPumpingScheduleDlg::on_cloneBt_clicked() { item_->cloneSelectedRows(); }
void EditPumpingScheduleDlg::on_deleteBt_clicked() { item_->deleteSelectedRows(); }
void EditPumpingScheduleDlg::on_addBt_clicked() { item_->add(); }

void EditPumpingScheduleDlg::on_importBt_clicked() {
    bool added = false;
    // The callback runs before importFromDataset() returns, so capturing the local flag by
    // reference is sound. The flag stays false on a cancel or a failed read.
    importFromDataset(this, model_->useFieldUnits, [this, &added](voduzavavedur::ModelData& read) {
        copyNamedItems(
            read.pumpingSchedules, model_->pumpingSchedules,
            [](const std::string& key) { return QString::fromStdString(key); },
            [](voduzavavedur::PumpingSchedule& s, const QString& name) { s.name = name; },
            [this, &added](const voduzavavedur::PumpingSchedule& s) {
                // Receives the schedule as stored, after any renaming, so the row shows the name
                // that is its key in the map.
                item_->appendRecordRow(s);
                added = true;
            });
    });
    // The schedules taken in are part of the dataset now; a dataset without schedules adds none.
    if (added) DatasetChanges::markChanged();
}

void EditPumpingScheduleDlg::on_generateBt_clicked() {
    // A new schedule from a text table; the dialog refuses a name the model holds already.
    voduzavavedur::PumpingSchedule schedule;
    // Set before the dialog opens, which receives the schedule by pointer.
    schedule.fluidTimeStepFactor = 1.0;
    PumpingScheduleImportDlg dialog(model_, &schedule, fieldUnits_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The schedule is a local until this point, so cancelling the dialog leaves the model and the
    // table as they were.
    model_->pumpingSchedules[schedule.name.toStdString()] = schedule;
    item_->appendRecordRow(schedule);
    DatasetChanges::markChanged();
}
