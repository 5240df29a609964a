/*
 * Lets the user choose which parts of a lattice run to reset or change, and gathers the choices in
 * the resetOptions record. The constructor seeds the inputs from the model, the toggle slots keep
 * dependent inputs enabled only where they apply, and OK runs checkValues before copying the
 * inputs into the record. The resolution specifications take another path: the constructor and the
 * resolution editor put them into the record directly, ahead of OK. Pressures are scaled on the
 * way in and scaled back on the way out; the other numbers keep the units the user sees.
 */
#include "dialogs/resetlatticedlg.h"

#include "ui_resetlatticedlg.h"

#include "dialogs/dialogfiles.h"
#include "dialogs/resolutioneditordlg.h"

#include "dialogs/fluidflowlogic.h"
#include "dialogs/jointlabels.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"

#include <QDoubleValidator>

#include <algorithm>

namespace {

using voduzavavedur::units::kPascalsPerMegapascal;

// validate() takes both arguments by non-const reference and may alter them, hence the local copy
// and the dummy cursor position. Only a complete entry passes: an unfinished one such as "1e",
// which the line edit lets the user leave in place while typing, is refused.
bool acceptable(const QDoubleValidator* validator, const QString& text) {
    QString copy = text;
    int position = 0;
    return validator->validate(copy, position) == QValidator::Acceptable;
}

} // namespace

