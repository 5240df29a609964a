#include "dialogs/batchsimulationdlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QCheckBox* checkBox(const QString& text, const char* name, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

} // namespace

QString BatchSimulationDlg::fileNameProblem(const QString& name, const QString& what) {
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return QStringLiteral("%1 '%2' becomes part of a file name and may not contain '/', '\\' or '..'")
            .arg(what, name);
    return {};
}

BatchSimulationDlg::BatchSimulationDlg(voduzavavedur::ModelData* model, voduzavavedur::BatchSimulationData* step,
                                       bool fieldUnits, bool matrixFlow, QWidget* parent)
    : QDialog(parent), step_(step) {
    Q_UNUSED(matrixFlow);
    setObjectName(QStringLiteral("BatchSimulationDlg"));
    setWindowTitle(QStringLiteral("Batch Simulation"));
    const voduzavavedur::ResetLattice& reset = step->resetLattice;

    auto* run = new QGroupBox(QStringLiteral("Simulation"), this);
    auto* form = new QFormLayout(run);
    descriptionEdt_ = new QLineEdit(step->description, run);
    descriptionEdt_->setObjectName(QStringLiteral("descriptionEdt"));
    form->addRow(QStringLiteral("Name"), descriptionEdt_);
    simulationTimeDsb_ = new QDoubleSpinBox(run);
    simulationTimeDsb_->setObjectName(QStringLiteral("simulationTimeDsb"));
    simulationTimeDsb_->setDecimals(6);
    simulationTimeDsb_->setRange(0.0, 1e9);
    simulationTimeDsb_->setValue(step->simulationTime);
    form->addRow(fieldUnits ? QStringLiteral("Simulation time (min)") : QStringLiteral("Simulation time (sec)"),
                 simulationTimeDsb_);
    traceIntervalSb_ = new QSpinBox(run);
    traceIntervalSb_->setObjectName(QStringLiteral("traceIntervalSb"));
    traceIntervalSb_->setRange(-1, 100000000);
    traceIntervalSb_->setSpecialValueText(QStringLiteral("model's"));
    traceIntervalSb_->setValue(step->traceInterval);
    form->addRow(QStringLiteral("Trace interval (steps)"), traceIntervalSb_);

    auto* modes = new QGroupBox(QStringLiteral("Mode"), this);
    auto* modeLayout = new QVBoxLayout(modes);
    mechanicalChk_ = checkBox(QStringLiteral("Mechanical"), "mechanicalChk", step->mechanicalFlag, modes);
    elasticChk_ = checkBox(QStringLiteral("Elastic"), "elasticChk", step->elasticFlag, modes);
    fluidChk_ = checkBox(QStringLiteral("Fluid"), "fluidChk", step->fluidFlag, modes);
    fluidChk_->setEnabled(model == nullptr || model->fluidFlowOption || step->fluidFlag);
    simplifiedChk_ = checkBox(QStringLiteral("Simplified toughness-dominated regime"), "simplifiedChk",
                              step->simplifiedToughnessDominatedRegimeFlag, modes);
    pressureGradientChk_ = checkBox(QStringLiteral("Approximate pressure gradient"), "pressureGradientChk",
                                    step->simplifiedToughnessDominatedRegimeApproximatePressureGradient, modes);
    thermalChk_ = checkBox(QStringLiteral("Thermal"), "thermalChk", step->thermalFlag, modes);
    for (QCheckBox* b : {mechanicalChk_, elasticChk_, fluidChk_, simplifiedChk_, pressureGradientChk_, thermalChk_}) {
        modeLayout->addWidget(b);
        connect(b, &QCheckBox::toggled, this, &BatchSimulationDlg::followSwitches);
    }

    auto* save = new QGroupBox(QStringLiteral("Save"), this);
    auto* saveLayout = new QVBoxLayout(save);
    saveStateChk_ = checkBox(QStringLiteral("Save state"), "saveStateChk", step->saveState, save);
    projectNameChk_ = checkBox(QStringLiteral("Use the dataset's name"), "projectNameChk",
                               step->saveStateUsingProjectName, save);
    resultsFileChk_ = checkBox(QStringLiteral("Save results file"), "resultsFileChk", step->saveStateResultsFile, save);
    for (QCheckBox* b : {saveStateChk_, projectNameChk_, resultsFileChk_}) saveLayout->addWidget(b);
    connect(saveStateChk_, &QCheckBox::toggled, this, &BatchSimulationDlg::followSwitches);

    auto* lattice = new QGroupBox(QStringLiteral("Reset lattice before the step"), this);
    auto* latticeLayout = new QVBoxLayout(lattice);
    resetDisplacementsBox_ = checkBox(QStringLiteral("Reset node displacements"), "resetDisplacementsBox",
                                      reset.resetNodeDisplacement, lattice);
    resetSubGridBox_ = checkBox(QStringLiteral("Reset sub-lattice"), "resetSubGridBox", reset.resetSubGrid, lattice);
    incrementCrackCounterBox_ = checkBox(QStringLiteral("Increment microcrack counter"), "incrementCrackCounterBox",
                                         reset.incrementCrackCounter, lattice);
    storeSpringForcesBox_ = checkBox(QStringLiteral("Store spring forces"), "storeSpringForcesBox",
                                     reset.storeSpringForces, lattice);
    for (QCheckBox* b : {resetDisplacementsBox_, resetSubGridBox_, incrementCrackCounterBox_, storeSpringForcesBox_})
        latticeLayout->addWidget(b);
    auto* timeRow = new QHBoxLayout;
    resetTimeChk_ = checkBox(fieldUnits ? QStringLiteral("Reset time (min)") : QStringLiteral("Reset time (sec)"),
                             "resetTimeChk", reset.resetSimulationTimeOn, lattice);
    resetTimeDsb_ = new QDoubleSpinBox(lattice);
    resetTimeDsb_->setObjectName(QStringLiteral("resetTimeDsb"));
    resetTimeDsb_->setRange(0.0, 1e9);
    resetTimeDsb_->setDecimals(6);
    resetTimeDsb_->setValue(reset.resetSimulationTimeTo);
    connect(resetTimeChk_, &QCheckBox::toggled, this, &BatchSimulationDlg::followSwitches);
    timeRow->addWidget(resetTimeChk_);
    timeRow->addWidget(resetTimeDsb_);
    latticeLayout->addLayout(timeRow);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* saveButton = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    QPushButton* cancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(saveButton, &QPushButton::clicked, this, &BatchSimulationDlg::onSave);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(run);
    left->addWidget(save);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(modes);
    right->addWidget(lattice);
    right->addStretch();
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    followSwitches();
}

