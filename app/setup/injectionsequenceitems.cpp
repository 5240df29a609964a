/*
 * Runs three editable tables whose rows mirror a vector position by position: row n of the table
 * model shows element n of the list. A table starts from populate(), which turns the list into
 * rows; after that add, edit, delete and clone make the same change on both sides instead of
 * rebuilding the view. Adding and editing open a modal dialog on local values, and only an
 * accepted dialog reaches the list. Selections are worked through from the highest row down, so a
 * removal does not shift the rows still to come.
 */
#include "injectionsequenceitems.h"

#include "injectionsequencedlg.h"
#include "datasetchanges.h"

#include "kernel/kernel.h"
#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

using voduzavavedur::InjectionSequence;

// The kernel pointer is tested before its global object is asked for, so having no kernel counts
// as having no model. The tables pass the negated result to their dialogs as savingAllowed.
bool simulationModelExists() {
    const voduzavavedur::Kernel* kernel = voduzavavedur::Kernel::instancePtr();
    return kernel != nullptr && kernel->getGlobal() != nullptr;
}

QString wellStageLabels(const InjectionSequence& phase) { return phase.wellStageNames().join(QLatin1Char(',')); }

// The gradient flag matters only within the toughness-dominated regime: a phase with the gradient
// flag set but the regime flag off still reads Full Flow.
QString computationKind(const InjectionSequence& phase) {
    if (!phase.toughnessDominatedRegime) return QStringLiteral("Full Flow");
    return phase.approximatePressureGradient ? QStringLiteral("Simpl. with grad.") : QStringLiteral("Simplified");
}

// Takes the last phase in list order, not the one that ends latest. A last phase starting at 10
// and pumping for 5 gives 15. The isEmpty test comes first because last() must not be called on an
// empty vector.
double nextStartTime(const QVector<InjectionSequence>& phases) {
    return phases.isEmpty() ? 0.0 : phases.last().startTime + phases.last().pumpingTime;
}

// None of the tables below call this; they change only their working lists.
void announceDatasetChanged() { DatasetChanges::markChanged(); }

