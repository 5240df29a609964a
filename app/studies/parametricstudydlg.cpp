/*
 * Runs a parametric study from one dialog: its fields and tables describe the study, Generate
 * turns it into input files and a job script, and the job buttons submit, poll and stop the
 * cluster job. Field values move from the records to the widgets in populateFromStudyData and back
 * in updateStudyData, which Generate and Close call. The file list that Generate or Load log files
 * fills decides which job buttons are enabled, so updateJobControls has to follow each change of
 * it. A separate table of loaded files serves studies that run existing files, and the merge
 * buttons combine completion and pumping variants.
 */
#include "parametricstudydlg.h"

#include "param0designs.h"
#include "paramdfn.h"
#include "paramresultsdlg.h"
#include "paramtables.h"
#include "selectcompdesignmergefilesdlg.h"
#include "studycells.h"
#include "ui_parametricstudydlg.h"
#include "zvgui.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "studies/batchsimulation.h"
#include "studies/clusterjobs.h"
#include "studies/parametricstudy.h"
#include "studies/studyfiles.h"
#include "ostrel005_64/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <cmath>

using voduzavavedur::BatchSimulation;
using voduzavavedur::ClusterNameKind;
using voduzavavedur::Kernel;
using voduzavavedur::ParametricStudyRun;

namespace {

// Whether the realisations of a study can differ from one another: an active material, fluid
// or stress row with a spread in one of its draws, or more than one DFN file to draw from.
bool realisationsCanDiffer(const voduzavavedur::ParametricStudySetup& setup) {
    // One draw with a standard deviation above zero is enough. Rows that are switched off do not
    // count, whatever spread they hold: an inactive material with a deviation of 5 leaves the
    // answer to the other rows.
    const auto spread = [](std::initializer_list<const voduzavavedur::Distribution*> draws) {
        return std::any_of(draws.begin(), draws.end(), [](const voduzavavedur::Distribution* d) { return d->stdDev() > 0.0; });
    };
    for (const auto& row : setup.materials())
        if (row.active() && spread({&row.youngs(), &row.ucs(), &row.tensStrength(), &row.fracToughness()})) return true;
    for (const auto& row : setup.fluids())
        if (row.active() && spread({&row.viscosity(), &row.flowBehaviorIndex(), &row.flowConsistencyIndex()})) return true;
    for (const auto& row : setup.stress())
        if (row.active() && spread({&row.sigma1(), &row.sigma2(), &row.sigma3(), &row.orientationDip(),
                                    &row.orientationDipDir(), &row.roll()}))
            return true;
    // A single DFN file is the same for each realisation, so it takes two before the draw can make
    // a difference. Stage-design and simulation-sequence files are not considered here.
    return setup.dfn().size() > 1;
}

// Null when there is no kernel or the kernel has no output; the two helpers below then do nothing,
// so their callers need no check.
kavoro::IKernelOutput* sink() {
    Kernel* k = Kernel::instancePtr();
    return k != nullptr ? k->output() : nullptr;
}

void waitNotice(bool show, const QString& text) {
    if (kavoro::IKernelOutput* out = sink()) out->waitNotice(show, text);
}

void progress(int percent, const QString& text = QString()) {
    if (kavoro::IKernelOutput* out = sink()) out->progress(percent, text);
}

// The characters a file name cannot hold on any of the systems the datasets travel between.
bool holdsForbiddenCharacter(const QString& name) {
    // The set holds both path separators and the drive colon, so a full path fails this test.
    // Callers must pass the bare file name.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    return std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); });
}

QString forbiddenText(const char* what) {
    return QStringLiteral("A file name cannot contain these charactes: \\ / : * ? \" < > |. Please provide a 'valid' %1")
        .arg(QLatin1String(what));
}

// The output file that the console program writes beside an input file.
QString outputFileOf(QString input) {
    // Case is ignored, so run1.XML gives run1.out. A name without the extension comes back
    // unchanged.
    return input.replace(QRegularExpression(QStringLiteral("\\.xml"), QRegularExpression::CaseInsensitiveOption),
                         QStringLiteral(".out"));
}

using studycells::readOnlyCell;

} // namespace

// The order of the steps matters. The tables must exist before anything reads the loaded files,
// the queue and parallel-environment boxes must be filled before the stored environment can be
// looked up in them, and the defaults for empty fields come after the stored values are shown. The
// enabled states are set last, from the values then in place.
ParametricStudyDlg::ParametricStudyDlg(const QString& datasetPath, voduzavavedur::ModelData* model,
                                       BatchSimulation* batch, voduzavavedur::ParametricStudyData* study,
                                       QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ParametricStudyDlgClass>()), study_(study), model_(model),
      batch_(batch), datasetPath_(datasetPath), page_(ZvGui::switches()) {
    ui_->setupUi(this);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The reset button belongs to the first tab; the current tab is read here because no change
    // signal need arrive while the dialog opens.
    ui_->resetBt->setEnabled(ui_->paramStudyTabWidget->currentIndex() == 0);
    createTables();

    fillClusterQueues();
    if (ui_->clusterQueueCb->count() > 0) on_clusterQueueCb_currentIndexChanged(0);
    populateFromStudyData();
    ui_->overrideCalculatedEpsilonValueUnitLbl->setText(model_->useFieldUnits ? QStringLiteral("(ft)")
                                                                               : QStringLiteral("(m)"));

    // A study works in the folder of its dataset: a stored working directory gives way to the
    // dataset's own folder, so that a copied dataset does not write its realisations into the
    // folder of the one it was copied from.  A study without a folder starts where the last
    // file dialog of the program was; one without a base name takes the dataset's.  A dataset
    // that was never saved has no folder of its own and keeps the stored one.
    const QFileInfo dataset(datasetPath_);
    if (ui_->workingDirEdt->text().isEmpty())
        ui_->workingDirEdt->setText(QSettings().value(QStringLiteral("ZvGui/path")).toString());
    else if (!datasetPath_.isEmpty())
        ui_->workingDirEdt->setText(dataset.absolutePath());
    // The base name ends at the first dot, so a dataset case.v2.xml suggests case.
    if (ui_->baseFileNameEdt->text().isEmpty()) ui_->baseFileNameEdt->setText(dataset.baseName());
    // Only the folder is suggested for the grid file. It gives the browse dialog a starting point,
    // and the user still has to add the name.
    if (ui_->gridFileNameEdt->text().isEmpty()) ui_->gridFileNameEdt->setText(dataset.absolutePath());
    // Nothing has been generated or found yet, so submitting and polling start disabled and
    // loading log files starts enabled.
    updateJobControls(0);

    // Created only after the stored interval was put into its box: the box's change handler starts
    // the timer if there is one, and showing the stored value must not start the polling.
    statusTimer_ = new QTimer(this);
    connect(statusTimer_, &QTimer::timeout, this, &ParametricStudyDlg::on_checkStatusBt_clicked);
    // A job name has to begin with a letter, followed by letters, digits or underscores: Job_1 can
    // be typed, 1job cannot. The validator restrains typing only; a stored name set from the study
    // is not stopped by it, and checkInputs looks at the name again.
    ui_->jobNameEdt->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[a-zA-Z]\\w*")), ui_->jobNameEdt));
    // Every study polls at two minutes when its dialog opens, whatever the dataset held; a
    // change of the value here starts the polling.
    ui_->statusRefreshIntervalSb->setRange(15, 300);
    // A box that already holds 120 emits no change, so in that case the timer stays idle until a
    // job is submitted or the status is asked for.
    ui_->statusRefreshIntervalSb->setValue(120);

    // The aperture cap follows the set-up page's switches as they stand, stored or not; without
    // a page the form's title stays.
    if (page_.present)
        ui_->apertureCapGb->setTitle(page_.fieldUnits ? QStringLiteral("Aperture cap for conductivity computation (in)")
                                                      : QStringLiteral("Aperture cap for conductivity computation (m)"));
    // Called directly to settle the dependent fields. Filling the grid check box may have enabled
    // the grid fields although microcrack output is off, and this call combines both conditions.
    on_outputMicrocrackCbx_toggled(study_->ppOutput().postProcess().outputMicrocracks());
    // The partition boxes signal only a changed value, so a study whose partition equals the
    // form's preset values would otherwise leave the node count unset.
    updateNodeCount();
    const ParametricStudyRun& run = study_->ppRun();
    // The toggle handlers run only when a check box changes state, so the states that depend on
    // MPI and on the epsilon override are set here from the stored run.
    ui_->mpiParametersGb->setEnabled(run.useMpi());
    ui_->noMPINodesSb->setEnabled(false);
    ui_->overrideCalculateEpsilonValueDsb->setEnabled(run.overrideCalculatedEpsilonValueOn());
    ui_->overrideCalculatedEpsilonValueUnitLbl->setEnabled(run.overrideCalculatedEpsilonValueOn());
}

