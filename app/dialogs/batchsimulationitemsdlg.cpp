/*
 * Hosts the table of batch steps and runs the list from top to bottom. The dialog and its step
 * table work on the same borrowed batch, so a change made without the table must be followed by a
 * refresh and a new move-to maximum. Execute takes over the typed output names, validates the
 * batch and hands each step without a status to the runner, until the list ends or a stop is
 * requested. The table's edits and the dialog's own reach the outside through batchEdited.
 */
#include "dialogs/batchsimulationitemsdlg.h"

#include "dialogs/batchdepletionworkflowdlg.h"
#include "dialogs/batchsimulationdlg.h"
#include "dialogs/batchsimulationguiitem.h"
#include "ui_batchsimulationitemsdlg.h"

#include "appglobals.h"
#include "setuppictures.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QResizeEvent>

#include <utility>

using voduzavavedur::BatchSimulationData;

// The model and the batch are borrowed and must outlive the dialog; the runner is taken over. The
// step table is a child of the dialog and is deleted with it.
BatchSimulationItemsDlg::BatchSimulationItemsDlg(BatchStepRunner runner, voduzavavedur::ModelData* model,
                                                 voduzavavedur::BatchSimulation* batch, bool fieldUnits,
                                                 bool matrixFlow, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::BatchSimulationItemsDlgClass>()), model_(model), batch_(batch),
      runner_(std::move(runner)), useFieldUnits_(fieldUnits) {
    // Also connects the on_..._clicked slots by widget name, so renaming a button in the form
    // without its slot silently cuts the connection.
    ui_->setupUi(this);
    ui_->batchItemUpBt->setIcon(QIcon(QString::fromLatin1(setuppictures::kUp)));
    ui_->batchItemDownBt->setIcon(QIcon(QString::fromLatin1(setuppictures::kDown)));
    ui_->moveToBt->setIcon(QIcon(QString::fromLatin1(setuppictures::kMoveTo)));
    QFont tableFont = ui_->batchSimulationTableView->font();
    tableFont.setPointSize(8);
    ui_->batchSimulationTableView->setFont(tableFont);
    ui_->batchSimulationTableView->horizontalHeader()->setFont(tableFont);
    ui_->batchSimulationTableView->verticalHeader()->setFont(tableFont);
    ui_->batchSimulationTableView->verticalHeader()->setDefaultSectionSize(20);
    // The buttons of the row below the table have fixed places; the longest text gets the form's
    // small font so that it fits its button.
    QFont rowFont = ui_->depletionWorkFlowBt->font();
    rowFont.setPointSize(7);
    ui_->depletionWorkFlowBt->setFont(rowFont);
    stepTable_ = new BatchSimulationGuiItem(model, batch, fieldUnits, matrixFlow, this);
    connect(ui_->batchSimulationTableView, &QAbstractItemView::doubleClicked, stepTable_,
            &BatchSimulationGuiItem::editRow);
    // populate needs the item model that setView obtains, so this order must stay.
    stepTable_->setView(ui_->batchSimulationTableView);
    stepTable_->populate();
    connect(stepTable_, &BatchSimulationGuiItem::noOfItemChanged, this, &BatchSimulationItemsDlg::setMoveToMaximum);
    connect(stepTable_, &BatchSimulationGuiItem::stepsEdited, this, &BatchSimulationItemsDlg::batchEdited);
    // populate emits no count, so the first maximum is set by hand.
    setMoveToMaximum(static_cast<int>(batch_->items.size()));
}

BatchSimulationItemsDlg::~BatchSimulationItemsDlg() = default;

// Proposes output names from the dataset's path, but only on the first call after the pending flag
// was set and only while no directory is stored. "/data/run1.xml" gives the directory
// "/data/run1_batch" and the base name "run1_". A path without ".xml" leaves both names alone, and
// one without a slash leaves the base name alone.
void BatchSimulationItemsDlg::initOutputNames(bool fieldUnits, bool matrixFlow) {
    if (outputNamesPending_ && batch_->savedFilesDirectory.isEmpty()) {
        const QString path = currentDatasetPath;
        const qsizetype dot = path.lastIndexOf(QLatin1String(".xml"));
        if (dot >= 0) {
            const QString stem = path.left(dot);
            batch_->savedFilesDirectory = stem + QStringLiteral("_batch");
            const qsizetype slash = stem.lastIndexOf(QLatin1Char('/'));
            if (slash >= 0) batch_->savedFilesBaseName = stem.mid(slash + 1) + QStringLiteral("_");
        }
    }
    // Cleared even when nothing was derived: a directory the user empties later stays empty until
    // refreshItems sets the flag again.
    outputNamesPending_ = false;
    useFieldUnits_ = fieldUnits;
    stepTable_->setFlags(fieldUnits, matrixFlow);
    ui_->dirNameEdt->setText(batch_->savedFilesDirectory);
    ui_->baseNameEdt->setText(batch_->savedFilesBaseName);
}

