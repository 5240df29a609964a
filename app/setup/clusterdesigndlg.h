#pragma once
// One cluster design: its name, the cluster template (shape, size, perforations and pressure
// loss), the histories to install for each cluster built from it and the joint installed at
// each cluster with its material.  The design is written only when OK passes every check.

#include <QDialog>

#include <memory>

class QDoubleValidator;

namespace Ui {
class ClusterDesignDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct ClusterDesign;
} // namespace voduzavavedur

class ClusterDesignDlg : public QDialog {
    Q_OBJECT
public:
    // editMode: design is the stored design; otherwise a new one that the caller stores when
    // the dialog is accepted.
    ClusterDesignDlg(voduzavavedur::ModelData* model, bool editMode, voduzavavedur::ClusterDesign* design,
                     bool fieldUnits, QWidget* parent);
    ~ClusterDesignDlg() override;

    Ui::ClusterDesignDlgClass& form() { return *ui_; }

private slots:
    void on_cancelBt_clicked();
    void on_okBt_clicked();
    void on_cylindricalRb_toggled(bool checked);
    void on_pressureLossCalculationChk_toggled(bool checked);
    void on_descriptionCb_currentIndexChanged(int index);
    void on_installJointChk_toggled(bool checked);

private:
    void loadRecord();
    void storeRecord();
    void enableStrength();

    std::unique_ptr<Ui::ClusterDesignDlgClass> ui_;
    voduzavavedur::ModelData* model_;
    bool editMode_;
    voduzavavedur::ClusterDesign* design_;
    QDoubleValidator* perforationFactorValidator_;
};
