/*
 * Edits one simulation sequence through a form whose widgets are found by object name, so the
 * shared base class can serve two different forms. A constructor builds the form, creates the
 * phase item, loads the widgets from the record, gives the item a copy of the phases and finally
 * runs the enabling rules. Until Save, changes live in the widgets, in the item's phase list and,
 * for a sequence of the model, in domains_. Save checks the phases before it writes anything, so a
 * refused Save or a Cancel leaves the record untouched. Each change of the phase list is followed
 * by a new total pump time.
 */
#include "simsequencedlg.h"

#include "injectionsequenceitems.h"
#include "ui_simsequencedlg.h"
#include "ui_simsequenceresourcedlg.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>

using voduzavavedur::InjectionSequence;
using voduzavavedur::SimSequence;

namespace {

// Each flag of the record with the check box that edits it, in the record's order.
const std::pair<bool SimSequence::*, const char*> kFlags[] = {
    {&SimSequence::resetSubGrid, "resetSubGrid3Chk"},
    {&SimSequence::saveStatePhase3, "saveStatePhase3Chk"},
    {&SimSequence::saveStateProjectNamePhase3, "savedStateSameNamePhase3Chk"},
    {&SimSequence::saveStateResultsFilePhase3, "saveStateResultsFilePhase3Chk"},
    {&SimSequence::resolutionGroupActive, "resolutionGroupApplyChk"},
    {&SimSequence::relaxationGridFactorActive, "resolutionGroupGridChk"},
    {&SimSequence::incrementCrackCounter, "incrementCrackCounterBox"},
    {&SimSequence::saveStatePhase1, "saveStatePhase1Chk"},
    {&SimSequence::saveStateProjectNamePhase1, "savedStateSameNamePhase1Chk"},
    {&SimSequence::saveStateResultsFilePhase1, "saveStateResultsFilePhase1Chk"},
    {&SimSequence::equilibrateActive, "equilibrateModelPhase2Chk"},
    {&SimSequence::elasticModePhase2, "elasticFlagPhase2Cbx"},
    {&SimSequence::resetNodeDisplacement, "resetDisplacementsPhase2Box"},
    {&SimSequence::saveStatePhase2, "saveStatePhase2Chk"},
    {&SimSequence::saveStateProjectNamePhase2, "savedStateSameNamePhase2Chk"},
    {&SimSequence::saveStateResultsFilePhase2, "saveStateResultsFilePhase2Chk"},
    {&SimSequence::resetSubGridPhase2, "resetSubGrid2Chk"},
    {&SimSequence::equilibrateActivePhase4, "equilibrateModelPhase4Chk"},
    {&SimSequence::elasticModePhase4, "elasticFlagPhase4Cbx"},
    {&SimSequence::resetNodeDisplacementPhase4, "resetDisplacementsPhase4Box"},
    {&SimSequence::resetPressure, "resetPressurePhase4Box"},
    {&SimSequence::saveStatePhase4, "saveStatePhase4Chk"},
    {&SimSequence::saveStateProjectNamePhase4, "savedStateSameNamePhase4Chk"},
    {&SimSequence::saveStateResultsFilePhase4, "saveStateResultsFilePhase4Chk"},
    {&SimSequence::allowApertureChange, "allowApertureChangeCbx"},
    {&SimSequence::resetSubGridPhase4, "resetSubGrid4Chk"},
};

// The numeric fields with their spin boxes. A spin box rounds to its decimals and clamps to its
// range, so what Save stores is the box's value and the form's limits apply to the record too.
const std::pair<double SimSequence::*, const char*> kNumbers[] = {
    {&SimSequence::fluidNodesSearchFactor, "fluidNodeSearchDsb"},
    {&SimSequence::relaxationGridFactor, "interGridFactorDsb"},
    {&SimSequence::equilibrateTime, "equilibriumTimePhase2Dsb"},
    {&SimSequence::equilibrateTimePhase4, "equilibriumTimePhase4Dsb"},
    {&SimSequence::uniformPressure, "pressurePhase4Dsb"},
};

// Holds the one editor shared by all dialogs. It is empty until setResolutionEditor runs, and as a
// function-local static it is built on first use, whatever the order of start-up.
SimSequenceDlg::ResolutionEditor& resolutionEditor() {
    static SimSequenceDlg::ResolutionEditor editor;
    return editor;
}

} // namespace

// ---- shared part ----

SimSequenceDlgBase::SimSequenceDlgBase(bool fieldUnits, voduzavavedur::ModelData* model, SimSequence* sequence,
                                       QWidget* parent)
    : QDialog(parent), model_(model), record_(sequence), fieldUnits_(fieldUnits) {}

SimSequenceDlgBase::~SimSequenceDlgBase() = default;