// The table items go first, while the form and the views they were attached to still exist. Each
// item is also a child of the dialog; deleting it here takes it off the dialog's list of children,
// so it is not deleted a second time.
ParametricStudyDlg::~ParametricStudyDlg() {
    rockItem_.reset();
    fluidItem_.reset();
    stressItem_.reset();
    dfnItem_.reset();
    stageDesignItem_.reset();
    simSequenceItem_.reset();
}

// Each table item is created on the shared study, has double-click connected to its row editor, is
// given its view and is then populated. The items work on the study's records directly, unlike the
// fields, which wait for updateStudyData.
void ParametricStudyDlg::createTables() {
    const bool fieldUnits = model_->useFieldUnits;
    rockItem_ = std::make_unique<ParamRockGuiItem>(study_, model_, fieldUnits, this);
    connect(ui_->materialPropertiesTableView, &QAbstractItemView::doubleClicked, rockItem_.get(),
            &ParamRockGuiItem::editRow);
    rockItem_->setView(ui_->materialPropertiesTableView);
    fluidItem_ = std::make_unique<ParamFluidGuiItem>(study_, model_, fieldUnits, this);
    connect(ui_->fluidPropertiesTableView, &QAbstractItemView::doubleClicked, fluidItem_.get(),
            &ParamFluidGuiItem::editRow);
    fluidItem_->setView(ui_->fluidPropertiesTableView);
    stressItem_ = std::make_unique<ParamStressGuiItem>(study_, model_, fieldUnits, this);
    connect(ui_->stressTableView, &QAbstractItemView::doubleClicked, stressItem_.get(), &ParamStressGuiItem::editRow);
    stressItem_->setView(ui_->stressTableView);
    dfnItem_ = std::make_unique<ParamDfnGuiItem>(study_, model_, datasetPath_, fieldUnits, this);
    connect(ui_->dfnTableView, &QAbstractItemView::doubleClicked, dfnItem_.get(), &ParamDfnGuiItem::editRow);
    dfnItem_->setView(ui_->dfnTableView);
    dfnItem_->populate();
    // A model whose rock table lacks a material in use cannot be listed; the study dialog
    // still opens, with the table empty, and says why.
    for (GuiItem* item : std::initializer_list<GuiItem*>{rockItem_.get(), fluidItem_.get(), stressItem_.get()}) {
        try {
            item->populate();
        } catch (const kavoro::Exception& e) {
            didodave::warning(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
        }
    }

    // The completion and pumping variants.
    stageDesignItem_ = std::make_unique<Param0StageDesignGuiItem>(study_, model_, fieldUnits, this);
    connect(ui_->stageDesignTableView, &QAbstractItemView::doubleClicked, stageDesignItem_.get(),
            &Param0StageDesignGuiItem::editRow);
    stageDesignItem_->setView(ui_->stageDesignTableView);
    stageDesignItem_->populate();
    simSequenceItem_ = std::make_unique<Param0SimSequenceItems>(study_, model_, fieldUnits, this);
    connect(ui_->simSequenceDesignTableView, &QAbstractItemView::doubleClicked, simSequenceItem_.get(),
            &Param0SimSequenceItems::editRow);
    simSequenceItem_->setView(ui_->simSequenceDesignTableView);
    simSequenceItem_->populate();

    // The view is the parent of this model because setModel takes no ownership. Its single column
    // holds the path, and appendLoadedFile is the one place that adds rows.
    loadedFilesModel_ = new QStandardItemModel(0, 1, ui_->loadedFilesTableView);
    loadedFilesModel_->setHorizontalHeaderLabels({QStringLiteral("Path")});
    ui_->loadedFilesTableView->setModel(loadedFilesModel_);
    ui_->loadedFilesTableView->setColumnWidth(0, 800);
    ui_->loadedFilesTableView->setAlternatingRowColors(true);
    ui_->loadedFilesTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// The visible text carries the number of available slots, while the bare queue name is kept as
// item data. Code that needs the queue must read the data: a queue named long with 12 free slots
// shows as the name, two tabs and Avail = 12. The map hands the queues over sorted by name, after
// the default entry.
void ParametricStudyDlg::fillClusterQueues() {
    QMap<QString, int> queues;
    try {
        study_->ppRun().availableClasterQueue(queues);
    } catch (const kavoro::Exception&) {
        // A machine without the cluster's tools offers the default queue only.
        queues.clear();
    }
    ui_->clusterQueueCb->clear();
    ui_->clusterQueueCb->addItem(QStringLiteral("Default"), QStringLiteral("Default"));
    for (auto it = queues.cbegin(); it != queues.cend(); ++it)
        ui_->clusterQueueCb->addItem(QStringLiteral("%1\t\tAvail = %2").arg(it.key()).arg(it.value()), it.key());
}

void ParametricStudyDlg::on_refreshBt_clicked() { fillClusterQueues(); }

// Stores the queue at once and rebuilds the list of parallel environments for it, which drops the
// environment chosen before. populateFromStudyData therefore has to run after the boxes are
// filled, so that the stored environment can be selected again.
void ParametricStudyDlg::on_clusterQueueCb_currentIndexChanged(int /*index*/) {
    const QString queue = ui_->clusterQueueCb->currentData().toString();
    study_->ppRun().setClusterQueue(queue);
    ui_->parallelEnvironmentCb->clear();
    // The default queue offers one fixed environment and does not ask the cluster.
    if (queue.trimmed() == QLatin1String("Default")) {
        ui_->parallelEnvironmentCb->addItem(QStringLiteral("haswell"), QStringLiteral("haswell"));
        ui_->parallelEnvironmentCb->setCurrentIndex(0);
        return;
    }
    // The blank entry comes first, so a named queue starts without an environment; checkInputs
    // lets a blank environment pass. If the cluster cannot be asked, the blank entry is the only
    // one.
    ui_->parallelEnvironmentCb->addItem(QString());
    QStringList environments;
    try {
        study_->ppRun().availablePE(environments);
    } catch (const kavoro::Exception&) {
        environments.clear();
    }
    ui_->parallelEnvironmentCb->addItems(environments);
}

void ParametricStudyDlg::on_parallelEnvironmentCb_currentIndexChanged(int /*index*/) {
    // Setting the range also pulls the current value into it: 64 processes become 60. Filling the
    // environment box triggers this before the stored number of processes is shown.
    ui_->noProcessesSb->setRange(1, 60);
}

// Shows the stored values. Setting them can fire the change handlers, for instance those of the
// partition and the check boxes, but a handler stays silent where the value was already the same,
// and for that reason the constructor settles the dependent states afterwards.
void ParametricStudyDlg::populateFromStudyData() {
    const ParametricStudyRun& run = study_->ppRun();
    const voduzavavedur::PostProcess& out = study_->ppOutput().postProcess();
    ui_->projectNameEdt->setText(run.projectName());
    ui_->jobNameEdt->setText(run.jobName());
    ui_->baseFileNameEdt->setText(run.baseFileName());
    ui_->workingDirEdt->setText(run.workingDir());
    ui_->fileConnectSymbolEdt->setText(run.fileConnectSymbol());
    ui_->noRealizationsSb->setValue(run.noRealizations());
    (run.useExistingFiles() ? ui_->existingFilesRb : ui_->paramStudyFilesRb)->setChecked(true);
    ui_->noProcessesSb->setValue(run.noProcesses());
    ui_->histSamplingIntervalSb->setValue(run.historySamplingInterval());
    // An environment that the chosen queue does not offer gives index -1, which leaves the box
    // without a selection and its text empty.
    ui_->parallelEnvironmentCb->setCurrentIndex(
        ui_->parallelEnvironmentCb->findText(run.paralellEnvironment(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui_->maxRunTimeDsb->setValue(run.maxHoursRun());
    ui_->statusRefreshIntervalSb->setValue(run.statusRefreshInterval());
    // The mode numbers 0, 1 and 2 must agree with those in updateStudyData. Any other value leaves
    // the buttons as the form presets them.
    switch (static_cast<int>(run.accMode())) {
    case 0: ui_->accumNonDeterministicBt->setChecked(true); break;
    case 1: ui_->accumDeterministicFloatQuadBt->setChecked(true); break;
    case 2: ui_->accumDeterministicInteger64Bt->setChecked(true); break;
    default: break;
    }
    const auto doms = run.doms();
    ui_->xDomainPartition->setValue(doms.x());
    ui_->yDomainPartition->setValue(doms.y());
    ui_->zDomainPartition->setValue(doms.z());
    ui_->useMpiChk->setChecked(run.useMpi());
    ui_->overrideCalculatedEpsilonValueChk->setChecked(run.overrideCalculatedEpsilonValueOn());
    ui_->overrideCalculateEpsilonValueDsb->setValue(run.overrideCalculatedEpsilonValue());

    ui_->usesGlobalCoordinatesCbx->setChecked(out.useGlobalCoordinates());
    ui_->outputMicrocrackCbx->setChecked(out.outputMicrocracks());
    ui_->outputMicrocracksUsingGridCbx->setChecked(out.outputMcUsingGrid());
    ui_->connectedCkb->setChecked(out.outputMcConnected());
    ui_->proppedCkb->setChecked(out.outputMcPropped());
    ui_->useSubGridCkb->setChecked(out.outputMcUseSubGrid());
    ui_->connectivityThresholdDsb->setValue(out.outputConnectivityThreshold());
    ui_->useThisApertureCap->setChecked(out.useThisApertureForConductivity());
    ui_->conductivityApertureCapDsb->setValue(out.apertureForConductivity());
    ui_->includeNaturalFracturesCbx->setChecked(out.outputMcIncludeNaturalFractures());
    ui_->includeOpenFracturesCbx->setChecked(out.outputMcIncludeOpenFractures());
    ui_->gridFileNameEdt->setText(out.gridFileName());
    ui_->outputClusterFractureAreaCbx->setChecked(out.outputClustFractureArea());
    ui_->outputHistInjectionPressureCbx->setChecked(out.outputPressure());
    ui_->outputHistClusterInjectionRateCbx->setChecked(out.outputInjectionRate());
    ui_->outputMicroseismicEventsCbx->setChecked(out.outputMicroseismicity());
    ui_->outputJointNormalDisplacementsCbx->setChecked(out.outputJointNormalDisplacement());
    ui_->outputHistoriesCbx->setChecked(out.outputHistories());
    ui_->outputMatrixCbx->setChecked(out.outputMatrix());
    ui_->outputFluidElementsCbx->setChecked(out.outputFluidElements());
}

// The counterpart of populateFromStudyData: a setting added to one needs its line in the other.
// The run record is a parameter so that the fields can be read into a scratch run, as loading log
// files does. The output options have no such scratch and go to the study's own record in each
// case. Nothing is checked here; Generate calls checkInputs first, Close does not.
void ParametricStudyDlg::updateStudyData(ParametricStudyRun& run) {
    voduzavavedur::PostProcess& out = study_->ppOutput().postProcess();
    run.setProjectName(ui_->projectNameEdt->text());
    run.setJobName(ui_->jobNameEdt->text());
    run.setBaseFileName(ui_->baseFileNameEdt->text());
    run.setWorkingDir(ui_->workingDirEdt->text());
    run.setFileConnectSymbol(ui_->fileConnectSymbolEdt->text());
    run.setNoRealizations(ui_->noRealizationsSb->value());
    run.setUseExistingFiles(ui_->existingFilesRb->isChecked());
    run.setNoProcesses(ui_->noProcessesSb->value());
    run.setHistorySamplingInterval(ui_->histSamplingIntervalSb->value());
    run.setParalellEnvironment(ui_->parallelEnvironmentCb->currentText());
    run.setMaxHoursRun(ui_->maxRunTimeDsb->value());
    run.setStatusRefreshInterval(ui_->statusRefreshIntervalSb->value());
    // Taken from the item data, because the visible text also contains the slot count.
    run.setClusterQueue(ui_->clusterQueueCb->currentData().toString());
    // If none of the three buttons is checked, the run keeps the mode it had.
    if (ui_->accumNonDeterministicBt->isChecked()) run.setAccMode(0);
    else if (ui_->accumDeterministicFloatQuadBt->isChecked()) run.setAccMode(1);
    else if (ui_->accumDeterministicInteger64Bt->isChecked()) run.setAccMode(2);
    run.setDoms(ui_->xDomainPartition->value(), ui_->yDomainPartition->value(), ui_->zDomainPartition->value());
    run.setUseMpi(ui_->useMpiChk->isChecked());
    run.setOverrideCalculatedEpsilonValueOn(ui_->overrideCalculatedEpsilonValueChk->isChecked());
    run.setOverrideCalculatedEpsilonValue(ui_->overrideCalculateEpsilonValueDsb->value());

    out.setUseGlobalCoordinates(ui_->usesGlobalCoordinatesCbx->isChecked());
    out.setOutputMicrocracks(ui_->outputMicrocrackCbx->isChecked());
    out.setOutputMcUsingGrid(ui_->outputMicrocracksUsingGridCbx->isChecked());
    out.setOutputMcConnected(ui_->connectedCkb->isChecked());
    out.setOutputMcPropped(ui_->proppedCkb->isChecked());
    out.setOutputMcUseSubGrid(ui_->useSubGridCkb->isChecked());
    out.setOutputConnectivityThreshold(ui_->connectivityThresholdDsb->value());
    out.setUseThisApertureForConductivity(ui_->useThisApertureCap->isChecked());
    out.setApertureForConductivity(ui_->conductivityApertureCapDsb->value());
    out.setOutputMcIncludeNaturalFractures(ui_->includeNaturalFracturesCbx->isChecked());
    out.setOutputMcIncludeOpenFractures(ui_->includeOpenFracturesCbx->isChecked());
    out.setGridFileName(ui_->gridFileNameEdt->text());
    out.setOutputClustFractureArea(ui_->outputClusterFractureAreaCbx->isChecked());
    out.setOutputPressure(ui_->outputHistInjectionPressureCbx->isChecked());
    out.setOutputInjectionRate(ui_->outputHistClusterInjectionRateCbx->isChecked());
    out.setOutputMicroseismicity(ui_->outputMicroseismicEventsCbx->isChecked());
    out.setOutputJointNormalDisplacement(ui_->outputJointNormalDisplacementsCbx->isChecked());
    out.setOutputHistories(ui_->outputHistoriesCbx->isChecked());
    out.setOutputMatrix(ui_->outputMatrixCbx->isChecked());
    out.setOutputFluidElements(ui_->outputFluidElementsCbx->isChecked());
}

// Submitting and polling need files, while loading log files is offered only as long as there are
// none, the same condition its handler tests. The combo box is refilled from the file list, so
// that list must be brought up to date before this call. The second loop condition keeps a count
// larger than the list from reading past its end.
void ParametricStudyDlg::updateJobControls(int fileCount) {
    ui_->submitBt->setEnabled(fileCount > 0);
    ui_->checkStatusBt->setEnabled(fileCount > 0);
    ui_->loadlLogFilesBt->setEnabled(fileCount == 0);
    ui_->logFilesCb->clear();
    for (int i = 0; i < fileCount && i < fileList_.size(); ++i) ui_->logFilesCb->addItem(fileList_.at(i));
}

// Each row was made by appendLoadedFile, so column 0 has an item and the pointer can be used
// without a check. The order is that of the table.
QStringList ParametricStudyDlg::loadedFiles() const {
    QStringList files;
    for (int row = 0; row < loadedFilesModel_->rowCount(); ++row) files << loadedFilesModel_->item(row, 0)->text();
    return files;
}

void ParametricStudyDlg::appendLoadedFile(const QString& path) {
    loadedFilesModel_->appendRow(readOnlyCell(path));
}

void ParametricStudyDlg::showFileList() {
    const QString dir = ui_->workingDirEdt->text();
    if (!fileList_.isEmpty())
        didodave::information(this, QStringLiteral("Files on directory '%1'").arg(dir), fileList_.join(QLatin1Char('\n')));
    else
        didodave::information(this, QStringLiteral("Simulation files"),
                              QStringLiteral("No files available on directory '%1'").arg(dir));
}

// The field gets the focus after the warning has been closed, so the user lands on the entry to
// correct.
void ParametricStudyDlg::refuse(QWidget* field, const QString& title, const QString& text) {
    didodave::warning(this, title, text);
    field->setFocus();
}

void ParametricStudyDlg::on_paramStudyTabWidget_currentChanged(int index) { ui_->resetBt->setEnabled(index == 0); }

// Resets the study's records first and then lets the tables read them again. A table that cannot
// be listed is reported and the rest still refresh. The file list is emptied too, because the
// files in it came from the settings before the reset.
void ParametricStudyDlg::on_resetBt_clicked() {
    study_->reset();
    for (GuiItem* item : std::initializer_list<GuiItem*>{rockItem_.get(), fluidItem_.get(), stressItem_.get(),
                                                         dfnItem_.get(), stageDesignItem_.get(),
                                                         simSequenceItem_.get()}) {
        try {
            item->refresh();
        } catch (const kavoro::Exception& e) {
            didodave::warning(this, QStringLiteral("Error"), QString::fromUtf8(e.what()));
        }
    }
    fileList_.clear();
    updateJobControls(0);
}

// Accepts the fields as they stand. Cancel skips this step, but edits already made through the
// tables, or fields already stored by Generate, remain in the study.
void ParametricStudyDlg::on_closeBt_clicked() {
    updateStudyData(study_->ppRun());
    accept();
}

void ParametricStudyDlg::on_browseBt_clicked() {
    const QString dir = didodave::DialogService::instance().directoryName(this, tr("Open Directory"),
                                                                          ui_->workingDirEdt->text());
    // An empty answer means that the folder dialog was cancelled, and the typed folder stays.
    if (!dir.isEmpty()) ui_->workingDirEdt->setText(dir);
}

void ParametricStudyDlg::on_gridBrowseBt_clicked() {
    const QString file = didodave::DialogService::instance().openFileName(
        this, QStringLiteral("Open file"), ui_->gridFileNameEdt->text(), QStringLiteral("Export grid (*.*)"));
    if (!file.isEmpty()) ui_->gridFileNameEdt->setText(file);
}

// Settles the fields that depend on microcrack output. Two groups need a second condition: the
// threshold is enabled only if the sub-grid box is checked as well, and the natural and open
// fracture boxes and grid file only if the grid box is. Switching microcracks off disables them
// without clearing the boxes, so switching it on again restores the earlier choice.
void ParametricStudyDlg::on_outputMicrocrackCbx_toggled(bool on) {
    ui_->connectedCkb->setEnabled(on);
    ui_->proppedCkb->setEnabled(on);
    ui_->useSubGridCkb->setEnabled(on);
    const bool threshold = on && ui_->useSubGridCkb->isChecked();
    ui_->connectivityThresholdLbl->setEnabled(threshold);
    ui_->connectivityThresholdDsb->setEnabled(threshold);
    // Without a set-up page there are no switches to follow, and the group keeps the state given
    // by the form.
    if (page_.present) ui_->apertureCapGb->setEnabled(on && page_.allowApertureChange);
    ui_->outputMicrocracksUsingGridCbx->setEnabled(on);
    const bool grid = on && ui_->outputMicrocracksUsingGridCbx->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->includeNaturalFracturesCbx, ui_->includeOpenFracturesCbx,
                                                      ui_->gridFileNameEdt, ui_->gridBrowseBt})
        w->setEnabled(grid);
}

void ParametricStudyDlg::on_outputMicrocracksUsingGridCbx_toggled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->includeNaturalFracturesCbx, ui_->includeOpenFracturesCbx,
                                                      ui_->gridFileNameEdt, ui_->gridBrowseBt})
        w->setEnabled(on);
}

