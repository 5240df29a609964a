/*
 * Turns the checked parts of a tabbed form into a chain of batch steps and inserts it as one block
 * into the borrowed batch list. The constructor sets unit labels and starting values, and the
 * toggle slots do no more than grey or open fields. The OK slot lets buildSteps fill a local
 * vector from the checkboxes and touches the batch list after that has succeeded and given at
 * least one step. A greyed field keeps its value, so what counts is its checkbox, not its enabled
 * state.
 */
#include "dialogs/batchdepletionworkflowdlg.h"

#include "ui_batchdepletionworkflowdlg.h"

#include "dialogs/dialogfiles.h"
#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "studies/batchsimulation.h"

#include <QLayout>
#include <QTabBar>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <tuple>

using voduzavavedur::BatchSimulationData;

namespace {

using voduzavavedur::units::kPascalsPerMegapascal;

// Gives a group of widgets one enabled state; several toggle slots below differ just in the group
// they pass.
void enable(std::initializer_list<QWidget*> widgets, bool on) {
    for (QWidget* w : widgets) w->setEnabled(on);
}

// A fluid-element file for one of the two import tabs: starts in the folder of the tab's text.
void browseFluidElementFile(QWidget* parent, QLineEdit* edit) {
    const QString chosen = didodave::DialogService::instance().openFileName(
        parent, QStringLiteral("Open File"), edit->text(),
        QStringLiteral("Fluid ElementFile  (*.csv *.dat *.txt);;All (*.*)"));
    // An empty result means that no file was chosen, and the field keeps its text.
    if (!chosen.isEmpty()) edit->setText(chosen);
}

// The widgets of one import tab that build its steps.
struct ImportTab {
    // Guards the import step with its file, region, shift and elastic run; while it is off, none
    // of these are read.
    QCheckBox* import;
    QLineEdit* file;
    QCheckBox* convert;
    QCheckBox* connectedOnly;
    // Lower and upper bound of each axis, in the order in which DCube takes them: length, width,
    // height.
    QDoubleSpinBox *lengthLower, *lengthUpper, *widthLower, *widthUpper, *heightLower, *heightUpper;
    QDoubleSpinBox *east, *north, *up, *rotation;
    // Adds a run to the import step itself, whereas the mechanical run below becomes a step of its
    // own.
    QCheckBox* elastic;
    QDoubleSpinBox* elasticTime;
    // Independent of the import box: checked alone, it still gives one step.
    QCheckBox* mechanical;
    QDoubleSpinBox* mechanicalTime;
    // Holds for both steps that the tab can give.
    QCheckBox* saveState;
    QCheckBox* sameName;
};

// With saving unchecked the step keeps its default save settings, so the name choice has no effect
// on its own.
void writeSavedState(BatchSimulationData& step, const QCheckBox* saveState, const QCheckBox* sameName) {
    if (!saveState->isChecked()) return;
    step.saveState = true;
    step.saveStateUsingProjectName = sameName->isChecked();
}

// A run of the given length in the given mode; the fluid and the simplified regime stay off.
void writeRun(BatchSimulationData& step, double time, bool elastic) {
    // The mechanical flag is set for both kinds of run, and elastic picks the kind. A settling run
    // therefore has mechanical on and elastic off, an elastic one has both on. The time is stored
    // as entered, in the unit that the dialog's label names.
    step.simulationTime = time;
    step.mechanicalFlag = true;
    step.elasticFlag = elastic;
    step.fluidFlag = false;
    step.simplifiedToughnessDominatedRegimeFlag = false;
    step.simplifiedToughnessDominatedRegimeApproximatePressureGradient = false;
}

// The import step and the settling step of one tab, as far as they are checked.
void buildImportSteps(const ImportTab& t, const char* importKey, const char* mechanicalKey, int kind,
                      std::vector<BatchSimulationData>& steps) {
    // Each step starts as a fresh BatchSimulationData, so whatever is not written below keeps its
    // default and nothing carries over from the step before.
    if (t.import->isChecked()) {
        BatchSimulationData step;
        step.description = QString::fromLatin1(importKey);
        voduzavavedur::ResetLattice& r = step.resetLattice;
        r.importApertureOrProppantActive = true;
        r.importProppantFileName = t.file->text();
        // Both kinds of import use the same proppant-named fields; this number alone tells them
        // apart, 0 for an aperture and 1 for a proppant concentration.
        r.importApertureOrPropConc = kind;
        r.importProppantConvertFactorOn = t.convert->isChecked();
        r.importOnlyConnectedMicrocracks = t.connectedOnly->isChecked();
        r.importProppantExtent = kavoro::DCube(t.lengthLower->value(), t.lengthUpper->value(), t.widthLower->value(),
                                               t.widthUpper->value(), t.heightLower->value(), t.heightUpper->value());
        r.importProppantTranslation = kavoro::DVect(t.east->value(), t.north->value(), t.up->value());
        r.importProppantRotation = t.rotation->value();
        // Without the elastic run, the run flags and the time of the import step stay at their
        // defaults.
        if (t.elastic->isChecked()) writeRun(step, t.elasticTime->value(), true);
        writeSavedState(step, t.saveState, t.sameName);
        steps.push_back(step);
    }
    // Stands outside the import test on purpose of order: when both are checked, the settling run
    // follows its import directly.
    if (t.mechanical->isChecked()) {
        BatchSimulationData step;
        step.description = QString::fromLatin1(mechanicalKey);
        writeRun(step, t.mechanicalTime->value(), false);
        writeSavedState(step, t.saveState, t.sameName);
        steps.push_back(step);
    }
}

} // namespace