// Looks a child up by object name and class at any depth. It works only after setupUi, and a name
// passed here must exist in both forms with the class asked for; names that may be absent go
// through enable instead.
template <typename T>
T* SimSequenceDlgBase::widget(const char* name) const {
    T* w = findChild<T*>(QLatin1String(name));
    Q_ASSERT(w != nullptr);
    return w;
}

// Names that the current form lacks are skipped without notice, so the same list can serve both
// forms.
void SimSequenceDlgBase::enable(std::initializer_list<const char*> names, bool on) {
    for (const char* name : names)
        if (auto* w = findChild<QWidget*>(QLatin1String(name))) w->setEnabled(on);
}

// Needs a built form but not the phase item: the slots set off here touch widgets only, never
// phases().
void SimSequenceDlgBase::fillFromRecord(bool saveAllowed) {
    // With saving not allowed the dialog still opens and shows the record, but only Cancel can end
    // it with a button of its own.
    widget<QWidget>("saveBt")->setEnabled(saveAllowed);
    const QString time = fieldUnits_ ? QStringLiteral("Equilibrate model- Time (min)")
                                     : QStringLiteral("Equilibrate model- Time (sec)");
    widget<QCheckBox>("resetPressurePhase4Box")
        ->setText(fieldUnits_ ? QStringLiteral("Pressure (psi)") : QStringLiteral("Pressure (MPa)"));
    widget<QCheckBox>("equilibrateModelPhase2Chk")->setText(time);
    widget<QCheckBox>("equilibrateModelPhase4Chk")->setText(time);
    widget<QGroupBox>("pumpTimeGb")
        ->setTitle(fieldUnits_ ? QStringLiteral("Total pump Time (min)") : QStringLiteral("Total pump time (sec)"));
    widget<QLineEdit>("nameEdt")->setText(record_->description);
    // A box that becomes checked runs its enabling rule at once.
    for (const auto& [field, name] : kFlags) widget<QCheckBox>(name)->setChecked(record_->*field);
    // The values go in as they are in either unit system; only the texts above differ.
    for (const auto& [field, name] : kNumbers) widget<QDoubleSpinBox>(name)->setValue(record_->*field);
}

// setChecked emits toggled only when the state changes. A flag that is false on a box that is
// already unchecked therefore ran no rule in fillFromRecord, and its dependent widgets would keep
// the state the form gave them. Running the rules here with the record's values covers that case.
void SimSequenceDlgBase::applyRecordRules() {
    on_resolutionGroupApplyChk_toggled(record_->resolutionGroupActive);
    QWidget* grid = widget<QWidget>("resolutionGroupGridChk");
    // Comes after the group rule, which decides whether the grid box itself is enabled. The factor
    // is open to input only when both flags are set.
    if (grid->isEnabled()) widget<QWidget>("interGridFactorDsb")->setEnabled(record_->relaxationGridFactorActive);
    on_equilibrateModelPhase2Chk_toggled(record_->equilibrateActive);
    on_equilibrateModelPhase4Chk_toggled(record_->equilibrateActivePhase4);
    // The phase 4 rule enables the reset pressure box but not the pressure value, which depends on
    // both boxes and is set here.
    if (widget<QCheckBox>("equilibrateModelPhase4Chk")->isChecked())
        widget<QWidget>("pressurePhase4Dsb")->setEnabled(record_->resetPressure);
    // Phase 3 has no box that switches it as a whole, so only its save-state flag decides about
    // the two options.
    enable({"savedStateSameNamePhase3Chk", "saveStateResultsFilePhase3Chk"}, record_->saveStatePhase3);
}

// Disabled widgets are read as well, so settings of a switched-off phase survive. An equilibration
// time of 30 is stored even while its phase box is unchecked.
void SimSequenceDlgBase::storeFields() {
    record_->description = widget<QLineEdit>("nameEdt")->text();
    for (const auto& [field, name] : kFlags) record_->*field = widget<QCheckBox>(name)->isChecked();
    for (const auto& [field, name] : kNumbers) record_->*field = widget<QDoubleSpinBox>(name)->value();
    record_->phases = phases();
}

bool SimSequenceDlgBase::phasesValid() {
    // A negative result means the list is valid; any other value is the item number, which goes
    // into the message unchanged.
    const int failed = voduzavavedur::Kernel::validateInjectionSequence(phases());
    if (failed < 0) return true;
    didodave::warning(this, failureTitle(),
                      QStringLiteral("'Start time' must be greater or equal to 'start time' plus 'pumping time' of "
                                     "item %1")
                          .arg(failed));
    return false;
}

void SimSequenceDlgBase::on_cancelBt_clicked() { reject(); }