// setupUi comes first because everything after it needs the widgets, and it also connects the
// on_..._... slots by name. Slots can therefore run while the rest of this constructor is still
// filling inputs, so several enabled states are set again after the value that may have triggered
// a slot.
ResetLatticeDlg::ResetLatticeDlg(voduzavavedur::ModelData* model, bool oilField, bool storeForcesAllowed,
                                 QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ResetLatticeClass>()), model_(model), oilField_(oilField) {
    ui_->setupUi(this);
    const voduzavavedur::ModelData& m = *model;

    ui_->calibVelChk->setEnabled(m.calibrationMode);
    ui_->calibVelEdt->setEnabled(m.calibrationMode);
    ui_->storeSpringForcesBox->setEnabled(storeForcesAllowed);
    ui_->latticeGridEdgeDsb->setValue(m.gridEdge);
    ui_->interGridFactorDsb->setValue(m.interpolationGridFactor);
    ui_->allowApertureChangeCbx->setChecked(m.allowApertureChange);

    // Each validator is a child of its line edit, which deletes it, so the member pointers are
    // valid as long as the widgets are. checkValues uses two of them again, for their verdict and
    // for the bounds quoted in its messages.
    calibVelValidator_ = new QDoubleValidator(-1e16, 1e16, 14, ui_->calibVelEdt);
    maxFluidTimeStepValidator_ = new QDoubleValidator(0.0, 999999.999, 12, ui_->simplifiedMaxFluidTimeStepEdt);
    pressureDropValidator_ = new QDoubleValidator(1e-08, 1.0, 6, ui_->simpPressureDropRelaxFactEdt);
    for (QDoubleValidator* v : {calibVelValidator_, maxFluidTimeStepValidator_, pressureDropValidator_}) {
        v->setNotation(QDoubleValidator::ScientificNotation);
        v->setLocale(QLocale::c());
    }
    ui_->calibVelEdt->setValidator(calibVelValidator_);
    ui_->simplifiedMaxFluidTimeStepEdt->setValidator(maxFluidTimeStepValidator_);
    ui_->simpPressureDropRelaxFactEdt->setValidator(pressureDropValidator_);
    ui_->simplifiedMaxFluidTimeStepEdt->setText(QString::number(m.simplifiedMaximumTimeStep, 'e', 6));
    // Six decimals in the mantissa are as many as pressureDropValidator_ admits, so the seeded
    // text does not fail on its own format: 0.25 is shown as 2.500000e-01.
    ui_->simpPressureDropRelaxFactEdt->setText(QString::number(m.simplifiedPressureDropRelaxationFactor, 'e', 6));
    ui_->simplifiedRelaxFactorDsb->setValue(m.simplifiedRelaxationFactor);

    // The depletion options carry their kind as item data; adding the first runs its slot.
    ui_->applyDepletionOptionsCb->addItem(QStringLiteral("Do not apply depletion pore pressure"), 0);
    // checkValues, OK and the slot ask for the item data 0, 1 or 2 rather than the position in the
    // combo, so entries can be reordered or reworded as long as each keeps its number.
    ui_->applyDepletionOptionsCb->addItem(QStringLiteral("Apply pore pressure using built-in definition"), 1);
    ui_->applyDepletionOptionsCb->addItem(QStringLiteral("Apply pore pressure using grid file"), 2);
    ui_->applyDepletionOptionsCb->setCurrentIndex(0);

    *resetOptions.resolutionSpecifications = m.resolutionSpecifications;

    // on_OKButton_clicked multiplies by the same constant, so both places must change together.
    // With a million pascals to the megapascal, a model pressure of 20000000 is shown as 20 and
    // returns as 20000000; in field units the numbers pass unscaled.
    const double pressureScale = oilField ? 1.0 : 1.0 / kPascalsPerMegapascal;
    ui_->resetFluidtoConstPresDsb->setValue(m.fluidSettings.uniformPressure * pressureScale);
    ui_->gradientPresDsb->setValue(m.fluidSettings.gradientPressure * pressureScale);
    ui_->restFluidtoLevelDsp->setValue(m.fluidSettings.pressureGradientElevation);
    ui_->resetJointsPresureChk->setChecked(true);
    ui_->resetMicroCrackPreesureChk->setChecked(true);

    // From here on oilField alters captions only. Times, lengths and volumes are neither converted
    // here nor on OK, so they reach the record in the unit named by the caption.
    ui_->resetTimeChk->setText(oilField ? QStringLiteral("Reset time (min)") : QStringLiteral("Reset time (sec)"));
    ui_->resetLatticeGridEdgeChk->setText(oilField ? QStringLiteral("Reset lattice grid edge (ft)")
                                                   : QStringLiteral("Reset lattice grid edge (m)"));
    ui_->applyProppantFinestoClustersChk->setText(oilField ? QStringLiteral("Apply proppant fines to frac. tip (ft3)")
                                                           : QStringLiteral("Apply proppant fines to frac. tip (m3)"));
    ui_->maxFluidTimeStepChk->setText(oilField ? QStringLiteral("Set fluid maximum timestep (min)")
                                               : QStringLiteral("Set fluid maximum timestep (sec)"));
    ui_->constantPressureLbl->setText(oilField ? QStringLiteral("Constant pressure (psi)")
                                               : QStringLiteral("Constant pressure (MPa)"));
    ui_->gradientPressureChk->setText(oilField ? QStringLiteral("Gradient pressure (psi/ft)")
                                               : QStringLiteral("Gradient pressure (MPa/m)"));
    ui_->resetPresGradElevationLbl->setText(oilField ? QStringLiteral("Elevation of ref. point (ft)  ")
                                                     : QStringLiteral("Elevation of ref. point (m)"));
    ui_->propConcentrationRb->setText(oilField ? QStringLiteral("Concentration (lbm/ft2)")
                                               : QStringLiteral("Concentration (kg/m2)"));
    // The caption offers the opposite of the present state, as the fluid flow logic box does
    // further down. OK stores just whether the box is checked, so the stored flag asks for a
    // switch and does not tell the resulting state.
    ui_->togleMicroseismicityChk->setText(m.acousticEmissionActive
                                              ? QStringLiteral("Deactivate microseismicity computation")
                                              : QStringLiteral("Activate microseismicity computation"));
    // A toggled slot runs only when its box changes, not for the state in which the dialog opens,
    // so the inputs that depend on a box are disabled by hand here.
    for (QWidget* w : {static_cast<QWidget*>(ui_->latticeGridEdgeDsb),
                       static_cast<QWidget*>(ui_->simplifiedMaxFluidTimeStepEdt),
                       static_cast<QWidget*>(ui_->resetTimeDsb), static_cast<QWidget*>(ui_->totalInjectedBallsSb),
                       static_cast<QWidget*>(ui_->finesVolumeDsb)})
        w->setEnabled(false);

    // Without specifications in the model the box cannot be checked, and the editor button, which
    // only this box enables, stays out of reach too.
    ui_->resolutionGroupApplyChk->setEnabled(!m.resolutionSpecifications.empty());
    ui_->editDomainResolutionBt->setEnabled(false);
    ui_->fluidNodeSearchDsb->setEnabled(false);
    ui_->resolutionGroupGridChk->setEnabled(false);
    ui_->interGridFactorDsb->setEnabled(false);

    populateJointLabelCombo(m.jointSets, ui_->resetJointsPressureLabelCb);
    // Called directly to put the whole pressure group into its unchecked state. It also disables
    // the joint label combo and the constant-pressure caption, which the next lines set anew, so
    // those lines have to stay after the call.
    on_resetPressureChk_toggled(false);
    ui_->resetJointsPressureLabelCb->setEnabled(true);
    ui_->constantPressureLbl->setEnabled(true);
    ui_->resetPresGradElevationLbl->setEnabled(false);

    // Checking this button can run its toggled slot, which enables the volume fraction field. The
    // loop that disables the group therefore has to come afterwards.
    ui_->volumeFractionRb->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(ui_->volumeFractionRb), static_cast<QWidget*>(ui_->volumFractDsb),
                       static_cast<QWidget*>(ui_->propConcentrationRb),
                       static_cast<QWidget*>(ui_->particleConcentrationDsb),
                       static_cast<QWidget*>(ui_->propConcentrationToClusterOnlyChk)})
        w->setEnabled(false);

    ui_->propConcExtentGb->setTitle(oilField ? QStringLiteral("Extent (ft)") : QStringLiteral("Extent (m)"));
    ui_->propConcTransGb->setText(oilField ? QStringLiteral("Shift (ft)") : QStringLiteral("Shift (m)"));
    // The two direct calls give the import inputs the state that belongs to unchecked boxes, since
    // no toggle has happened yet to do it.
    on_importInitialStateChk_toggled(false);
    on_importproppantConcentrationChk_toggled(false);
    ui_->label_20->setEnabled(false);
    ui_->label_21->setEnabled(false);

    // Both liner combos list the rock table by name; the main rock is current when listed.
    for (const auto& [name, rock] : m.rockProperties) {
        ui_->linerMaterialCb->addItem(QString::fromStdString(name));
        ui_->linerCementMaterialCb->addItem(QString::fromStdString(name));
    }
    // Both combos were filled in the same order, so one index serves both. findText returns -1
    // when the table has no rock of exactly this name, and the combos then stay on their first
    // entry.
    const int mainRock = ui_->linerMaterialCb->findText(QString::fromStdString(m.material), Qt::MatchExactly |
                                                                                                 Qt::MatchCaseSensitive);
    if (mainRock >= 0) {
        ui_->linerMaterialCb->setCurrentIndex(mainRock);
        ui_->linerCementMaterialCb->setCurrentIndex(mainRock);
    }

    // With a base fluid of "NONE", in any letter case, the whole fluid table is on offer and the
    // fluid in use is preselected when listed. With a real base fluid the choice narrows to that
    // fluid and the high-viscosity one, starting at the base fluid.
    if (m.fluidSettings.baseFluidType.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0) {
        for (const auto& [name, fluid] : m.fluidProperties) ui_->fluidTypeCb->addItem(QString::fromStdString(name));
        const int current = ui_->fluidTypeCb->findText(m.fluidSettings.fluidType, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (current >= 0) ui_->fluidTypeCb->setCurrentIndex(current);
    } else {
        ui_->fluidTypeCb->addItem(m.fluidSettings.baseFluidType);
        ui_->fluidTypeCb->addItem(m.fluidSettings.highViscosityFluidType);
        ui_->fluidTypeCb->setCurrentIndex(0);
    }
    ui_->fluidTypeCb->setEnabled(false);

    // The import extent starts as the model's block: behind the origin along its length,
    // centred across its width, below the origin over its height.
    ui_->propConcLengthLowerDsb->setValue(-m.length);
    ui_->propConcLengthUpperDsb->setValue(0.0);
    ui_->propConcWidthLowerDsb->setValue(-m.width / 2.0);
    ui_->propConcWidthUpperDsb->setValue(m.width / 2.0);
    ui_->propConcHeightLowerDsb->setValue(-m.height);
    ui_->propConcHeightUpperDsb->setValue(0.0);

    // Curves can be chosen only when the model uses calculation method 1 and has at least one
    // curve; otherwise the combo stays empty and its group disabled.
    if (m.proppantSettings.permeabilityCalculationMethod == 1 && !m.conductivityCurves.isEmpty()) {
        QStringList names = m.conductivityCurves.keys();
        std::sort(names.begin(), names.end());
        // addItems selects the first name, so the index is then set to the curve the model uses.
        // If that name is not among the curves, indexOf gives -1, which leaves the combo with no
        // selection and an empty current text.
        ui_->permFunctionConductivityCurveNameCb->addItems(names);
        ui_->permFunctionConductivityCurveNameCb->setCurrentIndex(
            static_cast<int>(names.indexOf(m.proppantSettings.conductivityTableName)));
    } else {
        ui_->conductivityCurvesGb->setEnabled(false);
    }
    ui_->permFunctionConductivityCurveNameCb->setEnabled(false);

    // Run once by hand, so that the liner and cement inputs match their boxes before the first
    // click.
    applyLinerRule();
    // These three boxes have no slot of their own; each drives its input directly. A connection
    // reacts only to later toggles, so the inputs are disabled separately below.
    connect(ui_->fluidTimeStepFactorChk, &QCheckBox::toggled, ui_->fluidTimeStepFactorDsb, &QWidget::setEnabled);
    connect(ui_->simpPressureDropRelaxFactChk, &QCheckBox::toggled, ui_->simpPressureDropRelaxFactEdt,
            &QWidget::setEnabled);
    connect(ui_->simplifiedRelaxFactorChk, &QCheckBox::toggled, ui_->simplifiedRelaxFactorDsb, &QWidget::setEnabled);
    ui_->fluidTimeStepFactorDsb->setEnabled(false);
    ui_->simpPressureDropRelaxFactEdt->setEnabled(false);
    ui_->simplifiedRelaxFactorDsb->setEnabled(false);
    ui_->depEastDsb->setValue(m.referencePoint.x());
    ui_->depNorthDsb->setValue(m.referencePoint.y());
    ui_->depUpDsb->setValue(m.referencePoint.z());
    ui_->activateFluidFlowLogicChk->setText(fluidFlowLogicActive() ? QStringLiteral("Deactivate Fluid Flow Logic")
                                                                   : QStringLiteral("Activate Fluid Flow Logic"));
    ui_->tabWidget->setCurrentIndex(0);
}