// Reacts to a click and not to a change made by code, so filling the box from the study does not
// come through here. The constructor's call of the microcrack handler covers that case.
void ParametricStudyDlg::on_useSubGridCkb_clicked(bool on) {
    ui_->connectivityThresholdLbl->setEnabled(on);
    ui_->connectivityThresholdDsb->setEnabled(on);
}

// The number of nodes is the number of domains: a partition of 2 by 3 by 4 gives 24. The spin box
// limits the product to its own range.
void ParametricStudyDlg::updateNodeCount() {
    ui_->noMPINodesSb->setValue(ui_->xDomainPartition->value() * ui_->yDomainPartition->value() *
                                ui_->zDomainPartition->value());
}

void ParametricStudyDlg::on_xDomainPartition_valueChanged(int) { updateNodeCount(); }
void ParametricStudyDlg::on_yDomainPartition_valueChanged(int) { updateNodeCount(); }
void ParametricStudyDlg::on_zDomainPartition_valueChanged(int) { updateNodeCount(); }

void ParametricStudyDlg::on_useMpiChk_toggled(bool on) {
    ui_->mpiParametersGb->setEnabled(on);
    // Enabling the group would enable its children as well, apart from those disabled explicitly.
    // The node count is derived from the partition and must not be typed, so it is disabled again
    // here.
    ui_->noMPINodesSb->setEnabled(false);
}

