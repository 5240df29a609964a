/*
 * Three dialogs around an injection sequence: the full phase, one well and stage pair, and a phase
 * derived from a pumping schedule. Both phase dialogs load the caller's record in the constructor,
 * let the user change widgets only, and write the record in the Save slot, so Cancel leaves it as
 * it was. Choosing a schedule refreshes its default labels. In the full dialog these defaults
 * reach the inputs through the apply button, while the schedule-based dialog stores them on Save.
 * Model and record are held by pointer and must outlive the dialogs.
 */
#include "injectionsequencedlg.h"

#include "injectionsequenceitems.h"
#include "pumpingschedulevalues.h"
#include "ui_injectionsequencedlg.h"
#include "ui_injectionsequencewellstagedlg.h"
#include "ui_pumpingschedule2simseqdlg.h"

#include "modeldata/modeldata.h"

#include <QTableView>

#include <algorithm>

using voduzavavedur::InjectionSequence;
using voduzavavedur::PumpingSchedule;

namespace {

// Finds a schedule by its map key and also requires its own name to equal the text, so a key that
// leads to a differently named schedule counts as no match. The result is null or points into the
// model's map.
const PumpingSchedule* scheduleNamed(const voduzavavedur::ModelData& model, const QString& name) {
    const auto found = model.pumpingSchedules.find(name.toStdString());
    return found != model.pumpingSchedules.end() && found->second.name == name ? &found->second : nullptr;
}

// cumulativeValues hands back its results through the last three arguments; the two volumes are
// there only because the call needs them.
double totalTime(const voduzavavedur::ModelData& model, const PumpingSchedule& schedule) {
    double time = 0.0;
    double fluidVolume = 0.0;
    double proppantVolume = 0.0;
    schedule.cumulativeValues(model.proppantSettings.particleDensity, time, fluidVolume, proppantVolume);
    return time;
}

// Without an exact match findText gives -1, and setting that index clears the choice, so an
// unknown name shows as nothing chosen instead of as the first entry.
void selectExact(QComboBox* box, const QString& text) {
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// The entries are the map keys, the same strings by which scheduleNamed finds the schedule again.
void fillSchedules(QComboBox* box, const voduzavavedur::ModelData& model) {
    for (const auto& [key, schedule] : model.pumpingSchedules) box->addItem(QString::fromStdString(key));
}

// Shows the chosen schedule's pumping time, fluid and fluid time-step factor under the
// schedule box of either injection-phase form (0, empty and 0 without a schedule); format is
// the number format of the form's labels.
template <typename Form>
void showScheduleDefaults(Form& ui, const voduzavavedur::ModelData& model, const PumpingSchedule* schedule, char format) {
    if (schedule == nullptr) {
        ui.defaultPumpingLbl->setText(QString::number(0.0));
        ui.defaultFluidTypeLbl->clear();
        ui.defaultFluidTimeStepFactorLbl->setText(QString::number(0.0));
        return;
    }
    // The precision means significant digits with format g and decimals with f: 1234.5678 reads
    // 1234.6 in one form and 1234.56780 in the other. The labels are therefore rounded, and code
    // that needs the time calls totalTime again.
    ui.defaultPumpingLbl->setText(QString::number(totalTime(model, *schedule), format, 5));
    ui.defaultFluidTypeLbl->setText(schedule->fluidType);
    ui.defaultFluidTimeStepFactorLbl->setText(QString::number(schedule->fluidTimeStepFactor, format, 6));
}

} // namespace

// ---- injection phase ----

InjectionSequenceDlg::InjectionSequenceDlg(bool savingAllowed, voduzavavedur::ModelData* model,
                                           InjectionSequence* record, double minimumStartTime, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::InjectionSequenceDlgClass>()), model_(model), record_(record),
      minimumStartTime_(minimumStartTime) {
    const bool fieldUnits = model->useFieldUnits;
    wellStages_ = new InjectionSequenceWellStageItem(model, fieldUnits, this);
    // setupUi connects the slots by their names, so filling the schedule box below already runs
    // its index slot. That slot reads model_, which the initializer list has set by then.
    ui_->setupUi(this);
    ui_->saveBt->setEnabled(savingAllowed);
    ui_->fluidTypeCb->addItem(QStringLiteral("none"));
    ui_->fluidTypeCb->addItems(fluidNames(*model));
    fillSchedules(ui_->pumpingScheduleCb, *model);
    ui_->startTimeDsb->setMinimum(minimumStartTime_);

    selectExact(ui_->pumpingScheduleCb, record->pumpingSchedule);
    ui_->pumpingTimeDsb->setValue(record->pumpingTime);
    // A start time before the minimum is raised to it: a record at 5 with a minimum of 20 opens at
    // 20, and Save then stores 20.
    ui_->startTimeDsb->setValue(std::max(minimumStartTime_, record->startTime));
    selectExact(ui_->fluidTypeCb, record->fluidType);
    ui_->fluidTimeStepFactorDsb->setValue(record->fluidTimeStepFactor);
    ui_->simplifiedFlagCbx->setChecked(record->toughnessDominatedRegime);
    ui_->simplifiedPresGradFlagCbx->setChecked(record->approximatePressureGradient);
    ui_->plugMostProducingClustersChk->setChecked(record->addPluggingBalls);
    ui_->totalInjectedBallsSb->setValue(record->pluggingBallCount);
    // The pair table works on this copy, so pairs added or deleted there are dropped on Cancel and
    // reach the record only on Save.
    wellStages_->wellStages = record->wellStages;

    ui_->pumpTimeLbl->setText(fieldUnits ? QStringLiteral("Pumping time (min)") : QStringLiteral("Pumping time (sec)"));
    ui_->startTimeLbl->setText(fieldUnits ? QStringLiteral("Start time (min)") : QStringLiteral("Start time (sec)"));

    connect(ui_->wellStageView, &QAbstractItemView::doubleClicked, wellStages_,
            qOverload<const QModelIndex&>(&InjectionSequenceWellStageItem::editRow));
    wellStages_->setView(ui_->wellStageView);
    wellStages_->populate();

    // Set directly, because toggled is sent only when a check box changes; one that was unchecked
    // and stays so would never run its slot.
    ui_->simplifiedPresGradFlagCbx->setEnabled(record->toughnessDominatedRegime);
    ui_->totalInjectedBallsSb->setEnabled(record->addPluggingBalls);
}

InjectionSequenceDlg::~InjectionSequenceDlg() = default;

const PumpingSchedule* InjectionSequenceDlg::chosenSchedule() const {
    return scheduleNamed(*model_, ui_->pumpingScheduleCb->currentText());
}

void InjectionSequenceDlg::on_pumpingScheduleCb_currentIndexChanged(int) {
    showScheduleDefaults(*ui_, *model_, chosenSchedule(), 'g');
}

// Copies the schedule's unrounded values, not the label texts, into the inputs, where the user can
// still change them. Without a schedule the time and factor go to 0 and the fluid to the entry
// "none", which the constructor adds ahead of the model's fluids.
void InjectionSequenceDlg::on_applyPumpingDefaultBt_clicked() {
    const PumpingSchedule* schedule = chosenSchedule();
    if (schedule == nullptr) {
        ui_->pumpingTimeDsb->setValue(0.0);
        selectExact(ui_->fluidTypeCb, QStringLiteral("none"));
        ui_->fluidTimeStepFactorDsb->setValue(0.0);
        return;
    }
    ui_->pumpingTimeDsb->setValue(totalTime(*model_, *schedule));
    selectExact(ui_->fluidTypeCb, schedule->fluidType);
    ui_->fluidTimeStepFactorDsb->setValue(schedule->fluidTimeStepFactor);
}

void InjectionSequenceDlg::on_simplifiedFlagCbx_toggled(bool b) { ui_->simplifiedPresGradFlagCbx->setEnabled(b); }
void InjectionSequenceDlg::on_plugMostProducingClustersChk_toggled(bool on) { ui_->totalInjectedBallsSb->setEnabled(on); }
void InjectionSequenceDlg::on_wellStageAddBt_clicked() { wellStages_->add(); }
void InjectionSequenceDlg::on_wellStageDeleteBt_clicked() { wellStages_->deleteSelectedRows(); }
void InjectionSequenceDlg::on_wellStageCloneBt_clicked() { wellStages_->cloneSelectedRows(); }
void InjectionSequenceDlg::on_cancelBt_clicked() { reject(); }

void InjectionSequenceDlg::on_saveBt_clicked() {
    InjectionSequence& r = *record_;
    r.pumpingSchedule = ui_->pumpingScheduleCb->currentText();
    r.pumpingTime = ui_->pumpingTimeDsb->value();
    // The spin box's minimum already holds this at minimumStartTime_ or later.
    r.startTime = ui_->startTimeDsb->value();
    r.fluidType = ui_->fluidTypeCb->currentText();
    r.fluidTimeStepFactor = ui_->fluidTimeStepFactorDsb->value();
    r.wellStages = wellStages_->wellStages;
    r.toughnessDominatedRegime = ui_->simplifiedFlagCbx->isChecked();
    // Stored as ticked even while the box is disabled: turning the other flag off greys it out but
    // does not untick it. The ball count below is handled the same way.
    r.approximatePressureGradient = ui_->simplifiedPresGradFlagCbx->isChecked();
    r.addPluggingBalls = ui_->plugMostProducingClustersChk->isChecked();
    r.pluggingBallCount = ui_->totalInjectedBallsSb->value();
    accept();
}

// ---- well/stage pair ----

InjectionSequenceWellStageDlg::InjectionSequenceWellStageDlg(bool savingAllowed, voduzavavedur::ModelData* model,
                                                             const QString& wellName, const QString& stageName,
                                                             QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::InjectionSequenceWellStageDlgClass>()), model_(model) {
    ui_->setupUi(this);
    ui_->saveBt->setEnabled(savingAllowed);
    // Adding the first name selects it, which lists that borehole's stages.
    for (const voduzavavedur::ZvBorehole& b : model->boreholes) ui_->wellNameCb->addItem(b.name);
    listStages(wellName);
    well = wellName;
    stage = stageName;
    // Without a well name the first borehole is taken, which is the entry the box shows after
    // filling.
    if (well.isEmpty() && !model->boreholes.empty()) well = model->boreholes.front().name;
    // The well has to be selected before the stage, since a change of well rebuilds the stage list
    // and would lose a stage chosen earlier.
    selectExact(ui_->wellNameCb, well);
    selectExact(ui_->stageNameCb, stage);
}

InjectionSequenceWellStageDlg::~InjectionSequenceWellStageDlg() = default;

// Refills the stage box from the segments of the first borehole with this name and from their
// clusters. An unknown name leaves the list as it is.
void InjectionSequenceWellStageDlg::listStages(const QString& name) {
    const auto found = std::find_if(model_->boreholes.begin(), model_->boreholes.end(),
                                    [&name](const voduzavavedur::ZvBorehole& b) { return b.name == name; });
    if (found == model_->boreholes.end()) return;
    // Each stage once, in name order, so that the list reads the same in every run.
    QStringList names;
    for (const voduzavavedur::Segment& s : found->segments) {
        names << s.stageName;
        for (const voduzavavedur::Cluster& c : s.clusters) names << c.stageName;
    }
    // QString() compares equal to an empty string, so unnamed stages go whether null or empty.
    names.removeAll(QString());
    names.removeDuplicates();
    // Sorted as text, so S10 comes before S2.
    names.sort();
    ui_->stageNameCb->clear();
    ui_->stageNameCb->addItems(names);
}

void InjectionSequenceWellStageDlg::on_wellNameCb_currentIndexChanged(int) { listStages(ui_->wellNameCb->currentText()); }
void InjectionSequenceWellStageDlg::on_cancelBt_clicked() { reject(); }

// Save takes the box texts into well and stage; after Cancel they still hold what the constructor
// put there.
void InjectionSequenceWellStageDlg::on_saveBt_clicked() {
    well = ui_->wellNameCb->currentText();
    stage = ui_->stageNameCb->currentText();
    accept();
}

// ---- template phase made from a pumping schedule ----

PumpingSchedule2SimSeqDlg::PumpingSchedule2SimSeqDlg(bool savingAllowed, voduzavavedur::ModelData* model,
                                                     InjectionSequence* record, double minimumStartTime,
                                                     QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PumpSched2SequenceDlgClass>()), model_(model), record_(record),
      minimumStartTime_(minimumStartTime) {
    const bool fieldUnits = model->useFieldUnits;
    ui_->setupUi(this);
    ui_->saveBt->setEnabled(savingAllowed);
    fillSchedules(ui_->pumpingScheduleCb, *model);
    ui_->startTimeDsb->setMinimum(minimumStartTime_);
    const int at = ui_->pumpingScheduleCb->findText(record->pumpingSchedule, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A schedule the box does not list gives at = -1 and falls back to the first entry, unlike in
    // the full dialog, which then shows none. With no schedules the box stays empty.
    if (ui_->pumpingScheduleCb->count() > 0) ui_->pumpingScheduleCb->setCurrentIndex(at >= 0 ? at : 0);
    ui_->startTimeDsb->setValue(std::max(minimumStartTime_, record->startTime));
    ui_->simplifiedFlagCbx->setChecked(record->toughnessDominatedRegime);
    ui_->simplifiedPresGradFlagCbx->setChecked(record->approximatePressureGradient);
    ui_->plugMostProducingClustersChk->setChecked(record->addPluggingBalls);
    ui_->totalInjectedBallsSb->setValue(record->pluggingBallCount);
    ui_->pumpTimeLbl->setText(fieldUnits ? QStringLiteral("Pumping time (min)") : QStringLiteral("Pumping time (sec)"));
    ui_->startTimeLbl->setText(fieldUnits ? QStringLiteral("Start time (min)") : QStringLiteral("Start time (sec)"));
    ui_->simplifiedPresGradFlagCbx->setEnabled(record->toughnessDominatedRegime);
    ui_->totalInjectedBallsSb->setEnabled(record->addPluggingBalls);
}

PumpingSchedule2SimSeqDlg::~PumpingSchedule2SimSeqDlg() = default;

const PumpingSchedule* PumpingSchedule2SimSeqDlg::chosenSchedule() const {
    return scheduleNamed(*model_, ui_->pumpingScheduleCb->currentText());
}

void PumpingSchedule2SimSeqDlg::on_pumpingScheduleCb_currentIndexChanged(int) {
    showScheduleDefaults(*ui_, *model_, chosenSchedule(), 'f');
}

void PumpingSchedule2SimSeqDlg::on_simplifiedFlagCbx_toggled(bool on) { ui_->simplifiedPresGradFlagCbx->setEnabled(on); }
void PumpingSchedule2SimSeqDlg::on_plugMostProducingClustersChk_toggled(bool on) {
    ui_->totalInjectedBallsSb->setEnabled(on);
}
void PumpingSchedule2SimSeqDlg::on_cancelBt_clicked() { reject(); }

void PumpingSchedule2SimSeqDlg::on_saveBt_clicked() {
    InjectionSequence& r = *record_;
    r.pumpingSchedule = ui_->pumpingScheduleCb->currentText();
    r.startTime = ui_->startTimeDsb->value();
    r.toughnessDominatedRegime = ui_->simplifiedFlagCbx->isChecked();
    r.approximatePressureGradient = ui_->simplifiedPresGradFlagCbx->isChecked();
    r.addPluggingBalls = ui_->plugMostProducingClustersChk->isChecked();
    r.pluggingBallCount = ui_->totalInjectedBallsSb->value();
    // Fluid, time-step factor and pumping time have no inputs here and are taken from the schedule
    // at this moment, so a later change to the schedule does not alter the stored time. Without a
    // matching schedule the three keep their earlier values. The record's well and stage pairs are
    // not touched.
    if (const PumpingSchedule* schedule = chosenSchedule()) {
        r.fluidTimeStepFactor = schedule->fluidTimeStepFactor;
        r.fluidType = schedule->fluidType;
        r.pumpingTime = totalTime(*model_, *schedule);
    }
    accept();
}
