#pragma once
// The model set-up page: the scalar values of the program's one model description shown in
// the fields of a form of tabs.  resetGui fills the fields from the model; updateModelData
// writes them back, and the model manager calls it before every save, check and run.  The
// unit switch converts the model's tables at once and relabels the fields; the numbers in the
// fields are kept as typed, in the unit system the switch selects.
//
// This page holds the main rock (geometry, stresses and calibration), the fluid settings with
// the initial and boundary pressures, the proppant settings with their two look-up tables,
// the run options of the Solution tab (lattice generation, loose nodes, grid, sub-stepping,
// microseismicity, flat joints, spring failure latency, gravity and seed; the fluid solution
// with its time step, the simplified regime and the aperture cap; the sub-lattice; the
// determinism of the accumulations; the thermal analysis), the notes, and the tables of
// well trajectories, boreholes, simulation sequences and histories.  The fluid
// pressures are held in Pa with metric units and shown in MPa.  A name that its list does
// not offer is kept in the model as it is.

#include "setuppageswitches.h"

#include <QStringList>
#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class ZvGuiClass;
}
namespace voduzavavedur {
class ModelData;
class ResetLattice;
} // namespace voduzavavedur
class EditWellGeometryItem;
class HistoryGuiItem;
class SimSequenceItem;
class ZvBoreholeGuiItem;
class GuiItem;
class QComboBox;
class QDoubleValidator;
class QIcon;
class QTabWidget;
class QDoubleSpinBox;
class QLineEdit;

class ZvGui : public QWidget {
    Q_OBJECT
public:
    // springModels: the spring-model names the kernel offers, in its order.
    ZvGui(voduzavavedur::ModelData* model, const QStringList& springModels, QWidget* parent);
    ~ZvGui() override;

    // The one page, while it exists.
    static ZvGui* global_;
    // The check boxes of the one page as they stand; all off, present false, without a page.
    static SetupPageSwitches switches();
    // The picture at path as the icon of a tab of tabs, turned to stand upright on a tab bar
    // at the side.
    static QIcon tabIcon(const QTabWidget& tabs, const char* path);

    Ui::ZvGuiClass& form() { return *ui_; }
    EditWellGeometryItem& wellGeometryTable() { return *wellGeometries_; }
    SimSequenceItem& simSequenceTable() { return *simSequences_; }
    HistoryGuiItem& historyTable() { return *histories_; }
    ZvBoreholeGuiItem& boreholeTable() { return *boreholes_; }

