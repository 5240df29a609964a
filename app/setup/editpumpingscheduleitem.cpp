/*
 * Shows the pumping schedules of the model's map as table rows and runs the dialogs that add,
 * edit, delete and clone them. Column 0 links the two sides: the text that nameAt reads from a
 * row, as a std::string, is the map key, so the row, the record's name and the key must change
 * together. Methods that alter a schedule end in noteChanged, which marks the dataset and sets a
 * flag; the destructor turns that flag into one signal.
 */
#include "editpumpingscheduleitem.h"

#include "datasetchanges.h"
#include "pumpingscheduledlg.h"
#include "pumpingschedulevalues.h"

#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

EditPumpingScheduleItem::EditPumpingScheduleItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

// However many changes were made, one signal goes out, and none for an untouched table. It is
// emitted in the destructor body, while the QObject base and its connections still exist.
EditPumpingScheduleItem::~EditPumpingScheduleItem() {
    if (schedulesChanged_) emit pumpingSchedulePropertyChanged();
}

void EditPumpingScheduleItem::noteChanged() {
    schedulesChanged_ = true;
    // The schedules are part of the dataset: a change is unsaved work at once, whatever the
    // dialog does afterwards.
    DatasetChanges::markChanged();
}

void EditPumpingScheduleItem::setView(QWidget* view) {
    // GuiItem::setView takes the column count and titles from headers_, so the list has to be
    // complete before that call.
    headers_ << tr("Name") << tr("Fluid Type") << tr("Fluid Time Stp Fctr") << tr("# items");
    if (fieldUnits_)
        headers_ << tr("Time (min)") << tr("Fluid Volume (bbl)") << tr("Proppant Volume (bbl)");
    else
        headers_ << tr("Time (sec)") << tr("Fluid Volume (m3)") << tr("Proppant Volume (m3)");
    GuiItem::setView(view);
    setColumnWidths({85, 75, 90, 50, 110, 110, 110});
}

// The cells must stand in the order of headers_. The model's particle density is needed to work
// out the cumulative values.
QList<QStandardItem*> EditPumpingScheduleItem::rowCells(const voduzavavedur::PumpingSchedule& schedule) const {
    double time = 0.0;
    double fluidVolume = 0.0;
    double proppantVolume = 0.0;
    schedule.cumulativeValues(model_->proppantSettings.particleDensity, time, fluidVolume, proppantVolume);
    return {cell(schedule.name),
            cell(schedule.fluidType),
            cell(QString::number(schedule.fluidTimeStepFactor)),
            cell(QString::number(schedule.rows.size())),
            cell(QString::number(time, 'f', 5)),
            cell(QString::number(fluidVolume, 'f', 5)),
            cell(QString::number(shownProppantVolume(proppantVolume, fieldUnits_), 'f', 5))};
}

void EditPumpingScheduleItem::appendRecordRow(const voduzavavedur::PumpingSchedule& schedule) {
    tableModel()->appendRow(rowCells(schedule));
}

void EditPumpingScheduleItem::populate() {
    for (const auto& [key, schedule] : model_->pumpingSchedules) appendRecordRow(schedule);
}

void EditPumpingScheduleItem::add() {
    voduzavavedur::PumpingSchedule schedule;
    PumpingScheduleDlg dialog(model_, false, &schedule, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    appendRecordRow(schedule);
    model_->pumpingSchedules.emplace(schedule.name.toStdString(), schedule);
    noteChanged();
}

void EditPumpingScheduleItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    const QString name = nameAt(row);
    auto found = model_->pumpingSchedules.find(name.toStdString());
    if (found == model_->pumpingSchedules.end()) return;
    PumpingScheduleDlg dialog(model_, true, &found->second, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // Inserting first pushes the old row down to row + 1, which is then the one to remove.
    tableModel()->insertRow(row, rowCells(found->second));
    tableModel()->removeRow(row + 1);
    if (found->second.name != name) {
        // A map key cannot be changed in place: the record is copied out before erase invalidates
        // found, then stored under its new name.
        voduzavavedur::PumpingSchedule renamed = found->second;
        model_->pumpingSchedules.erase(found);
        model_->pumpingSchedules[renamed.name.toStdString()] = renamed;
    }
    noteChanged();
}

void EditPumpingScheduleItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // Highest row first, so that a removal never shifts a row still to come: with rows 1 and 4
    // selected, removing 1 first would turn 4 into 3.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    for (int row : selected) {
        model_->pumpingSchedules.erase(nameAt(row).toStdString());
        tableModel()->removeRow(row);
    }
    if (!selected.isEmpty()) noteChanged();
}

void EditPumpingScheduleItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    bool cloned = false;
    for (int row : selected) {
        auto found = model_->pumpingSchedules.find(nameAt(row).toStdString());
        if (found == model_->pumpingSchedules.end()) continue;
        voduzavavedur::PumpingSchedule copy = found->second;
        copy.name = cloneName(found->second.name);
        // Clones go to the end of the table, so the selected row numbers stay valid during the
        // loop.
        appendRecordRow(copy);
        model_->pumpingSchedules[copy.name.toStdString()] = copy;
        cloned = true;
    }
    if (cloned) noteChanged();
}
