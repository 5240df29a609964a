#pragma once
// The "Material Properties" dialog: one rock material of the model's rock table with every
// property, its two standard deviations (spatial variability and uncertainty), the anisotropy
// plane and the three permeability components.  Numbers are shown and stored as the table
// holds them; the unit flag only chooses the label texts.  OK checks every field, the name
// and the permeability directions before it writes anything into the record.

#include <QDialog>

#include <memory>

namespace Ui {
class MaterialsDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct RockProperty;
} // namespace voduzavavedur

class RockDlg : public QDialog {
    Q_OBJECT
public:
    // row: -1 for a new material, else the table row of the stored record being edited.
    // The record is borrowed and written only by a successful OK.
    RockDlg(voduzavavedur::ModelData* model, int row, voduzavavedur::RockProperty* record, bool fieldUnits,
            QWidget* parent);
    ~RockDlg() override;

    Ui::MaterialsDlgClass& form() { return *ui_; }

private slots:
    void on_okBt_clicked();
    void on_cancelBt_clicked();
    // An active anisotropy takes its permeability from K1 to K3.
    void on_anisotropyActiveChk_toggled(bool checked);

private:
    void showRecord();
    void setUnitTexts(bool fieldUnits);
    void writeRecord();

    std::unique_ptr<Ui::MaterialsDlgClass> ui_;
    voduzavavedur::ModelData* model_;       // borrowed
    int row_;
    voduzavavedur::RockProperty* record_;   // borrowed
};
