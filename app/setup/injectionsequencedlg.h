#pragma once
// The record dialogs of one injection phase:
//  - InjectionSequenceDlg: schedule, start time, current pumping time, fluid and fluid time
//    step factor beside the defaults of the chosen schedule, the (well, stage) pairs, the
//    diversion balls and the simplified regime.
//  - InjectionSequenceWellStageDlg: one (well, stage) pair chosen among the model's boreholes
//    and the stage names of the chosen borehole.
//  - PumpingSchedule2SimSeqDlg: a template phase made from a pumping schedule, whose pumping
//    time, fluid and factor are taken from the schedule on Save.
// Each writes its record only on Save; Save is enabled only when saving is allowed (no
// simulation model exists).  Times are shown and stored as entered; only captions follow the
// model's unit system.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class InjectionSequenceDlgClass;
class InjectionSequenceWellStageDlgClass;
class PumpSched2SequenceDlgClass;
} // namespace Ui
namespace voduzavavedur {
class ModelData;
struct InjectionSequence;
struct PumpingSchedule;
} // namespace voduzavavedur
class InjectionSequenceWellStageItem;

class InjectionSequenceDlg : public QDialog {
    Q_OBJECT
public:
    // minimumStartTime: the earliest start the phase may take, read once.
    InjectionSequenceDlg(bool savingAllowed, voduzavavedur::ModelData* model, voduzavavedur::InjectionSequence* record,
                         double minimumStartTime, QWidget* parent);
    ~InjectionSequenceDlg() override;

    Ui::InjectionSequenceDlgClass& form() { return *ui_; }
    InjectionSequenceWellStageItem& pairs() { return *wellStages_; }

private slots:
    void on_cancelBt_clicked();
    void on_saveBt_clicked();
    void on_wellStageAddBt_clicked();
    void on_wellStageDeleteBt_clicked();
    void on_wellStageCloneBt_clicked();
    void on_applyPumpingDefaultBt_clicked();
    void on_pumpingScheduleCb_currentIndexChanged(int);
    void on_simplifiedFlagCbx_toggled(bool b);
    void on_plugMostProducingClustersChk_toggled(bool on);

private:
    const voduzavavedur::PumpingSchedule* chosenSchedule() const;

    std::unique_ptr<Ui::InjectionSequenceDlgClass> ui_;
    voduzavavedur::ModelData* model_;
    voduzavavedur::InjectionSequence* record_;
    double minimumStartTime_;
    InjectionSequenceWellStageItem* wellStages_;  // child of the dialog
};

class InjectionSequenceWellStageDlg : public QDialog {
    Q_OBJECT
public:
    InjectionSequenceWellStageDlg(bool savingAllowed, voduzavavedur::ModelData* model, const QString& well,
                                  const QString& stage, QWidget* parent);
    ~InjectionSequenceWellStageDlg() override;

    Ui::InjectionSequenceWellStageDlgClass& form() { return *ui_; }

    // The choice, read by the caller after Accepted.
    QString well;
    QString stage;

private slots:
    void on_cancelBt_clicked();
    void on_saveBt_clicked();
    void on_wellNameCb_currentIndexChanged(int);

private:
    // Lists the distinct stage names of the borehole of that name; nothing when there is none.
    void listStages(const QString& name);

    std::unique_ptr<Ui::InjectionSequenceWellStageDlgClass> ui_;
    voduzavavedur::ModelData* model_;
};

class PumpingSchedule2SimSeqDlg : public QDialog {
    Q_OBJECT
public:
    PumpingSchedule2SimSeqDlg(bool savingAllowed, voduzavavedur::ModelData* model,
                              voduzavavedur::InjectionSequence* record, double minimumStartTime, QWidget* parent);
    ~PumpingSchedule2SimSeqDlg() override;

    Ui::PumpSched2SequenceDlgClass& form() { return *ui_; }

private slots:
    void on_cancelBt_clicked();
    void on_saveBt_clicked();
    void on_pumpingScheduleCb_currentIndexChanged(int);
    void on_simplifiedFlagCbx_toggled(bool on);
    void on_plugMostProducingClustersChk_toggled(bool on);

private:
    const voduzavavedur::PumpingSchedule* chosenSchedule() const;

    std::unique_ptr<Ui::PumpSched2SequenceDlgClass> ui_;
    voduzavavedur::ModelData* model_;
    voduzavavedur::InjectionSequence* record_;
    double minimumStartTime_;
};