// The model is read here for the starting extents and not kept, while the batch is held by
// reference and must outlive the dialog. setupUi has to come first, since it creates the widgets
// that the other lines use.
BatchDepletionWorkflowDlg::BatchDepletionWorkflowDlg(bool fieldUnits, const voduzavavedur::ModelData& model,
                                                     voduzavavedur::BatchSimulation& batch, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::batchDepletionWorkflowDlg>()), fieldUnits_(fieldUnits),
      batch_(batch) {
    ui_->setupUi(this);
    // The four step titles stay readable side by side: the dialog is widened to its tab bar.
    const QMargins margins = layout()->contentsMargins();
    // Tab bar, both side margins and 8 pixels to spare: a bar of 600 with margins of 9 asks for
    // 626. A dialog that is already wider keeps its width.
    const int tabsWidth = ui_->depletionWorkflowTab->tabBar()->sizeHint().width() + margins.left() + margins.right() + 8;
    if (width() < tabsWidth) resize(tabsWidth, height());
    const QString extent = fieldUnits ? QStringLiteral("Extent (ft)") : QStringLiteral("Extent (m)");
    const QString shift = fieldUnits ? QStringLiteral("Shift (ft)") : QStringLiteral("Shift (m)");
    // Times are not converted anywhere in this dialog; the label tells the user in which unit the
    // step will take the number.
    const QString time = fieldUnits ? QStringLiteral("Simulation time (min)") : QStringLiteral("Simulation time (sec)");
    ui_->apertureExtentGb->setTitle(extent);
    ui_->propConcExtentGb->setTitle(extent);
    ui_->apertureTransGb->setText(shift);
    ui_->propConcTransGb->setText(shift);
    // Every run of the workflow is a batch step, whose time is in minutes with oil-field units.
    for (QLabel* l : {ui_->apertureSimElaTimeLbl, ui_->apertureSimMechTimeLbl, ui_->propConcSimElaTimeLbl,
                      ui_->propConcSimMechTimeLbl, ui_->deplSimElaTimeLbl, ui_->deplSimMechTimeLbl})
        l->setText(time);
    ui_->resetConstantPressureLbl->setText(fieldUnits ? QStringLiteral("Constant pressure (PSI)")
                                                      : QStringLiteral("Constant pressure (MPa)"));
    ui_->resetSimTimeChk->setText(fieldUnits ? QStringLiteral("Reset simulation time to match injection schedule (min)")
                                             : QStringLiteral("Reset simulation time to match injection schedule (sec)"));

    // Both import tabs start with the model's block: behind the origin along its length, centred
    // across its width, below the origin over its height.
    for (auto [lower, upper, value, centred] :
         {std::tuple{ui_->apertureLengthLowerDsb, ui_->apertureLengthUpperDsb, model.length, false},
          std::tuple{ui_->apertureWidthLowerDsb, ui_->apertureWidthUpperDsb, model.width, true},
          std::tuple{ui_->apertureHeightLowerDsb, ui_->apertureHeightUpperDsb, model.height, false},
          std::tuple{ui_->propConcLengthLowerDsb, ui_->propConcLengthUpperDsb, model.length, false},
          std::tuple{ui_->propConcWidthLowerDsb, ui_->propConcWidthUpperDsb, model.width, true},
          std::tuple{ui_->propConcHeightLowerDsb, ui_->propConcHeightUpperDsb, model.height, false}}) {
        // A length of 200 gives -200 to 0, and a width of 100 gives -50 to 50. Height follows the
        // same rule as length.
        lower->setValue(centred ? -value * 0.5 : -value);
        upper->setValue(centred ? value * 0.5 : 0.0);
    }
    // The highest choice is the last existing step, so the block can go before that step but not
    // behind it. With an empty list the maximum is 0, which the OK slot treats as the start.
    ui_->createItemsBeforeSb->setMaximum(static_cast<int>(batch.items.size()));

    // These calls grey the dependent fields for boxes that start unchecked. They pass false
    // without looking at the boxes, so a box that starts checked in the form would need its call
    // changed as well.
    on_importApertureChk_toggled(false);
    on_apertureElasticFlagChk_toggled(false);
    on_apertureMechFlagChk_toggled(false);
    on_apertureSaveStatesChk_toggled(false);
    on_importPropConcActiveChk_toggled(false);
    on_propConcElasticFlagChk_toggled(false);
    on_propConcMechFlagChk_toggled(false);
    on_propConcSaveStatesChk_toggled(false);
    on_importDepletionFileChk_toggled(false);
    on_deplElasticFlagChk_toggled(false);
    on_deplMechFlagChk_toggled(false);
    on_deplSaveStatesChk_toggled(false);
    on_resetPressureChk_toggled(false);
    on_resetSimTimeChk_toggled(false);
    ui_->depletionWorkflowTab->setCurrentIndex(0);
}