ResetLatticeDlg::~ResetLatticeDlg() = default;

void ResetLatticeDlg::on_CancelButton_clicked() { reject(); }

// The joint label combo and the gradient fields hang on two boxes, this one and their own. Turning
// this box on with the gradient box unchecked, for example, leaves both gradient fields disabled;
// turning it off disables them but keeps the inner checks, which take effect again when it is
// turned back on.
void ResetLatticeDlg::on_resetPressureChk_toggled(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(ui_->resetJointsPresureChk),
                       static_cast<QWidget*>(ui_->resetMicroCrackPreesureChk),
                       static_cast<QWidget*>(ui_->resetMatrixPressureChk),
                       static_cast<QWidget*>(ui_->resetFluidtoConstPresDsb),
                       static_cast<QWidget*>(ui_->constantPressureLbl), static_cast<QWidget*>(ui_->gradientPressureChk)})
        w->setEnabled(on);
    ui_->resetJointsPressureLabelCb->setEnabled(on && ui_->resetJointsPresureChk->isChecked());
    const bool gradient = on && ui_->gradientPressureChk->isChecked();
    ui_->gradientPresDsb->setEnabled(gradient);
    ui_->restFluidtoLevelDsp->setEnabled(gradient);
}

// Looking at its own box is enough here: the user can click it only while the pressure box is
// checked, as on_resetPressureChk_toggled disables it otherwise. The gradient box works the same
// way.
void ResetLatticeDlg::on_resetJointsPresureChk_toggled(bool on) { ui_->resetJointsPressureLabelCb->setEnabled(on); }