void SimSequenceDlgBase::on_resolutionGroupApplyChk_toggled(bool on) {
    // The template dialog has no resolution-domain button; enable skips it.
    enable({"editDomainResolutionBt", "fluidNodeSearchLbl", "fluidNodeSearchDsb", "resolutionGroupGridChk",
            "saveStatePhase1Chk", "savedStateSameNamePhase1Chk", "saveStateResultsFilePhase1Chk",
            "incrementCrackCounterBox"},
           on);
}

void SimSequenceDlgBase::on_resolutionGroupGridChk_toggled(bool on) { enable({"interGridFactorDsb"}, on); }

void SimSequenceDlgBase::on_equilibrateModelPhase2Chk_toggled(bool on) {
    enable({"equilibriumTimePhase2Dsb", "resetDisplacementsPhase2Box", "elasticFlagPhase2Cbx", "saveStatePhase2Chk",
            "resetSubGrid2Chk", "savedStateSameNamePhase2Chk", "saveStateResultsFilePhase2Chk"},
           on);
}

void SimSequenceDlgBase::on_equilibrateModelPhase4Chk_toggled(bool on) {
    // The pressure value is missing from this list on purpose of its own rule, the slot of
    // resetPressurePhase4Box.
    enable({"equilibriumTimePhase4Dsb", "resetDisplacementsPhase4Box", "resetPressurePhase4Box",
            "elasticFlagPhase4Cbx", "saveStatePhase4Chk", "savedStateSameNamePhase4Chk",
            "saveStateResultsFilePhase4Chk", "allowApertureChangeCbx", "resetSubGrid4Chk"},
           on);
}

void SimSequenceDlgBase::on_resetPressurePhase4Box_toggled(bool on) { enable({"pressurePhase4Dsb"}, on); }

// The two options qualify a saved state, so they follow the save box of their phase. The other
// three phases work the same way.
void SimSequenceDlgBase::on_saveStatePhase1Chk_toggled(bool on) {
    enable({"savedStateSameNamePhase1Chk", "saveStateResultsFilePhase1Chk"}, on);
}
void SimSequenceDlgBase::on_saveStatePhase2Chk_toggled(bool on) {
    enable({"savedStateSameNamePhase2Chk", "saveStateResultsFilePhase2Chk"}, on);
}
void SimSequenceDlgBase::on_saveStatePhase3Chk_toggled(bool on) {
    enable({"savedStateSameNamePhase3Chk", "saveStateResultsFilePhase3Chk"}, on);
}
void SimSequenceDlgBase::on_saveStatePhase4Chk_toggled(bool on) {
    enable({"savedStateSameNamePhase4Chk", "saveStateResultsFilePhase4Chk"}, on);
}

// The index is ignored. It is there so that the slot fits doubleClicked, and its default lets
// other methods call it directly.
void SimSequenceDlgBase::updatePumpTime(const QModelIndex&) {
    widget<QLabel>("pumpTimeLbl")->setText(QString::number(voduzavavedur::injectionEnd(phases()), 'f', 6));
}

// Moves phases later where they would overlap and never earlier, so existing gaps stay. Starts 0,
// 5, 30 with pumping times 10, 10, 5 become 0, 10, 30: the second moves to 0 + 10, and the third
// already lies after 10 + 10.
void SimSequenceDlgBase::on_updateStartTimeBt_clicked() {
    // A reference to the item's own list, so the new times are in place when the table is filled
    // again.
    QVector<InjectionSequence>& list = phases();
    // Must run from front to back, since each step uses the start time just corrected before it.
    // The first phase keeps its time, and a list of none or one is left alone.
    for (qsizetype i = 1; i < list.size(); ++i)
        list[i].startTime = std::max(list[i].startTime, list[i - 1].startTime + list[i - 1].pumpingTime);
    // populate adds a row for each phase, so the old rows have to go first.
    phaseTable().clearRows();
    phaseTable().populate();
    // The total follows the start times, as after every other change of the list.
    updatePumpTime();
}

// ---- sequence of the model ----

void SimSequenceDlg::setResolutionEditor(ResolutionEditor editor) { resolutionEditor() = std::move(editor); }