// Besides refreshing the table, lets the next initOutputNames derive names again; showRefreshed
// does not.
void BatchSimulationItemsDlg::refreshItems() {
    stepTable_->refresh();
    setMoveToMaximum(static_cast<int>(batch_->items.size()));
    outputNamesPending_ = true;
}

void BatchSimulationItemsDlg::showRefreshed() {
    stepTable_->refresh();
    setMoveToMaximum(static_cast<int>(batch_->items.size()));
    raise();
    showNormal();
}

// Brings the status, start and end cells up to date with the list.
void BatchSimulationItemsDlg::onSimulationStatusChanged() { stepTable_->refresh(); }

void BatchSimulationItemsDlg::onBatchStatus(const QStringList& lines) {
    if (lines.isEmpty()) return;
    ui_->resultsEdt->setPlainText(ui_->resultsEdt->toPlainText() + QStringLiteral("\n") + lines.join(QLatin1Char('\n')));
}

// A spin box lowers its value when the new maximum is below it, so the move target cannot exceed
// the number of steps after a deletion.
void BatchSimulationItemsDlg::setMoveToMaximum(int n) { ui_->moveToSb->setMaximum(n); }

// Typed names reach the batch only through here, on Execute and on OK.
void BatchSimulationItemsDlg::storeOutputNames() {
    batch_->savedFilesDirectory = ui_->dirNameEdt->text();
    batch_->savedFilesBaseName = ui_->baseNameEdt->text();
    emit batchEdited();
}

// Checks the names stored in the batch, not the fields, so storeOutputNames has to run first.
// Returns false after one message, about the first problem found.
bool BatchSimulationItemsDlg::validateBatch() {
    // The base name and the step names become parts of the result files' names: a separator or
    // ".." would put a result outside the saved-files folder.
    QString problem = BatchSimulationDlg::fileNameProblem(batch_->savedFilesBaseName,
                                                          QStringLiteral("The base name for saved files"));
    for (const BatchSimulationData& step : batch_->items)
        if (problem.isEmpty()) problem = BatchSimulationDlg::fileNameProblem(step.description, QStringLiteral("The step name"));
    if (!problem.isEmpty()) {
        didodave::warning(nullptr, QStringLiteral("Error"), problem);
        return false;
    }
    const QString& directory = batch_->savedFilesDirectory;
    // Names are checked before this point, so a refused name creates no folder. mkdir makes just
    // the last level and fails when the parent is missing; an empty directory name skips the step.
    if (!directory.isEmpty() && !QDir(directory).exists() && !QDir().mkdir(directory)) {
        didodave::warning(nullptr, QStringLiteral("Error"),
                          QStringLiteral("Batch simulation failed, unable to create directory  '%1'").arg(directory));
        return false;
    }
    bool simplified = false;
    // Steps that already have a status count as well, although Execute would pass over them.
    for (const BatchSimulationData& step : batch_->items)
        simplified = simplified || step.simplifiedToughnessDominatedRegimeFlag;
    if (simplified) {
        bool schedule = false;
        // One borehole with injection rates is enough for the whole batch.
        for (const auto& borehole : model_->boreholes) schedule = schedule || !borehole.injectionRates.empty();
        if (!schedule) {
            didodave::warning(nullptr, QStringLiteral("Error"),
                              QStringLiteral("'Simplified toughness-dominated regime' requires injection schedule to be "
                                             "specified"));
            return false;
        }
    }
    return true;
}

// Add, delete and clone change the length of the list, so they are blocked together with Execute
// and Reset while the run goes over it.
void BatchSimulationItemsDlg::setRunning(bool running) {
    ui_->stopBt->setEnabled(running);
    for (QWidget* w : {static_cast<QWidget*>(ui_->executeBt), static_cast<QWidget*>(ui_->resetBt),
                       static_cast<QWidget*>(ui_->addBt_2), static_cast<QWidget*>(ui_->deleteBt_2),
                       static_cast<QWidget*>(ui_->cloneBt_2)})
        w->setEnabled(!running);
}