BatchDepletionWorkflowDlg::~BatchDepletionWorkflowDlg() = default;

// Greys the import fields without clearing them: after switching the import off and on again, the
// file name and region are still there. While it is off, buildImportSteps skips them.
void BatchDepletionWorkflowDlg::on_importApertureChk_toggled(bool on) {
    enable({ui_->apertureFilenameLbl, ui_->apertureFilenameEdt, ui_->apertureBrowseBt, ui_->apertureUseFieldUnitsChk,
            ui_->apertureImportConnectedOnlyChk, ui_->apertureExtentGb, ui_->apertureTransGb,
            ui_->apertureTransEastDsb, ui_->apertureTransNorthDsb, ui_->apertureTransUpDsb, ui_->apertureRotateLbl,
            ui_->apertureRotateDsb},
           on);
}
void BatchDepletionWorkflowDlg::on_apertureBrowseBt_clicked() { browseFluidElementFile(this, ui_->apertureFilenameEdt); }
// This box alone opens the time field, but the run is written as part of the import step and so
// needs the import box too.
void BatchDepletionWorkflowDlg::on_apertureElasticFlagChk_toggled(bool on) {
    enable({ui_->apertureSimElaTimeLbl, ui_->apertureSimElaTimeDsb}, on);
}
// Unlike the elastic run, this one gives a step even when nothing is imported.
void BatchDepletionWorkflowDlg::on_apertureMechFlagChk_toggled(bool on) {
    enable({ui_->apertureSimMechTimeLbl, ui_->apertureSimMechTimeDsb}, on);
}
void BatchDepletionWorkflowDlg::on_apertureSaveStatesChk_toggled(bool on) {
    ui_->apertureSaveStatesUsingSameNameChk->setEnabled(on);
}
// Mirrors the aperture slot. The widget propcConcTransUpDsb is spelled that way in the form and
// must be used as it stands.
void BatchDepletionWorkflowDlg::on_importPropConcActiveChk_toggled(bool on) {
    enable({ui_->propConcFilenameLbl, ui_->propConcFilenameEdt, ui_->propConcBrowseBt, ui_->propConcUseFieldUnitsChk,
            ui_->propConcImportConnectedOnlyChk, ui_->propConcExtentGb, ui_->propConcTransGb,
            ui_->propConcTransEastDsb, ui_->propConcTransNorthDsb, ui_->propcConcTransUpDsb, ui_->propConcRotateLbl,
            ui_->propConcRotateDsb},
           on);
}
void BatchDepletionWorkflowDlg::on_propConcBrowseBt_clicked() { browseFluidElementFile(this, ui_->propConcFilenameEdt); }
void BatchDepletionWorkflowDlg::on_propConcElasticFlagChk_toggled(bool on) {
    enable({ui_->propConcSimElaTimeLbl, ui_->propConcSimElaTimeDsb}, on);
}
void BatchDepletionWorkflowDlg::on_propConcMechFlagChk_toggled(bool on) {
    enable({ui_->propConcSimMechTimeLbl, ui_->propConcSimMechTimeDsb}, on);
}
void BatchDepletionWorkflowDlg::on_propConcSaveStatesChk_toggled(bool on) {
    ui_->propConcSaveStateUsingSameNameChk->setEnabled(on);
}
void BatchDepletionWorkflowDlg::on_importDepletionFileChk_toggled(bool on) {
    enable({ui_->grdFileInfGB, ui_->depletionInitialPresLbl, ui_->initialPressureDsb, ui_->pressureConvFactorLbl,
            ui_->pressureConvFactorDsb},
           on);
}
void BatchDepletionWorkflowDlg::on_deplElasticFlagChk_toggled(bool on) {
    enable({ui_->deplSimElaTimeLbl, ui_->deplSimElaTimeDsb}, on);
}
void BatchDepletionWorkflowDlg::on_deplMechFlagChk_toggled(bool on) {
    enable({ui_->deplSimMechTimeLbl, ui_->deplSimMechTimeDsb}, on);
}
void BatchDepletionWorkflowDlg::on_deplSaveStatesChk_toggled(bool on) {
    ui_->deplSaveStateUsingSameNameChk->setEnabled(on);
}
void BatchDepletionWorkflowDlg::on_browseDepletionGeometryFileBt_clicked() {
    browseOpenFile(this, ui_->depletionGeometryFileEdt,
                   QStringLiteral("Depletion Geometry (*.cor *.csv *.dat *.txt);;All (*.*)"));
}
void BatchDepletionWorkflowDlg::on_browseDepletionPorePressureFileBt_clicked() {
    browseOpenFile(this, ui_->depletionPorePressureFileEdt,
                   QStringLiteral("Depletion Pore Pressure (*.cor *.csv *.dat *.txt);;All (*.*)"));
}
void BatchDepletionWorkflowDlg::on_resetPressureChk_toggled(bool on) { ui_->resetPressureGb->setEnabled(on); }
void BatchDepletionWorkflowDlg::on_resetSimTimeChk_toggled(bool on) { ui_->resetSimTimeDsb->setEnabled(on); }

