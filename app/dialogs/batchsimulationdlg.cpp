/*
 * Edits one batch step through a large form. The constructor fills the lists, labels and
 * validators, lets loadRecord copy the step into the widgets and then sets the enabled states,
 * which the toggle slots keep up to date while the user works. The step is written when the save
 * slot has passed its checks and calls saveRecord, so a cancel leaves it as it was. Resolution
 * domains are edited in the copy domains_ until then. Pressures are scaled on the way in and
 * scaled back on the way out, so loadRecord and saveRecord must stay exact opposites.
 */
#include "dialogs/batchsimulationdlg.h"

#include "ui_batchsimulationdlg.h"

#include "dialogs/resolutioneditordlg.h"
#include "dialogs/fluidflowlogic.h"
#include "dialogs/jointlabels.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "studies/batchsimulation.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QSettings>

namespace {

using voduzavavedur::units::kPascalsPerMegapascal;

// The validator takes its text by non-const reference and may change it, hence the copy. A
// half-typed entry such as "1e" or an empty one is merely intermediate while typing, so the line
// edit lets it stand; here it counts as not acceptable.
bool acceptable(const QDoubleValidator* validator, const QString& text) {
    QString copy = text;
    int position = 0;
    return validator->validate(copy, position) == QValidator::Acceptable;
}

// Selects the item whose text equals name exactly; without one the selection stays.
void selectExactly(QComboBox* box, const QString& name) {
    // findText gives -1 for a missing name, and passing that on would clear the box.
    const int index = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) box->setCurrentIndex(index);
}

// Rounded to six significant digits for the message: the limits 1e-08 and 1 read "1e-08 to 1", and
// 999999.999 reads "1e+06".
QString rangeText(const QDoubleValidator* v) {
    return QStringLiteral("%1 to %2").arg(v->bottom(), 0, 'g', 6).arg(v->top(), 0, 'g', 6);
}

} // namespace

QString BatchSimulationDlg::fileNameProblem(const QString& name, const QString& what) {
    // Two dots in a row are refused anywhere in the name, so "a..b" fails while "a.b" passes. An
    // empty name passes too. The answer is the message itself, and callers take an empty one as a
    // usable name.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return QStringLiteral("%1 '%2' becomes part of a file name and may not contain '/', '\\' or '..'")
            .arg(what, name);
    return {};
}

QString BatchSimulationDlg::browseForFile(QWidget* parent, const QString& filter) {
    // The folder of the last choice is kept in the settings and so outlives the dialog and the
    // program run. Callers of this method share the one entry.
    QSettings settings;
    settings.beginGroup(QStringLiteral("ZvGui"));
    const QString chosen = didodave::DialogService::instance().openFileName(
        parent, QStringLiteral("Open File"), settings.value(QStringLiteral("path")).toString(), filter);
    // A cancelled choice must not overwrite the remembered folder. Just the folder is stored, not
    // the file.
    if (!chosen.isEmpty()) settings.setValue(QStringLiteral("path"), QFileInfo(chosen).absolutePath());
    return chosen;
}

