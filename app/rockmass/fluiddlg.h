#pragma once
// The "Fluid Properties" dialog: one fluid of the model's fluid table, Newtonian or power law,
// with its viscosity bounds, standard deviations, inertial factor, thermal properties and
// Carter coefficients.  Numbers are shown and stored as the table holds them; the unit flag
// chooses the label texts and the lowest viscosity accepted.  OK checks every field, the flow
// parameters and the name before it writes anything into the record.

#include <QDialog>

#include <memory>

namespace Ui {
class FluidDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct FluidProperty;
} // namespace voduzavavedur

class FluidDlg : public QDialog {
    Q_OBJECT
public:
    // row: -1 for a new fluid, else the table row of the stored record being edited.  The
    // record is borrowed and written only by a successful OK.
    FluidDlg(voduzavavedur::ModelData* model, int row, voduzavavedur::FluidProperty* record, bool fieldUnits,
             QWidget* parent);
    ~FluidDlg() override;

    Ui::FluidDlgClass& form() { return *ui_; }

private slots:
    // Newtonian fluids take the inertial factor; power-law fluids their flow parameters and
    // viscosity bounds.  Disabled edits keep their texts.
    void on_newtonianCkb_clicked(bool newtonian);
    void on_cancelBt_clicked();
    void on_okBt_clicked();

private:
    std::unique_ptr<Ui::FluidDlgClass> ui_;
    voduzavavedur::ModelData* model_;        // borrowed
    int row_;
    voduzavavedur::FluidProperty* record_;   // borrowed
};