    // Fills every field from the model.
    void resetGui();
    // Writes every field into the model; nothing while resetGui runs.
    void updateModelData();
    // How the page learns whether the solver holds a model built from the description; the
    // main rock stays locked while one exists.  Without it no model is taken to exist.
    // The borehole table asks the same question when it opens a borehole.
    void setModelExists(std::function<bool()> modelExists);

signals:
    // The dataset was modified.
    void setChanged();
    // The Resolution tab's "Perf. Tunnels": resolution domains around every perforation tunnel.
    void createPerfTunnelResolution();
    // The Sim.Sequence tab's "Build": batch steps and injection rates from the sequences.
    void buildSimulationSequence();
    // The unit switch moved the model to the other unit system; what belongs to the dataset
    // outside the model (its batch steps) follows.
    void unitSystemSwitched(bool fieldUnits);
    // The aperture and permeability switches, which plot items follow.
    void allowApertureChangeCbxToggled(bool on);
    void permFunctionStressChkToggled(bool on);
    // A trajectory build added or removed joint sets and resolution domains: the rock-mass
    // tables (joint sets, resolution and depletion domains, seams), which the main window
    // puts on the page, are to be filled again.
    void rockMassTablesChanged();

public slots:
    void guiChanged() { emit setChanged(); }
    // Asks for the perforation-tunnel resolution domains when the page has a model.
    void onAddPerfTunnelResolution() {
        if (model_ != nullptr) emit createPerfTunnelResolution();
    }
    // Relabels the unit-bearing texts.
    void loadLabels(bool fieldUnits);
    // Switches the calibration fields against the stress fields.
    void onCalibrationModeChanged(bool on);
    // The calibration and unit switches follow enable; the main rock pages are enabled only
    // when enable holds and no model exists in the solver.
    void onEnableSimulationVariables(bool enable);
    // After a trajectory build: the tables that the build adds to follow the model, and the
    // dataset is flagged modified.
    void onUpdateZvPage();
    // Refills the rock-material box from the rock table, keeping the chosen material; when it
    // is gone the first material is chosen and the user is asked to choose one.
    void onRockPropertyChanged();
    // Refills the three fluid boxes from the fluid table, keeping the chosen fluids.
    void onFluidPropertyChanged();
    // Refills the conductivity-curve box from the curve table, keeping the chosen proppant.
    void onPermFunctionConductivityCurvesChanged();
    // The ranges of the six sub-lattice extent fields from the model's stored length, width
    // and height: x from -L to 0, y from -W/2 to W/2, z from -H to 0.
    void setSubGridExtentLimits();
    // The kernel changed the history list: the history table follows it.
    void onUpdateHistoryPage();
    // Shows where histories are defined: the History tab in front, the page's dock in front of
    // the docks it shares a column with, and the tab's Add button focused.
    void showHistoryDefinitions();
    // The kernel changed one of the fluid solution's values during a run: the field shows it
    // and the model description keeps it.
    void onUpdateFluidTimeStepFactor(double value);
    void onUpdateFluidMaxTimeStep(double value);
    void onUpdateSimpPressureDropRelaxFact(double value);
    void onUpdateSimplifiedRelaxationFactor(double value);
    // A lattice reset with the changes of record has changed the running model: the
    // microseismicity and aperture-change boxes show the running model's switches, and the grid
    // edge, the relaxation factor and (for a single fluid) the fluid show what the record set,
    // so that the next write-back keeps what the reset gave the model description.
    void followLatticeReset(const voduzavavedur::ResetLattice& record, bool microseismicity, bool apertureChange);

private slots:
    void on_springModelCb_currentIndexChanged(int index);
    void on_rockMaterialCb_currentIndexChanged(int index);
    void on_useFieldUnitsChk_toggled(bool fieldUnits);
    void on_calibBendingTestChkBox_toggled(bool on);
    void on_permFunctionConductivityCurveNameCb_currentIndexChanged(int index);
    void on_baseFluidPropCb_currentIndexChanged(int index);
    void on_stressRollerFarFieldBoundCkb_toggled(bool on);
    void on_gradientPressureChk_toggled(bool on);
    void on_solutionSubstepActiveChk_toggled(bool on);
    // A fluid resolution outside 0.6 to 1.2 is reported and brought to the nearer bound.
    void on_fluidResolutionDsb_valueChanged(double value);
    void on_permFunctionStressChk_toggled(bool on);
    void on_propEffectSlurryViscActiveChk_toggled(bool on);
    void on_propImportConductivityVsStressTableBt_clicked();
    void on_propImportVelVsConcentrationTableBt_clicked();
    void on_propEraseConductivityVsStressTableBt_clicked();
    void on_propEraseVelVsConcentrationTableBt_clicked();
    void on_importWellTrajectoryBt_clicked();
    void on_addWellTrajectoryBt_clicked();
    void on_deleteWellTrajectoryBt_clicked();
    void on_cloneWellTrajectoryBt_clicked();
    void on_buildWellTrajectoryBt_clicked();
    // Enable rules of the Solution tab.
    void on_acousticEmissionActiveChk_clicked(bool on);
    void on_fjModelActiveChk_toggled(bool on);
    void on_subGridActiveChk_toggled(bool on);
    void on_solutionFluidFlowRb_toggled(bool on);
    void on_solutionCarterLeakoffRb_toggled(bool on);
    void on_allowApertureChangeCbx_toggled(bool on);
    void on_fixedApertureCapRb_toggled(bool on);
    void on_clusterAverageApertureFactorRb_toggled(bool on);
    void on_doNotApplyCapRb_toggled(bool on);
    void on_noPressureDropRb_toggled(bool on);
    void on_accumDeterministicInteger64Bt_toggled(bool on);
    void on_simpUseYoungMinValChk_toggled(bool on);
    void on_j_iModeActiveChk_clicked(bool on);
    void on_histSaUseThisApertureCapChk_toggled(bool on);
    void on_simSequenceAddBt_clicked();
    void on_simSequenceDeleteBt_clicked();
    void on_simSequenceCloneBt_clicked();
    void on_simSequenceUpBt_clicked();
    void on_simSequenceDownBt_clicked();
    void on_simSequenceBatchBt_clicked() { emit buildSimulationSequence(); }
    void on_historyAddBt_clicked();
    void on_historyDeleteBt_clicked();
    void on_historyCloneBt_clicked();
    // The borehole table's buttons act while the page shows its hydraulic-fracturing tab.
    void on_clusterAddBt_clicked();
    void on_clusterDeleteBt_clicked();
    void on_clusterCloneBt_clicked();
    // Appends the boreholes of another dataset to the model's list.
    void on_clusterImportBt_clicked();

private:
    void fillRockCombos();
    void loadMainRock();
    void loadProppant();
    void loadFluid();
    void loadSolution();
    // The Solution tab's run options beyond the lattice generation (flow options to seed).
    void loadSolutionOptions();
    void storeSolutionOptions();
    // Whether a seam of the model uses the flat joint spring model.
    bool seamUsesFlatJoints() const;
    // The flat joint model and the sub-lattice exclude each other; a dataset with both asks
    // which to keep.
    void applyFlatJointSubGridExclusion();
    // Warns when a line edit's text is outside its validator's range; true when accepted.
    bool checkEdit(QLineEdit* edit, const QString& title, const QString& what);
    // Refills one of the three fluid boxes: the base fluid box starts with "NONE", the
    // high-viscosity box leaves out the current base fluid.
    void fillFluidBox(QComboBox* box);
    // The pressure fields' values: Pa in the model and MPa on the page with metric units.
    // Both follow the unit system the fields were loaded in, which while the switch toggles
    // is still the old one.
    double pressureShown(double stored) const;
    double pressureStored(double shown) const;
    // Headers of the two proppant tables for the unit system the switch shows.
    void populateProppantProp();