namespace {

QString fixed6(double value) { return QString::number(value, 'f', 6); }
// The stored count is shown only while balls are switched on; with the flag off the cell reads 0
// even if the record still holds a count.
QString balls(const InjectionSequence& p) {
    return p.addPluggingBalls ? QString::number(p.pluggingBallCount) : QStringLiteral("0");
}

// Highest first, each row once (a row can lie in two selection ranges).
QList<int> descending(QList<int> rows) {
    // std::unique drops only neighbouring equals, so the sort has to come first: 1, 3, 1 becomes
    // 3, 1, 1 and then 3, 1.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

// ---- injection phases ----

InjectionSequenceItem::InjectionSequenceItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

// The caption order is tied to rowCells and to the width list: all three hold eight entries, so a
// new column has to be added to each at the same place.
void InjectionSequenceItem::setView(QWidget* view) {
    headers_ << QStringLiteral("Pumping Sched.") << QStringLiteral("Wells,Stages") << QStringLiteral("Fluid computation");
    if (fieldUnits_)
        headers_ << QStringLiteral("Start Time(min)") << QStringLiteral("Pumping Time(min)");
    else
        headers_ << QStringLiteral("Start time (sec)") << QStringLiteral("Pumping Time(sec)");
    headers_ << QStringLiteral("Fluid Type") << QStringLiteral("Fluid timestep factor") << QStringLiteral("Div. Balls");
    GuiItem::setView(view);
    setColumnWidths({80, 70, 70, 70, 70, 70, 90, 40});
}

QList<QStandardItem*> InjectionSequenceItem::rowCells(const InjectionSequence& p) const {
    return {cell(p.pumpingSchedule), cell(wellStageLabels(p)),      cell(computationKind(p)),
            cell(fixed6(p.startTime)), cell(fixed6(p.pumpingTime)), cell(p.fluidType),
            cell(fixed6(p.fluidTimeStepFactor)), cell(balls(p))};
}

// Appends without clearing, so it expects a table model that has no rows yet.
void InjectionSequenceItem::populate() {
    for (const InjectionSequence& p : injectionSequences) tableModel()->appendRow(rowCells(p));
}

void InjectionSequenceItem::add() {
    InjectionSequence phase;
    InjectionSequenceDlg dialog(!simulationModelExists(), model_, &phase, nextStartTime(injectionSequences), view_);
    if (dialog.exec() != QDialog::Accepted) return;
    injectionSequences.append(phase);
    tableModel()->appendRow(rowCells(phase));
}

void InjectionSequenceItem::editRow(const QModelIndex& idx) {
    const int row = idx.row();
    if (row < 0 || row >= injectionSequences.size()) return;
    // Editing works on a copy, so a cancelled dialog leaves the list as it was.
    InjectionSequence copy = injectionSequences[row];
    // An edit may move a phase later, never earlier.
    InjectionSequenceDlg dialog(!simulationModelExists(), model_, &copy, copy.startTime, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    injectionSequences[row] = copy;
    // The row is replaced by inserting the new cells and removing the old ones, which the
    // insertion has pushed down by one: for row 2 the new cells take row 2 and the old ones, now
    // at row 3, are removed.
    tableModel()->insertRow(row, rowCells(copy));
    tableModel()->removeRow(row + 1);
}

void InjectionSequenceItem::deleteSelectedRows() {
    // With rows 1 and 3 selected, 3 goes first and 1 still names the same phase; in rising order,
    // removing 1 would turn the old row 3 into row 2.
    for (int row : descending(selectedRows())) {
        if (row >= injectionSequences.size()) continue;
        tableModel()->removeRow(row);
        injectionSequences.remove(row);
    }
}

void InjectionSequenceItem::cloneSelectedRows() {
    for (int row : descending(selectedRows())) {
        if (row >= injectionSequences.size()) continue;
        // The copy is taken by value because append may reallocate the vector. Clones go to the
        // end in descending order: with four phases and rows 0 and 2 selected, the copy of 2 lands
        // at 4 and the copy of 0 at 5. Start times are carried over unchanged.
        const InjectionSequence copy = injectionSequences[row];
        injectionSequences.append(copy);
        tableModel()->appendRow(rowCells(copy));
    }
}

// ---- well/stage pairs ----

InjectionSequenceWellStageItem::InjectionSequenceWellStageItem(voduzavavedur::ModelData* model, bool fieldUnits,
                                                               QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

void InjectionSequenceWellStageItem::setView(QWidget* view) {
    headers_ << QStringLiteral("Well") << QStringLiteral("Stage");
    GuiItem::setView(view);
    setColumnWidths({100, 100});
}

void InjectionSequenceWellStageItem::populate() {
    for (const auto& [well, stage] : wellStages) tableModel()->appendRow({cell(well), cell(stage)});
}

void InjectionSequenceWellStageItem::add() {
    InjectionSequenceWellStageDlg dialog(!simulationModelExists(), model_, QString(), QString(), view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // The pair is read from the dialog's public fields, as this dialog gets no record pointer to
    // write through. It is appended without being compared with the pairs already listed.
    wellStages.append({dialog.well, dialog.stage});
    tableModel()->appendRow({cell(dialog.well), cell(dialog.stage)});
}

void InjectionSequenceWellStageItem::editRow(const QModelIndex& idx) {
    const int row = idx.row();
    if (row < 0 || row >= wellStages.size()) return;
    InjectionSequenceWellStageDlg dialog(!simulationModelExists(), model_, wellStages[row].first,
                                         wellStages[row].second, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    wellStages[row] = {dialog.well, dialog.stage};
    tableModel()->insertRow(row, {cell(dialog.well), cell(dialog.stage)});
    tableModel()->removeRow(row + 1);
}

void InjectionSequenceWellStageItem::deleteSelectedRows() {
    for (int row : descending(selectedRows())) {
        if (row >= wellStages.size()) continue;
        tableModel()->removeRow(row);
        wellStages.remove(row);
    }
}

void InjectionSequenceWellStageItem::cloneSelectedRows() {
    for (int row : descending(selectedRows())) {
        if (row >= wellStages.size()) continue;
        const QPair<QString, QString> copy = wellStages[row];
        wellStages.append(copy);
        tableModel()->appendRow({cell(copy.first), cell(copy.second)});
    }
}

// ---- template phases made from pumping schedules ----

PumpingSchedule2SimSeqItem::PumpingSchedule2SimSeqItem(voduzavavedur::ModelData* model, bool fieldUnits,
                                                       QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

// Seven columns here, matching the seven cells of rowCells and the seven widths; the wells and
// stages column of the phase table has no counterpart.
void PumpingSchedule2SimSeqItem::setView(QWidget* view) {
    headers_ << QStringLiteral("Pumping Sched.") << QStringLiteral("Fluid computation");
    if (fieldUnits_)
        headers_ << QStringLiteral("Start time (min)") << QStringLiteral("Pumping Time (min)");
    else
        headers_ << QStringLiteral("Start time (sec)") << QStringLiteral("Pumping Time (sec)");
    headers_ << QStringLiteral("Fluid Type") << QStringLiteral("Fluid time step factor") << QStringLiteral("Div. Balls");
    GuiItem::setView(view);
    setColumnWidths({90, 90, 80, 90, 65, 100, 50});
}

QList<QStandardItem*> PumpingSchedule2SimSeqItem::rowCells(const InjectionSequence& p) const {
    return {cell(p.pumpingSchedule),   cell(computationKind(p)),          cell(fixed6(p.startTime)),
            cell(fixed6(p.pumpingTime)), cell(p.fluidType), cell(fixed6(p.fluidTimeStepFactor)), cell(balls(p))};
}

void PumpingSchedule2SimSeqItem::populate() {
    for (const InjectionSequence& p : injectionSequences) tableModel()->appendRow(rowCells(p));
}

void PumpingSchedule2SimSeqItem::add() {
    InjectionSequence phase;
    PumpingSchedule2SimSeqDlg dialog(!simulationModelExists(), model_, &phase, nextStartTime(injectionSequences), view_);
    if (dialog.exec() != QDialog::Accepted) return;
    injectionSequences.append(phase);
    tableModel()->appendRow(rowCells(phase));
}

void PumpingSchedule2SimSeqItem::editRow(const QModelIndex& idx) {
    const int row = idx.row();
    if (row < 0 || row >= injectionSequences.size()) return;
    InjectionSequence copy = injectionSequences[row];
    // The phase's present start time is passed as the lower limit, as in the phase table.
    PumpingSchedule2SimSeqDlg dialog(!simulationModelExists(), model_, &copy, copy.startTime, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    injectionSequences[row] = copy;
    tableModel()->insertRow(row, rowCells(copy));
    tableModel()->removeRow(row + 1);
}

void PumpingSchedule2SimSeqItem::deleteSelectedRows() {
    for (int row : descending(selectedRows())) {
        if (row >= injectionSequences.size()) continue;
        // Table row and list element go in the same pass, so their positions agree again before
        // the next row is handled.
        tableModel()->removeRow(row);
        injectionSequences.remove(row);
    }
}

void PumpingSchedule2SimSeqItem::cloneSelectedRows() {
    for (int row : descending(selectedRows())) {
        if (row >= injectionSequences.size()) continue;
        const InjectionSequence copy = injectionSequences[row];
        injectionSequences.append(copy);
        tableModel()->appendRow(rowCells(copy));
    }
}