void BatchSimulationDlg::followSwitches() {
    // Elastic runs are mechanical only; the pressure gradient belongs to the simplified regime.
    elasticChk_->setEnabled(mechanicalChk_->isChecked() && !fluidChk_->isChecked() && !thermalChk_->isChecked());
    if (!elasticChk_->isEnabled()) elasticChk_->setChecked(false);
    pressureGradientChk_->setEnabled(simplifiedChk_->isChecked());
    projectNameChk_->setEnabled(saveStateChk_->isChecked());
    resultsFileChk_->setEnabled(saveStateChk_->isChecked());
    resetTimeDsb_->setEnabled(resetTimeChk_->isChecked());
}

void BatchSimulationDlg::onSave() {
    const QString name = descriptionEdt_->text().trimmed();
    const QString problem = fileNameProblem(name, QStringLiteral("The step name"));
    if (!problem.isEmpty()) {
        didodave::warning(this, QStringLiteral("Error"), problem);
        descriptionEdt_->setFocus();
        return;
    }
    step_->description = name;
    step_->simulationTime = simulationTimeDsb_->value();
    step_->traceInterval = traceIntervalSb_->value();
    step_->mechanicalFlag = mechanicalChk_->isChecked();
    step_->elasticFlag = elasticChk_->isChecked();
    step_->fluidFlag = fluidChk_->isChecked();
    step_->simplifiedToughnessDominatedRegimeFlag = simplifiedChk_->isChecked();
    step_->simplifiedToughnessDominatedRegimeApproximatePressureGradient =
        simplifiedChk_->isChecked() && pressureGradientChk_->isChecked();
    step_->thermalFlag = thermalChk_->isChecked();
    step_->saveState = saveStateChk_->isChecked();
    step_->saveStateUsingProjectName = saveStateChk_->isChecked() && projectNameChk_->isChecked();
    step_->saveStateResultsFile = saveStateChk_->isChecked() && resultsFileChk_->isChecked();
    voduzavavedur::ResetLattice& reset = step_->resetLattice;
    reset.resetNodeDisplacement = resetDisplacementsBox_->isChecked();
    reset.resetSubGrid = resetSubGridBox_->isChecked();
    reset.incrementCrackCounter = incrementCrackCounterBox_->isChecked();
    reset.storeSpringForces = storeSpringForcesBox_->isChecked();
    reset.resetSimulationTimeOn = resetTimeChk_->isChecked();
    reset.resetSimulationTimeTo = resetTimeDsb_->value();
    accept();
}