// The refusals come before the first step is built, so a false return leaves the vector untouched.
// With every box checked the result is seven steps: aperture import and its run, concentration
// import and its run, depletion and its run, and the clock reset. Each import thus settles before
// the next one is applied.
bool BatchDepletionWorkflowDlg::buildSteps(std::vector<BatchSimulationData>& steps) {
    // Gives back false so that a check can warn and leave in a single return statement.
    const auto refuse = [this](const char* text) {
        didodave::warning(this, QStringLiteral("Error"), QString::fromLatin1(text));
        return false;
    };
    // A file name is required just for an import that is switched on; an empty field of an unused
    // tab is no error.
    if (ui_->importApertureChk->isChecked() && ui_->apertureFilenameEdt->text().isEmpty())
        return refuse("Please provide a valid path for aperture file or unselect 'Import aperture...' option");
    if (ui_->importPropConcActiveChk->isChecked() && ui_->propConcFilenameEdt->text().isEmpty())
        return refuse("Please provide a valid path for proppant concentration file or unselect 'Import proppant "
                      "concentartion...' option");
    // The depletion grid comes in two files, geometry and pore pressure, and one without the other
    // is refused.
    if (ui_->importDepletionFileChk->isChecked() &&
        (ui_->depletionGeometryFileEdt->text().isEmpty() || ui_->depletionPorePressureFileEdt->text().isEmpty()))
        return refuse("Please provide a valid path for Depletion files or unselect 'Apply pore pressure using grid "
                      "file' option");

    // The values are matched to ImportTab by position. Many neighbouring members have the same
    // type, so a swapped pair would compile and exchange, say, a lower with an upper bound; a
    // change of the struct's order needs the same change in both lists here.
    const ImportTab aperture{ui_->importApertureChk, ui_->apertureFilenameEdt, ui_->apertureUseFieldUnitsChk,
                             ui_->apertureImportConnectedOnlyChk, ui_->apertureLengthLowerDsb,
                             ui_->apertureLengthUpperDsb, ui_->apertureWidthLowerDsb, ui_->apertureWidthUpperDsb,
                             ui_->apertureHeightLowerDsb, ui_->apertureHeightUpperDsb, ui_->apertureTransEastDsb,
                             ui_->apertureTransNorthDsb, ui_->apertureTransUpDsb, ui_->apertureRotateDsb,
                             ui_->apertureElasticFlagChk, ui_->apertureSimElaTimeDsb, ui_->apertureMechFlagChk,
                             ui_->apertureSimMechTimeDsb, ui_->apertureSaveStatesChk,
                             ui_->apertureSaveStatesUsingSameNameChk};
    const ImportTab proppant{ui_->importPropConcActiveChk, ui_->propConcFilenameEdt, ui_->propConcUseFieldUnitsChk,
                             ui_->propConcImportConnectedOnlyChk, ui_->propConcLengthLowerDsb,
                             ui_->propConcLengthUpperDsb, ui_->propConcWidthLowerDsb, ui_->propConcWidthUpperDsb,
                             ui_->propConcHeightLowerDsb, ui_->propConcHeightUpperDsb, ui_->propConcTransEastDsb,
                             ui_->propConcTransNorthDsb, ui_->propcConcTransUpDsb, ui_->propConcRotateDsb,
                             ui_->propConcElasticFlagChk, ui_->propConcSimElaTimeDsb, ui_->propConcMechFlagChk,
                             ui_->propConcSimMechTimeDsb, ui_->propConcSaveStatesChk,
                             ui_->propConcSaveStateUsingSameNameChk};
    // The kind passed here, 0 or 1, must fit the key, because the step stores them separately.
    buildImportSteps(aperture, "IMP_APER", "IMP_APER_MECH", 0, steps);
    buildImportSteps(proppant, "IMP_PROP_CONC", "IMP_PROP_CONC_MECH", 1, steps);

    if (ui_->importDepletionFileChk->isChecked()) {
        BatchSimulationData step;
        step.description = QStringLiteral("IMP_DEPL");
        voduzavavedur::ResetLattice& r = step.resetLattice;
        r.depletionUseGridFile = true;
        r.depletionGridFile = ui_->depletionGeometryFileEdt->text();
        r.depletionPorePressureFile = ui_->depletionPorePressureFileEdt->text();
        // East, north and up become x, y and z of the shift.
        r.depletionTranslation = kavoro::DVect(ui_->depEastDsb->value(), ui_->depNorthDsb->value(), ui_->depUpDsb->value());
        r.depletionConversion = ui_->depletionGeoFileConvertChk->isChecked();
        r.depletionPressureConversionFactor = ui_->pressureConvFactorDsb->value();
        r.depletionInitialPressure = ui_->initialPressureDsb->value();
        if (ui_->resetPressureChk->isChecked()) {
            r.resetPressure = true;
            // A sum of bits: 1 for joints, 2 for microcracks, so both together give 3. The batch
            // step dialog reads the same number and has a further bit, 4, for the matrix.
            r.resetPressureType = (ui_->resetJointsPresureChk->isChecked() ? 1 : 0) +
                                  (ui_->resetMicroCrackPreesureChk->isChecked() ? 2 : 0);
            // An entry of 30 MPa is stored as 30000000 Pa, while an oil-field entry of 4000 psi is
            // stored as 4000.
            r.uniformPressureValue =
                ui_->resetFluidtoConstPresDsb->value() * (fieldUnits_ ? 1.0 : kPascalsPerMegapascal);
        }
        // As on the import tabs, the elastic run belongs to the depletion step, and the mechanical
        // run below is a step of its own that does not need the grid import.
        if (ui_->deplElasticFlagChk->isChecked()) writeRun(step, ui_->deplSimElaTimeDsb->value(), true);
        writeSavedState(step, ui_->deplSaveStatesChk, ui_->deplSaveStateUsingSameNameChk);
        steps.push_back(step);
    }
    if (ui_->deplMechFlagChk->isChecked()) {
        BatchSimulationData step;
        step.description = QStringLiteral("IMP_DEPL_MECH");
        writeRun(step, ui_->deplSimMechTimeDsb->value(), false);
        writeSavedState(step, ui_->deplSaveStatesChk, ui_->deplSaveStateUsingSameNameChk);
        steps.push_back(step);
    }
    if (ui_->resetSimTimeChk->isChecked()) {
        BatchSimulationData step;
        // Writes no run settings: apart from the name, this step sets just the clock. Coming last,
        // it overrides the time that the runs before it have added.
        step.description = QStringLiteral("SET_TIME");
        step.resetLattice.resetSimulationTimeOn = true;
        step.resetLattice.resetSimulationTimeTo = ui_->resetSimTimeDsb->value();
        steps.push_back(step);
    }
    return true;
}

