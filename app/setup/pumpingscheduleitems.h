#pragma once
// The rows of one pumping schedule in the schedule dialog: a working copy that the dialog
// fills before populate and copies back on OK.  Every accepted change emits changed().

#include "guiitem.h"

#include "modeldata/boreholes.h"

#include <QObject>

#include <vector>

class PumpingScheduleItems : public QObject, public GuiItem {
    Q_OBJECT
public:
    PumpingScheduleItems(bool rowsEditable, voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);

    std::vector<voduzavavedur::InjectionRate> rows;  // the table's order

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // The nine read-only cells of a row.
    static QList<QStandardItem*> rowCells(const voduzavavedur::InjectionRate& row);

signals:
    void changed();

public slots:
    void editRow(const QModelIndex& index) override;

private:
    bool rowsEditable_;
};