void ResetLatticeDlg::on_gradientPressureChk_toggled(bool on) {
    ui_->gradientPresDsb->setEnabled(on);
    ui_->restFluidtoLevelDsp->setEnabled(on);
}

void ResetLatticeDlg::on_resetLatticeGridEdgeChk_toggled(bool on) { ui_->latticeGridEdgeDsb->setEnabled(on); }
void ResetLatticeDlg::on_resetTimeChk_toggled(bool on) { ui_->resetTimeDsb->setEnabled(on); }
void ResetLatticeDlg::on_plugMostProducingClustersChk_toggled(bool on) { ui_->totalInjectedBallsSb->setEnabled(on); }
void ResetLatticeDlg::on_applyProppantFinestoClustersChk_toggled(bool on) { ui_->finesVolumeDsb->setEnabled(on); }
void ResetLatticeDlg::on_maxFluidTimeStepChk_toggled(bool on) { ui_->simplifiedMaxFluidTimeStepEdt->setEnabled(on); }

// The interpolation factor field is left out, because it follows the grid box, which this slot
// merely makes available.
void ResetLatticeDlg::on_resolutionGroupApplyChk_toggled(bool on) {
    ui_->editDomainResolutionBt->setEnabled(on);
    ui_->fluidNodeSearchDsb->setEnabled(on);
    ui_->resolutionGroupGridChk->setEnabled(on);
}

void ResetLatticeDlg::on_editDomainResolutionBt_clicked() {
    // The editor works on a copy, so cancelling it changes nothing. An accepted edit goes into the
    // record at once, without waiting for OK, and the next opening of the editor starts from it.
    std::vector<voduzavavedur::ResolutionSpecification> copy = *resetOptions.resolutionSpecifications;
    ResolutionEditorDlg editor(model_, oilField_, &copy, this);
    if (editor.exec() == QDialog::Accepted) *resetOptions.resolutionSpecifications = copy;
}

void ResetLatticeDlg::on_resolutionGroupGridChk_toggled(bool on) { ui_->interGridFactorDsb->setEnabled(on); }

// The number fields need this box and their own radio button: with concentration selected,
// checking the box enables the concentration field and the clusters-only box but leaves the volume
// fraction disabled.
void ResetLatticeDlg::on_applyProppantConcJointsChk_toggled(bool on) {
    ui_->volumeFractionRb->setEnabled(on);
    ui_->propConcentrationRb->setEnabled(on);
    ui_->volumFractDsb->setEnabled(on && ui_->volumeFractionRb->isChecked());
    ui_->particleConcentrationDsb->setEnabled(on && ui_->propConcentrationRb->isChecked());
    ui_->propConcentrationToClusterOnlyChk->setEnabled(on && ui_->propConcentrationRb->isChecked());
}

// Selecting one radio button of the pair clears the other, so both slots run for one click. They
// set the same three inputs to the same result, and their order does not matter. A change to one
// slot has to be mirrored in the other.
void ResetLatticeDlg::on_volumeFractionRb_toggled(bool on) {
    ui_->volumFractDsb->setEnabled(on);
    ui_->particleConcentrationDsb->setEnabled(!on);
    ui_->propConcentrationToClusterOnlyChk->setEnabled(!on);
}

