#pragma once
// The modal dialog "Batch Simulation" that edits one batch step in place: its name, run time,
// process switches, trace interval, what it saves, and the lattice changes applied before it
// runs.  Save accepts and writes the widgets into the step; any other end leaves the step as
// it was.

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace voduzavavedur {
class ModelData;
struct BatchSimulationData;
} // namespace voduzavavedur

class BatchSimulationDlg : public QDialog {
    Q_OBJECT
public:
    // model and step are borrowed; fieldUnits selects the unit of the run time.
    BatchSimulationDlg(voduzavavedur::ModelData* model, voduzavavedur::BatchSimulationData* step, bool fieldUnits,
                       bool matrixFlow, QWidget* parent);

    // A step name is refused when it could lead a result file out of the saved-files folder:
    // the reason, or empty when the name can be used.
    static QString fileNameProblem(const QString& name, const QString& what);

private slots:
    void onSave();
    void followSwitches();

private:
    voduzavavedur::BatchSimulationData* step_;  // borrowed
    QLineEdit* descriptionEdt_;
    QDoubleSpinBox* simulationTimeDsb_;
    QCheckBox* mechanicalChk_;
    QCheckBox* elasticChk_;
    QCheckBox* fluidChk_;
    QCheckBox* simplifiedChk_;
    QCheckBox* pressureGradientChk_;
    QCheckBox* thermalChk_;
    QSpinBox* traceIntervalSb_;
    QCheckBox* saveStateChk_;
    QCheckBox* projectNameChk_;
    QCheckBox* resultsFileChk_;
    QCheckBox* resetDisplacementsBox_;
    QCheckBox* resetSubGridBox_;
    QCheckBox* incrementCrackCounterBox_;
    QCheckBox* storeSpringForcesBox_;
    QCheckBox* resetTimeChk_;
    QDoubleSpinBox* resetTimeDsb_;
};