void ParametricStudyDlg::on_overrideCalculatedEpsilonValueChk_toggled(bool on) {
    ui_->overrideCalculateEpsilonValueDsb->setEnabled(on);
    ui_->overrideCalculatedEpsilonValueUnitLbl->setEnabled(on);
}

void ParametricStudyDlg::on_paramStudyFilesRb_toggled(bool) {}

void ParametricStudyDlg::on_dfnAddBt_clicked() { dfnItem_->add(); }
void ParametricStudyDlg::on_dfnCloneItemsBt_clicked() { dfnItem_->cloneSelectedRows(); }
void ParametricStudyDlg::on_dfnDeleteBt_clicked() { dfnItem_->deleteSelectedRows(); }
void ParametricStudyDlg::on_stageDesignAddBt_clicked() { stageDesignItem_->add(); }
void ParametricStudyDlg::on_stageDesignCloneItemsBt_clicked() { stageDesignItem_->cloneSelectedRows(); }
void ParametricStudyDlg::on_stageDesignDeleteBt_clicked() { stageDesignItem_->deleteSelectedRows(); }
void ParametricStudyDlg::on_simSeqDesignDesignAddBt_clicked() { simSequenceItem_->add(); }
void ParametricStudyDlg::on_simSeqDesignDesignCloneItemsBt_clicked() { simSequenceItem_->cloneSelectedRows(); }
void ParametricStudyDlg::on_simSeqDesignDesignDeleteBt_clicked() { simSequenceItem_->deleteSelectedRows(); }

