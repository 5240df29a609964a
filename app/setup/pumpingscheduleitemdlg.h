#pragma once
// One row of a pumping schedule: pump time, rates, fluid volume, proppant concentrations,
// fluid, proppant and size.  The numbers are stored as typed; the unit flag changes captions
// only.

#include <QDialog>

#include <memory>

namespace Ui {
class PumpingScheduleItemDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct InjectionRate;
} // namespace voduzavavedur

class PumpingScheduleItemDlg : public QDialog {
    Q_OBJECT
public:
    // row is borrowed: Save writes into it and accepts; Cancel leaves it alone.
    PumpingScheduleItemDlg(voduzavavedur::ModelData* model, bool editable, voduzavavedur::InjectionRate* row,
                           bool fieldUnits, QWidget* parent);
    ~PumpingScheduleItemDlg() override;

    Ui::PumpingScheduleItemDlgClass& form() { return *ui_; }

private slots:
    void on_cancelBt_clicked();
    // A row needs a pump time, and a rate or a fluid volume; a refused row is not written.
    void on_saveBt_clicked();

private:
    std::unique_ptr<Ui::PumpingScheduleItemDlgClass> ui_;
    voduzavavedur::InjectionRate* row_;
};
