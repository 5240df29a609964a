#pragma once
// The non-modal window "Batch Simulation Steps": the list of batch steps of the current dataset,
// the folder and name prefix of what the steps save, and Execute, which runs the steps one
// after the other through the runner it is given and collects their log.  Steps that have run keep
// their status and are skipped by the next Execute until Reset.

#include <QDialog>

#include <functional>
#include <memory>

class BatchSimulationGuiItem;
class QResizeEvent;

namespace Ui {
class BatchSimulationItemsDlgClass;
}

namespace voduzavavedur {
class ModelData;
struct BatchSimulation;
struct BatchSimulationData;
} // namespace voduzavavedur

// What Execute and Stop do with the model: run one step (returning when its run has ended;
// the flag asks the remaining steps to be passed over) and cancel the step that runs.
struct BatchStepRunner {
    std::function<void(voduzavavedur::BatchSimulationData& step, bool& stop)> runStep;
    std::function<void()> cancel;
};

class BatchSimulationItemsDlg : public QDialog {
    Q_OBJECT
public:
    BatchSimulationItemsDlg(BatchStepRunner runner, voduzavavedur::ModelData* model,
                            voduzavavedur::BatchSimulation* batch, bool fieldUnits, bool matrixFlow, QWidget* parent);
    ~BatchSimulationItemsDlg() override;

    // On every opening: derives the saved-files names from the dataset's name when they are still
    // to be derived and no folder is set, hands the flags to the table and shows the names.
    void initOutputNames(bool fieldUnits, bool matrixFlow);
    // The batch list was replaced: refresh the table, derive the names again on the next opening.
    void refreshItems();
    // Refreshes the table, raises the window and shows it.
    void showRefreshed();

    BatchSimulationGuiItem* table() const { return stepTable_; }
    bool stopRequested() const { return stopRequested_; }

signals:
    void batchSimulationDone();
    // The batch may have changed: its steps (through the table, Reset or the depletion
    // workflow) or the saved-files folder and name prefix the window stores.
    void batchEdited();

public slots:
    void onSimulationStatusChanged();
    void onBatchStatus(const QStringList& lines);
    void setMoveToMaximum(int n);

private slots:
    void on_browseBt_clicked();
    void on_stopBt_clicked();
    void on_resetBt_clicked();
    void on_okButton_2_clicked();
    void on_cloneBt_2_clicked();
    void on_deleteBt_2_clicked();
    void on_addBt_2_clicked();
    void on_executeBt_clicked();
    void on_batchItemUpBt_clicked();
    void on_batchItemDownBt_clicked();
    void on_durationBt_clicked();
    void on_moveToBt_clicked();
    void on_depletionWorkFlowBt_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void storeOutputNames();
    bool validateBatch();
    void setRunning(bool running);

    std::unique_ptr<Ui::BatchSimulationItemsDlgClass> ui_;
    voduzavavedur::ModelData* model_;         // borrowed
    voduzavavedur::BatchSimulation* batch_;   // borrowed
    BatchStepRunner runner_;
    BatchSimulationGuiItem* stepTable_;       // owned through the QObject tree
    bool stopRequested_ = false;
    bool outputNamesPending_ = true;
    bool useFieldUnits_;
};
