#pragma once
// One pumping schedule: its name, fluid, fluid time step factor and rows, with the schedule's
// cumulative time, fluid volume and proppant volume.  The record is written only on an
// accepted OK, after the name has been checked.

#include <QDialog>

#include <memory>

namespace Ui {
class PumpingScheduleDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct PumpingSchedule;
} // namespace voduzavavedur
class PumpingScheduleItems;

class PumpingScheduleDlg : public QDialog {
    Q_OBJECT
public:
    // editMode: record is the schedule inside the model's map; otherwise a new record that the
    // caller adds to the map when the dialog is accepted.
    PumpingScheduleDlg(voduzavavedur::ModelData* model, bool editMode, voduzavavedur::PumpingSchedule* record,
                       bool fieldUnits, QWidget* parent);
    ~PumpingScheduleDlg() override;

    Ui::PumpingScheduleDlgClass& form() { return *ui_; }
    PumpingScheduleItems& rowsTable() { return *rows_; }

private slots:
    void onItemsChanged();
    void on_cancelBt_clicked();
    void on_okBt_clicked();
    void on_pumpScheduleCloneBt_clicked();
    void on_pumpScheduleDeleteBt_clicked();
    void on_pumpScheduleAddBt_clicked();

private:
    std::unique_ptr<Ui::PumpingScheduleDlgClass> ui_;
    voduzavavedur::ModelData* model_;
    bool editMode_;
    voduzavavedur::PumpingSchedule* record_;
    bool fieldUnits_;
    PumpingScheduleItems* rows_;  // owned by the dialog as its child
};
