#pragma once
// The modal dialog "Reset Lattice": the changes applied to the running lattice between two
// simulation phases (core removal, liners, displacement and counter resets, fluid time-step and
// simplified-logic settings, adaptive resolution, a fluid switch, pressure and proppant resets)
// and, on its second tab, the imports done while the lattice is reset (depletion pore pressures,
// an initial model state, apertures or proppant concentrations from a fluid-element file).
// It fills one ResetLattice record and changes nothing else; the caller reads resetOptions
// after an accepted run.

#include "studies/resetlattice.h"

#include <QDialog>

#include <memory>

class QDoubleValidator;

namespace Ui {
class ResetLatticeClass;
}

namespace voduzavavedur {
class ModelData;
}

class ResetLatticeDlg : public QDialog {
    Q_OBJECT
public:
    // model is borrowed.  The boxes start from the model's values; oilField selects the labels
    // and whether the two pressures are shown in MPa (stored in Pa) or stored as shown.
    ResetLatticeDlg(voduzavavedur::ModelData* model, bool oilField, bool storeForcesAllowed, QWidget* parent);
    ~ResetLatticeDlg() override;

    voduzavavedur::ResetLattice resetOptions;

private slots:
    // In the order the dialog's meta-object declares them.
    void on_CancelButton_clicked();
    void on_OKButton_clicked();
    void on_resetPressureChk_toggled(bool on);
    void on_resetJointsPresureChk_toggled(bool on);
    void on_resetLatticeGridEdgeChk_toggled(bool on);
    void on_plugMostProducingClustersChk_toggled(bool on);
    void on_applyProppantFinestoClustersChk_toggled(bool on);
    void on_resolutionGroupApplyChk_toggled(bool on);
    void on_resolutionGroupGridChk_toggled(bool on);
    void on_applyProppantConcJointsChk_toggled(bool on);
    void on_volumeFractionRb_toggled(bool on);
    void on_propConcentrationRb_toggled(bool on);
    // The resolution editor on a copy of the record's domains, which replaces them when saved.
    void on_editDomainResolutionBt_clicked();
    void on_linerBoreholesChk_toggled(bool on);
    void on_switchFluidTypeChk_toggled(bool on);
    void on_installLinerCementChk_toggled(bool on);
    void on_resetConductivityCurvesBox_toggled(bool on);
    void on_browseDepletionGeometryFileBt_clicked();
    void on_browseDepletionPorePressureFileBt_clicked();
    void on_applyDepletionOptionsCb_currentIndexChanged(int index);
    void on_resetTimeChk_toggled(bool on);
    void on_importInitialStateChk_toggled(bool on);
    void on_browseImportInitialStateFileBt_clicked();
    void on_propConcBrowseBt_clicked();
    void on_importproppantConcentrationChk_toggled(bool on);
    void on_maxFluidTimeStepChk_toggled(bool on);
    void on_gradientPressureChk_toggled(bool on);
    void on_importApertureTypeRb_toggled(bool on);
    void on_userDefCrackCounterChk_toggled(bool on);
    void on_overrideCreationTimeChk_toggled(bool on);

private:
    // Runs the value checks of OK in order; false (after the warning) at the first that fails.
    bool checkValues();
    void applyLinerRule();

    std::unique_ptr<Ui::ResetLatticeClass> ui_;
    voduzavavedur::ModelData* model_;  // borrowed
    bool oilField_;
    QDoubleValidator* calibVelValidator_;
    QDoubleValidator* maxFluidTimeStepValidator_;
    QDoubleValidator* pressureDropValidator_;
};