void ResetLatticeDlg::on_propConcentrationRb_toggled(bool on) {
    ui_->volumFractDsb->setEnabled(!on);
    ui_->particleConcentrationDsb->setEnabled(on);
    ui_->propConcentrationToClusterOnlyChk->setEnabled(on);
}

// Cement depends on the liner: with the liner box unchecked, the cement material is disabled even
// if the cement box is still checked. Only the enabled state changes; the cement box keeps its
// check, and OK stores it as it stands.
void ResetLatticeDlg::applyLinerRule() {
    const bool liner = ui_->linerBoreholesChk->isChecked();
    const bool cement = liner && ui_->installLinerCementChk->isChecked();
    ui_->linerMaterialCb->setEnabled(liner);
    ui_->installLinerCementChk->setEnabled(liner);
    ui_->linerCementMaterialCb->setEnabled(cement);
    ui_->linerCementMaterialLb->setEnabled(cement);
}

void ResetLatticeDlg::on_linerBoreholesChk_toggled(bool) { applyLinerRule(); }

// The liner box need not be tested, because applyLinerRule leaves this box clickable only while
// the liner is selected.
void ResetLatticeDlg::on_installLinerCementChk_toggled(bool on) {
    ui_->linerCementMaterialCb->setEnabled(on);
    ui_->linerCementMaterialLb->setEnabled(on);
}

void ResetLatticeDlg::on_switchFluidTypeChk_toggled(bool on) { ui_->fluidTypeCb->setEnabled(on); }

void ResetLatticeDlg::on_resetConductivityCurvesBox_toggled(bool on) {
    ui_->permFunctionConductivityCurveNameCb->setEnabled(on);
}

void ResetLatticeDlg::on_browseDepletionGeometryFileBt_clicked() {
    browseOpenFile(this, ui_->depletionGeometryFileEdt,
                   QStringLiteral("Depletion Geometry (*.cor *.csv *.dat *.txt);;All (*.*)"));
}

void ResetLatticeDlg::on_browseDepletionPorePressureFileBt_clicked() {
    browseOpenFile(this, ui_->depletionPorePressureFileEdt,
                   QStringLiteral("Depletion Pore Pressure (*.cor *.csv *.dat *.txt);;All (*.*)"));
}

void ResetLatticeDlg::on_browseImportInitialStateFileBt_clicked() {
    browseOpenFile(this, ui_->importInitialStateFileEdt, QStringLiteral("Initial State File (*.xml);;All (*.*)"));
}

// Adding the first entry in the constructor already runs this slot, so it may use nothing beyond
// the widgets built by setupUi. An index of -1, for no selection, has no item data and counts as
// 0, which disables the grid file inputs.
void ResetLatticeDlg::on_applyDepletionOptionsCb_currentIndexChanged(int index) {
    const bool gridFile = ui_->applyDepletionOptionsCb->itemData(index).toInt() == 2;
    for (QWidget* w : {static_cast<QWidget*>(ui_->grdFileInfGB), static_cast<QWidget*>(ui_->initialPressureDsb),
                       static_cast<QWidget*>(ui_->depletionInitialPresLbl),
                       static_cast<QWidget*>(ui_->pressureConvFactorLbl),
                       static_cast<QWidget*>(ui_->pressureConvFactorDsb)})
        w->setEnabled(gridFile);
}

void ResetLatticeDlg::on_importInitialStateChk_toggled(bool on) {
    ui_->importInitialStateFileEdt->setEnabled(on);
    ui_->browseImportInitialStateFileBt->setEnabled(on);
}

// The fluid-element file starts in the folder of the current text; no setting is kept.
void ResetLatticeDlg::on_propConcBrowseBt_clicked() {
    const QString chosen = didodave::DialogService::instance().openFileName(
        this, QStringLiteral("Open File"), ui_->propConcFilenameEdt->text(),
        QStringLiteral("Fluid ElementFile  (*.csv *.dat *.txt);;All (*.*)"));
    if (!chosen.isEmpty()) ui_->propConcFilenameEdt->setText(chosen);
}

// The crack counter and creation time fields also need their own boxes. They are therefore handled
// apart from the list, so that enabling the import does not open a field whose box is unchecked.
void ResetLatticeDlg::on_importproppantConcentrationChk_toggled(bool on) {
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->propConcBrowseBt), static_cast<QWidget*>(ui_->propConcFilenameEdt),
          static_cast<QWidget*>(ui_->importApertureTypeRb), static_cast<QWidget*>(ui_->importPropConcTypeRb),
          static_cast<QWidget*>(ui_->propConcUseFieldUnitsChk), static_cast<QWidget*>(ui_->importConnectedOnlyChk),
          static_cast<QWidget*>(ui_->propConcTransEastDsb), static_cast<QWidget*>(ui_->propConcTransNorthDsb),
          static_cast<QWidget*>(ui_->propcConcTransUpDsb), static_cast<QWidget*>(ui_->propConcRotateDsb),
          static_cast<QWidget*>(ui_->propConcTransGb), static_cast<QWidget*>(ui_->userDefCrackCounterChk),
          static_cast<QWidget*>(ui_->overrideCreationTimeChk)})
        w->setEnabled(on);
    ui_->userDefCrackCounterDsb->setEnabled(on && ui_->userDefCrackCounterChk->isChecked());
    ui_->overrideCreationTimeDsb->setEnabled(on && ui_->overrideCreationTimeChk->isChecked());
}

