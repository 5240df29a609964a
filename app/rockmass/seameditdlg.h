#pragma once
// The "Seam Properties" dialog: one seam of the model with its reference point and
// orientation, its type and geometry, its own in-situ stresses, its rock material, its spring
// model with the flat-joint values, its initial pore pressure and its Carter leak-off switch.
// A seam read from a DXF file keeps its surface: only its material, stresses, spring model,
// pore pressure and leak-off can be changed.  Values are shown and stored as the model holds
// them.  Save builds a fresh seam from the widgets, checks it, and only then writes it into
// the model; while a model runs Save is disabled.

#include <QDialog>

#include <memory>

namespace Ui {
class seamEditDlgClass;
}
namespace voduzavavedur {
class ModelData;
class Seam;
} // namespace voduzavavedur

class SeamEditDlg : public QDialog {
    Q_OBJECT
public:
    // index: -1 for a new seam, else the position of the seam in the model's seam list.
    SeamEditDlg(bool editable, voduzavavedur::ModelData* model, int index, bool fieldUnits, QWidget* parent);
    ~SeamEditDlg() override;

    Ui::seamEditDlgClass& form() { return *ui_; }

    // The seam the widgets describe, built on the defaults of a new seam.
    void readSeam(voduzavavedur::Seam& seam) const;

private slots:
    void on_seamClosedVolumeRbt_toggled(bool checked);
    void on_seamInfinitePlaneRbt_toggled(bool checked);
    void on_shapeCb_currentIndexChanged(int index);
    void on_seamCancelBt_clicked();
    void on_seamSaveBt_clicked();
    void on_pressureActiveChk_toggled(bool checked);
    void on_gradientPressureChk_toggled(bool checked);
    void on_leakoffActiveChk_toggled(bool checked);

private:
    void loadSeam(const voduzavavedur::Seam& seam);
    // Enables the widgets that the seam type uses and refills the material list.
    void seamTypeChanged(int type);
    void rectangleSetUp(bool plane);
    void cylinderSetUp();
    void triangleSetUp();
    void setTrianglePointsEnabled(bool enabled);
    void fillMaterials();
    void springModelChanged(const QString& name);
    // Shows the Carter coefficients of the rock of that name; another name changes nothing.
    void materialChanged(const QString& name);
    void setUnitTexts(bool fieldUnits);
    // Whether the set-up page offers its sub-lattice switch and it is checked.
    static bool subLatticeChecked();

    std::unique_ptr<Ui::seamEditDlgClass> ui_;
    voduzavavedur::ModelData* model_;  // borrowed
    int index_;
    int savedMaterialIndex_ = 0;       // the material chosen before the list was replaced
};
