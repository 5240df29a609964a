#pragma once
// The modal wizard "Depletion Workflow Dialog": writes a ready-made chain of batch steps that
// prepares a depleted reservoir (aperture and proppant-concentration imports from fluid-element
// files, the pore pressure of a depletion grid, optional settling runs after each import and a
// clock reset) into the batch list, as one block before a chosen step.  An accepted run means
// that the steps were inserted; a refused or cancelled one leaves the batch list as it was.

#include <QDialog>

#include <memory>
#include <vector>

namespace Ui {
class batchDepletionWorkflowDlg;
}

namespace voduzavavedur {
class ModelData;
struct BatchSimulation;
struct BatchSimulationData;
} // namespace voduzavavedur

class BatchDepletionWorkflowDlg : public QDialog {
    Q_OBJECT
public:
    // model and batch are borrowed; fieldUnits selects the unit labels and whether the constant
    // pressure is entered in MPa (stored in Pa) or stored as entered.
    BatchDepletionWorkflowDlg(bool fieldUnits, const voduzavavedur::ModelData& model,
                              voduzavavedur::BatchSimulation& batch, QWidget* parent);
    ~BatchDepletionWorkflowDlg() override;

private slots:
    void on_importApertureChk_toggled(bool on);
    void on_apertureBrowseBt_clicked();
    void on_apertureElasticFlagChk_toggled(bool on);
    void on_apertureMechFlagChk_toggled(bool on);
    void on_apertureSaveStatesChk_toggled(bool on);
    void on_importPropConcActiveChk_toggled(bool on);
    void on_propConcBrowseBt_clicked();
    void on_propConcElasticFlagChk_toggled(bool on);
    void on_propConcMechFlagChk_toggled(bool on);
    void on_propConcSaveStatesChk_toggled(bool on);
    void on_importDepletionFileChk_toggled(bool on);
    void on_deplElasticFlagChk_toggled(bool on);
    void on_deplMechFlagChk_toggled(bool on);
    void on_deplSaveStatesChk_toggled(bool on);
    void on_browseDepletionGeometryFileBt_clicked();
    void on_browseDepletionPorePressureFileBt_clicked();
    void on_resetPressureChk_toggled(bool on);
    void on_resetSimTimeChk_toggled(bool on);
    void on_okButton_clicked();
    void on_cancelButton_clicked();

private:
    // Builds the checked steps in their fixed order; false (after the warning) when a checked
    // import lacks its file names, with nothing built kept.
    bool buildSteps(std::vector<voduzavavedur::BatchSimulationData>& steps);

    std::unique_ptr<Ui::batchDepletionWorkflowDlg> ui_;
    bool fieldUnits_;
    voduzavavedur::BatchSimulation& batch_;  // borrowed
};
