#pragma once
// The dialogs of one simulation sequence: its name and its four phases in the order the
// kernel builds them into batch steps ((1) adaptive resolution, (2) reset pressure and
// mechanical equilibration, (3) the injection phases, (4) reset pressure and mechanical
// equilibration).  SimSequenceDlg edits a sequence of the model with its resolution domains
// and its injection phases with wells and stages; SimSequenceResourceDlg edits a sequence
// template, whose phases are made from pumping schedules and whose resolution domains are
// left as they are.  Both work on working copies and write the record only on Save, which
// refuses overlapping injection phases.  Numbers are shown and stored unconverted; the texts
// name the units of the model's unit system.

#include "modeldata/domains.h"

#include <QDialog>
#include <QModelIndex>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class SimSequenceDlgClass;
class SimSequenceResourceDlgClass;
} // namespace Ui
namespace voduzavavedur {
class ModelData;
struct InjectionSequence;
struct SimSequence;
} // namespace voduzavavedur
class GuiItem;
class InjectionSequenceItem;
class PumpingSchedule2SimSeqItem;

// What the two dialogs share: the phase widgets, their enabling rules, the total pump time,
// "Update start time" and Save's check of the injection phases.
class SimSequenceDlgBase : public QDialog {
    Q_OBJECT
public:
    ~SimSequenceDlgBase() override;

protected:
    SimSequenceDlgBase(bool fieldUnits, voduzavavedur::ModelData* model, voduzavavedur::SimSequence* sequence,
                       QWidget* parent);
    // After the form is built: unit texts and every field from the record.
    void fillFromRecord(bool saveAllowed);
    // Runs the enabling rules for the record's flags (the end of construction).
    void applyRecordRules();
    // Writes the name and every field from its widget into the record.
    void storeFields();
    // The working copy of the injection phases and the table that shows it.
    virtual QVector<voduzavavedur::InjectionSequence>& phases() = 0;
    virtual GuiItem& phaseTable() = 0;
    virtual QString failureTitle() const = 0;

    voduzavavedur::ModelData* model_;
    voduzavavedur::SimSequence* record_;
    bool fieldUnits_;

protected slots:
    void on_cancelBt_clicked();
    void on_resolutionGroupApplyChk_toggled(bool on);
    void on_resolutionGroupGridChk_toggled(bool on);
    void on_equilibrateModelPhase2Chk_toggled(bool on);
    void on_equilibrateModelPhase4Chk_toggled(bool on);
    void on_resetPressurePhase4Box_toggled(bool on);
    void updatePumpTime(const QModelIndex& = QModelIndex());
    void on_saveStatePhase1Chk_toggled(bool on);
    void on_saveStatePhase2Chk_toggled(bool on);
    void on_saveStatePhase3Chk_toggled(bool on);
    void on_saveStatePhase4Chk_toggled(bool on);
    void on_updateStartTimeBt_clicked();

protected:
    // Save's check: true when the phases do not overlap, else the warning is shown.
    bool phasesValid();

private:
    void enable(std::initializer_list<const char*> names, bool on);
    template <typename T>
    T* widget(const char* name) const;
};

class SimSequenceDlg : public SimSequenceDlgBase {
    Q_OBJECT
public:
    // Opens the resolution-domain editor on a list; true when it was accepted.  The program
    // installs the editor; without one the button does nothing.
    using ResolutionEditor = std::function<bool(voduzavavedur::ModelData*, bool,
                                                std::vector<voduzavavedur::ResolutionSpecification>*, QWidget*)>;
    static void setResolutionEditor(ResolutionEditor editor);

    SimSequenceDlg(bool saveAllowed, bool fieldUnits, voduzavavedur::ModelData* model,
                   voduzavavedur::SimSequence* sequence, QWidget* parent);
    ~SimSequenceDlg() override;

    Ui::SimSequenceDlgClass& form() { return *ui_; }
    InjectionSequenceItem& injections() { return *item_; }
    const std::vector<voduzavavedur::ResolutionSpecification>& workingDomains() const { return domains_; }

private slots:
    void on_saveBt_clicked();
    void on_editDomainResolutionBt_clicked();
    void on_timeAddBt_clicked();
    void on_timeDeleteBt_clicked();
    void on_timeCloneBt_clicked();

private:
    QVector<voduzavavedur::InjectionSequence>& phases() override;
    GuiItem& phaseTable() override;
    QString failureTitle() const override;

    std::unique_ptr<Ui::SimSequenceDlgClass> ui_;
    InjectionSequenceItem* item_ = nullptr;  // owned
    std::vector<voduzavavedur::ResolutionSpecification> domains_;
};

class SimSequenceResourceDlg : public SimSequenceDlgBase {
    Q_OBJECT
public:
    SimSequenceResourceDlg(bool saveAllowed, bool fieldUnits, voduzavavedur::ModelData* model,
                           voduzavavedur::SimSequence* sequence, QWidget* parent);
    ~SimSequenceResourceDlg() override;

    Ui::SimSequenceResourceDlgClass& form() { return *ui_; }
    PumpingSchedule2SimSeqItem& injections() { return *item_; }

private slots:
    void on_saveBt_clicked();
    void on_pumpingScheduleAddBt_clicked();
    void on_pumpingScheduleDeleteBt_clicked();
    void on_pumpingScheduleCloneBt_clicked();

private:
    QVector<voduzavavedur::InjectionSequence>& phases() override;
    GuiItem& phaseTable() override;
    QString failureTitle() const override;

    std::unique_ptr<Ui::SimSequenceResourceDlgClass> ui_;
    PumpingSchedule2SimSeqItem* item_ = nullptr;  // owned
};