// model and step are kept as plain pointers and must outlive the dialog. The step's
// resolutionSpecifications must point to a list, because it is dereferenced here to make the
// working copy, before the body runs.
BatchSimulationDlg::BatchSimulationDlg(voduzavavedur::ModelData* model, voduzavavedur::BatchSimulationData* step,
                                       bool fieldUnits, SetupPageSwitches page, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::BatchSimulationDlgClass>()), model_(model), step_(step),
      fieldUnits_(fieldUnits), page_(page), domains_(*step->resetLattice.resolutionSpecifications) {
    // From here on the slots are bound by object name: every later change of a switch runs
    // its rule, whether the user or the loading made it.
    ui_->setupUi(this);
    const voduzavavedur::ModelData& m = *model_;

    populateJointLabelCombo(m.jointSets, ui_->resetJointsPressureLabelCb);
    // Starts without a label; loadRecord then selects the step's own label if the model has it.
    ui_->resetJointsPressureLabelCb->setCurrentIndex(-1);
    // The numbers 0, 1 and 2 stored with the items are what loadRecord, saveRecord and the save
    // checks go by. The texts may change freely, the numbers may not.
    ui_->applyDepletionOptionsCb->addItem(QStringLiteral("Do not apply depletion pore pressure"), 0);
    ui_->applyDepletionOptionsCb->addItem(QStringLiteral("Apply pore pressure using built-in definition"), 1);
    ui_->applyDepletionOptionsCb->addItem(QStringLiteral("Apply pore pressure using grid file"), 2);

    // Takes the metric text first and the oil-field text second; a swapped pair would label the
    // values with the wrong unit.
    const auto units = [fieldUnits](const char* metric, const char* field) {
        return QString::fromUtf8(fieldUnits ? field : metric);
    };
    // The labels alone follow the unit system here. The numbers are stored as entered, except for
    // the constant pressure and the gradient, which loadRecord and saveRecord scale.
    ui_->simTimeLbl->setText(units("Simulation time (sec)", "Simulation time (min)"));
    // The clock is reset in the step's time unit: minutes with oil-field units, as the reset
    // applies it and as the Reset Lattice dialog says.
    ui_->resetSimTimeChk->setText(units("Reset simulation time  (sec)", "Reset simulation time  (min)"));
    ui_->maxFluidTimeStepChk->setText(units("Set fluid maximum timestep (sec)", "Set fluid maximum timestep (min)"));
    ui_->constantPressureLbl->setText(units("Constant pressure (MPa)", "Constant pressure (psi)"));
    ui_->resetPresGradElevationLbl->setText(units("Elevation of ref. point (m)", "Elevation of ref. point (ft)"));
    ui_->gradientPressureChk->setText(units("Gradient pressure (MPa/m)", "Gradient pressure (psi/ft)"));
    ui_->propConcentrationRb->setText(units("Concentration (kg/m2)", "Concentration (lbm/ft2)"));
    ui_->applyProppantFinestoClustersChk->setText(
        units("Apply proppant fines to frac. tip (m3)", "Apply proppant fines to frac. tip (ft3)"));
    ui_->filterFluidElemTimeLbl->setText(units("Filter by crack creation simulation time: Minimum (secs)",
                                               "Filter by crack creation simulation time: Minimum (min.)"));
    ui_->filterFluidElemEndTimeLb->setText(units("Maximum (secs)", "Maximum (min)"));
    // The aperture cap follows the set-up page's own unit switch.
    if (page_.present)
        ui_->apertureCapGb->setTitle(page_.fieldUnits
                                         ? QStringLiteral("Aperture cap for conductivity computation (in)")
                                         : QStringLiteral("Aperture cap for conductivity computation (m)"));

    // Liner and cement list the rock table by name; the main rock is chosen when listed.
    for (const auto& [name, rock] : m.rockProperties) {
        ui_->linerMaterialCb->addItem(QString::fromStdString(name));
        ui_->linerCementMaterialCb->addItem(QString::fromStdString(name));
    }
    // A fallback: loadRecord selects again by the names in the step, and this choice remains when
    // the step names a rock that the table does not have.
    selectExactly(ui_->linerMaterialCb, QString::fromStdString(m.material));
    selectExactly(ui_->linerCementMaterialCb, QString::fromStdString(m.material));
    // Without a base fluid the step may switch to any fluid of the table. With one, the choice is
    // between the base fluid and the high-viscosity fluid, and the base fluid is preset.
    if (m.fluidSettings.baseFluidType == QLatin1String("NONE")) {
        for (const auto& [name, fluid] : m.fluidProperties) ui_->fluidTypeCb->addItem(QString::fromStdString(name));
        selectExactly(ui_->fluidTypeCb, m.fluidSettings.fluidType);
    } else {
        ui_->fluidTypeCb->addItem(m.fluidSettings.baseFluidType);
        ui_->fluidTypeCb->addItem(m.fluidSettings.highViscosityFluidType);
        ui_->fluidTypeCb->setCurrentIndex(0);
    }

    maxFluidTimeStepValidator_ = new QDoubleValidator(0.0, 999999.999, 12, ui_->simplifiedMaxFluidTimeStepEdt);
    maxFluidTimeStepValidator_->setNotation(QDoubleValidator::ScientificNotation);
    maxFluidTimeStepValidator_->setLocale(QLocale::c());
    ui_->simplifiedMaxFluidTimeStepEdt->setValidator(maxFluidTimeStepValidator_);

    // Must come after the combo boxes are filled, because names are looked up in them, and before
    // the enabled states are set, because those depend on the loaded checks.
    loadRecord();

    // The enabled state follows the values just loaded.
    const voduzavavedur::ResetLattice& r = step_->resetLattice;
    // setChecked emits toggled just when the value changes, so a step that agrees with the form's
    // initial state has run no slot so far. The calls from here on set the dependent fields in
    // either case.
    on_resetPressureChk_toggled(r.resetPressure);
    ui_->totalInjectedBallsSb->setEnabled(r.addClusterPluggingBalls);
    ui_->finesVolumeDsb->setEnabled(r.applyProppantFinesToClusters);
    // This slot also reads the two radio buttons, which loadRecord has set by now.
    on_applyProppantConcJointsChk_toggled(r.applyProppantConcentration);
    on_importInitialStateChk_toggled(r.importInitialState);
    on_fluidFlagCbx_toggled(step_->fluidFlag);
    on_thermalFlagCbx_toggled(step_->thermalFlag);
    ui_->elasticFlagCbx->setEnabled(step_->mechanicalFlag);
    on_resolutionGroupChk_toggled(r.resolutionGroupActive);
    // The switch is offered by what the model has, not by the step: without resolution
    // specifications in the model the box stays grey, whatever the step holds.
    ui_->resolutionGroupChk->setEnabled(!m.resolutionSpecifications.empty());
    ui_->fluidTimeStepFactorDsb->setEnabled(r.fluidTimeStepFactorActive);
    ui_->simpPressureDropRelaxFactEdt->setEnabled(r.simplifiedPressureDropRelaxFactorActive);
    enableLinerFields();
    // One call settles three levels, since this slot passes its state on to the grid slot and that
    // one to the slot for the generated grid.
    on_outputMicrocrackCbx_toggled(step_->postProcess.outputMicrocracks());
    on_exportFluidElemntsFileChk_toggled(step_->postProcess.outputFluidElements());
    on_saveStatesCbx_toggled(step_->saveState);
    ui_->fluidTypeCb->setEnabled(r.switchFluidType);

    // These two boxes have no slot of their own. They are connected after the loading, which is
    // why their fields were given their state by hand above.
    connect(ui_->fluidTimeStepFactorChk, &QCheckBox::toggled, ui_->fluidTimeStepFactorDsb, &QWidget::setEnabled);
    connect(ui_->simpPressureDropRelaxFactChk, &QCheckBox::toggled, ui_->simpPressureDropRelaxFactEdt,
            &QWidget::setEnabled);
    // The lower limit is above zero, so a factor of 0 is refused. The save slot tests the text
    // again, since a validator alone lets an unfinished number stand in the field.
    pressureDropValidator_ = new QDoubleValidator(1e-08, 1.0, 6, ui_->simpPressureDropRelaxFactEdt);
    pressureDropValidator_->setNotation(QDoubleValidator::ScientificNotation);
    pressureDropValidator_->setLocale(QLocale::c());
    ui_->simpPressureDropRelaxFactEdt->setValidator(pressureDropValidator_);

    ui_->importExtentGb->setTitle(units("Extent (m)", "Extent (ft)"));
    ui_->propConcTransGb->setText(units("Shift (m)", "Shift (ft)"));
    // The flag switches the running model's full fluid-flow logic to its other state.
    ui_->activateFluidFlowLogicChk->setText(fluidFlowLogicActive() ? QStringLiteral("Deactivate Fluid Flow Logic")
                                                                   : QStringLiteral("Activate Fluid Flow Logic"));
}

BatchSimulationDlg::~BatchSimulationDlg() = default;