// The results dialog gets the working directory stored in the run, which takes over the text of
// the field at Generate or Close.
void ParametricStudyDlg::on_resultsBt_clicked() {
    ParamResultsDlg dlg(study_, study_->ppRun().workingDir(), this);
    dlg.exec();
}

// ---- Generation of the input files and the job script ----

bool ParametricStudyDlg::checkInputs() {
    const QString dir = ui_->workingDirEdt->text();
    if (!QFileInfo::exists(dir)) {
        // What to do follows: the folder dialog of Browse can make a new folder.
        refuse(ui_->workingDirEdt, QStringLiteral("Invalid Directory"),
               QStringLiteral("Directory %1 does not exist").arg(dir) +
                   QStringLiteral("\n\nType the name of a folder that exists, or press Browse ... to choose one; "
                                  "its folder dialog can also make a new folder."));
        return false;
    }
    const QString base = ui_->baseFileNameEdt->text();
    if (base.isEmpty()) {
        refuse(ui_->baseFileNameEdt, QStringLiteral("Invalid file name"), QStringLiteral("Please provide a base file name."));
        return false;
    }
    if (holdsForbiddenCharacter(base)) {
        refuse(ui_->baseFileNameEdt, QStringLiteral("Invalid file name"), forbiddenText("base file name"));
        return false;
    }
    if (ui_->outputMicrocracksUsingGridCbx->isChecked()) {
        const QString grid = ui_->gridFileNameEdt->text();
        if (grid.isEmpty()) {
            refuse(ui_->gridFileNameEdt, QStringLiteral("Invalid file name"), QStringLiteral("Please provide a GRID file name."));
            return false;
        }
        const qsizetype cut = std::max(grid.lastIndexOf(QLatin1Char('/')), grid.lastIndexOf(QLatin1Char('\\')));
        if (holdsForbiddenCharacter(grid.mid(cut + 1))) {
            refuse(ui_->gridFileNameEdt, QStringLiteral("Invalid file name"), forbiddenText("GRID file name"));
            return false;
        }
    }
    if (ui_->overrideCalculatedEpsilonValueChk->isChecked()) {
        // A model resolution of 0.5 asks for an epsilon of at least 1.0; a value equal to the
        // limit is accepted.
        const double least = 2.0 * model_->modelResolution;
        if (ui_->overrideCalculateEpsilonValueDsb->value() < least) {
            refuse(ui_->overrideCalculateEpsilonValueDsb, QStringLiteral("Invalid Epsilon value"),
                   QStringLiteral("The minimum Epsilon value is 2 resolutions (< %1 %2) ")
                       .arg(QString::number(least, 'g', 6), model_->useFieldUnits ? QStringLiteral("ft") : QStringLiteral("cm")));
            return false;
        }
    }
    // Names that go into the job script or onto the cluster tools' command lines pass the
    // same check as the script writer applies, before anything is stored or written.
    const struct {
        QWidget* field;
        ClusterNameKind kind;
        QString value;
    } names[] = {
        {ui_->jobNameEdt, ClusterNameKind::JobName, ui_->jobNameEdt->text()},
        {ui_->projectNameEdt, ClusterNameKind::ProjectName, ui_->projectNameEdt->text()},
        {ui_->parallelEnvironmentCb, ClusterNameKind::ParallelEnvironment, ui_->parallelEnvironmentCb->currentText()},
        {ui_->baseFileNameEdt, ClusterNameKind::BaseFileName, base},
        {ui_->fileConnectSymbolEdt, ClusterNameKind::ConnectSymbol, ui_->fileConnectSymbolEdt->text()},
    };
    for (const auto& name : names) {
        // Blank names are optional and skipped, except the base file name. One made of spaces
        // passes the test for an empty text above, so it is sent to the name check here.
        if (name.value.trimmed().isEmpty() && name.kind != ClusterNameKind::BaseFileName) continue;
        const QString problem = voduzavavedur::clusterNameProblem(name.kind, name.value);
        if (!problem.isEmpty()) {
            refuse(name.field, QStringLiteral("Invalid name"), problem);
            return false;
        }
    }
    return true;
}

