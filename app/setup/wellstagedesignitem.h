#pragma once
// The stages placed on one well trajectory, with the fields of the stage design each one
// uses.  The table edits the trajectory's stage list itself; the trajectory dialog and table
// decide what stays when the user cancels there.

#include "guiitem.h"

#include <QObject>

namespace voduzavavedur {
struct StageMeasureDepth;
struct WellGeometry;
} // namespace voduzavavedur

class WellStageDesignItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    WellStageDesignItem(voduzavavedur::ModelData* model, voduzavavedur::WellGeometry* well, bool fieldUnits,
                        QObject* parent);

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

public slots:
    void editRow(const QModelIndex& index) override;

private:
    QList<QStandardItem*> rowCells(const voduzavavedur::StageMeasureDepth& stage) const;

    voduzavavedur::WellGeometry* well_;  // borrowed
};