void ResetLatticeDlg::on_importApertureTypeRb_toggled(bool) {}

void ResetLatticeDlg::on_userDefCrackCounterChk_toggled(bool on) { ui_->userDefCrackCounterDsb->setEnabled(on); }

void ResetLatticeDlg::on_overrideCreationTimeChk_toggled(bool on) { ui_->overrideCreationTimeDsb->setEnabled(on); }

// The checks run in a fixed order and stop at the first failure, so the user sees one message at a
// time. Most look at an input only when its option is selected, so that a zero or empty value of
// an unused option does not block OK. Nothing is written here.
bool ResetLatticeDlg::checkValues() {
    // Returning false from the helper lets each check report, move the focus and leave in one
    // statement. The focus argument may be null where no single input is to blame.
    const auto refuse = [](QWidget* parent, const QString& title, const QString& text, QWidget* focus) {
        didodave::warning(parent, title, text);
        if (focus != nullptr) focus->setFocus();
        return false;
    };
    if (ui_->resetLatticeGridEdgeChk->isChecked() && ui_->latticeGridEdgeDsb->value() == 0.0)
        return refuse(this, QStringLiteral("Error"),
                      QStringLiteral("Please enter a value greater than ZERO for the Lattice edge"),
                      ui_->latticeGridEdgeDsb);
    if (ui_->plugMostProducingClustersChk->isChecked() && ui_->totalInjectedBallsSb->value() == 0)
        return refuse(this, QStringLiteral("Error"),
                      QStringLiteral("Please enter a value greater than ZERO for the number of balls that will be "
                                     "injected in the most producing clusters"),
                      ui_->totalInjectedBallsSb);
    if (ui_->applyProppantFinestoClustersChk->isChecked() && ui_->finesVolumeDsb->value() == 0.0)
        return refuse(this, QStringLiteral("Error"),
                      QStringLiteral("Please enter a value greater than ZERO for the volume of fines that will be "
                                     "applied the tip of the most producing clusters"),
                      ui_->finesVolumeDsb);
    // The particle density is demanded only for a concentration; a volume fraction is accepted
    // without it.
    if (ui_->applyProppantConcJointsChk->isChecked() && !ui_->volumeFractionRb->isChecked() &&
        model_->proppantSettings.particleDensity == 0.0)
        return refuse(this, QStringLiteral("Error"), QStringLiteral("Please populate Proppant Properties on Features/Proppant tab"),
                      nullptr);
    // Kind 2 is the grid file option and needs both files. Only an empty text is refused; whether
    // the files exist or can be read is not tested here, and the same goes for the other file
    // names.
    if (ui_->applyDepletionOptionsCb->currentData().toInt() == 2 &&
        (ui_->depletionGeometryFileEdt->text().isEmpty() || ui_->depletionPorePressureFileEdt->text().isEmpty()))
        return refuse(this, QStringLiteral("Error"),
                      QStringLiteral("Please provide a valid path for Depletion files  or unselect 'Apply pore "
                                     "pressure using grid file' option"),
                      nullptr);
    if (ui_->importInitialStateChk->isChecked() && ui_->importInitialStateFileEdt->text().isEmpty())
        return refuse(this, QStringLiteral("Error"),
                      QStringLiteral("Please provide a valid path for Initaial State file or unselect 'Import "
                                     "Initial State' checkbox."),
                      ui_->importInitialStateFileEdt);
    if (ui_->simpPressureDropRelaxFactChk->isChecked() &&
        !acceptable(pressureDropValidator_, ui_->simpPressureDropRelaxFactEdt->text()))
        return refuse(ui_->simpPressureDropRelaxFactEdt, QStringLiteral("Invalid Entry"),
                      QStringLiteral("Value for 'Simplified regime pressure drop relaxation factor' may be in wrong "
                                     "format or outside the range %1 to %2")
                          .arg(pressureDropValidator_->bottom())
                          .arg(pressureDropValidator_->top()),
                      ui_->simpPressureDropRelaxFactEdt);
    if (ui_->importproppantConcentrationChk->isChecked() && ui_->propConcFilenameEdt->text().isEmpty())
        return refuse(this, QStringLiteral("Error"),
                      QStringLiteral("Please provide a valid path for 'Import aperture/prop. conc' file or unselect "
                                     "'Import Aperture or Proppant Concentration' option"),
                      nullptr);
    // This check does not depend on the time step box, and OK converts the text whether that box
    // is checked or not. The constructor fills the field from the model, so it holds a number even
    // when the user leaves it alone.
    if (!acceptable(maxFluidTimeStepValidator_, ui_->simplifiedMaxFluidTimeStepEdt->text()))
        return refuse(ui_->simplifiedMaxFluidTimeStepEdt, QStringLiteral("Invalid Entry"),
                      QStringLiteral("Value for 'Maximum Fluid time step' may be in wrong format or outside the range "
                                     "%1 to %2")
                          .arg(maxFluidTimeStepValidator_->bottom())
                          .arg(maxFluidTimeStepValidator_->top()),
                      ui_->simplifiedMaxFluidTimeStepEdt);
    return true;
}

