#pragma once
// The parametric study dialog: the varied properties of the current dataset in their tables,
// the outputs of every realisation, the job definition for the cluster, the generation of the
// realisation datasets and the job script, and the control of the job on the cluster (submit,
// status polling, cancel, log files).  It edits the model manager's study and batch records in
// place; the work itself is done by the kernel's study records.

#include "setuppageswitches.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QTimer;
class QStandardItemModel;
class ParamRockGuiItem;
class ParamFluidGuiItem;
class ParamStressGuiItem;
class ParamDfnGuiItem;
class Param0SimSequenceItems;
class Param0StageDesignGuiItem;

namespace Ui {
class ParametricStudyDlgClass;
}

namespace voduzavavedur {
class ModelData;
class ParametricStudyData;
class ParametricStudyRun;
struct BatchSimulation;
} // namespace voduzavavedur

class ParametricStudyDlg : public QDialog {
    Q_OBJECT

public:
    // Edits study and batch in place and reads model (none owned); datasetPath is the current
    // dataset's file, whose folder becomes the working directory shown.
    ParametricStudyDlg(const QString& datasetPath, voduzavavedur::ModelData* model,
                       voduzavavedur::BatchSimulation* batch, voduzavavedur::ParametricStudyData* study,
                       QWidget* parent = nullptr);
    ~ParametricStudyDlg() override;

    // The study's input files as last generated or gathered, in realisation order.
    const QStringList& fileList() const { return fileList_; }
    // The paths listed on the tab of existing files, top to bottom.
    QStringList loadedFiles() const;
    // The form, for the tests and the screenshots.
    Ui::ParametricStudyDlgClass& form() const { return *ui_; }
    QTimer* statusTimer() const { return statusTimer_; }

private slots:
    // In the order of the meta-object's slot indexes.
    void on_paramStudyTabWidget_currentChanged(int index);
    void on_resetBt_clicked();
    void on_generateBt_clicked();
    void on_submitBt_clicked();
    void on_checkStatusBt_clicked();
    void on_showLogFileBt_clicked();
    void on_loadlLogFilesBt_clicked();
    void on_closeBt_clicked();
    void on_browseBt_clicked();
    void on_refreshBt_clicked();
    void on_clusterQueueCb_currentIndexChanged(int index);
    void on_gridBrowseBt_clicked();
    void on_outputMicrocrackCbx_toggled(bool on);
    void on_outputMicrocracksUsingGridCbx_toggled(bool on);
    void on_statusRefreshIntervalSb_valueChanged(int seconds);
    void on_parallelEnvironmentCb_currentIndexChanged(int index);
    void on_dfnCloneItemsBt_clicked();
    void on_dfnAddBt_clicked();
    void on_dfnDeleteBt_clicked();
    void on_resultsBt_clicked();
    void on_loadFilesBt_clicked();
    void on_removeFilesBt_clicked();
    void on_copyFilesBt_clicked();
    void on_paramStudyFilesRb_toggled(bool on);
    void on_terminateJobBt_clicked();
    void on_useSubGridCkb_clicked(bool on);
    void on_createMergeFilesBt_clicked();
    void on_mergeFilesBt_clicked();
    void on_stageDesignAddBt_clicked();
    void on_stageDesignCloneItemsBt_clicked();
    void on_stageDesignDeleteBt_clicked();
    void on_simSeqDesignDesignAddBt_clicked();
    void on_simSeqDesignDesignCloneItemsBt_clicked();
    void on_simSeqDesignDesignDeleteBt_clicked();
    void on_xDomainPartition_valueChanged(int value);
    void on_yDomainPartition_valueChanged(int value);
    void on_zDomainPartition_valueChanged(int value);
    void on_useMpiChk_toggled(bool on);
    void on_overrideCalculatedEpsilonValueChk_toggled(bool on);

private:
    // The checks before a generation, in order; the first failure is shown in a warning, its
    // field gets the focus and the result is false.
    bool checkInputs();
    void createTables();
    void fillClusterQueues();
    void populateFromStudyData();
    // Copies the fields into run, into the batch record run is bound to (working directory,
    // base file name) and into the study's output switches.
    void updateStudyData(voduzavavedur::ParametricStudyRun& run);
    // Submit and status check enabled when files exist, log loading only when none do; the
    // log-file choice lists the first fileCount input files.
    void updateJobControls(int fileCount);
    void showFileList();
    void updateNodeCount();
    void appendLoadedFile(const QString& path);
    void startStatusTimer();
    // Shows a warning and gives field the focus.
    void refuse(QWidget* field, const QString& title, const QString& text);

    std::unique_ptr<Ui::ParametricStudyDlgClass> ui_;
    voduzavavedur::ParametricStudyData* study_;  // borrowed: the model manager's record
    voduzavavedur::ModelData* model_;            // borrowed: the global model
    voduzavavedur::BatchSimulation* batch_;      // borrowed: the model manager's batch record
    QString datasetPath_;
    SetupPageSwitches page_;  // the set-up page's check boxes when the dialog opened
    // The tables of the varied properties, owned; deleted with the dialog in this order.
    std::unique_ptr<ParamRockGuiItem> rockItem_;
    std::unique_ptr<ParamFluidGuiItem> fluidItem_;
    std::unique_ptr<ParamStressGuiItem> stressItem_;
    std::unique_ptr<ParamDfnGuiItem> dfnItem_;
    std::unique_ptr<Param0StageDesignGuiItem> stageDesignItem_;
    std::unique_ptr<Param0SimSequenceItems> simSequenceItem_;
    QStringList fileList_;
    QStandardItemModel* loadedFilesModel_ = nullptr;  // owned by the view
    QTimer* statusTimer_ = nullptr;                   // child of the dialog
};
