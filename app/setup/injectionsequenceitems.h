#pragma once
// The tables inside the simulation-sequence editors.  Each works on its own working copy of a
// list that its owning dialog hands in and takes back when it saves; none writes to the model.
//  - InjectionSequenceItem: the injection phases of a sequence (schedule, wells and stages,
//    computation kind, times, fluid, balls).
//  - InjectionSequenceWellStageItem: the (well, stage) pairs that one phase pumps into.
//  - PumpingSchedule2SimSeqItem: the phases of a sequence template, each made from a pumping
//    schedule, without wells and stages.
// A table asks the kernel whether a simulation model exists when it opens a record dialog;
// the dialog may save only while none exists.

#include "guiitem.h"

#include "modeldata/schedules.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

class QStandardItem;

// Whether the kernel holds a running simulation model (the record dialogs are then read-only).
bool simulationModelExists();
// The distinct "well-stage" labels of a phase in name order joined with ",", or "No
// well-stage defined".
QString wellStageLabels(const voduzavavedur::InjectionSequence& phase);
// "Full Flow", "Simplified" or "Simpl. with grad.".
QString computationKind(const voduzavavedur::InjectionSequence& phase);
// The first start time a new phase may take: where the last phase ends, 0 for none.
double nextStartTime(const QVector<voduzavavedur::InjectionSequence>& phases);
// Tells the model manager that the dataset was modified.
void announceDatasetChanged();

class InjectionSequenceItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    InjectionSequenceItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    QVector<voduzavavedur::InjectionSequence> injectionSequences;

public slots:
    void editRow(const QModelIndex& idx) override;

private:
    QList<QStandardItem*> rowCells(const voduzavavedur::InjectionSequence& phase) const;
};

class InjectionSequenceWellStageItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    InjectionSequenceWellStageItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    QVector<QPair<QString, QString>> wellStages;

public slots:
    void editRow(const QModelIndex& idx) override;
};

class PumpingSchedule2SimSeqItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    PumpingSchedule2SimSeqItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    QVector<voduzavavedur::InjectionSequence> injectionSequences;

public slots:
    void editRow(const QModelIndex& idx) override;

private:
    QList<QStandardItem*> rowCells(const voduzavavedur::InjectionSequence& phase) const;
};
