#pragma once
// The modal dialog "Batch Simulation" that edits one batch step: how it runs (tab
// "Simulation"), what is changed in the running lattice before it starts (tabs "Pre-Process (1)"
// and "Pre-Process (Import)") and what is written when it ends (tab "Post-process").  The caller
// hands in a working copy of the step; Save checks the fields and, when all pass, writes every
// widget into that copy and accepts.  Cancel leaves the copy as it was.
//
// Numbers are shown and stored as the dataset holds them, in the unit that the labels name,
// except the constant pressure and the pressure gradient of the pressure reset: with metric
// units they are shown in MPa and MPa/m but stored in Pa and Pa/m.

#include "modeldata/domains.h"

#include "setup/setuppageswitches.h"

#include <QDialog>

#include <memory>
#include <vector>

class QDoubleValidator;
class QWidget;

namespace Ui {
class BatchSimulationDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct BatchSimulationData;
} // namespace voduzavavedur

class BatchSimulationDlg : public QDialog {
    Q_OBJECT
public:
    // model (read only) and step are borrowed; fieldUnits selects the unit texts; page holds the
    // set-up page's switches at the moment the dialog opens.
    BatchSimulationDlg(voduzavavedur::ModelData* model, voduzavavedur::BatchSimulationData* step, bool fieldUnits,
                       SetupPageSwitches page, QWidget* parent);
    ~BatchSimulationDlg() override;

    Ui::BatchSimulationDlgClass& form() { return *ui_; }

    // A step name is refused when it could lead a result file out of the saved-files folder:
    // the reason, or empty when the name can be used.
    static QString fileNameProblem(const QString& name, const QString& what);

    // Copies the step into the widgets, and the widgets into the step.
    void loadRecord();
    void saveRecord();

    // Asks for a file to read, starting in the folder remembered under "ZvGui/path" and
    // remembering the chosen file's folder; empty when the user cancels.
    static QString browseForFile(QWidget* parent, const QString& filter);

private slots:
    void on_cancelBt_clicked();
    void on_saveBt_clicked();
    void on_resetPressureChk_toggled(bool on);
    void on_resetJointsPresureChk_toggled(bool on);
    void on_plugMostProducingClustersChk_toggled(bool on);
    void on_resolutionGroupChk_toggled(bool on);
    void on_resolutionGroupGridChk_toggled(bool on);
    void on_applyProppantConcJointsChk_toggled(bool on);
    void on_volumeFractionRb_toggled(bool on);
    void on_propConcentrationRb_toggled(bool on);
    void on_editDomainResolutionBt_clicked();
    void on_linerBoreholesChk_toggled(bool on);
    void enableLinerFields();
    void on_fluidFlagCbx_toggled(bool on);
    void on_mechFlagCbx_toggled(bool on);
    void on_thermalFlagCbx_toggled(bool on);
    void on_switchFluidTypeChk_toggled(bool on);
    void on_installLinerCementChk_toggled(bool on);
    void on_gridBrowseBt_clicked();
    void on_outputMicrocrackCbx_toggled(bool on);
    void on_outputMicrocracksUsingGridCbx_toggled(bool on);
    void on_outputMicrocracksGenerateGridCbx_toggled(bool on);
    void on_useSubGridCkb_clicked(bool on);
    void on_saveStatesCbx_toggled(bool on);
    void on_applyProppantFinestoClustersChk_toggled(bool on);
    void on_browseDepletionGeometryFileBt_clicked();
    void on_browseDepletionPorePressureFileBt_clicked();
    void on_exportFluidElemntsFileChk_toggled(bool on);
    void on_browseFluidElemFileBt_clicked();
    void on_importInitialStateChk_toggled(bool on);
    void on_browseImportInitialStateFileBt_clicked();
    void on_propConcBrowseBt_clicked();
    void on_importproppantConcentrationChk_toggled(bool on);
    void on_applyDepletionOptionsCb_currentIndexChanged(int index);
    void on_resetSimTimeChk_toggled(bool on);
    void on_maxFluidTimeStepChk_toggled(bool on);
    void on_gradientPressureChk_toggled(bool on);
    void on_simplifiedRelaxFactorChk_toggled(bool on);

private:
    std::unique_ptr<Ui::BatchSimulationDlgClass> ui_;
    voduzavavedur::ModelData* model_;            // borrowed, read only
    voduzavavedur::BatchSimulationData* step_;   // borrowed; written only by Save
    bool fieldUnits_;
    SetupPageSwitches page_;
    std::vector<voduzavavedur::ResolutionSpecification> domains_;  // edited copy of the step's list
    QDoubleValidator* maxFluidTimeStepValidator_ = nullptr;      // owned by its line edit
    QDoubleValidator* pressureDropValidator_ = nullptr;          // owned by its line edit
    bool loading_ = false;  // the grid-extent defaults are not applied while the step loads
    // The step's time as stored and the text the time field showed for it: Save keeps the
    // stored time to the full while the field shows that text (a schedule's time need not end
    // on the field's sixth digit); a time the user types is taken as the field shows it.
    double loadedTime_ = 0.0;
    QString loadedTimeText_;
};