void ResetLatticeDlg::on_OKButton_clicked() {
    // Every check runs before anything is written, so a refused OK leaves the record as it was.
    if (!checkValues()) return;
    voduzavavedur::ResetLattice& r = resetOptions;
    // When the box is unchecked, both fields keep what the record held before. Most other options
    // are stored either way, with a flag beside the value, so a reader of the record has to test
    // the flag before using the value.
    if (ui_->simpPressureDropRelaxFactChk->isChecked()) {
        r.simplifiedPressureDropRelaxFactor = ui_->simpPressureDropRelaxFactEdt->text().toDouble();
        r.simplifiedPressureDropRelaxFactorActive = true;
    }
    r.activateFluidFlowLogic = ui_->activateFluidFlowLogicChk->isChecked();
    r.simplifiedRelaxFactorActive = ui_->simplifiedRelaxFactorChk->isChecked();
    r.simplifiedRelaxFactor = ui_->simplifiedRelaxFactorDsb->value();

    // The import fields are written whether the import is checked or not.
    r.importApertureOrProppantActive = ui_->importproppantConcentrationChk->isChecked();
    r.importProppantFileName = ui_->propConcFilenameEdt->text();
    // The number selects what the file holds: 0 for apertures, 1 for proppant concentrations.
    r.importApertureOrPropConc = ui_->importApertureTypeRb->isChecked() ? 0 : 1;
    r.importCrackCounter = ui_->userDefCrackCounterDsb->value();
    r.importSetCrackCounter = ui_->userDefCrackCounterChk->isChecked();
    r.importOverrideCreationTime = ui_->overrideCreationTimeChk->isChecked();
    r.importCreationTime = ui_->overrideCreationTimeDsb->value();
    r.importProppantConvertFactorOn = ui_->propConcUseFieldUnitsChk->isChecked();
    r.importOnlyConnectedMicrocracks = ui_->importConnectedOnlyChk->isChecked();
    // The bounds go in as lower and upper pairs, for length, then width, then height. All six are
    // plain numbers, so a swapped pair would compile without complaint.
    r.importProppantExtent = kavoro::DCube(ui_->propConcLengthLowerDsb->value(), ui_->propConcLengthUpperDsb->value(),
                                           ui_->propConcWidthLowerDsb->value(), ui_->propConcWidthUpperDsb->value(),
                                           ui_->propConcHeightLowerDsb->value(), ui_->propConcHeightUpperDsb->value());
    r.importProppantTranslation = kavoro::DVect(ui_->propConcTransEastDsb->value(), ui_->propConcTransNorthDsb->value(),
                                                ui_->propcConcTransUpDsb->value());
    r.importProppantRotation = ui_->propConcRotateDsb->value();

    r.resetNodeDisplacement = ui_->resetDisplacementsBox->isChecked();
    r.resetSubGrid = ui_->resetSubGridBox->isChecked();
    r.incrementCrackCounter = ui_->incrementCrackCounterBox->isChecked();
    r.resetCalibrationVelocity = ui_->calibVelChk->isChecked();
    r.calibrationVelocity = ui_->calibVelEdt->text().toDouble();
    r.storeSpringForces = ui_->storeSpringForcesBox->isChecked();
    r.removeCoreOpenHole = ui_->removeCoreOpenholeCompletionChk->isChecked();
    r.removeCorePerforatedTunnel = ui_->removeCorePerforationTunnelsChk->isChecked();
    r.removeCoreBoreholes = ui_->removeCoreBoreholesChk->isChecked();
    r.installLinerOnBoreholes = ui_->linerBoreholesChk->isChecked();
    r.linerMaterial = ui_->linerMaterialCb->currentText();
    r.linerCementMaterial = ui_->linerCementMaterialCb->currentText();
    r.installCementOnBoreholes = ui_->installLinerCementChk->isChecked();
    r.toggleMicroseismicity = ui_->togleMicroseismicityChk->isChecked();
    r.allowApertureChange = ui_->allowApertureChangeCbx->isChecked();
    r.resetLatticeGridEdge = ui_->resetLatticeGridEdgeChk->isChecked();
    // Stored even when the edge is not to be reset. If the user never touched the field, it is the
    // model's own edge as the spin box shows it.
    r.latticeGridEdge = ui_->latticeGridEdgeDsb->value();
    r.addClusterPluggingBalls = ui_->plugMostProducingClustersChk->isChecked();
    r.removeDiversionBalls = ui_->unplugClustersChk->isChecked();
    r.clusterPluggingBallsNumber = ui_->totalInjectedBallsSb->value();
    r.applyProppantFinesToClusters = ui_->applyProppantFinestoClustersChk->isChecked();
    r.finesVolume = ui_->finesVolumeDsb->value();
    r.reinstallStrengthOnSlippingJoints = ui_->reinstallStrengthOnSlippingJointsChk->isChecked();
    r.fluidTimeStepFactor = ui_->fluidTimeStepFactorDsb->value();
    r.fluidTimeStepFactorActive = ui_->fluidTimeStepFactorChk->isChecked();
    r.resolutionGroupActive = ui_->resolutionGroupApplyChk->isChecked();
    r.fluidNodesSearchFactor = ui_->fluidNodeSearchDsb->value();
    r.relaxationGridFactorActive = ui_->resolutionGroupGridChk->isChecked();
    // The constructor seeds this spin box from the model's interpolationGridFactor, so that value
    // is what arrives here when the user leaves it alone.
    r.relaxationGridFactor = ui_->interGridFactorDsb->value();
    r.fluidMaxTimestepActive = ui_->maxFluidTimeStepChk->isChecked();
    r.fluidMaxTimestep = ui_->simplifiedMaxFluidTimeStepEdt->text().toDouble();

    // Reverses the scaling of the constructor for the uniform pressure and the gradient. The
    // reference elevation is a length and is stored unscaled.
    const double pressureScale = oilField_ ? 1.0 : kPascalsPerMegapascal;
    r.resetPressure = ui_->resetPressureChk->isChecked();
    r.applyPressureGradient = ui_->gradientPressureChk->isChecked();
    r.uniformPressureValue = ui_->resetFluidtoConstPresDsb->value() * pressureScale;
    r.gradientPressure = ui_->gradientPresDsb->value() * pressureScale;
    r.pressureGradientElevation = ui_->restFluidtoLevelDsp->value();
    // The three boxes add up to a bit mask: 1 for joints, 2 for microcracks, 4 for the matrix.
    // Joints and matrix together give 5, and 0 means that no target is selected. The weights must
    // stay distinct powers of two, or different choices would give the same sum.
    r.resetPressureType = (ui_->resetJointsPresureChk->isChecked() ? 1 : 0) +
                          (ui_->resetMicroCrackPreesureChk->isChecked() ? 2 : 0) +
                          (ui_->resetMatrixPressureChk->isChecked() ? 4 : 0);
    // This takes the text shown, not the item data, so the entry for all joints arrives as the
    // word "All".
    r.jointLabels = ui_->resetJointsPressureLabelCb->currentText();

    r.applyProppantConcentration = ui_->applyProppantConcJointsChk->isChecked();
    // As with the import type, a number stands for the radio choice: 0 for a volume fraction, 1
    // for a concentration. Both values are stored, and this number tells which one counts.
    r.volumeFactorOrPropConc = ui_->volumeFractionRb->isChecked() ? 0 : 1;
    r.jointVolumeFraction = ui_->volumFractDsb->value();
    r.jointProppantConcentration = ui_->particleConcentrationDsb->value();
    r.propConcClusterNodesOnly = ui_->propConcentrationToClusterOnlyChk->isChecked();
    r.switchFluidType = ui_->switchFluidTypeChk->isChecked();
    r.newFluidType = ui_->fluidTypeCb->currentText();
    // The curve name changes only on request; an unchecked box leaves the name already in the
    // record.
    if (ui_->resetConductivityCurvesBox->isChecked())
        r.conductivityCurveName = ui_->permFunctionConductivityCurveNameCb->currentText();
    // One kind feeds two flags, so they are never both true: 1 sets the built-in flag, 2 the grid
    // file flag, and 0 clears both.
    const int depletion = ui_->applyDepletionOptionsCb->currentData().toInt();
    r.depletionUseBuiltIn = depletion == 1;
    r.depletionUseGridFile = depletion == 2;
    r.depletionGridFile = ui_->depletionGeometryFileEdt->text();
    r.depletionPorePressureFile = ui_->depletionPorePressureFileEdt->text();
    r.depletionTranslation = kavoro::DVect(ui_->depEastDsb->value(), ui_->depNorthDsb->value(), ui_->depUpDsb->value());
    r.depletionConversion = ui_->depletionGeoFileConvertChk->isChecked();
    r.depletionPressureConversionFactor = ui_->pressureConvFactorDsb->value();
    r.depletionInitialPressure = ui_->initialPressureDsb->value();
    r.importInitialState = ui_->importInitialStateChk->isChecked();
    r.importInitialStateFileName = ui_->importInitialStateFileEdt->text();
    r.resetSimulationTimeOn = ui_->resetTimeChk->isChecked();
    r.resetSimulationTimeTo = ui_->resetTimeDsb->value();
    // Closing comes last, so the record is complete by the time exec() returns Accepted to the
    // caller.
    accept();
}