// Goes from the checks to the stored fields, the files and finally the job script. The order
// matters: the later steps read the run record, not the widgets, so updateStudyData must come
// before them and after the checks.
void ParametricStudyDlg::on_generateBt_clicked() {
    if (!checkInputs()) return;
    ParametricStudyRun& run = study_->ppRun();
    updateStudyData(run);
    // Realisations of a study in which nothing is drawn with a spread are copies of one
    // another: the user says whether they are wanted before any is written.
    if (!run.useExistingFiles() && run.noRealizations() > 1 && !realisationsCanDiffer(study_->ppSetup()) &&
        didodave::DialogService::instance().message(
            QMessageBox::Question, this, QStringLiteral("Generate files"),
            QStringLiteral("Nothing in the study varies: no active material, fluid or stress row draws with a "
                           "spread, and there is no choice of DFN files. The %1 files would be copies of one "
                           "another.\n\nWrite them all the same?")
                .arg(run.noRealizations()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // From here on the earlier list no longer counts, and a failure below leaves it empty.
    fileList_.clear();

    const QString text = QStringLiteral("generating %1 files").arg(run.noRealizations());
    waitNotice(true, QStringLiteral("Please wait, %1 at %2").arg(text, run.workingDir()));
    progress(-1, text);
    QString error;
    if (run.useExistingFiles()) {
        // Existing files are taken as listed in the table; nothing is written and no error can
        // arise on this path.
        fileList_ = loadedFiles();
    } else {
        // Every realisation is written, read back, drawn and written again by the kernel's
        // study files, which also remove what they wrote when one fails.
        QStringList written;
        // The callback counts realisations from 1 and reports the share finished before the
        // current one: the third of 8 gives 2 / 8, which is 25 percent, and the second of 3 gives
        // 33 after rounding down.
        const auto report = [](int i, int count) {
            progress(static_cast<int>(std::floor(static_cast<double>(i - 1) / count * 100.0)));
        };
        // The window repaints once per realisation; the dialog takes no input meanwhile, so that
        // no second generation or other change of the records starts inside this one.
        setEnabled(false);
        // On failure the names collected so far are dropped, so that the job controls do not offer
        // files that were removed again.
        if (!voduzavavedur::generateStudyFiles(*model_, *batch_, *study_, written, error, report)) written.clear();
        setEnabled(true);
        fileList_ = written;
    }
    // The notice is taken down before a message box opens, so that the two do not stand on the
    // screen together.
    waitNotice(false, QString());
    progress(101);

    if (!error.isEmpty()) {
        didodave::critical(this, QStringLiteral("Failure"), error);
        fileList_.clear();
    } else {
        showFileList();
    }
    // After a failure the list is empty, which disables submitting and polling.
    updateJobControls(static_cast<int>(fileList_.size()));

    QString message;
    // An MPI run is defined for existing files only. The realisations written above stay in the
    // file list; just the script is withheld.
    if (run.useMpi() && !run.useExistingFiles()) {
        didodave::critical(this, QStringLiteral("Error generating submit script:"),
                           QStringLiteral("To submit a simulation using MPI you must select option 'Existing files'"));
        return;
    }
    // The script follows the source of the files: for existing files the paths of the table are
    // passed, while for generated ones the run record has to suffice. The MPI variant also needs
    // the unit system.
    if (run.useMpi()) {
        if (!run.generateSGEMPIscriptJob(message, loadedFiles(), model_->useFieldUnits))
            didodave::critical(this, QStringLiteral("Error generating MPI script:"), message);
    } else if (run.useExistingFiles()) {
        if (!run.generateSGEscriptJob(message, loadedFiles()))
            didodave::critical(this, QStringLiteral("Error generating script:"), message);
    } else if (!run.generateSGEscriptJob(message)) {
        didodave::critical(this, QStringLiteral("Error generating script:"), message);
    }
}

// ---- Job control ----

void ParametricStudyDlg::startStatusTimer() {
    // Starting a timer that already runs restarts it, so the next poll comes a full interval from
    // now. The box holds seconds and the timer takes milliseconds: 120 becomes 120000.
    statusTimer_->start(ui_->statusRefreshIntervalSb->value() * 1000);
}

// The message from the job start decides what follows: without one, polling is not started. With
// one, it is shown, the status is asked for at once, and the timer is restarted so that the
// interval counts from that first listing.
void ParametricStudyDlg::on_submitBt_clicked() {
    ParametricStudyRun& run = study_->ppRun();
    QString message;
    try {
        run.startJob(&message);
    } catch (const kavoro::Exception& e) {
        didodave::critical(this, QStringLiteral("Error submiting job"), QString::fromUtf8(e.what()));
    }
    if (message.isEmpty()) return;
    didodave::information(this, QStringLiteral("Job submit ") + run.jobName(), message);
    on_checkStatusBt_clicked();
    startStatusTimer();
}

void ParametricStudyDlg::on_checkStatusBt_clicked() {
    QString status;
    try {
        status = study_->ppRun().checkStatus();
    } catch (const kavoro::Exception&) {
        // A cluster that cannot be asked shows an empty listing; the timer asks again.
        status.clear();
    }
    ui_->statusEdt->setPlainText(status);
    // Serves both the button and the timer. A press of the button starts the polling if it is
    // idle, while a tick finds the timer running and leaves its rhythm alone.
    if (!statusTimer_->isActive()) startStatusTimer();
}

void ParametricStudyDlg::on_statusRefreshIntervalSb_valueChanged(int seconds) {
    // The box can change while the dialog is still being built, before the timer exists. Later, a
    // change restarts the polling at the new interval, even if it was idle.
    if (statusTimer_ != nullptr) statusTimer_->start(seconds * 1000);
}

// The failure text is kept until the wait notice is gone, and only then shown. Failure and message
// are tested separately, so output that arrived before an exception is still reported.
void ParametricStudyDlg::on_terminateJobBt_clicked() {
    const int number = ui_->jobNumberSb->value();
    QString message;
    QString failure;
    waitNotice(true, QStringLiteral("Please wait, terminating job %1").arg(number));
    try {
        study_->ppRun().killJob(number, &message);
    } catch (const kavoro::Exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    waitNotice(false, QString());
    if (!failure.isEmpty()) didodave::critical(this, QStringLiteral("Error killing job"), failure);
    if (!message.isEmpty()) didodave::information(this, QStringLiteral("Job %1 terminated").arg(number), message);
}

// Rebuilds the file list for a study whose files were written earlier, for instance before the
// dialog was last closed. A list that already has entries is left alone, otherwise files would be
// added twice.
void ParametricStudyDlg::on_loadlLogFilesBt_clicked() {
    if (!fileList_.isEmpty()) return;
    // A scratch run takes the fields as they stand, so that looking for files does not store them
    // in the study's run.
    ParametricStudyRun scratch(batch_);
    updateStudyData(scratch);
    if (scratch.useExistingFiles()) {
        const QDir dir(scratch.workingDir());
        int found = 0;
        for (const QFileInfo& entry : dir.entryInfoList()) {
            const QString path = entry.absoluteFilePath();
            if (!path.contains(QLatin1String(".xml"), Qt::CaseInsensitive)) continue;
            fileList_ << path;
            appendLoadedFile(path);
            ++found;
        }
        // The number of realisations follows the files found, which may be zero, though the spin
        // box keeps it within its own range.
        ui_->noRealizationsSb->setValue(found);
    } else {
        // Realisations are numbered from 1, and a name without a file is passed over: with 5
        // realisations of which 4 and 5 were not written, three names are listed.
        for (int i = 1; i <= scratch.noRealizations(); ++i) {
            const QString name = scratch.getFileName(i);
            if (QFileInfo::exists(name)) fileList_ << name;
        }
    }
    showFileList();
    updateJobControls(static_cast<int>(fileList_.size()));
}

// The combo box lists input files; the log is the output file of the same name. If it cannot be
// opened, for instance because the job has not started, the reason is put in the log field instead
// of a message box.
void ParametricStudyDlg::on_showLogFileBt_clicked() {
    const QString name = ui_->logFilesCb->currentText();
    if (name.isEmpty()) {
        didodave::critical(this, QStringLiteral("Unable to get log file"), QStringLiteral("Please select a file name"));
        ui_->logFilesCb->setFocus();
        return;
    }
    const QString output = outputFileOf(name);
    QFile file(output);
    if (kavoro::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text | QIODevice::Unbuffered))
        ui_->logEdt->setPlainText(QString::fromLocal8Bit(file.readAll()));
    else
        ui_->logEdt->setPlainText(QStringLiteral("Unable to open file %1. Error:").arg(output) + kavoro::openFailure(file));
}

// ---- Existing and merged study files ----

void ParametricStudyDlg::on_loadFilesBt_clicked() {
    const QStringList files = didodave::DialogService::instance().openFileNames(
        this, QStringLiteral("Select one or more files"), ui_->workingDirEdt->text(), QStringLiteral("Fraxo v3.0 (*.xml)"));
    if (files.isEmpty()) return;
    // Files are added to those already listed: 3 in the table and 2 chosen give 5 rows, and the
    // number of realisations follows that total.
    for (const QString& file : files) appendLoadedFile(file);
    ui_->noRealizationsSb->setValue(loadedFilesModel_->rowCount());
}

void ParametricStudyDlg::on_removeFilesBt_clicked() {
    QList<int> rows;
    // Only selection ranges that span the full width count. With one column, left and right are
    // both 0, so each selected row qualifies.
    if (QItemSelectionModel* selection = ui_->loadedFilesTableView->selectionModel()) {
        const int last = loadedFilesModel_->columnCount() - 1;
        for (const QItemSelectionRange& range : selection->selection())
            if (range.left() == 0 && range.right() == last)
                for (int row = range.top(); row <= range.bottom(); ++row) rows << row;
    }
    // As rows below a removed one move up, the highest goes first: removing 4 and then 1 hits the
    // intended rows, the other order does not. Sorting also brings equal numbers together for
    // unique.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) loadedFilesModel_->removeRow(row);
    ui_->noRealizationsSb->setValue(loadedFilesModel_->rowCount());
}

// Copies the listed files into the working directory and then lists the copies in place of the
// originals. A file that fails is noted and skipped, so the rest are still copied, and one report
// at the end covers both outcomes.
void ParametricStudyDlg::on_copyFilesBt_clicked() {
    const QDir dir(ui_->workingDirEdt->text());
    if (!dir.exists()) {
        didodave::critical(this, QStringLiteral("Unable to copy files"),
                           QStringLiteral("Directory '%1' does not exist").arg(dir.absolutePath()));
        return;
    }
    const QStringList files = loadedFiles();
    if (files.isEmpty()) return;
    const QString text = QStringLiteral("copying %1 files").arg(files.size());
    waitNotice(true, QStringLiteral("Please wait, %1 to %2").arg(text, ui_->workingDirEdt->text()));
    progress(-1, text);
    QStringList copied;
    QStringList failures;
    for (int i = 0; i < files.size(); ++i) {
        // The share counts the files already handled: the second of 4 has i = 1 and shows 25
        // percent.
        progress(static_cast<int>(static_cast<double>(i) / files.size() * 100.0));
        const QFileInfo source(files.at(i));
        if (!source.exists()) {
            failures << QStringLiteral("File '%1' does not exist").arg(files.at(i));
            continue;
        }
        // This test must come before the removal of an existing destination: in the same folder
        // source and destination are one file, which would be deleted before it could be copied.
        if (source.absolutePath() == dir.absolutePath()) {
            failures << QStringLiteral("Source directory '%1' is the same as destinaton directory '%2'")
                            .arg(source.absolutePath(), dir.absolutePath());
            continue;
        }
        const QString destination = dir.absolutePath() + QLatin1Char('/') + source.fileName();
        // A link in the destination's place is the user's, not a copy of ours: it is neither
        // followed nor replaced.
        if (QFileInfo(destination).isSymLink()) {
            failures << QStringLiteral("File '%1' is a link and is not replaced").arg(destination);
            continue;
        }
        // QFile::copy does not overwrite, so an older file of the same name has to go first.
        if (QFileInfo::exists(destination)) QFile::remove(destination);
        if (!QFile::copy(source.absoluteFilePath(), destination)) {
            failures << QStringLiteral("File '%1' could not be copied to '%2'").arg(files.at(i), destination);
            continue;
        }
        copied << destination;
    }
    QString report = QStringLiteral("Copied %1 files to directory %2").arg(copied.size()).arg(dir.absolutePath());
    if (!failures.isEmpty())
        report += QStringLiteral("\nFailed to copy the following (%1) file(s): \n%2")
                      .arg(failures.size())
                      .arg(failures.join(QLatin1Char('\n')));
    // If nothing was copied, the table keeps its paths. Otherwise it is emptied and refilled with
    // the copies; files that failed are then named in the report alone.
    if (!copied.isEmpty()) {
        loadedFilesModel_->removeRows(0, loadedFilesModel_->rowCount());
        for (const QString& destination : std::as_const(copied)) appendLoadedFile(destination);
    }
    didodave::information(this, QStringLiteral("Copy files"), report);
    waitNotice(false, QString());
    progress(101);
    if (!copied.isEmpty()) ui_->noRealizationsSb->setValue(loadedFilesModel_->rowCount());
}

void ParametricStudyDlg::on_createMergeFilesBt_clicked() {
    QStringList messages;
    // Uses the folder in the field as typed, stored or not. The messages are shown whatever the
    // outcome, so the box also appears when the list is empty.
    study_->ppSetup().createParamMergedFile(model_, ui_->workingDirEdt->text(), messages);
    didodave::warning(this, QStringLiteral("Results for generating 'merge' files completion design and simulation sequence"),
                      messages.join(QLatin1Char('\n')));
}

// Merges onto a scratch copy of the model, batch and study, which leaves the open ones out of the
// loading. The copy is made by writing the current state to a temporary file and reading it back,
// so the merge starts from what a saved dataset would contain.
void ParametricStudyDlg::on_mergeFilesBt_clicked() {
    const QString directory = ui_->workingDirEdt->text();
    SelectCompDesignMergeFilesDlg select(directory, this);
    if (select.exec() != QDialog::Accepted) return;
    Kernel* kernel = Kernel::instancePtr();
    // Saving and loading both go through the kernel; without one there is nothing to merge with.
    if (kernel == nullptr) return;

    voduzavavedur::ModelData scratchModel;
    BatchSimulation scratchBatch;
    voduzavavedur::ParametricStudyData scratchStudy(batch_);
    const QString temp = QStringLiteral("%1/temp.xml").arg(directory);
    QString error;
    // The scratch copy is written and removed again: a link or a folder in its place is the
    // user's and would be written through or lost, so the merge stops instead.
    const QFileInfo place(temp);
    if (place.isSymLink() || (place.exists() && !place.isFile())) {
        didodave::warning(this, QStringLiteral("Unable create merged files"),
                          QStringLiteral("Unable to save current state. Error: %1 is not a plain file").arg(temp));
        return;
    }
    {
        // The block ends the life of the file object, which closes the file, before the kernel
        // opens the same path for reading.
        QFile file(temp);
        if (!kernel->saveXmlFile(file, model_, *batch_, study_, error)) {
            didodave::warning(this, QStringLiteral("Unable create merged files"),
                              QStringLiteral("Unable to save current state. Error: ") + error);
            return;
        }
    }
    QCoreApplication::processEvents();
    const voduzavavedur::DataFileReport report = kernel->loadXmlFile(temp, &scratchModel, scratchBatch, &scratchStudy, false);
    // Any message counts as a failure here, even if the load itself went through, because the
    // merged files would be built from this copy.
    if (report.failed() || !report.messages().isEmpty()) {
        didodave::warning(this, QStringLiteral("Unable create merged files"),
                          QStringLiteral("Unable to load current state. Error: %1").arg(report.messages().join(QLatin1Char('\n'))));
        return;
    }
    // The temporary file has served its purpose once the scratch objects are filled, so it is gone
    // before the merge writes into the same folder.
    QFile::remove(temp);
    QStringList messages;
    QString mergedFile;
    study_->ppSetup().mergeParamMergeFiles(&scratchModel, &scratchBatch, &scratchStudy, datasetPath_,
                                           select.mergeFilePairs(), directory, mergedFile, page_.fieldUnits, messages);
    // Success and failure arrive in the same list of messages, one per line, so the same box is
    // used for both.
    didodave::warning(this, QStringLiteral("Results for merging files completion design and simulation sequence"),
                      messages.join(QLatin1Char('\n')));
}