void BatchDepletionWorkflowDlg::on_okButton_clicked() {
    // Collected apart from the batch list, so that a refusal or an exception half-way leaves the
    // list unchanged.
    std::vector<BatchSimulationData> steps;
    // Qt does not support exceptions that leave a slot, so both kinds are caught here. They end in
    // a warning, and the dialog stays open with its entries.
    try {
        if (!buildSteps(steps)) return;
    } catch (const QString& text) {
        didodave::warning(this, QStringLiteral("Error"), text);
        return;
    } catch (const std::exception& e) {
        didodave::warning(this, QStringLiteral("Error"), QString::fromLocal8Bit(e.what()));
        return;
    }
    // Reached when no box that gives a step is checked, for example with just an elastic run and
    // no import.
    if (steps.empty()) {
        didodave::warning(this, QStringLiteral("Error"), QStringLiteral("No tasks assigned in the workflow"));
        return;
    }
    auto& items = batch_.items;
    // The block goes before the chosen 1-based step; an empty list takes it as it is.
    const std::size_t before =
        items.empty() ? 0 : std::min<std::size_t>(items.size(), static_cast<std::size_t>(std::max(1, ui_->createItemsBeforeSb->value())) - 1);
    // With five steps and a choice of 3 the index is 2, so the block lands before the old third
    // step. A choice of 0 is raised to 1 before the unsigned subtraction, which would otherwise
    // wrap round, and the upper limit keeps the index inside the list.
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(before), steps.begin(), steps.end());
    accept();
}

void BatchDepletionWorkflowDlg::on_cancelButton_clicked() { reject(); }
