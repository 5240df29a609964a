#pragma once
// The pumping schedules of the model in one table: add, edit (double click), delete, clone,
// a new schedule from a text table and the import of schedules from another dataset.  Every
// change goes straight into the model description and marks the dataset changed; "Close" only
// closes.

#include <QDialog>

#include <memory>

namespace Ui {
class PumpingScheduleItemsDlgClass;
}
namespace voduzavavedur {
class ModelData;
}
class EditPumpingScheduleItem;

class EditPumpingScheduleDlg : public QDialog {
    Q_OBJECT
public:
    EditPumpingScheduleDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent);
    ~EditPumpingScheduleDlg() override;

    Ui::PumpingScheduleItemsDlgClass& form() { return *ui_; }
    EditPumpingScheduleItem& table() { return *item_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_okButton_clicked();
    void on_cloneBt_clicked();
    void on_deleteBt_clicked();
    void on_addBt_clicked();
    void on_importBt_clicked();
    void on_generateBt_clicked();

private:
    std::unique_ptr<Ui::PumpingScheduleItemsDlgClass> ui_;
    voduzavavedur::ModelData* model_;
    EditPumpingScheduleItem* item_ = nullptr;  // owned
    bool fieldUnits_;
};