    std::unique_ptr<Ui::ZvGuiClass> ui_;
    voduzavavedur::ModelData* model_;  // borrowed
    QStringList springModels_;
    bool resetting_ = false;
    // The unit system of the numbers the fields show: the model's, as last loaded.
    bool fieldsInFieldUnits_ = false;
    // What each number field showed when the page last showed the model.  A field that still
    // shows it stores nothing: the model keeps the value its text rounds, so that a save, a
    // run or a unit switch does not round the model to the digits the fields show.
    QHash<const QWidget*, QString> shownTexts_;
    void rememberShownTexts();
    bool showsOtherThanLoaded(const QWidget* field, const QString& text) const;
    void store(double& target, const QDoubleSpinBox* box) const;
    void store(double& target, const QLineEdit* edit) const;
    void storePressure(double& target, const QDoubleSpinBox* box) const;
    // Whether anything on the page changed since the fields were last loaded; until then the
    // model holds what they show, to more digits than they show it.
    bool changedSinceLoad_ = false;
    // Field ranges that depend on the unit system, set before values are loaded into them.
    void applyUnitRanges(bool fieldUnits);
    std::function<bool()> modelExists_;
    EditWellGeometryItem* wellGeometries_ = nullptr;  // child of the page
    SimSequenceItem* simSequences_ = nullptr;         // child of the page
    HistoryGuiItem* histories_ = nullptr;             // child of the page
    ZvBoreholeGuiItem* boreholes_ = nullptr;          // child of the page
    bool boreholeTabShown() const;
    // The record tables of the page, which follow the unit switch and a reset.
    std::vector<GuiItem*> tables() const;
};
