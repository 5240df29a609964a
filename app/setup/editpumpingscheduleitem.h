#pragma once
// The pumping schedules of the model, one row a schedule with its cumulative time, fluid
// volume and proppant volume; adds, edits, deletes and clones schedules in the model's map.

#include "guiitem.h"

#include <QObject>

namespace voduzavavedur {
struct PumpingSchedule;
}

class EditPumpingScheduleItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    EditPumpingScheduleItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    // Emits pumpingSchedulePropertyChanged when a schedule was changed.  Every change marks the
    // dataset changed as it is made.
    ~EditPumpingScheduleItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // Appends the row of a schedule that the caller has already put into the model's map.
    void appendRecordRow(const voduzavavedur::PumpingSchedule& schedule);
    bool schedulesChanged() const { return schedulesChanged_; }

signals:
    void pumpingSchedulePropertyChanged();

public slots:
    void editRow(const QModelIndex& index) override;

private:
    QList<QStandardItem*> rowCells(const voduzavavedur::PumpingSchedule& schedule) const;
    void noteChanged();

    bool schedulesChanged_ = false;
};