// Copies the step into the widgets, and changes nothing in the step. The flag loading_ is up
// meanwhile because setChecked runs the bound slots: it tells
// on_importproppantConcentrationChk_toggled that the change comes from the record and not from the
// user, so that no values are filled in over loaded ones.
void BatchSimulationDlg::loadRecord() {
    loading_ = true;
    const voduzavavedur::BatchSimulationData& s = *step_;
    const voduzavavedur::ResetLattice& r = s.resetLattice;
    const voduzavavedur::PostProcess& p = s.postProcess;
    Ui::BatchSimulationDlgClass& f = *ui_;

    f.nameEdt->setText(s.description);
    // Set before the fluid and thermal boxes on purpose of order: checking either of those runs a
    // slot that clears this one. A record that has both elastic and fluid on is therefore shown,
    // and later saved, as not elastic.
    f.elasticFlagCbx->setChecked(s.elasticFlag);
    f.simplifiedFlagCbx->setChecked(s.simplifiedToughnessDominatedRegimeFlag);
    f.simplifiedPresGradFlagCbx->setChecked(s.simplifiedToughnessDominatedRegimeApproximatePressureGradient);
    f.simTimeDsb->setValue(s.simulationTime);
    // The spin box rounds to its own number of decimals. The exact time and the text shown for it
    // are remembered together, so that saveRecord can tell an untouched field from an edited one.
    loadedTime_ = s.simulationTime;
    loadedTimeText_ = f.simTimeDsb->text();
    f.fluidFlagCbx->setChecked(s.fluidFlag);
    f.thermalFlagCbx->setChecked(s.thermalFlag);
    f.mechFlagCbx->setChecked(s.mechanicalFlag);
    f.traceIntervalSb->setValue(s.traceInterval);

    f.switchFluidTypeChk->setChecked(r.switchFluidType);
    // When the step's fluid is not in the list, the choice made by the constructor stays.
    selectExactly(f.fluidTypeCb, r.newFluidType);
    f.removeCoreOpenholeCompletionChk->setChecked(r.removeCoreOpenHole);
    f.removeCorePerforationTunnelsChk->setChecked(r.removeCorePerforatedTunnel);
    f.removeCoreBoreholesChk->setChecked(r.removeCoreBoreholes);
    f.linerBoreholesChk->setChecked(r.installLinerOnBoreholes);
    selectExactly(f.linerMaterialCb, r.linerMaterial);
    f.installLinerCementChk->setChecked(r.installCementOnBoreholes);
    selectExactly(f.linerCementMaterialCb, r.linerCementMaterial);
    f.resolutionGroupChk->setChecked(r.resolutionGroupActive);
    f.fluidNodeSearchDsb->setValue(r.fluidNodesSearchFactor);
    f.resolutionGroupGridChk->setChecked(r.relaxationGridFactorActive);
    f.interGridFactorDsb->setValue(r.relaxationGridFactor);
    f.storeSpringForcesBox->setChecked(r.storeSpringForces);
    f.incrementCrackCounterBox->setChecked(r.incrementCrackCounter);
    f.resetDisplacementsBox->setChecked(r.resetNodeDisplacement);
    f.plugMostProducingClustersChk->setChecked(r.addClusterPluggingBalls);
    f.totalInjectedBallsSb->setValue(r.clusterPluggingBallsNumber);
    f.unplugClustersChk->setChecked(r.removeDiversionBalls);
    f.fluidTimeStepFactorChk->setChecked(r.fluidTimeStepFactorActive);
    f.fluidTimeStepFactorDsb->setValue(r.fluidTimeStepFactor);
    f.togleMicroseismicityChk->setChecked(r.toggleMicroseismicity);
    f.reinstallStrengthOnSlippingJointsChk->setChecked(r.reinstallStrengthOnSlippingJoints);
    f.allowApertureChangeCbx->setChecked(r.allowApertureChange);
    f.resetSubGridBox->setChecked(r.resetSubGrid);
    f.applyProppantFinestoClustersChk->setChecked(r.applyProppantFinesToClusters);
    f.finesVolumeDsb->setValue(r.finesVolume);
    f.simpPressureDropRelaxFactChk->setChecked(r.simplifiedPressureDropRelaxFactorActive);
    // Written with six decimals in exponent form, so 0.01 appears as "1.000000e-02" and digits
    // beyond the seventh are dropped.
    f.simpPressureDropRelaxFactEdt->setText(QString::number(r.simplifiedPressureDropRelaxFactor, 'e', 6));
    f.maxFluidTimeStepChk->setChecked(r.fluidMaxTimestepActive);
    f.simplifiedMaxFluidTimeStepEdt->setText(QString::number(r.fluidMaxTimestep, 'e', 6));
    f.resetSimTimeChk->setChecked(r.resetSimulationTimeOn);
    f.resetSimTimeDsb->setValue(r.resetSimulationTimeTo);
    f.activateFluidFlowLogicChk->setChecked(r.activateFluidFlowLogic);
    f.simplifiedRelaxFactorChk->setChecked(r.simplifiedRelaxFactorActive);
    f.simplifiedRelaxFactorDsb->setValue(r.simplifiedRelaxFactor);
    f.resetPressureChk->setChecked(r.resetPressure);
    // The type is a sum of bits: 1 for joints, 2 for microcracks, 4 for the matrix. A value of 5
    // checks joints and matrix.
    f.resetJointsPresureChk->setChecked((r.resetPressureType & 1) != 0);
    f.resetMicroCrackPreesureChk->setChecked((r.resetPressureType & 2) != 0);
    f.resetMatrixPressureChk->setChecked((r.resetPressureType & 4) != 0);
    // Here a missing label is meant to clear the box: findText gives -1 and no label is shown,
    // unlike selectExactly, which would keep the old choice.
    f.resetJointsPressureLabelCb->setCurrentIndex(
        f.resetJointsPressureLabelCb->findText(r.jointLabels, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // The step holds pascals in metric units, so 25000000 is shown as 25 MPa; oil-field values are
    // shown as stored. The gradient uses the same factor, since its length unit does not change.
    const double pressureScale = fieldUnits_ ? 1.0 : 1.0 / kPascalsPerMegapascal;
    f.resetFluidtoConstPresDsb->setValue(r.uniformPressureValue * pressureScale);
    f.gradientPressureChk->setChecked(r.applyPressureGradient);
    f.gradientPresDsb->setValue(r.gradientPressure * pressureScale);
    f.restFluidtoLevelDsp->setValue(r.pressureGradientElevation);
    f.applyProppantConcJointsChk->setChecked(r.applyProppantConcentration);
    // Any other number leaves the radio buttons as the form has them, and saving then writes 0 or
    // 1.
    if (r.volumeFactorOrPropConc == 0)
        f.volumeFractionRb->setChecked(true);
    else if (r.volumeFactorOrPropConc == 1)
        f.propConcentrationRb->setChecked(true);
    f.volumFractDsb->setValue(r.jointVolumeFraction);
    f.particleConcentrationDsb->setValue(r.jointProppantConcentration);

    // If both flags are set, the built-in definition wins, and saving clears the flag of the grid
    // file.
    const int depletion = r.depletionUseBuiltIn ? 1 : (r.depletionUseGridFile ? 2 : 0);
    // Clearing the choice first makes the next line a real change. Otherwise an index that is
    // already current would emit no signal, and the slot that opens or greys the grid-file fields
    // would not run.
    f.applyDepletionOptionsCb->setCurrentIndex(-1);
    f.applyDepletionOptionsCb->setCurrentIndex(f.applyDepletionOptionsCb->findData(depletion));
    f.depletionPorePressureFileEdt->setText(r.depletionPorePressureFile);
    f.depletionGeometryFileEdt->setText(r.depletionGridFile);
    f.depEastDsb->setValue(r.depletionTranslation.x());
    f.depNorthDsb->setValue(r.depletionTranslation.y());
    f.depUpDsb->setValue(r.depletionTranslation.z());
    f.depletionGeoFileConvertChk->setChecked(r.depletionConversion);
    f.initialPressureDsb->setValue(r.depletionInitialPressure);
    f.pressureConvFactorDsb->setValue(r.depletionPressureConversionFactor);
    f.importInitialStateChk->setChecked(r.importInitialState);
    f.importInitialStateFileEdt->setText(r.importInitialStateFileName);
    f.importproppantConcentrationChk->setChecked(r.importApertureOrProppantActive);
    f.propConcFilenameEdt->setText(r.importProppantFileName);
    if (r.importApertureOrPropConc == 0)
        f.importApertureTypeRb->setChecked(true);
    else if (r.importApertureOrPropConc == 1)
        f.importPropConcTypeRb->setChecked(true);
    f.propConcUseFieldUnitsChk->setChecked(r.importProppantConvertFactorOn);
    f.importConnectedOnlyChk->setChecked(r.importOnlyConnectedMicrocracks);
    f.propConcTransEastDsb->setValue(r.importProppantTranslation.x());
    f.propConcTransNorthDsb->setValue(r.importProppantTranslation.y());
    f.propcConcTransUpDsb->setValue(r.importProppantTranslation.z());
    f.propConcRotateDsb->setValue(r.importProppantRotation);
    // x is the length, y the width and z the height, each with 1 for the lower and 2 for the upper
    // bound; saveRecord builds the cube in the same order.
    const kavoro::DCube& extent = r.importProppantExtent;
    f.importLengthLowerDsb->setValue(extent.x1());
    f.importLengthUpperDsb->setValue(extent.x2());
    f.importWidthLowerDsb->setValue(extent.y1());
    f.importWidthUpperDsb->setValue(extent.y2());
    f.importHeightLowerDsb->setValue(extent.z1());
    f.importHeightUpperDsb->setValue(extent.z2());

    f.saveStatesCbx->setChecked(s.saveState);
    f.saveStateUsingSameNameChk->setChecked(s.saveStateUsingProjectName);
    f.saveStateResultsFileChk->setChecked(s.saveStateResultsFile);
    // From here on the values belong to the post-processing part of the step, which is read and
    // written through methods instead of plain fields.
    f.outputMicroseismicEventsCbx->setChecked(p.outputMicroseismicity());
    f.usesGlobalCoordinatesCbx->setChecked(p.useGlobalCoordinates());
    f.outputMicrocrackCbx->setChecked(p.outputMicrocracks());
    f.connectedCkb->setChecked(p.outputMcConnected());
    f.proppedCkb->setChecked(p.outputMcPropped());
    f.useThisApertureCap->setChecked(p.useThisApertureForConductivity());
    f.conductivityApertureCapDsb->setValue(p.apertureForConductivity());
    f.useSubGridCkb->setChecked(p.outputMcUseSubGrid());
    f.connectivityThresholdDsb->setValue(p.outputConnectivityThreshold());
    f.outputMicrocracksUsingGridCbx->setChecked(p.outputMcUsingGrid());
    f.gridFileNameEdt->setText(p.gridFileName());
    f.includeNaturalFracturesCbx->setChecked(p.outputMcIncludeNaturalFractures());
    f.includeOpenFracturesCbx->setChecked(p.outputMcIncludeOpenFractures());
    f.outputMicrocracksGenerateGridCbx->setChecked(p.outputMcGridGenerate());
    f.edgeDsb->setValue(p.outputMcGridEdge());
    f.divideBySeamChk->setChecked(p.outputMcGridDivideBySeam());
    const kavoro::DCube grid = p.outputMcGridExtent();
    // The length, width and height fields without a prefix belong to the output grid; the region
    // of the import has its own fields, whose names begin with import.
    f.lengthLowerDsb->setValue(grid.x1());
    f.lengthUpperDsb->setValue(grid.x2());
    f.widthLowerDsb->setValue(grid.y1());
    f.widthUpperDsb->setValue(grid.y2());
    f.heightLowerDsb->setValue(grid.z1());
    f.heightUpperDsb->setValue(grid.z2());
    f.outputHistoriesCbx->setChecked(p.outputHistories());
    f.outputClusterFractureAreaCbx->setChecked(p.outputClustFractureArea());
    f.outputHistInjectionPressureCbx->setChecked(p.outputPressure());
    f.outputHistClusterInjectionRateCbx->setChecked(p.outputInjectionRate());
    f.outputJointNormalDisplacementsCbx->setChecked(p.outputJointNormalDisplacement());
    f.outputMatrixCbx->setChecked(p.outputMatrix());
    f.exportFluidElemntsFileChk->setChecked(p.outputFluidElements());
    f.fluidElemFileNameEdt->setText(p.outputFluidElemFileName());
    f.filterFluidElemMinTimeDsb->setValue(p.outputFilterFluidElemMinCreationTime());
    f.filterFluidElemMaxTimeDsb->setValue(p.outputFilterFluidElemMaxCreationTime());
    // Must be reached on every way out: an early return above would leave the flag up, and the
    // slot that reads it would go on treating the user's clicks as loading.
    loading_ = false;
}

// The counterpart of loadRecord; a new setting needs a line in both, or saving loses it. Fields
// are written even when greyed, so a value entered under a switched-off option is still there at
// the next opening. It does no checking of its own and relies on on_saveBt_clicked having done
// that.
void BatchSimulationDlg::saveRecord() {
    voduzavavedur::BatchSimulationData& s = *step_;
    voduzavavedur::ResetLattice& r = s.resetLattice;
    voduzavavedur::PostProcess& p = s.postProcess;
    const Ui::BatchSimulationDlgClass& f = *ui_;

    s.description = f.nameEdt->text();
    s.elasticFlag = f.elasticFlagCbx->isChecked();
    s.simplifiedToughnessDominatedRegimeFlag = f.simplifiedFlagCbx->isChecked();
    s.simplifiedToughnessDominatedRegimeApproximatePressureGradient = f.simplifiedPresGradFlagCbx->isChecked();
    // While the text is the one that was loaded, the remembered exact time goes back. With two
    // decimals shown, a stored 1.23456 reads "1.23"; taking the box's value would turn it into
    // 1.23 although nobody touched it.
    s.simulationTime = f.simTimeDsb->text() == loadedTimeText_ ? loadedTime_ : f.simTimeDsb->value();
    s.fluidFlag = f.fluidFlagCbx->isChecked();
    s.thermalFlag = f.thermalFlagCbx->isChecked();
    s.mechanicalFlag = f.mechFlagCbx->isChecked();
    s.traceInterval = f.traceIntervalSb->value();

    r.switchFluidType = f.switchFluidTypeChk->isChecked();
    // Takes what the box shows, so a stored name that the list does not have is replaced by the
    // fallback choice.
    r.newFluidType = f.fluidTypeCb->currentText();
    r.removeCoreOpenHole = f.removeCoreOpenholeCompletionChk->isChecked();
    r.removeCorePerforatedTunnel = f.removeCorePerforationTunnelsChk->isChecked();
    r.removeCoreBoreholes = f.removeCoreBoreholesChk->isChecked();
    r.installLinerOnBoreholes = f.linerBoreholesChk->isChecked();
    r.linerMaterial = f.linerMaterialCb->currentText();
    r.installCementOnBoreholes = f.installLinerCementChk->isChecked();
    r.linerCementMaterial = f.linerCementMaterialCb->currentText();
    // The switch and the domain list belong together. The list is assigned into the object that
    // the step already points to; the pointer itself stays the same.
    r.resolutionGroupActive = f.resolutionGroupChk->isChecked();
    *r.resolutionSpecifications = domains_;
    r.fluidNodesSearchFactor = f.fluidNodeSearchDsb->value();
    r.relaxationGridFactorActive = f.resolutionGroupGridChk->isChecked();
    r.relaxationGridFactor = f.interGridFactorDsb->value();
    r.storeSpringForces = f.storeSpringForcesBox->isChecked();
    r.incrementCrackCounter = f.incrementCrackCounterBox->isChecked();
    r.resetNodeDisplacement = f.resetDisplacementsBox->isChecked();
    r.addClusterPluggingBalls = f.plugMostProducingClustersChk->isChecked();
    r.clusterPluggingBallsNumber = f.totalInjectedBallsSb->value();
    r.removeDiversionBalls = f.unplugClustersChk->isChecked();
    r.fluidTimeStepFactorActive = f.fluidTimeStepFactorChk->isChecked();
    r.fluidTimeStepFactor = f.fluidTimeStepFactorDsb->value();
    r.toggleMicroseismicity = f.togleMicroseismicityChk->isChecked();
    r.reinstallStrengthOnSlippingJoints = f.reinstallStrengthOnSlippingJointsChk->isChecked();
    r.allowApertureChange = f.allowApertureChangeCbx->isChecked();
    r.resetSubGrid = f.resetSubGridBox->isChecked();
    r.applyProppantFinesToClusters = f.applyProppantFinestoClustersChk->isChecked();
    r.finesVolume = f.finesVolumeDsb->value();
    r.simplifiedPressureDropRelaxFactorActive = f.simpPressureDropRelaxFactChk->isChecked();
    r.simplifiedPressureDropRelaxFactor = f.simpPressureDropRelaxFactEdt->text().toDouble();
    r.fluidMaxTimestepActive = f.maxFluidTimeStepChk->isChecked();
    r.fluidMaxTimestep = f.simplifiedMaxFluidTimeStepEdt->text().toDouble();
    r.resetSimulationTimeOn = f.resetSimTimeChk->isChecked();
    r.resetSimulationTimeTo = f.resetSimTimeDsb->value();
    r.activateFluidFlowLogic = f.activateFluidFlowLogicChk->isChecked();
    r.simplifiedRelaxFactorActive = f.simplifiedRelaxFactorChk->isChecked();
    r.simplifiedRelaxFactor = f.simplifiedRelaxFactorDsb->value();
    r.resetPressure = f.resetPressureChk->isChecked();
    // Puts the bits together again as loadRecord takes them apart: joints and matrix give 1 + 4 =
    // 5, no box gives 0.
    r.resetPressureType = (f.resetJointsPresureChk->isChecked() ? 1 : 0) +
                          (f.resetMicroCrackPreesureChk->isChecked() ? 2 : 0) +
                          (f.resetMatrixPressureChk->isChecked() ? 4 : 0);
    r.jointLabels = f.resetJointsPressureLabelCb->currentText();
    // The inverse of the factor in loadRecord: 25 MPa goes back as 25000000 Pa. Changing one
    // without the other would shift the pressure at each opening and saving.
    const double pressureScale = fieldUnits_ ? 1.0 : kPascalsPerMegapascal;
    r.uniformPressureValue = f.resetFluidtoConstPresDsb->value() * pressureScale;
    r.applyPressureGradient = f.gradientPressureChk->isChecked();
    r.gradientPressure = f.gradientPresDsb->value() * pressureScale;
    r.pressureGradientElevation = f.restFluidtoLevelDsp->value();
    r.applyProppantConcentration = f.applyProppantConcJointsChk->isChecked();
    // Whenever the volume fraction is not chosen, this stores the concentration, so the result is
    // 0 or 1 and nothing else.
    r.volumeFactorOrPropConc = f.volumeFractionRb->isChecked() ? 0 : 1;
    r.jointVolumeFraction = f.volumFractDsb->value();
    r.jointProppantConcentration = f.particleConcentrationDsb->value();

    // Reads the number stored with the item, not its position. Without a choice the data converts
    // to 0, which clears both flags; so at most one of them is set after a save.
    const int depletion = f.applyDepletionOptionsCb->currentData().toInt();
    r.depletionUseBuiltIn = depletion == 1;
    r.depletionUseGridFile = depletion == 2;
    r.depletionPorePressureFile = f.depletionPorePressureFileEdt->text();
    r.depletionGridFile = f.depletionGeometryFileEdt->text();
    r.depletionTranslation = kavoro::DVect(f.depEastDsb->value(), f.depNorthDsb->value(), f.depUpDsb->value());
    r.depletionConversion = f.depletionGeoFileConvertChk->isChecked();
    r.depletionInitialPressure = f.initialPressureDsb->value();
    r.depletionPressureConversionFactor = f.pressureConvFactorDsb->value();
    r.importInitialState = f.importInitialStateChk->isChecked();
    r.importInitialStateFileName = f.importInitialStateFileEdt->text();
    r.importApertureOrProppantActive = f.importproppantConcentrationChk->isChecked();
    r.importProppantFileName = f.propConcFilenameEdt->text();
    r.importApertureOrPropConc = f.importApertureTypeRb->isChecked() ? 0 : 1;
    r.importProppantConvertFactorOn = f.propConcUseFieldUnitsChk->isChecked();
    r.importOnlyConnectedMicrocracks = f.importConnectedOnlyChk->isChecked();
    // East, north and up map to x, y and z, as in loadRecord.
    r.importProppantTranslation = kavoro::DVect(f.propConcTransEastDsb->value(), f.propConcTransNorthDsb->value(),
                                                f.propcConcTransUpDsb->value());
    r.importProppantRotation = f.propConcRotateDsb->value();
    // DCube takes lower and upper bound axis by axis, and a swapped pair would compile just as
    // well, so the order must stay as it is.
    r.importProppantExtent = kavoro::DCube(f.importLengthLowerDsb->value(), f.importLengthUpperDsb->value(),
                                           f.importWidthLowerDsb->value(), f.importWidthUpperDsb->value(),
                                           f.importHeightLowerDsb->value(), f.importHeightUpperDsb->value());

    s.saveState = f.saveStatesCbx->isChecked();
    s.saveStateUsingProjectName = f.saveStateUsingSameNameChk->isChecked();
    s.saveStateResultsFile = f.saveStateResultsFileChk->isChecked();
    p.setOutputMicroseismicity(f.outputMicroseismicEventsCbx->isChecked());
    p.setUseGlobalCoordinates(f.usesGlobalCoordinatesCbx->isChecked());
    p.setOutputMicrocracks(f.outputMicrocrackCbx->isChecked());
    p.setOutputMcConnected(f.connectedCkb->isChecked());
    p.setOutputMcPropped(f.proppedCkb->isChecked());
    p.setUseThisApertureForConductivity(f.useThisApertureCap->isChecked());
    p.setApertureForConductivity(f.conductivityApertureCapDsb->value());
    p.setOutputMcUseSubGrid(f.useSubGridCkb->isChecked());
    p.setOutputConnectivityThreshold(f.connectivityThresholdDsb->value());
    p.setOutputMcUsingGrid(f.outputMicrocracksUsingGridCbx->isChecked());
    p.setGridFileName(f.gridFileNameEdt->text());
    p.setOutputMcIncludeNaturalFractures(f.includeNaturalFracturesCbx->isChecked());
    p.setOutputMcIncludeOpenFractures(f.includeOpenFracturesCbx->isChecked());
    p.setOutputMcGridGenerate(f.outputMicrocracksGenerateGridCbx->isChecked());
    p.setOutputMcGridEdge(f.edgeDsb->value());
    p.setOutputMcGridDivideBySeam(f.divideBySeamChk->isChecked());
    // Stored as entered even when no grid is generated; the save slot compares the bounds in that
    // one case.
    p.setOutputMcGridExtent(kavoro::DCube(f.lengthLowerDsb->value(), f.lengthUpperDsb->value(),
                                          f.widthLowerDsb->value(), f.widthUpperDsb->value(),
                                          f.heightLowerDsb->value(), f.heightUpperDsb->value()));
    p.setOutputHistories(f.outputHistoriesCbx->isChecked());
    p.setOutputClustFractureArea(f.outputClusterFractureAreaCbx->isChecked());
    p.setOutputPressure(f.outputHistInjectionPressureCbx->isChecked());
    p.setOutputInjectionRate(f.outputHistClusterInjectionRateCbx->isChecked());
    p.setOutputJointNormalDisplacement(f.outputJointNormalDisplacementsCbx->isChecked());
    p.setOutputMatrix(f.outputMatrixCbx->isChecked());
    p.setOutputFluidElements(f.exportFluidElemntsFileChk->isChecked());
    p.setOutputFluidElemFileName(f.fluidElemFileNameEdt->text());
    p.setOutputFilterFluidElemMinCreationTime(f.filterFluidElemMinTimeDsb->value());
    p.setOutputFilterFluidElemMaxCreationTime(f.filterFluidElemMaxTimeDsb->value());
}

void BatchSimulationDlg::on_cancelBt_clicked() { reject(); }

// The checks run from top to bottom and stop at the first that fails, so the user gets one message
// at a time. The record is written after the last one has passed, which means that a refused save
// has changed nothing in the step.
void BatchSimulationDlg::on_saveBt_clicked() {
    Ui::BatchSimulationDlgClass& f = *ui_;
    // A null parent stands for the dialog itself, and a null focus leaves the cursor where it is.
    // The lambda gives no value, which lets the slot write "return refuse(...)" to warn and leave
    // at once.
    const auto refuse = [this](QWidget* parent, const QString& title, const QString& text, QWidget* focus) {
        didodave::warning(parent == nullptr ? this : parent, title, text);
        if (focus != nullptr) focus->setFocus();
    };
    // The name becomes part of the step's result file names.
    const QString problem = fileNameProblem(f.nameEdt->text(), QStringLiteral("The step name"));
    if (!problem.isEmpty()) return refuse(nullptr, QStringLiteral("Error"), problem, f.nameEdt);
    const QString error = QStringLiteral("Error");
    // Needed just with the option on; a zero left in the greyed field is no error.
    if (f.plugMostProducingClustersChk->isChecked() && f.totalInjectedBallsSb->value() == 0)
        return refuse(nullptr, error,
                      QStringLiteral("Please enter a value greater than ZERO for the number of balls that will be "
                                     "injetced in the most producing clusters"),
                      f.totalInjectedBallsSb);
    // The grid is either read from a file or generated. A file name is demanded for the first
    // case, an edge length and ordered bounds for the second, and neither when the grid is not
    // used.
    if (f.outputMicrocracksUsingGridCbx->isChecked()) {
        const bool generate = f.outputMicrocracksGenerateGridCbx->isChecked();
        if (f.gridFileNameEdt->text().isEmpty() && !generate)
            return refuse(nullptr, error, QStringLiteral("Please valid path for 'Microcrack external grid file name'"),
                          f.gridFileNameEdt);
        if (generate) {
            // An edge of zero or less would give cells without size.
            if (f.edgeDsb->value() <= 0.0)
                return refuse(nullptr, error, QStringLiteral("Please valid positive value for 'Grid Edge'"), f.edgeDsb);
            if (f.lengthLowerDsb->value() > f.lengthUpperDsb->value())
                return refuse(nullptr, error, QStringLiteral("Length Upper value must be greater than Length Lower value"),
                              f.lengthUpperDsb);
            if (f.widthLowerDsb->value() > f.widthUpperDsb->value())
                return refuse(nullptr, error, QStringLiteral("Width Upper value must be greater than Width Lower value"),
                              f.widthUpperDsb);
            if (f.heightLowerDsb->value() > f.heightUpperDsb->value())
                return refuse(nullptr, error, QStringLiteral("Height Upper value must be greater than Height Lower value"),
                              f.heightUpperDsb);
        }
    }
    if (f.applyProppantFinestoClustersChk->isChecked() && f.finesVolumeDsb->value() == 0.0)
        return refuse(nullptr, error,
                      QStringLiteral("Please enter a value greater than ZERO for the volume of fines that will be "
                                     "applied the tip of the most producing clusters"),
                      f.finesVolumeDsb);
    // Tested by the item's number, 2 for the grid file. Either file may be the missing one, so no
    // field gets the focus.
    if (f.applyDepletionOptionsCb->currentData().toInt() == 2 &&
        (f.depletionGeometryFileEdt->text().isEmpty() || f.depletionPorePressureFileEdt->text().isEmpty()))
        return refuse(nullptr, error,
                      QStringLiteral("Please provide a valid path for Depletion files or unselect 'Apply pore "
                                     "pressure using grid file' option"),
                      nullptr);
    if (f.importInitialStateChk->isChecked() && f.importInitialStateFileEdt->text().isEmpty())
        return refuse(nullptr, error,
                      QStringLiteral("Please provide a valid path for Initaial State file or unselect 'Import "
                                     "Initial State' checkbox."),
                      f.importInitialStateFileEdt);
    // This text counts just while its box is checked. The message names the range of the validator
    // itself, so changing the limits in the constructor changes the text along with them.
    if (f.simpPressureDropRelaxFactChk->isChecked() &&
        !acceptable(pressureDropValidator_, f.simpPressureDropRelaxFactEdt->text()))
        return refuse(f.simpPressureDropRelaxFactEdt, QStringLiteral("Invalid Entry on Tab Pre-Process"),
                      QStringLiteral("Value for 'Simplified regime pressure drop relaxation factor' may be in wrong "
                                     "format or outside the range ") +
                          rangeText(pressureDropValidator_),
                      f.simpPressureDropRelaxFactEdt);
    // Tested with the limit off as well, because saveRecord converts this text in either case.
    if (!acceptable(maxFluidTimeStepValidator_, f.simplifiedMaxFluidTimeStepEdt->text()))
        return refuse(f.simplifiedMaxFluidTimeStepEdt, QStringLiteral("Invalid Entry"),
                      QStringLiteral("Value for 'Maximum Fluid time step' may be in wrong format or outside the "
                                     "range ") +
                          rangeText(maxFluidTimeStepValidator_),
                      f.simplifiedMaxFluidTimeStepEdt);
    // Written before accept, so that the caller finds the finished step as soon as the dialog's
    // run returns.
    saveRecord();
    accept();
}

// Two groups depend on more than this box: the joint label also needs the joints box, and the
// gradient fields also need the gradient box. Switching the reset off greys them without losing
// their checks, and switching it on again brings back the same picture.
void BatchSimulationDlg::on_resetPressureChk_toggled(bool on) {
    Ui::BatchSimulationDlgClass& f = *ui_;
    for (QWidget* w : {static_cast<QWidget*>(f.resetJointsPresureChk), static_cast<QWidget*>(f.resetMicroCrackPreesureChk),
                       static_cast<QWidget*>(f.resetMatrixPressureChk),
                       static_cast<QWidget*>(f.resetFluidtoConstPresDsb), static_cast<QWidget*>(f.constantPressureLbl),
                       static_cast<QWidget*>(f.gradientPressureChk)})
        w->setEnabled(on);
    f.resetJointsPressureLabelCb->setEnabled(on && f.resetJointsPresureChk->isChecked());
    const bool gradient = on && f.gradientPressureChk->isChecked();
    f.gradientPresDsb->setEnabled(gradient);
    f.resetPresGradElevationLbl->setEnabled(gradient);
    f.restFluidtoLevelDsp->setEnabled(gradient);
}

// Following this one box is enough for the user, who cannot reach it while the pressure reset is
// off. Loading can check it with the reset off; the constructor's later call of
// on_resetPressureChk_toggled then greys the list again.
void BatchSimulationDlg::on_resetJointsPresureChk_toggled(bool on) { ui_->resetJointsPressureLabelCb->setEnabled(on); }

// The same holds here: the box is grey while the reset is off, and the constructor's later call
// corrects what loading may have opened.
void BatchSimulationDlg::on_gradientPressureChk_toggled(bool on) {
    ui_->gradientPresDsb->setEnabled(on);
    ui_->resetPresGradElevationLbl->setEnabled(on);
    ui_->restFluidtoLevelDsp->setEnabled(on);
}

void BatchSimulationDlg::on_plugMostProducingClustersChk_toggled(bool on) { ui_->totalInjectedBallsSb->setEnabled(on); }

void BatchSimulationDlg::on_applyProppantFinestoClustersChk_toggled(bool on) { ui_->finesVolumeDsb->setEnabled(on); }

// A value field opens when the option is on and its own radio button is chosen, so no more than
// one of the two accepts input.
void BatchSimulationDlg::on_applyProppantConcJointsChk_toggled(bool on) {
    ui_->volumeFractionRb->setEnabled(on);
    ui_->propConcentrationRb->setEnabled(on);
    ui_->volumFractDsb->setEnabled(on && ui_->volumeFractionRb->isChecked());
    ui_->particleConcentrationDsb->setEnabled(on && ui_->propConcentrationRb->isChecked());
}

// Choosing the other radio button runs this slot with false and the next one with true. Both lead
// to the same state, so it does not matter which of them comes first.
void BatchSimulationDlg::on_volumeFractionRb_toggled(bool on) {
    ui_->volumFractDsb->setEnabled(on);
    ui_->particleConcentrationDsb->setEnabled(!on);
}

void BatchSimulationDlg::on_propConcentrationRb_toggled(bool on) {
    ui_->volumFractDsb->setEnabled(!on);
    ui_->particleConcentrationDsb->setEnabled(on);
}

void BatchSimulationDlg::on_resolutionGroupChk_toggled(bool on) {
    ui_->editDomainResolutionBt->setEnabled(on);
    ui_->fluidNodeSearchDsb->setEnabled(on);
    ui_->resolutionGroupGridChk->setEnabled(on);
}

void BatchSimulationDlg::on_resolutionGroupGridChk_toggled(bool on) { ui_->interGridFactorDsb->setEnabled(on); }

void BatchSimulationDlg::on_editDomainResolutionBt_clicked() {
    // The editor works on a copy; the step's own list changes only when the step is saved.
    std::vector<voduzavavedur::ResolutionSpecification> copy = domains_;
    // The editor gets the address of the copy and must not outlive this method; exec keeps it
    // inside.
    ResolutionEditorDlg editor(model_, fieldUnits_, &copy, this);
    // Accepted domains are kept in domains_ and reach the step in saveRecord, so cancelling this
    // dialog afterwards still drops them.
    if (editor.exec() == QDialog::Accepted) domains_ = copy;
}

// The argument is not needed, because enableLinerFields reads the boxes itself.
void BatchSimulationDlg::on_linerBoreholesChk_toggled(bool) { enableLinerFields(); }

// A chain of two switches: cement needs a liner, and the cement material needs both. With the
// liner off, the cement box keeps its check but goes grey, so the earlier choice returns with the
// liner.
void BatchSimulationDlg::enableLinerFields() {
    const bool liner = ui_->linerBoreholesChk->isChecked();
    const bool cement = liner && ui_->installLinerCementChk->isChecked();
    ui_->linerMaterialCb->setEnabled(liner);
    ui_->installLinerCementChk->setEnabled(liner);
    ui_->linerCementMaterialCb->setEnabled(cement);
    ui_->linerCementMaterialLb->setEnabled(cement);
}

// Looks at its own box alone, which the user can reach just with a liner chosen. A record with
// cement but no liner opens these fields during loading, and the constructor's call of
// enableLinerFields closes them again.
void BatchSimulationDlg::on_installLinerCementChk_toggled(bool on) {
    ui_->linerCementMaterialCb->setEnabled(on);
    ui_->linerCementMaterialLb->setEnabled(on);
}

// Elastic runs are mechanical only: a fluid or thermal step is never elastic, and the
// simplified regime applies to models without a base fluid.
void BatchSimulationDlg::on_fluidFlagCbx_toggled(bool on) {
    ui_->simplifiedFlagCbxGb->setEnabled(on && model_->fluidSettings.baseFluidType == QLatin1String("NONE"));
    // Unchecked before it is greyed: saveRecord also reads grey boxes, so a check left behind
    // would be stored together with the fluid flag.
    if (on) ui_->elasticFlagCbx->setChecked(false);
    ui_->elasticFlagCbx->setEnabled(!on);
}

void BatchSimulationDlg::on_thermalFlagCbx_toggled(bool on) {
    if (on) ui_->elasticFlagCbx->setChecked(false);
    ui_->elasticFlagCbx->setEnabled(!on);
}

void BatchSimulationDlg::on_mechFlagCbx_toggled(bool on) { ui_->elasticFlagCbx->setEnabled(on); }

void BatchSimulationDlg::on_switchFluidTypeChk_toggled(bool on) { ui_->fluidTypeCb->setEnabled(on); }

void BatchSimulationDlg::on_maxFluidTimeStepChk_toggled(bool on) { ui_->simplifiedMaxFluidTimeStepEdt->setEnabled(on); }

void BatchSimulationDlg::on_simplifiedRelaxFactorChk_toggled(bool on) { ui_->simplifiedRelaxFactorDsb->setEnabled(on); }

void BatchSimulationDlg::on_resetSimTimeChk_toggled(bool on) { ui_->resetSimTimeDsb->setEnabled(on); }

void BatchSimulationDlg::on_applyDepletionOptionsCb_currentIndexChanged(int index) {
    // For an index of -1 the item data is empty and converts to 0, so the grid-file fields go grey
    // when nothing is chosen, as happens for a moment during loading.
    const bool gridFile = ui_->applyDepletionOptionsCb->itemData(index).toInt() == 2;
    for (QWidget* w : {static_cast<QWidget*>(ui_->grdFileInfGB), static_cast<QWidget*>(ui_->depletionInitialPresLbl),
                       static_cast<QWidget*>(ui_->initialPressureDsb), static_cast<QWidget*>(ui_->pressureConvFactorDsb),
                       static_cast<QWidget*>(ui_->pressureConvFactorLbl)})
        w->setEnabled(gridFile);
}

void BatchSimulationDlg::on_importInitialStateChk_toggled(bool on) {
    ui_->importInitialStateFileEdt->setEnabled(on);
    ui_->browseImportInitialStateFileBt->setEnabled(on);
}

void BatchSimulationDlg::on_importproppantConcentrationChk_toggled(bool on) {
    Ui::BatchSimulationDlgClass& f = *ui_;
    for (QWidget* w :
         {static_cast<QWidget*>(f.propConcBrowseBt), static_cast<QWidget*>(f.propConcFilenameEdt),
          static_cast<QWidget*>(f.importApertureTypeRb), static_cast<QWidget*>(f.importPropConcTypeRb),
          static_cast<QWidget*>(f.propConcUseFieldUnitsChk), static_cast<QWidget*>(f.importConnectedOnlyChk),
          static_cast<QWidget*>(f.propConcTransEastDsb), static_cast<QWidget*>(f.propConcTransNorthDsb),
          static_cast<QWidget*>(f.propcConcTransUpDsb), static_cast<QWidget*>(f.propConcRotateDsb),
          static_cast<QWidget*>(f.propConcTransGb)})
        w->setEnabled(on);
    // A grid extent not yet given takes the model's block when the import is switched on.
    if (!on || loading_) return;
    QDoubleSpinBox* extent[] = {f.lengthLowerDsb, f.lengthUpperDsb, f.widthLowerDsb,
                                f.widthUpperDsb,  f.heightLowerDsb, f.heightUpperDsb};
    for (const QDoubleSpinBox* box : extent)
        if (box->value() != 0.0) return;
    f.widthLowerDsb->setValue(-model_->width / 2.0);
    f.widthUpperDsb->setValue(model_->width / 2.0);
    f.lengthLowerDsb->setValue(-model_->length);
    f.lengthUpperDsb->setValue(0.0);
    f.heightLowerDsb->setValue(-model_->height);
    f.heightUpperDsb->setValue(0.0);
}

// Just greys the two boxes; saveRecord stores their checks in either case.
void BatchSimulationDlg::on_saveStatesCbx_toggled(bool on) {
    ui_->saveStateUsingSameNameChk->setEnabled(on);
    ui_->saveStateResultsFileChk->setEnabled(on);
}

// The first of three levels: microcrack output, use of a grid, generated grid. Each level passes
// its own state and the check of the next box down, so switching the top off greys everything
// below it while the checks stay as they were.
void BatchSimulationDlg::on_outputMicrocrackCbx_toggled(bool on) {
    Ui::BatchSimulationDlgClass& f = *ui_;
    for (QWidget* w : {static_cast<QWidget*>(f.connectedCkb), static_cast<QWidget*>(f.proppedCkb),
                       static_cast<QWidget*>(f.useSubGridCkb), static_cast<QWidget*>(f.outputMicrocracksUsingGridCbx)})
        w->setEnabled(on);
    // The threshold needs both boxes, the output and the sub-grid.
    const bool subGrid = on && f.useSubGridCkb->isChecked();
    f.connectivityThresholdLbl->setEnabled(subGrid);
    f.connectivityThresholdDsb->setEnabled(subGrid);
    // Without a set-up page there is no switch to follow, and the group stays as the form has it.
    if (page_.present) f.apertureCapGb->setEnabled(on && page_.allowApertureChange);
    // Called directly because the check of the grid box has not changed, so Qt sends no signal for
    // it.
    on_outputMicrocracksUsingGridCbx_toggled(on && f.outputMicrocracksUsingGridCbx->isChecked());
}

// Bound to clicked, which Qt emits for the user's action and not for setChecked. Loading therefore
// does not run this slot; the constructor reaches the same two fields through
// on_outputMicrocrackCbx_toggled.
void BatchSimulationDlg::on_useSubGridCkb_clicked(bool on) {
    ui_->connectivityThresholdLbl->setEnabled(on);
    ui_->connectivityThresholdDsb->setEnabled(on);
}

// The middle level; it hands its state on in the same way, so the fields of the generated grid
// need this box and their own.
void BatchSimulationDlg::on_outputMicrocracksUsingGridCbx_toggled(bool on) {
    Ui::BatchSimulationDlgClass& f = *ui_;
    for (QWidget* w : {static_cast<QWidget*>(f.includeNaturalFracturesCbx),
                       static_cast<QWidget*>(f.includeOpenFracturesCbx), static_cast<QWidget*>(f.gridFileNameEdt),
                       static_cast<QWidget*>(f.gridBrowseBt), static_cast<QWidget*>(f.outputMicrocracksGenerateGridCbx)})
        w->setEnabled(on);
    on_outputMicrocracksGenerateGridCbx_toggled(on && f.outputMicrocracksGenerateGridCbx->isChecked());
}

void BatchSimulationDlg::on_outputMicrocracksGenerateGridCbx_toggled(bool on) {
    Ui::BatchSimulationDlgClass& f = *ui_;
    for (QWidget* w : {static_cast<QWidget*>(f.gridFileNameLbl), static_cast<QWidget*>(f.edgeLbl),
                       static_cast<QWidget*>(f.edgeDsb), static_cast<QWidget*>(f.divideBySeamChk),
                       static_cast<QWidget*>(f.extentGb)})
        w->setEnabled(on);
}

void BatchSimulationDlg::on_exportFluidElemntsFileChk_toggled(bool on) {
    Ui::BatchSimulationDlgClass& f = *ui_;
    for (QWidget* w : {static_cast<QWidget*>(f.fluidElemFileNameEdt), static_cast<QWidget*>(f.browseFluidElemFileBt),
                       static_cast<QWidget*>(f.filterFluidElemTimeLbl), static_cast<QWidget*>(f.filterFluidElemEndTimeLb),
                       static_cast<QWidget*>(f.filterFluidElemMinTimeDsb),
                       static_cast<QWidget*>(f.filterFluidElemMaxTimeDsb)})
        w->setEnabled(on);
}

// The grid and fluid-element files start in the folder of their current text.
void BatchSimulationDlg::on_gridBrowseBt_clicked() {
    // Unlike browseForFile, this dialog and the next neither read nor change the folder kept in
    // the settings.
    const QString chosen = didodave::DialogService::instance().openFileName(
        this, QStringLiteral("Open file"), ui_->gridFileNameEdt->text(), QStringLiteral("Export grid (*.*)"));
    if (!chosen.isEmpty()) ui_->gridFileNameEdt->setText(chosen);
}

void BatchSimulationDlg::on_propConcBrowseBt_clicked() {
    const QString chosen = didodave::DialogService::instance().openFileName(
        this, QStringLiteral("Open File"), ui_->propConcFilenameEdt->text(),
        QStringLiteral("Fluid ElementFile  (*.csv *.dat *.txt);;All (*.*)"));
    if (!chosen.isEmpty()) ui_->propConcFilenameEdt->setText(chosen);
}

void BatchSimulationDlg::on_browseDepletionGeometryFileBt_clicked() {
    // Starts in the remembered folder and updates it, so after a geometry file has been picked,
    // the dialogs for the pore pressure, the fluid elements and the initial state open in the same
    // place.
    const QString chosen =
        browseForFile(this, QStringLiteral("Depletion Geometry (*.cor *.csv *.dat *.txt);;All (*.*)"));
    if (!chosen.isEmpty()) ui_->depletionGeometryFileEdt->setText(chosen);
}

void BatchSimulationDlg::on_browseDepletionPorePressureFileBt_clicked() {
    const QString chosen =
        browseForFile(this, QStringLiteral("Depletion Pore Pressure (*.cor *.csv *.dat *.txt);;All (*.*)"));
    if (!chosen.isEmpty()) ui_->depletionPorePressureFileEdt->setText(chosen);
}

void BatchSimulationDlg::on_browseFluidElemFileBt_clicked() {
    const QString chosen = browseForFile(this, QStringLiteral("Fluid Elememts (*.csv *.dat *.txt);;All (*.*)"));
    if (!chosen.isEmpty()) ui_->fluidElemFileNameEdt->setText(chosen);
}

void BatchSimulationDlg::on_browseImportInitialStateFileBt_clicked() {
    // The path can be typed as well as picked; the save slot asks for a text that is not empty
    // while the import is on.
    const QString chosen = browseForFile(this, QStringLiteral("Initial State File (*.xml);;All (*.*)"));
    if (!chosen.isEmpty()) ui_->importInitialStateFileEdt->setText(chosen);
}