void BatchSimulationItemsDlg::on_executeBt_clicked() {
    storeOutputNames();
    // Nothing to run: the user learns why nothing happens, and no folder is made for it.
    if (batch_->items.empty()) {
        didodave::information(nullptr, QStringLiteral("Batch Simulation Steps"),
                              QStringLiteral("There are no steps to execute: add a step with Add first."));
        return;
    }
    if (!validateBatch()) return;
    // Forgets the stop of an earlier run, which would otherwise keep every step from starting.
    stopRequested_ = false;
    setRunning(true);
    voduzavavedur::Kernel* kernel = voduzavavedur::Kernel::instancePtr();
    // The list is read again on every pass: the table's move buttons stay usable during a run.
    for (std::size_t i = 0; i < batch_->items.size(); ++i) {
        BatchSimulationData& step = batch_->items[i];
        // A status of any kind means the step is not run again; it is overwritten here and stays
        // until Reset clears it.
        if (!step.status.isEmpty()) {
            step.status = QStringLiteral("STEP SKIPPED");
            continue;
        }
        // Goes on instead of leaving the loop: later steps with a status are still marked as
        // skipped, while those without one keep it empty and can run at the next Execute.
        if (stopRequested_) continue;
        // Steps without a name are reported by their position counted from 1: index 2 appears as
        // '3'.
        const QString name = step.description.isEmpty() ? QString::number(i + 1) : step.description;
        ui_->resultsEdt->setPlainText(ui_->resultsEdt->toPlainText() + QStringLiteral("PROCESSING STEP '%1'\n").arg(name));
        if (runner_.runStep) runner_.runStep(batch_->items[i], stopRequested_);
        // A canceled kernel ends the loop at once, leaving the remaining steps untouched.
        if (kernel != nullptr && kernel->canceled()) break;
    }
    if (stopRequested_)
        ui_->resultsEdt->setPlainText(ui_->resultsEdt->toPlainText() +
                                      QStringLiteral("\n Aborted by user or error in the configuration"));
    // Reached however the loop ended, so the buttons come back after a stop or a cancel too.
    stepTable_->refresh();
    setRunning(false);
}

// The flag keeps further steps from starting; cancel is called for the one under way.
void BatchSimulationItemsDlg::on_stopBt_clicked() {
    stopRequested_ = true;
    if (runner_.cancel) runner_.cancel();
}

// With the status cleared, the next Execute runs each step again. The step settings stay as they
// are.
void BatchSimulationItemsDlg::on_resetBt_clicked() {
    for (BatchSimulationData& step : batch_->items) {
        step.status.clear();
        step.startTime.clear();
        step.endTime.clear();
    }
    ui_->resultsEdt->clear();
    stepTable_->refresh();
    emit batchEdited();
}

void BatchSimulationItemsDlg::on_okButton_2_clicked() {
    accept();
    // accept() only hides the dialog, so the fields can still be read. batchSimulationDone comes
    // last, when the batch already holds the final names.
    storeOutputNames();
    emit batchSimulationDone();
}

void BatchSimulationItemsDlg::on_browseBt_clicked() {
    // The program's folder dialog, sized as its other file dialogs are.
    const QString chosen = didodave::DialogService::instance().directoryName(this, QStringLiteral("Open Directory"),
                                                                              batch_->savedFilesDirectory);
    // Goes straight into the batch, unlike a typed directory, which waits for storeOutputNames.
    if (!chosen.isEmpty()) batch_->savedFilesDirectory = chosen;
    ui_->dirNameEdt->setText(batch_->savedFilesDirectory);
}

// The table's signals update the move-to maximum and report the edit, so these slots need no
// follow-up of their own.
void BatchSimulationItemsDlg::on_addBt_2_clicked() { stepTable_->add(); }
void BatchSimulationItemsDlg::on_cloneBt_2_clicked() { stepTable_->cloneSelectedRows(); }
void BatchSimulationItemsDlg::on_deleteBt_2_clicked() { stepTable_->deleteSelectedRows(); }
void BatchSimulationItemsDlg::on_batchItemUpBt_clicked() { stepTable_->moveUp(); }
void BatchSimulationItemsDlg::on_batchItemDownBt_clicked() { stepTable_->moveDown(); }
void BatchSimulationItemsDlg::on_durationBt_clicked() { stepTable_->showDuration(); }
void BatchSimulationItemsDlg::on_moveToBt_clicked() { stepTable_->moveTo(ui_->moveToSb->value()); }

// The depletion workflow inserts its steps into the batch list; the table follows when it did.
void BatchSimulationItemsDlg::on_depletionWorkFlowBt_clicked() {
    BatchDepletionWorkflowDlg workflow(useFieldUnits_, *model_, *batch_, nullptr);
    if (workflow.exec() != QDialog::Accepted) return;
    // The steps were inserted without the table, so none of its signals fired; the three calls
    // here replace them.
    stepTable_->refresh();
    setMoveToMaximum(static_cast<int>(batch_->items.size()));
    emit batchEdited();
}

// Only the widths follow the dialog: 900 pixels give 890 for the table and the results, while
// their heights stay.
void BatchSimulationItemsDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const int width = event->size().width() - 10;
    ui_->batchSimulationTableView->resize(width, ui_->batchSimulationTableView->height());
    ui_->resultsEdt->resize(width, ui_->resultsEdt->height());
}