SimSequenceDlg::SimSequenceDlg(bool saveAllowed, bool fieldUnits, voduzavavedur::ModelData* model,
                               SimSequence* sequence, QWidget* parent)
    : SimSequenceDlgBase(fieldUnits, model, sequence, parent), ui_(std::make_unique<Ui::SimSequenceDlgClass>()) {
    // Comes first: it creates the widgets that the lookups by name need and connects the on_..._
    // slots by their names.
    ui_->setupUi(this);
    item_ = new InjectionSequenceItem(model, fieldUnits, this);
    fillFromRecord(saveAllowed);
    // The item gets its own copy of the phases. It must be set before updatePumpTime and populate,
    // which read it.
    item_->injectionSequences = sequence->phases;
    domains_ = sequence->resolutionSpecifications;
    updatePumpTime();
    connect(ui_->injectionTableView, &QAbstractItemView::doubleClicked, item_,
            qOverload<const QModelIndex&>(&InjectionSequenceItem::editRow));
    // Connected after editRow because Qt calls slots in the order of connection; the total is then
    // taken from the edited phase.
    connect(ui_->injectionTableView, &QAbstractItemView::doubleClicked, this, &SimSequenceDlg::updatePumpTime);
    item_->setView(ui_->injectionTableView);
    item_->populate();
    applyRecordRules();
}

// The item is also a child of the dialog. Deleting it here removes it from the parent's children,
// so it is not deleted twice, and it goes while the table view still exists.
SimSequenceDlg::~SimSequenceDlg() { delete item_; }

QVector<InjectionSequence>& SimSequenceDlg::phases() { return item_->injectionSequences; }
GuiItem& SimSequenceDlg::phaseTable() { return *item_; }
QString SimSequenceDlg::failureTitle() const { return QStringLiteral("Invalid Injection Sequence"); }

// The check stands before every write. The change is announced here because the callers in
// SimSequenceItem do not announce an add or an edit themselves.
void SimSequenceDlg::on_saveBt_clicked() {
    if (!phasesValid()) return;
    storeFields();
    record_->resolutionSpecifications = domains_;
    accept();
    announceDatasetChanged();
}

void SimSequenceDlg::on_editDomainResolutionBt_clicked() {
    const ResolutionEditor& editor = resolutionEditor();
    if (!editor) return;
    // The editor works on a copy, which replaces domains_ only when the editor reports acceptance.
    // The record receives the domains later, on Save.
    std::vector<voduzavavedur::ResolutionSpecification> copy = domains_;
    if (editor(model_, fieldUnits_, &copy, this)) domains_ = std::move(copy);
}

void SimSequenceDlg::on_timeAddBt_clicked() {
    item_->add();
    updatePumpTime();
}
void SimSequenceDlg::on_timeDeleteBt_clicked() {
    item_->deleteSelectedRows();
    updatePumpTime();
}
void SimSequenceDlg::on_timeCloneBt_clicked() {
    item_->cloneSelectedRows();
    updatePumpTime();
}

// ---- sequence template ----

SimSequenceResourceDlg::SimSequenceResourceDlg(bool saveAllowed, bool fieldUnits, voduzavavedur::ModelData* model,
                                               SimSequence* sequence, QWidget* parent)
    : SimSequenceDlgBase(fieldUnits, model, sequence, parent),
      ui_(std::make_unique<Ui::SimSequenceResourceDlgClass>()) {
    ui_->setupUi(this);
    // Same construction as in SimSequenceDlg, but with the item that makes phases from pumping
    // schedules and without a copy of the resolution domains.
    item_ = new PumpingSchedule2SimSeqItem(model, fieldUnits, this);
    fillFromRecord(saveAllowed);
    item_->injectionSequences = sequence->phases;
    connect(ui_->pumpingSchedudeTableView, &QAbstractItemView::doubleClicked, item_,
            qOverload<const QModelIndex&>(&PumpingSchedule2SimSeqItem::editRow));
    connect(ui_->pumpingSchedudeTableView, &QAbstractItemView::doubleClicked, this,
            &SimSequenceResourceDlg::updatePumpTime);
    item_->setView(ui_->pumpingSchedudeTableView);
    item_->populate();
    applyRecordRules();
    updatePumpTime();
}

SimSequenceResourceDlg::~SimSequenceResourceDlg() { delete item_; }

QVector<InjectionSequence>& SimSequenceResourceDlg::phases() { return item_->injectionSequences; }
GuiItem& SimSequenceResourceDlg::phaseTable() { return *item_; }
QString SimSequenceResourceDlg::failureTitle() const {
    return QStringLiteral("Invalid Injection Sequence in Pumping Schedule");
}

void SimSequenceResourceDlg::on_saveBt_clicked() {
    if (!phasesValid()) return;
    // The template's resolution domains are not edited here and stay as they are.
    storeFields();
    // Nothing is announced here; the caller does that once it has put the template into the
    // model's table.
    accept();
}

void SimSequenceResourceDlg::on_pumpingScheduleAddBt_clicked() {
    item_->add();
    updatePumpTime();
}
void SimSequenceResourceDlg::on_pumpingScheduleDeleteBt_clicked() {
    item_->deleteSelectedRows();
    updatePumpTime();
}
void SimSequenceResourceDlg::on_pumpingScheduleCloneBt_clicked() {
    item_->cloneSelectedRows();
    updatePumpTime();
}
